#include "framework/engine/UFileDownloader.h"

#include <QSaveFile>
#include <climits>

#include "framework/core/UBlockTextReader.h"
#include "framework/core/UConvertStatus.h"
#include "common/src/base/UException.h"
#include "framework/core/UProgressMonitor.h"
#include "framework/core/UStringUtil.h"
#include "platform/UHttpClient.h"

TFileDownloader::TFileDownloader() = default;

TFileDownloader::~TFileDownloader() = default;

QString TFileDownloader::UserAgent() {
    return QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0");
}

QString TFileDownloader::DataOfSourceType(const QString& sourceType) {
    for (const char* text : {"Txt", "Csv", "Tsv"})
        if (sourceType.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return QStringLiteral("text");
    return sourceType.compare(QLatin1String("Json"), Qt::CaseInsensitive) == 0 ? QStringLiteral("JSON") : QString();
}

QString TFileDownloader::CharsetOf(const QString& contentType) {
    const QStringList parts = contentType.split(QLatin1Char(';'));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString name = parts[i].section(QLatin1Char('='), 0, 0).trimmed();
        if (name.compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = parts[i].section(QLatin1Char('='), 1).trimmed();
        if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value;
    }
    return QString();
}

bool TFileDownloader::IsHtmlPage(const QString& contentType) {
    const QString media = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return media == QLatin1String("text/html") || media == QLatin1String("application/xhtml+xml");
}

void TFileDownloader::SetTimeouts(int connectSeconds, int totalSeconds) {
    FConnectTimeout = connectSeconds;
    FTotalTimeout = totalSeconds;
}

void TFileDownloader::Stop() {
    FStopped = true;
    if (FMonitor) {
        FMonitor->Progress(0);
        FMonitor->SetMessageText(QStringLiteral("Download Stopped."));
    }
}

void TFileDownloader::Idle() {
    if (FIdleHook)
        FIdleHook();
}

int TFileDownloader::MonitorCount(qint64 bytes) const { return int(qMin<qint64>(bytes / FScale, INT_MAX)); }

void TFileDownloader::TransferStarted(qint64 contentLength, bool lengthUnknown) {
    FContentLength = contentLength;
    FSizeKnown = !lengthUnknown && contentLength > 0;
    FScale = 1;
    while (FSizeKnown && contentLength / FScale > INT_MAX)
        FScale *= 1024;
    if (FMonitor) {
        FMonitor->SetTotal(FSizeKnown ? MonitorCount(contentLength) : 100);
        FMonitor->StartTick = double(TickCount());
    }
}

void TFileDownloader::Received(qint64 bytesSoFar) {
    if (!FMonitor)
        return;
    if (FSizeKnown) {
        FMonitor->Progress(MonitorCount(bytesSoFar));
        return;
    }
    if (FFakeProgress > 90)
        FFakeProgress = 80;
    FFakeProgress += 5;
    FMonitor->Progress(FFakeProgress);
}

void TFileDownloader::Download(const QString& url, const QString& targetFile) {
    FStopped = false;
    FFakeProgress = 0;
    FContentLength = -1;
    FSizeKnown = false;
    if (FMonitor)
        FMonitor->Reset();

    auto raise = [this](const QString& message) {
        if (FMonitor) {
            FMonitor->Progress(0);
            FMonitor->SetMessageText(QStringLiteral("Download Failed."));
        }
        throw Exception(message);
    };
    auto fail = [&raise, &url](const QString& reason) {
        raise(QStringLiteral("Cannot download ") + UrlForLog(url) + QStringLiteral(": ") + reason);
    };

    const QString lower = url.trimmed().toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        raise(QStringLiteral("Only http and https URLs can be downloaded: ") + UrlForLog(url));

    QSaveFile file(targetFile);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot create file \"") + targetFile + QStringLiteral("\": ") + file.errorString());

    bool writeFailed = false;
    qint64 received = 0;
    HttpClient::TRequest request;
    request.Url = url;
    request.UserAgent = UserAgent();
    request.ConnectTimeout = FConnectTimeout;
    request.TotalTimeout = FTotalTimeout;
    request.MaxRedirects = FMaxRedirects;
    request.StallTimeout = FStallTimeout;
    request.IsStopped = [this] { return FStopped.load(); };
    request.OnStart = [this](qint64 length, bool lengthUnknown) { TransferStarted(length, lengthUnknown); };
    request.OnData = [&](const char* data, qint64 size) {
        if (file.write(data, size) != size) {
            writeFailed = true;
            return false;
        }
        received += size;
        Received(received);
        return true;
    };
    request.OnIdle = [this] { Idle(); };

    const HttpClient::TResult result = HttpClient::Get(request);

    if (FStopped) {
        file.cancelWriting();
        throw Exception(QStringLiteral("Download Stopped."));
    }
    if (writeFailed) {
        file.cancelWriting();
        fail(QStringLiteral("Cannot write file \"") + targetFile + QStringLiteral("\": ") + file.errorString());
    }
    if (!result.Ok) {
        file.cancelWriting();
        fail(result.Error);
    }
    const long code = result.StatusCode;
    if (code < 200 || code >= 300) {
        file.cancelWriting();
        fail(result.StatusLine.isEmpty() ? QStringLiteral("HTTP error ") + QString::number(code) : result.StatusLine);
    }
    if (!FExpectedData.isEmpty() && IsHtmlPage(result.ContentType)) {
        file.cancelWriting();
        fail(QStringLiteral("the server answered with an HTML page (Content-Type: ") + result.ContentType +
             QStringLiteral("), not the ") + FExpectedData + QStringLiteral(" data the source reads"));
    }
    if (!result.Started)
        TransferStarted(0, false);  // an empty body
    if (!file.commit())
        fail(QStringLiteral("Cannot write file \"") + targetFile + QStringLiteral("\": ") + file.errorString());
    TBlockTextReader::SetDeclaredCharset(targetFile, CharsetOf(result.ContentType));
    if (FMonitor) {
        FMonitor->Finish(FSizeKnown ? MonitorCount(ContentLength()) : 100);
        FMonitor->SetMessageText(QStringLiteral("Download Complete."));
    }
}
