#include "framework/core/UFileLogAppender.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <cstdio>

#include "common/src/base/UException.h"
#include "framework/core/UStringUtil.h"
#include "platform/USafeFile.h"
#include "platform/USecretMask.h"

void AppendLogLine(const QString& fileName, const QString& text) {
    if (fileName.isEmpty())
        return;
    // One entry is one line: a line break inside the text is written escaped;
    // no secret of an address is written.
    QByteArray bytes =
        (QStringLiteral("[") + LogTimeStamp(LogNow()) + QStringLiteral("] ") + LogSafeText(MaskSecrets(text), true))
            .toUtf8();
    bytes.append("\r\n", 2);
    try {
        AppendToFile(fileName, bytes);
    } catch (const EFileError& e) {
        // A link refused on the way to the file is named.
        throw Exception(e.FileName() == fileName ? e.Reason() : e.Message());
    }
}

void TFileLogAppender::Append(const QString& text) {
    if (FileName().isEmpty())
        return;
    try {
        AppendLogLine(FileName(), text);
    } catch (const Exception& e) {
        if (!FReportedFailure) {
            FReportedFailure = true;
            ReportLogWriteFailure(FileName(), e.Message());
        }
    }
}

namespace {
// The log files that failed: the run log has two writers (the logger and the
// outputer), and one report a file.
struct TFailedLogs {
    QMutex Lock;
    QSet<QString> Files;
};
TFailedLogs& FailedLogs() {
    static TFailedLogs logs;
    return logs;
}
}  // namespace

bool LogWriteFailed(const QString& fileName) {
    TFailedLogs& logs = FailedLogs();
    QMutexLocker guard(&logs.Lock);
    return logs.Files.contains(fileName);
}

bool ReportLogWriteFailure(const QString& fileName, const QString& reason) {
    {
        TFailedLogs& logs = FailedLogs();
        QMutexLocker guard(&logs.Lock);
        if (logs.Files.contains(fileName))
            return false;
        logs.Files.insert(fileName);
    }
    const QByteArray line = "quorlane: cannot write log file " + LogSafeText(MaskSecrets(fileName)).toLocal8Bit() +
                            ": " + LogSafeText(MaskSecrets(reason)).toLocal8Bit() + "\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return true;
}
