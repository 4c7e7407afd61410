#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

// One HTTP GET over libcurl: http and https only (also on redirects), at most
// MaxRedirects redirects, certificate and host-name checks on, TLS 1.2 or later.
// The content encodings TContentDecoder decodes are offered and decoded here,
// and a compressed body whose stream does not end fails the transfer, as does
// a body in an encoding it cannot decode. The body goes piece by piece to
// OnData; the caller decides where it lands. The address is read once, by
// ReadAddress's parser, and that reading is what the transfer sends.
namespace HttpClient {

// An address as a transfer reads it: libcurl's own parser, as libcurl reads
// an address it is given (an address without a scheme taken as http; one to
// three slashes after the scheme). The login parts are as written, not decoded.
struct TAddressParts {
    bool Read = false;  // false: no transfer takes it
    // The login a transfer sends, each part given or not (an empty password
    // given is still sent).
    std::optional<QString> User, Password, Options;
};
TAddressParts ReadAddress(const QString& address);

struct TRequest {
    QString Url;
    QString UserAgent;
    int ConnectTimeout = 30;  // seconds
    int TotalTimeout = 3600;  // seconds
    // A transfer that receives nothing for this many seconds fails; 0: no limit.
    int StallTimeout = 60;
    int MaxRedirects = 10;
    // Refuse plain http, also on redirects.
    bool HttpsOnly = false;
    // Certificate authorities to trust instead of the system's (tests, private servers).
    QString CaFile;
    // Asked before each piece and after each progress tick: true ends the transfer.
    std::function<bool()> IsStopped;
    // Before the first piece of the body: its announced length (-1: unknown) and
    // whether the final response is chunked or content-encoded (its length
    // then says nothing of the bytes OnData gets).
    std::function<void(qint64 contentLength, bool lengthUnknown)> OnStart;
    // A piece of the body; false ends the transfer (the caller could not keep it).
    std::function<bool(const char* data, qint64 size)> OnData;
    // Between pieces and on each progress tick, for the caller's idle work.
    std::function<void()> OnIdle;
};

struct TResult {
    bool Ok = false;       // the transfer itself completed (any HTTP status)
    QString Error;         // why not, when !Ok
    long StatusCode = 0;   // of the final response
    QString StatusLine;    // "HTTP/1.1 404 Not Found" of the final response
    QString ContentType;   // its Content-Type ("text/html; charset=utf-8"); empty when none
    bool Started = false;  // OnStart was called
    bool Stalled = false;  // ended by StallTimeout
};

TResult Get(const TRequest& request);

// One part of a multipart/form-data body (RFC 7578).
struct TFormPart {
    QString Name;
    QByteArray Text;      // a text part: sent as UTF-8 with 8bit transfer encoding
    QString FilePath;     // a file part when not empty: the file's bytes under its own name
    QString ContentType;  // of a file part; none when empty
};

// A POST of the parts in their order; the reply body goes to OnData as with Get.
TResult PostForm(const TRequest& request, const std::vector<TFormPart>& parts);

}  // namespace HttpClient
