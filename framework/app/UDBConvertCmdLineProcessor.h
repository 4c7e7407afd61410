#pragma once
#include <QString>

#include "framework/app/UCmdLineProcessor.h"

// Decides what a command line runs: a workspace (every session path listed in
// a text file), one session file, or an SQL script on a database. This product
// has no database objects, so only the paths without a database are reached.
class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
    QUORLANE_CLASS(TDBConvertCmdLineProcessor)
public:
    void SetSourceDatabase(TObject* database) { FSourceDatabase = database; }
    void SetTargetDatabase(TObject* database) { FTargetDatabase = database; }

protected:
    bool Process() override;

private:
    bool Logon();
    void RunWorkspace();
    void RunSession(const QString& baseFolder = QString());
    void RunSqlFile();

    QString FWorkspaceFile;
    QString FSessionFile;
    QString FSqlFile;
    QString FSqlTarget;
    TObject* FSourceDatabase = nullptr;
    TObject* FTargetDatabase = nullptr;
};
