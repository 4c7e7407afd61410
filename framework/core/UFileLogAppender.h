#pragma once
#include <QString>

#include "framework/core/ULogAppender.h"

// Appends "[" time "] " text CR LF to the file, in UTF-8, opening and
// closing the file for every line; MaskSecrets hides the text's secrets. Nothing when the name is empty. Raises
// the system's reason when the file cannot be created or written. Control
// characters of the text are written escaped, so an entry stays one line.
void AppendLogLine(const QString& fileName, const QString& text);
// Writes "cannot write log file <name>: <reason>" to standard error the first
// time a file fails; false (and nothing written) for a file already reported.
bool ReportLogWriteFailure(const QString& fileName, const QString& reason);
// Whether a line of the file failed (and was reported) in this process.
bool LogWriteFailed(const QString& fileName);

// Appends each message as a time-stamped line to a text file. A log file that
// cannot be written never fails the work that logged: the first failure is
// reported once on stderr and later lines are tried again silently.
class TFileLogAppender : public TLogAppender {
    QUORLANE_CLASS(TFileLogAppender)
public:
    explicit TFileLogAppender(QString fileName) : FFileName(std::move(fileName)) {}
    void Append(const QString& text) override;
    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
    bool FReportedFailure = false;
};
