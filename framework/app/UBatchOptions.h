#pragma once
#include <QByteArray>
#include <QString>

#include "common/src/base/UObject.h"

// A batch file that runs one session from the command line with its own log
// file. On this system it is a POSIX shell script: every name single-quoted,
// LF line ends, executable.
class TBatchOptions : public TObject {
    QUORLANE_CLASS(TBatchOptions)
public:
    QString KeyWord = QStringLiteral("session");
    QString SessionFile;
    QString LogFile;
    QString BatchFile;
    QString ErrorText;
    // The program the script runs; the running program when empty.
    QString ProgramFile;

    // False with ErrorText set when a name is missing.
    virtual bool Validate();
    // Writes the script (an existing file is kept as "<name>.bak").
    virtual void WriteBatchFile();
    // The script's bytes.
    QByteArray ScriptText() const;

    // The text in single quotes, each ' written as '\''.
    static QByteArray ShellQuote(const QByteArray& text);
};

// The options the batch dialog makes; the database logons stay empty here.
class TLogonBatchOptions : public TBatchOptions {
    QUORLANE_CLASS(TLogonBatchOptions)
public:
    TObject* SourceDBLogon = nullptr;
    TObject* TargetDBLogon = nullptr;
};
