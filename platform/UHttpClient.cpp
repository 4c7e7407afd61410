/*
 * Runs HTTP transfers through a libcurl loaded at first use, and reads addresses with the same
 * parser the transfers use. Get and PostForm each make a fresh easy handle, set up the method and
 * body, and leave the rest to Perform, which blocks until the transfer ends. During it libcurl
 * calls back into a TTransfer: headers fill in the response's state, then body pieces pass through
 * the content decoder to the caller's OnData. The caller's stop and idle functions run inside
 * these callbacks, on the transferring thread.
 */
#include "platform/UHttpClient.h"

#include <QByteArray>
#include <curl/curl.h>

#include "platform/UContentDecoder.h"
#include "platform/USecretMask.h"
#include "platform/USharedLibrary.h"

namespace {

// libcurl's functions, from the library opened on the first transfer: most
// jobs never use HTTP, and libcurl with what it links is most of what the
// program would otherwise load at start.
struct TCurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_mime_init) mime_init = nullptr;
    decltype(&curl_mime_free) mime_free = nullptr;
    decltype(&curl_mime_addpart) mime_addpart = nullptr;
    decltype(&curl_mime_name) mime_name = nullptr;
    decltype(&curl_mime_filedata) mime_filedata = nullptr;
    decltype(&curl_mime_type) mime_type = nullptr;
    decltype(&curl_mime_data) mime_data = nullptr;
    decltype(&curl_mime_encoder) mime_encoder = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_strerror) url_strerror = nullptr;
    decltype(&curl_free) free_text = nullptr;
};

// Opens libcurl and runs its global set-up once per process, whichever thread
// comes first; null with the reason in error when it cannot be loaded.
const TCurlApi* Curl(QString& error) {
    // The function-local static is constructed once even when threads race to it. The last lambda
    // reports success as an empty text and failure as the message.
    static TOnDemandLibrary<TCurlApi> curl(
        "libcurl.so.4",
        [](TSharedLibrary& library, TCurlApi& api) {
            library.Bind(api.global_init, "curl_global_init");
            library.Bind(api.easy_init, "curl_easy_init");
            library.Bind(api.easy_cleanup, "curl_easy_cleanup");
            library.Bind(api.easy_setopt, "curl_easy_setopt");
            library.Bind(api.easy_getinfo, "curl_easy_getinfo");
            library.Bind(api.easy_perform, "curl_easy_perform");
            library.Bind(api.easy_strerror, "curl_easy_strerror");
            library.Bind(api.mime_init, "curl_mime_init");
            library.Bind(api.mime_free, "curl_mime_free");
            library.Bind(api.mime_addpart, "curl_mime_addpart");
            library.Bind(api.mime_name, "curl_mime_name");
            library.Bind(api.mime_filedata, "curl_mime_filedata");
            library.Bind(api.mime_type, "curl_mime_type");
            library.Bind(api.mime_data, "curl_mime_data");
            library.Bind(api.mime_encoder, "curl_mime_encoder");
            library.Bind(api.url, "curl_url");
            library.Bind(api.url_cleanup, "curl_url_cleanup");
            library.Bind(api.url_set, "curl_url_set");
            library.Bind(api.url_get, "curl_url_get");
            library.Bind(api.url_strerror, "curl_url_strerror");
            library.Bind(api.free_text, "curl_free");
        },
        [](const TCurlApi& api) {
            const CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT);
            return code == CURLE_OK
                       ? QString()
                       : QStringLiteral("Cannot set up libcurl: ") + QString::fromUtf8(api.easy_strerror(code));
        });
    return curl.Get(error);
}

struct TCurlHandle {
    const TCurlApi& Api;
    // Api must stay declared above Handle: members are initialised in declaration order, and this
    // initialiser calls through Api.
    CURL* Handle = Api.easy_init();
    explicit TCurlHandle(const TCurlApi& api) : Api(api) {}
    ~TCurlHandle() {
        if (Handle)
            Api.easy_cleanup(Handle);
    }
};

