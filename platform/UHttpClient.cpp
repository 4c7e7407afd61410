#include "platform/UHttpClient.h"

#include <QByteArray>
#include <curl/curl.h>
#include <mutex>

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

// The state of one transfer, shared with libcurl's callbacks.
struct TTransfer {
    const HttpClient::TRequest* Request = nullptr;
    CURL* Curl = nullptr;
    QString StatusLine;
    bool Chunked = false;
    bool Started = false;

    bool Stopped() const { return Request->IsStopped && Request->IsStopped(); }
    void Idle() const {
        if (Request->OnIdle)
            Request->OnIdle();
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TTransfer*>(user);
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
        auto* self = static_cast<TTransfer*>(user);
        const size_t n = size * count;
        if (self->Stopped())
            return 0;
        if (!self->Started) {
            self->Started = true;
            curl_off_t length = -1;
            curl_easy_getinfo(self->Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (self->Request->OnStart)
                self->Request->OnStart(qint64(length), self->Chunked);
        }
        if (self->Request->OnData && !self->Request->OnData(data, qint64(n)))
            return 0;
        self->Idle();
        return self->Stopped() ? 0 : n;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<TTransfer*>(user);
        self->Idle();
        return self->Stopped() ? 1 : 0;
    }
};

}  // namespace

namespace HttpClient {

TResult Get(const TRequest& request) {
    InitCurlOnce();
    TResult result;
    TCurlHandle curl;
    if (!curl.Handle) {
        result.Error = QStringLiteral("Cannot start the HTTP client");
        return result;
    }
    CURL* c = curl.Handle;
    TTransfer state;
    state.Request = &request;
    state.Curl = c;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = request.Url.trimmed().toUtf8();
    const QByteArray agent = request.UserAgent.toUtf8();

    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(request.MaxRedirects));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(request.ConnectTimeout));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(request.TotalTimeout));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TTransfer::OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TTransfer::OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(c);

    result.Started = state.Started;
    result.StatusLine = state.StatusLine;
    if (code != CURLE_OK) {
        result.Error = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
        return result;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.StatusCode);
    result.Ok = true;
    return result;
}

}  // namespace HttpClient
