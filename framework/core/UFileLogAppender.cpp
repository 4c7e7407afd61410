#include "framework/core/UFileLogAppender.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "common/src/base/UException.h"
#include "platform/UAnsiCodePage.h"

void AppendLogLine(const QString& fileName, const QString& text) {
    if (fileName.isEmpty())
        return;
    QByteArray bytes = AnsiCodePage::Encode(QStringLiteral("[") + LogTimeStamp(LogNow()) + QStringLiteral("] ") + text);
    bytes.append("\r\n", 2);
    const QByteArray path = QFile::encodeName(fileName);
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Exception(QStringLiteral("I/O error ") + QString::number(errno));
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            throw Exception(QStringLiteral("I/O error ") + QString::number(err));
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0)
        throw Exception(QStringLiteral("I/O error ") + QString::number(errno));
}

void TFileLogAppender::Append(const QString& text) {
    if (FFileName.isEmpty())
        return;
    try {
        AppendLogLine(FFileName, text);
    } catch (const Exception& e) {
        if (!FReportedFailure) {
            FReportedFailure = true;
            std::fprintf(stderr, "quorlane: cannot write log file %s: %s\n", QFile::encodeName(FFileName).constData(),
                         e.what());
        }
    }
}
