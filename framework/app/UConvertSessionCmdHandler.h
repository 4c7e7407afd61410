#pragma once
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"

class TSessionObjectFactory;

// Runs one session file from the command line, logging to the given file.
class TConvertSessionCmdHandler : public TObject {
    QUORLANE_CLASS(TConvertSessionCmdHandler)
public:
    explicit TConvertSessionCmdHandler(TSessionObjectFactory* factory) : FSessionObjectFactory(factory) {}

    // True when the session ran and every item of it succeeded. Relative paths
    // in the session are taken from the session file's folder.
    bool Execute(const QString& sessionFile, const QString& logFile);
    // Why the log file may not be used with the session (it names the source
    // or the destination file); empty when it may.
    static QString LogFileConflict(const QString& sessionFile, const QString& logFile);
    // After Execute: one line per failed item with its reason, then the count
    // of records that could not be converted, when any.
    const QStringList& Problems() const { return FProblems; }

private:
    TSessionObjectFactory* FSessionObjectFactory;
    QStringList FProblems;
};