// An address read by libcurl's parser. Set reads it as libcurl reads an
// address given to a transfer; the transfer is then given this very reading
// (CURLOPT_CURLU), so what ReadAddress reports is what is sent.
struct TUrlHandle {
    const TCurlApi& Api;
    // As in TCurlHandle, this depends on Api being initialised first. The result can be null,
    // which Set reports before the other methods use the handle.
    CURLU* Handle = Api.url();
    explicit TUrlHandle(const TCurlApi& api) : Api(api) {}
    ~TUrlHandle() {
        if (Handle)
            Api.url_cleanup(Handle);
    }
    // A copy would own the same CURLU and free it a second time.
    TUrlHandle(const TUrlHandle&) = delete;
    TUrlHandle& operator=(const TUrlHandle&) = delete;

    CURLUcode Set(const QString& address) const {
        if (!Handle)
            return CURLUE_OUT_OF_MEMORY;
        const QByteArray bytes = address.trimmed().toUtf8();
        // The scheme may be missing, so "example.com/a" is read as http. An unsupported scheme is
        // accepted at this point and left to the protocol limits that Perform sets.
        return Api.url_set(Handle, CURLUPART_URL, bytes.constData(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
    }
    // Gives nullopt for a part the address does not have. Call it only after Set has succeeded.
    std::optional<QString> Part(CURLUPart part) const {
        char* text = nullptr;
        if (Api.url_get(Handle, part, &text, 0) != CURLUE_OK || !text)
            return std::nullopt;
        QString value = QString::fromUtf8(text);
        // The text belongs to libcurl and must go back through its own free function, after the
        // copy is made.
        Api.free_text(text);
        return value;
    }
};

// The state of one transfer, shared with libcurl's callbacks.
struct TTransfer {
    const HttpClient::TRequest* Request = nullptr;
    const TCurlApi* Api = nullptr;
    CURL* Curl = nullptr;
    QString StatusLine;
    QString ContentType;
    QByteArray ContentEncoding;
    bool Chunked = false;
    bool Encoded = false;
    bool Started = false;
    // Decodes the final response's body into OnData; made at its first piece.
    std::unique_ptr<TContentDecoder> Decoder;
    QString DecodeError;

    bool Stopped() const { return Request->IsStopped && Request->IsStopped(); }
    void Idle() const {
        if (Request->OnIdle)
            Request->OnIdle();
    }

    // Called by libcurl for each header line. The data is not null-terminated, so only n bytes are
    // taken, and any return value other than n would fail the transfer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TTransfer*>(user);
        const size_t n = size * count;
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        const QByteArray lower = line.toLower();
        if (line.startsWith("HTTP/")) {
            self->StatusLine = QString::fromLatin1(line);  // a new response (after a redirect)
            // Without this reset, a redirect's headers would be taken for the final response's: a
            // gzip-encoded 302 followed by a plain 200 must end with Encoded false and
            // ContentEncoding empty.
            self->Chunked = self->Encoded = false;
            self->ContentType.clear();
            self->ContentEncoding.clear();
        } else if (lower.startsWith("transfer-encoding:") && lower.contains("chunked")) {
            self->Chunked = true;
        } else if (lower.startsWith("content-encoding:")) {
            // 17 is the length of "content-encoding:", as 13 below is that of "content-type:". The
            // value is cut from the original line, so its case is kept.
            const QByteArray value = line.mid(17).trimmed();
            // Repeated headers are joined in their order: "gzip" and then "br" give "gzip,br", the
            // same as one header listing both.
            self->ContentEncoding += (self->ContentEncoding.isEmpty() ? "" : ",") + value;
            self->Encoded = self->Encoded || value.toLower() != "identity";
        } else if (lower.startsWith("content-type:")) {
            self->ContentType = QString::fromLatin1(line.mid(13).trimmed());
        }
        return n;
    }

    // Receives body pieces as they came over the wire. Returning 0 for a non-empty piece makes
    // libcurl end the transfer with a write error; Perform looks at DecodeError to tell a decoding
    // failure from a stop.
    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TTransfer*>(user);
        const size_t n = size * count;
        if (self->Stopped())
            return 0;
        if (!self->Started) {
            self->Started = true;
            // Stays -1 when libcurl knows no length.
            curl_off_t length = -1;
            self->Api->easy_getinfo(self->Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (self->Request->OnStart)
                self->Request->OnStart(qint64(length), self->Chunked || self->Encoded);
            const HttpClient::TRequest* request = self->Request;
            // The decoder is made here rather than earlier because only now are the final
            // response's headers complete. The lambda holds the request pointer, which stays valid
            // because Perform's caller keeps the request for the whole call. Without an OnData the
            // body is decoded and dropped.
            self->Decoder = std::make_unique<TContentDecoder>(
                [request](const char* d, qint64 size) { return !request->OnData || request->OnData(d, size); });
            if (!self->Decoder->Start(self->ContentEncoding)) {
                self->DecodeError = self->Decoder->Error();
                return 0;
            }
        }
        // Write can also fail because OnData returned false. If the decoder then has no error
        // text, Perform reports libcurl's own message.
        if (!self->Decoder->Write(data, qint64(n))) {
            self->DecodeError = self->Decoder->Error();
            return 0;
        }
        self->Idle();
        // Asked again after the idle work, so a stop raised by it or by OnData takes effect now
        // and not at the next piece.
        return self->Stopped() ? 0 : n;
    }

    // libcurl calls this also while no data arrives, which lets a stop take effect during a slow
    // connect or a silent server. A non-zero result aborts the transfer.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<TTransfer*>(user);
        self->Idle();
        return self->Stopped() ? 1 : 0;
    }
};

}  // namespace

