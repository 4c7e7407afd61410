#pragma once
#include <QString>

#include "framework/app/UCmdLineProcessor.h"

class TAppDatabase;

// Decides what a command line runs: a workspace (every session path listed in
// a text file), one session file, or an SQL script on a database; logs on to
// the databases first, from the command line's logon values or the session's
// "SourceDB"/"TargetDB" sections. This product has no database objects of its
// own; callers that have them hand them in.
class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
    QUORLANE_CLASS(TDBConvertCmdLineProcessor)
public:
    void SetSourceDatabase(TAppDatabase* database) { FSourceDatabase = database; }
    void SetTargetDatabase(TAppDatabase* database) { FTargetDatabase = database; }

protected:
    bool Process() override;

private:
    bool Logon();
    bool HasDBLogonParams() const;
    bool SessionHasSection(const QString& name) const;
    void RunWorkspace();
    void RunSession(const QString& baseFolder = QString());
    void RunSqlFile();

    QString FWorkspaceFile;
    QString FSessionFile;
    QString FSqlFile;
    QString FSqlTarget;
    TAppDatabase* FSourceDatabase = nullptr;
    TAppDatabase* FTargetDatabase = nullptr;
};
