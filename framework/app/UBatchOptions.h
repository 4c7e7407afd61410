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

class TAppLogonOption;

// The options the batch dialog makes, with the logon options of the source
// and the target database when the application has them (not owned).
class TLogonBatchOptions : public TBatchOptions {
    QUORLANE_CLASS(TLogonBatchOptions)
public:
    TAppLogonOption* SourceDBLogon = nullptr;
    TAppLogonOption* TargetDBLogon = nullptr;

    // The base's checks, then the source's and the target's logon; ErrorText
    // is the text of the first that fails.
    bool Validate() override;
    // The batch file, then each logon into its section of the session file
    // ("SourceDB", "TargetDB"), where the command line logs on from.
    void WriteBatchFile() override;

    // What the dialog shows of a logon: its type name, and its parameters
    // with the value of every password pair written as six asterisks.
    // Empty without a logon.
    static QString LogonTypeText(const TAppLogonOption* logon);
    static QString LogonParamsText(const TAppLogonOption* logon);
};
