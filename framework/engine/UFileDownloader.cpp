#include "framework/engine/UFileDownloader.h"

#include <QSaveFile>
#include <climits>
#include <curl/curl.h>
#include <mutex>

#include "framework/core/UConvertStatus.h"
#include "common/src/base/UException.h"
#include "framework/core/UProgressMonitor.h"

namespace {
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlHandle {
    CURL* Handle = curl_easy_init();
    ~TCurlHandle() {
        if (Handle)
            curl_easy_cleanup(Handle);
    }
};
}  // namespace

// The state of one transfer, shared with libcurl's callbacks.
struct TDownloadCallbacks {
    TFileDownloader* Owner = nullptr;
    QSaveFile* File = nullptr;
    CURL* Curl = nullptr;
    QString StatusLine;
    bool Chunked = false;
    bool Started = false;
    bool WriteFailed = false;
    qint64 Received = 0;

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TDownloadCallbacks*>(user);
        const size_t n = size * count;
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        if (line.startsWith("HTTP/")) {
            self->StatusLine = QString::fromLatin1(line);  // a new response (after a redirect)
            self->Chunked = false;
        } else if (line.toLower().startsWith("transfer-encoding:") && line.toLower().contains("chunked")) {
            self->Chunked = true;
        }
        return n;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TDownloadCallbacks*>(user);
        const size_t n = size * count;
        if (self->Owner->FStopped)
            return 0;
        if (!self->Started) {
            self->Started = true;
            curl_off_t length = -1;
            curl_easy_getinfo(self->Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            self->Owner->TransferStarted(qint64(length), self->Chunked);
        }
        if (self->File->write(data, qint64(n)) != qint64(n)) {
            self->WriteFailed = true;
            return 0;
        }
        self->Received += qint64(n);
        self->Owner->Received(self->Received);
        self->Owner->Idle();
        return self->Owner->FStopped ? 0 : n;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<TDownloadCallbacks*>(user);
        self->Owner->Idle();
        return self->Owner->FStopped ? 1 : 0;
    }
};

TFileDownloader::TFileDownloader() { InitCurlOnce(); }

TFileDownloader::~TFileDownloader() = default;

QString TFileDownloader::UserAgent() {
    return QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0");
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

void TFileDownloader::TransferStarted(qint64 contentLength, bool chunked) {
    FContentLength = contentLength;
    FSizeKnown = !chunked && contentLength > 0;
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

    auto fail = [this](const QString& message) {
        if (FMonitor) {
            FMonitor->Progress(0);
            FMonitor->SetMessageText(QStringLiteral("Download Failed."));
        }
        throw Exception(message);
    };

    const QString lower = url.trimmed().toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        fail(QStringLiteral("Only http and https URLs can be downloaded: ") + url);

    QSaveFile file(targetFile);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot create file \"") + targetFile + QStringLiteral("\": ") + file.errorString());

    TCurlHandle curl;
    if (!curl.Handle)
        fail(QStringLiteral("Cannot start the HTTP client"));
    CURL* c = curl.Handle;
    TDownloadCallbacks state;
    state.Owner = this;
    state.File = &file;
    state.Curl = c;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.trimmed().toUtf8();
    const QByteArray agent = UserAgent().toUtf8();

    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(FMaxRedirects));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(FConnectTimeout));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(FTotalTimeout));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &TDownloadCallbacks::OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TDownloadCallbacks::OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TDownloadCallbacks::OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(c);

    if (FStopped) {
        file.cancelWriting();
        throw Exception(QStringLiteral("Download Stopped."));
    }
    if (state.WriteFailed) {
        file.cancelWriting();
        fail(QStringLiteral("Cannot write file \"") + targetFile + QStringLiteral("\": ") + file.errorString());
    }
    if (result != CURLE_OK) {
        file.cancelWriting();
        const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(result));
        fail(detail);
    }
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200 || code >= 300) {
        file.cancelWriting();
        fail(state.StatusLine.isEmpty() ? QStringLiteral("HTTP error ") + QString::number(code) : state.StatusLine);
    }
    if (!state.Started)
        TransferStarted(0, false);  // an empty body
    if (!file.commit())
        fail(QStringLiteral("Cannot write file \"") + targetFile + QStringLiteral("\": ") + file.errorString());
    if (FMonitor) {
        FMonitor->Finish(FSizeKnown ? MonitorCount(FContentLength) : 100);
        FMonitor->SetMessageText(QStringLiteral("Download Complete."));
    }
}
