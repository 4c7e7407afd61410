#include "framework/core/UFileLogAppender.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <cstdio>

#include "common/src/base/UException.h"
#include "framework/core/UStringUtil.h"
#include "platform/UAnsiCodePage.h"
#include "platform/USafeFile.h"

void AppendLogLine(const QString& fileName, const QString& text) {
    if (fileName.isEmpty())
        return;
    // One entry is one line: a line break inside the text is written escaped.
    QByteArray bytes = AnsiCodePage::Encode(QStringLiteral("[") + LogTimeStamp(LogNow()) + QStringLiteral("] ") +
                                            LogSafeText(text, true));
    bytes.append("\r\n", 2);
    try {
        AppendToFile(fileName, bytes);
    } catch (const EFileError& e) {
        throw Exception(e.Reason());
    }
}

void TFileLogAppender::Append(const QString& text) {
    if (FFileName.isEmpty())
        return;
    try {
        AppendLogLine(FFileName, text);
    } catch (const Exception& e) {
        if (!FReportedFailure) {
            FReportedFailure = true;
            ReportLogWriteFailure(FFileName, e.Message());
        }
    }
}

bool ReportLogWriteFailure(const QString& fileName, const QString& reason) {
    // The run log has two writers (the logger and the outputer): one report a file.
    static QMutex lock;
    static QSet<QString> reported;
    {
        QMutexLocker guard(&lock);
        if (reported.contains(fileName))
            return false;
        reported.insert(fileName);
    }
    const QByteArray line = "quorlane: cannot write log file " + LogSafeText(fileName).toLocal8Bit() + ": " +
                            LogSafeText(reason).toLocal8Bit() + "\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return true;
}
