#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

// Decodes an HTTP body by its Content-Encoding, piece by piece, and checks
// that each compressed stream ends: a body cut inside its stream fails even
// when the transfer itself was complete.
//   gzip     one member or several in a row, as gzip writes them; zero bytes
//            may pad the end, anything else after the last member fails;
//   deflate  a zlib stream, or a bare deflate stream as some servers send;
//            bytes after its end are ignored;
//   br       one brotli stream, nothing after it (when libbrotlidec loads).
// "identity" and an empty header leave the body as it is; a list such as
// "deflate, br" is undone from its last encoding to its first.
class TContentDecoder {
public:
    // Takes the decoded bytes; false ends the decoding (the caller could not keep them).
    using TSink = std::function<bool(const char* data, qint64 size)>;

    // The encodings to offer in Accept-Encoding: "gzip, deflate", and br when it can be decoded.
    static QByteArray Accepted();

    explicit TContentDecoder(TSink sink);
    ~TContentDecoder();
    TContentDecoder(const TContentDecoder&) = delete;
    TContentDecoder& operator=(const TContentDecoder&) = delete;

    // The value of the Content-Encoding header(s); false, with Error(), for an
    // encoding it does not decode.
    bool Start(const QByteArray& contentEncoding);
    // False with Error() on data that is not of its encoding, or when the sink refused.
    bool Write(const char* data, qint64 size);
    // After the last piece: false with Error() when a stream has not ended.
    bool Finish();
    // Why Start, Write or Finish failed; empty when the sink refused.
    const QString& Error() const { return FError; }

    class TStage;

private:
    // Stage i decodes into stage i + 1; the last into the sink.
    bool FeedFrom(size_t stage, const char* data, qint64 size);

    TSink FSink;
    std::vector<std::unique_ptr<TStage>> FStages;  // in the order they undo the encodings
    QString FError;
};
