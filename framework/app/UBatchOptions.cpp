/*
 * Builds and writes a shell script that runs one session with its own log file. Validate and
 * WriteBatchFile are separate steps, and writing does not check the names itself, so callers
 * validate first. The logon variant adds the source and target database logons to both steps and
 * supplies display texts with passwords masked.
 */
#include "framework/app/UBatchOptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/src/base/UException.h"
#include "framework/engine/UAppDatabase.h"
#include "framework/engine/UTargetLock.h"
#include "platform/UFileNameBytes.h"
#include "platform/USafeFile.h"

bool TBatchOptions::Validate() {
    if (SessionFile.isEmpty())
        ErrorText = QStringLiteral("Please enter sessoin file name.");
    else if (LogFile.isEmpty())
        ErrorText = QStringLiteral("Please enter log file name.");
    else if (BatchFile.isEmpty())
        ErrorText = QStringLiteral("Please enter batch file name.");
    else
        return true;
    return false;
}

QByteArray TBatchOptions::ShellQuote(const QByteArray& text) {
    QByteArray quoted = "'";
    for (char c : text) {
        // The shell takes everything between single quotes literally except the quote itself, so
        // the string is closed, an escaped quote added and a new string opened: it's becomes
        // 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

QByteArray TBatchOptions::ScriptText() const {
    const QString program = ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramFile;
    // Absolute paths let the script be started from any folder.
    auto path = [](const QString& name) { return FileNameBytes::Encode(QFileInfo(name).absoluteFilePath()); };
    QByteArray text = "#!/bin/sh\n";
    // With exec the program replaces the shell, so its exit status is the script's own and signals
    // reach it directly.
    text += "exec " + ShellQuote(path(program)) + ' ' + KeyWord.toUtf8() + '=' + ShellQuote(path(SessionFile)) +
            " logfile=" + ShellQuote(path(LogFile)) + '\n';
    return text;
}

void TBatchOptions::WriteBatchFile() {
    const QByteArray text = ScriptText();
    // Declared outside the try block, so the lock object lives until the permissions are set as
    // well.
    TFileLock lock;
    try {
        LockTargetFile(lock, QFileInfo(BatchFile).absoluteFilePath());
        WriteFileSafely(BatchFile, text, true);
    } catch (const EFileError& e) {
        throw Exception(QStringLiteral("Cannot write batch file ") + BatchFile + QStringLiteral(": ") + e.Reason());
    }
    // The execute bits are added to the present permissions, leaving the read and write bits as
    // they are.
    QFile::setPermissions(BatchFile, QFile::permissions(BatchFile) | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                         QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

bool TLogonBatchOptions::Validate() {
    if (!TBatchOptions::Validate())
        return false;
    for (TAppLogonOption* logon : {SourceDBLogon, TargetDBLogon}) {
        if (logon && !logon->Validate()) {
            ErrorText = logon->GetErrorText();
            return false;
        }
    }
    return true;
}

QString TLogonBatchOptions::LogonTypeText(const TAppLogonOption* logon) {
    return logon ? logon->GetTypeName() : QString();
}

QString TLogonBatchOptions::LogonParamsText(const TAppLogonOption* logon) {
    if (!logon)
        return QString();
    // The name may have a prefix, and case is ignored. The quoted form is tried first so that
    // spaces inside it are covered: DBPassword="a b" host=x becomes DBPassword="******" host=x.
    // The closing quote is optional, so an unclosed value is masked to the end of the text.
    static const QRegularExpression password(QStringLiteral(R"((\b[\w-]*password[\w-]*=)("[^"]*"?|\S*))"),
                                             QRegularExpression::CaseInsensitiveOption);
    return QString(logon->GetCmdLineParams()).replace(password, QStringLiteral(R"(\1"******")"));
}

void TLogonBatchOptions::WriteBatchFile() {
    // The script comes first: if writing it throws, no logon is saved to the session file.
    TBatchOptions::WriteBatchFile();
    if (SourceDBLogon)
        SourceDBLogon->SaveToIni(SessionFile, QStringLiteral("SourceDB"));
    if (TargetDBLogon)
        TargetDBLogon->SaveToIni(SessionFile, QStringLiteral("TargetDB"));
}