namespace {

struct TMime {
    const TCurlApi& Api;
    curl_mime* Handle = nullptr;
    explicit TMime(const TCurlApi& api) : Api(api) {}
    ~TMime() {
        if (Handle)
            Api.mime_free(Handle);
    }
};

// Runs one transfer on a handle that the caller has given its method and body.
HttpClient::TResult Perform(const TCurlApi& api, CURL* c, const HttpClient::TRequest& request) {
    HttpClient::TResult result;
    TTransfer state;
    state.Request = &request;
    state.Api = &api;
    state.Curl = c;
    // Zero-filled so that an empty first byte means libcurl wrote no message.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray agent = request.UserAgent.toUtf8();
    const QByteArray caFile = request.CaFile.toLocal8Bit();
    const char* protocols = request.HttpsOnly ? "https" : "http,https";

    // Checked on the text before parsing, so an address without a scheme is refused too:
    // "example.com" would otherwise be guessed as http.
    if (request.HttpsOnly && !request.Url.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        result.Error = QStringLiteral("Only https addresses are allowed: ") + MaskSecrets(request.Url);
        return result;
    }
    // libcurl works from this handle during the transfer without taking it over, so it has to
    // outlive easy_perform.
    const TUrlHandle url(api);
    if (const CURLUcode code = url.Set(request.Url); code != CURLUE_OK) {
        result.Error = QString::fromUtf8(api.url_strerror(code));
        return result;
    }
    api.easy_setopt(c, CURLOPT_CURLU, url.Handle);
    api.easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    // This limits the first address and the next option limits redirect targets; both are needed
    // to keep an https-only transfer from being redirected to http.
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // easy_setopt is variadic and reads a long here, so the int fields must be cast.
    api.easy_setopt(c, CURLOPT_MAXREDIRS, long(request.MaxRedirects));
    api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 asks that the certificate's name match the host, which is a separate check from the chain
    // verification above.
    api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    api.easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!caFile.isEmpty())
        api.easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(request.ConnectTimeout));
    // Covers the whole transfer including the connect phase, unlike the stall limit below.
    api.easy_setopt(c, CURLOPT_TIMEOUT, long(request.TotalTimeout));
    if (request.StallTimeout > 0) {
        // Together these mean less than 1 byte per second for StallTimeout seconds: with 60, a
        // minute of silence ends the transfer with CURLE_OPERATION_TIMEDOUT.
        api.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        api.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(request.StallTimeout));
    }
    // Offered here and decoded by TContentDecoder, which also checks that the stream ends.
    static const QByteArray accepted = TContentDecoder::Accepted();
    api.easy_setopt(c, CURLOPT_ACCEPT_ENCODING, accepted.constData());
    // Keeps libcurl from decoding as well. If it did, TContentDecoder would get plain bytes while
    // ContentEncoding still said gzip.
    api.easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // Keeps libcurl's timeouts from using signals, which do not suit transfers on several threads.
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    api.easy_setopt(c, CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
    api.easy_setopt(c, CURLOPT_HEADERDATA, &state);
    api.easy_setopt(c, CURLOPT_WRITEFUNCTION, &TTransfer::OnWrite);
    api.easy_setopt(c, CURLOPT_WRITEDATA, &state);
    api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TTransfer::OnProgress);
    api.easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    // The progress callback is not called unless this is switched to 0.
    api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = api.easy_perform(c);

    // Copied before the error checks, so a failed transfer still reports what it received of the
    // response.
    result.Started = state.Started;
    result.StatusLine = state.StatusLine;
    result.ContentType = state.ContentType;
    // Finish is asked only after a complete transfer; a broken one already has its own error, and
    // its stream would naturally be cut short.
    if (code == CURLE_OK && state.Decoder && !state.Decoder->Finish())
        state.DecodeError = state.Decoder->Error();
    // Comes before the check of code, because a decoding failure inside OnWrite also surfaces as a
    // general write error that says less.
    if (!state.DecodeError.isEmpty()) {
        result.Error = state.DecodeError;
        return result;
    }
    if (code != CURLE_OK) {
        // Connect and total timeouts give the same code, so the start of libcurl's message is what
        // singles out the stall.
        result.Stalled = code == CURLE_OPERATION_TIMEDOUT && request.StallTimeout > 0 &&
                         QByteArray(errorBuffer).startsWith("Operation too slow");
        result.Error = result.Stalled ? QStringLiteral("no data received for ") +
                                            QString::number(request.StallTimeout) + QStringLiteral(" seconds")
                       : errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                        : QString::fromUtf8(api.easy_strerror(code));
        return result;
    }
    // Reached for a 404 as well as a 200. After a failed transfer StatusCode stays 0 even if
    // StatusLine was filled in.
    api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.StatusCode);
    result.Ok = true;
    return result;
}

}  // namespace

