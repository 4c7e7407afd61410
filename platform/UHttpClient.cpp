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

namespace {

struct TMime {
    curl_mime* Handle = nullptr;
    ~TMime() {
        if (Handle)
            curl_mime_free(Handle);
    }
};

// Runs one transfer on a handle that the caller has given its method and body.
HttpClient::TResult Perform(CURL* c, const HttpClient::TRequest& request) {
    HttpClient::TResult result;
    TTransfer state;
    state.Request = &request;
    state.Curl = c;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = request.Url.trimmed().toUtf8();
    const QByteArray agent = request.UserAgent.toUtf8();
    const QByteArray caFile = request.CaFile.toLocal8Bit();
    const char* protocols = request.HttpsOnly ? "https" : "http,https";

    if (request.HttpsOnly && !request.Url.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        result.Error = QStringLiteral("Only https addresses are allowed: ") + request.Url;
        return result;
    }
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(request.MaxRedirects));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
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

}  // namespace

namespace HttpClient {

TResult Get(const TRequest& request) {
    InitCurlOnce();
    TCurlHandle curl;
    if (!curl.Handle) {
        TResult result;
        result.Error = QStringLiteral("Cannot start the HTTP client");
        return result;
    }
    return Perform(curl.Handle, request);
}

TResult PostForm(const TRequest& request, const std::vector<TFormPart>& parts) {
    InitCurlOnce();
    TResult result;
    TCurlHandle curl;
    if (!curl.Handle) {
        result.Error = QStringLiteral("Cannot start the HTTP client");
        return result;
    }
    TMime mime;
    mime.Handle = curl_mime_init(curl.Handle);
    for (const TFormPart& p : parts) {
        curl_mimepart* part = curl_mime_addpart(mime.Handle);
        const QByteArray name = p.Name.toUtf8();
        curl_mime_name(part, name.constData());
        if (!p.FilePath.isEmpty()) {
            const QByteArray path = p.FilePath.toLocal8Bit();
            if (curl_mime_filedata(part, path.constData()) != CURLE_OK) {
                result.Error = QStringLiteral("Cannot read file \"") + p.FilePath + QStringLiteral("\"");
                return result;
            }
            if (!p.ContentType.isEmpty())
                curl_mime_type(part, p.ContentType.toLatin1().constData());
        } else {
            curl_mime_data(part, p.Text.constData(), size_t(p.Text.size()));
            curl_mime_type(part, "text/plain; charset=UTF-8");
            curl_mime_encoder(part, "8bit");
        }
    }
    curl_easy_setopt(curl.Handle, CURLOPT_MIMEPOST, mime.Handle);
    return Perform(curl.Handle, request);
}

}  // namespace HttpClient
