#include "framework/core/UFileLogAppender.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <cstdio>

#include "common/src/base/UException.h"
#include "framework/core/UStringUtil.h"
#include "platform/UAnsiCodePage.h"
#include "platform/USafeFile.h"

void AppendLogLine(const QString& fileName, const QString& text, TLogEncoding encoding) {
    if (fileName.isEmpty())
        return;
    // One entry is one line: a line break inside the text is written escaped.
    const QString line = QStringLiteral("[") + LogTimeStamp(LogNow()) + QStringLiteral("] ") + LogSafeText(text, true);
    QByteArray bytes = encoding == TLogEncoding::Utf8 ? line.toUtf8() : AnsiCodePage::Encode(line);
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
        AppendLogLine(FFileName, text, FEncoding);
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
