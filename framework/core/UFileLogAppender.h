#pragma once
#include <QString>

#include "framework/core/ULogAppender.h"

// Appends "[" time "] " text CR LF to the file, in the ANSI code page, opening and
// closing the file for every line. Nothing when the name is empty. Raises
// "I/O error <errno>" when the file cannot be created or written.
void AppendLogLine(const QString& fileName, const QString& text);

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