namespace HttpClient {

// Read also stays false when libcurl cannot be loaded; the reason is dropped.
TAddressParts ReadAddress(const QString& address) {
    TAddressParts parts;
    QString error;
    const TCurlApi* api = Curl(error);
    if (!api)
        return parts;
    const TUrlHandle url(*api);
    if (url.Set(address) != CURLUE_OK)
        return parts;
    parts.Read = true;
    parts.User = url.Part(CURLUPART_USER);
    parts.Password = url.Part(CURLUPART_PASSWORD);
    parts.Options = url.Part(CURLUPART_OPTIONS);
    return parts;
}

// A fresh easy handle defaults to GET, so no method is set. Connections and cookies are not
// carried from one call to the next.
TResult Get(const TRequest& request) {
    TResult result;
    const TCurlApi* api = Curl(result.Error);
    if (!api)
        return result;
    TCurlHandle curl(*api);
    if (!curl.Handle) {
        result.Error = QStringLiteral("Cannot start the HTTP client");
        return result;
    }
    return Perform(*api, curl.Handle, request);
}

TResult PostForm(const TRequest& request, const std::vector<TFormPart>& parts) {
    TResult result;
    const TCurlApi* api = Curl(result.Error);
    if (!api)
        return result;
    TCurlHandle curl(*api);
    if (!curl.Handle) {
        result.Error = QStringLiteral("Cannot start the HTTP client");
        return result;
    }
    // Declared after curl so that it is destroyed first, on the early return too. It must also
    // live until Perform returns, since the body is read from it during the transfer.
    TMime mime(*api);
    mime.Handle = api->mime_init(curl.Handle);
    for (const TFormPart& p : parts) {
        curl_mimepart* part = api->mime_addpart(mime.Handle);
        const QByteArray name = p.Name.toUtf8();
        api->mime_name(part, name.constData());
        // A file path takes precedence: Text is ignored when both are set.
        if (!p.FilePath.isEmpty()) {
            const QByteArray path = p.FilePath.toLocal8Bit();
            // Fails at once for a file that cannot be read; the contents themselves are read
            // during the transfer.
            if (api->mime_filedata(part, path.constData()) != CURLE_OK) {
                result.Error = QStringLiteral("Cannot read file \"") + p.FilePath + QStringLiteral("\"");
                return result;
            }
            if (!p.ContentType.isEmpty())
                api->mime_type(part, p.ContentType.toLatin1().constData());
        } else {
            // The explicit size lets the text hold zero bytes, and libcurl keeps its own copy.
            api->mime_data(part, p.Text.constData(), size_t(p.Text.size()));
            api->mime_type(part, "text/plain; charset=UTF-8");
            api->mime_encoder(part, "8bit");
        }
    }
    // Attaching the parts is what turns the request into a POST.
    api->easy_setopt(curl.Handle, CURLOPT_MIMEPOST, mime.Handle);
    return Perform(*api, curl.Handle, request);
}

}  // namespace HttpClient
