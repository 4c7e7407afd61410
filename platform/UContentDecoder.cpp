/*
 * Undoes the encodings of a body by pushing each piece through a chain of stages, one per
 * encoding, down to the caller's sink. Start builds the chain, Write sends bytes in at stage 0,
 * and FeedFrom hands what one stage produces to the next before that stage decodes more. A stage
 * keeps its stream state between pieces, so a body may be split at any byte. Finish comes after
 * the last Write and asks the stages whether their streams ended. The stages write into one shared
 * FError, so a failure deep in the chain comes back through the outer calls with its text.
 */
#include "platform/UContentDecoder.h"

#include <QList>
#include <cstdint>
#include <zlib.h>

#include "platform/USharedLibrary.h"

namespace {

constexpr size_t kChunk = 64 * 1024;
// zlib counts its input in a uInt, which is narrower than size_t on 64-bit systems. A larger piece
// goes in over several rounds of Feed's loop.
constexpr size_t kMaxSlice = size_t(1) << 30;  // what one inflate call is given at most

QString CutShort(const char* encoding) {
    return QStringLiteral("the body was cut short: its %1 stream does not end").arg(QLatin1String(encoding));
}

QString AfterTheEnd(const char* encoding) {
    return QStringLiteral("the body goes on after the end of its %1 stream").arg(QLatin1String(encoding));
}

// The brotli decoder's functions, from libbrotlidec opened on first use.
// Results of decompressStream: 0 error, 1 done, 2 needs input, 3 needs output.
struct TBrotliApi {
    void* (*create)(void* alloc, void* free, void* opaque) = nullptr;
    int (*decompressStream)(void* state, size_t* availableIn, const uint8_t** nextIn, size_t* availableOut,
                            uint8_t** nextOut, size_t* totalOut) = nullptr;
    void (*destroy)(void* state) = nullptr;
    int (*errorCode)(const void* state) = nullptr;
    const char* (*errorString)(int code) = nullptr;
};

const TBrotliApi* Brotli(QString& error) {
    // One static holder serves Accepted and each Start. Callers take a null result to mean that br
    // can not be decoded here.
    static TOnDemandLibrary<TBrotliApi> brotli("libbrotlidec.so.1", [](TSharedLibrary& library, TBrotliApi& api) {
        library.Bind(api.create, "BrotliDecoderCreateInstance");
        library.Bind(api.decompressStream, "BrotliDecoderDecompressStream");
        library.Bind(api.destroy, "BrotliDecoderDestroyInstance");
        library.Bind(api.errorCode, "BrotliDecoderGetErrorCode");
        library.Bind(api.errorString, "BrotliDecoderErrorString");
    });
    return brotli.Get(error);
}

}  // namespace

// One encoding undone: each piece decoded into the next stage (or the sink).
class TContentDecoder::TStage {
public:
    virtual ~TStage() = default;
    // False with error set on bad data; false with error empty when out refused.
    virtual bool Feed(const uchar* data, size_t size, const TSink& out, QString& error) = 0;
    // False with error set when the stream has not ended.
    virtual bool Finish(QString& error) = 0;

protected:
    // Each stage needs its own buffer: the next stage runs inside this stage's call to out, while
    // it still reads from here.
    uchar Buffer[kChunk];
};

namespace {

// gzip and deflate over zlib.
class TZlibStage : public TContentDecoder::TStage {
public:
    explicit TZlibStage(bool gzip) : FGzip(gzip) {}
    ~TZlibStage() override {
        // inflateEnd is due only after inflateInit2 has succeeded; a stage that was never fed has
        // nothing to free.
        if (FInitialised)
            inflateEnd(&FZ);
    }

    bool Feed(const uchar* data, size_t size, const TContentDecoder::TSink& out, QString& error) override {
        // A step may take no bytes and only change FState, as at the start of a gzip body; the
        // next round then offers the same bytes to the new state.
        while (size > 0) {
            size_t used = 0;
            bool ok = true;
            switch (FState) {
            case sHead: ok = TakeHead(data, size, out, error, used); break;
            case sStream: ok = Inflate(data, qMin(size, kMaxSlice), out, error, used); break;
            case sEnded:
                if (!FGzip)
                    return true;  // after a zlib stream: ignored, as zlib's own tools do
                ok = NextMember(data[0], error, used);
                break;
            }
            if (!ok)
                return false;
            data += used;
            size -= used;
        }
        return true;
    }

    bool Finish(QString& error) override {
        // A deflate body of a single byte is still in sHead with that byte in FHead, and counts as
        // cut. A body with no bytes at all passes.
        if (FState == sStream || (FState == sHead && !FHead.isEmpty())) {
            error = CutShort(FGzip ? "gzip" : "deflate");
            return false;
        }
        return true;
    }

private:
    enum TState { sHead, sStream, sEnded };

    // The first bytes: gzip starts at once; deflate keeps two bytes to tell a
    // zlib header from a bare deflate stream. used: the bytes it took.
    bool TakeHead(const uchar* data, size_t size, const TContentDecoder::TSink& out, QString& error, size_t& used) {
        // Adding 16 to the window bits makes zlib expect a gzip header and check the gzip trailer:
        // 16 + 15 = 31.
        int bits = 16 + MAX_WBITS;
        if (!FGzip) {
            // The two bytes may come in separate calls, so this takes only what FHead still lacks.
            used = qMin(size, size_t(2 - FHead.size()));
            FHead.append(reinterpret_cast<const char*>(data), qsizetype(used));
            if (FHead.size() < 2)
                return true;
            const uint b0 = uchar(FHead[0]), b1 = uchar(FHead[1]);
            // A zlib header names method 8 in its low four bits, and its two bytes as one
            // big-endian number divide by 31. For 78 9c the low bits are 8 and 0x789c = 30876 = 31
            // * 996, so it is zlib. For 4b 4c the low bits are 11, so it is bare deflate, which
            // negative bits ask for.
            bits = (b0 & 0x0f) == Z_DEFLATED && ((b0 << 8) | b1) % 31 == 0 ? MAX_WBITS : -MAX_WBITS;
        }
        if (inflateInit2(&FZ, bits) != Z_OK) {
            error = QStringLiteral("cannot start zlib");
            return false;
        }
        FInitialised = true;
        FState = sStream;
        size_t headUsed = 0;
        // The kept bytes belong to the stream and are inflated first. Their count goes to
        // headUsed, not used: used already covers those from this piece, and one from an earlier
        // piece must not be counted again.
        return FHead.isEmpty() ||
               Inflate(reinterpret_cast<const uchar*>(FHead.constData()), size_t(FHead.size()), out, error, headUsed);
    }

    // After a gzip member: zero bytes pad the end, or another member follows
    // (gzip's own rule); anything else is refused.
    bool NextMember(uchar first, QString& error, size_t& used) {
        if (first == 0) {
            // The state stays sEnded, so the next byte is judged the same way, and a member may
            // also follow the padding.
            used = 1;
            return true;
        }
        if (first != 0x1f) {
            error = AfterTheEnd("gzip");
            return false;
        }
        // The reset keeps the gzip setting of inflateInit2. used stays 0, so that inflate gets the
        // 0x1f again as the first byte of the member's header.
        inflateReset(&FZ);
        FState = sStream;
        return true;
    }

    // Inflates from data until it is used up or the stream ends; used: the bytes taken.
    bool Inflate(const uchar* data, size_t size, const TContentDecoder::TSink& out, QString& error, size_t& used) {
        FZ.next_in = const_cast<Bytef*>(data);
        FZ.avail_in = uInt(size);
        for (;;) {
            FZ.next_out = Buffer;
            FZ.avail_out = uInt(kChunk);
            const int rc = inflate(&FZ, Z_NO_FLUSH);
            const size_t produced = kChunk - FZ.avail_out;
            // Output goes on before rc is judged, so the last bytes of a stream, or those decoded
            // ahead of bad data, still reach the next stage.
            if (produced > 0 && !out(reinterpret_cast<const char*>(Buffer), qint64(produced)))
                return false;
            if (rc == Z_STREAM_END) {
                FState = sEnded;
                break;
            }
            // With the output buffer full, zlib may hold more even when no input is left, so the
            // loop asks again. If there was nothing more, that call gives Z_BUF_ERROR, which here
            // means no progress and not bad data.
            if (rc == Z_BUF_ERROR || (rc == Z_OK && FZ.avail_in == 0 && FZ.avail_out > 0))
                break;  // all input taken
            if (rc != Z_OK) {
                error = QStringLiteral("the body is not %1 data: %2")
                            .arg(QLatin1String(FGzip ? "gzip" : "deflate"),
                                 QString::fromLatin1(FZ.msg ? FZ.msg : "zlib error"));
                return false;
            }
        }
        // Less than size when the stream ended inside the piece; Feed then handles the rest as
        // sEnded.
        used = size - FZ.avail_in;
        return true;
    }

    bool FGzip;
    z_stream FZ{};
    bool FInitialised = false;
    TState FState = sHead;
    // Stays empty for gzip, which is how TakeHead knows there is nothing to inflate first.
    QByteArray FHead;
};

class TBrotliStage : public TContentDecoder::TStage {
public:
    // A constructor has no way to return an error, so a null state is kept and reported by the
    // first Feed that brings data.
    explicit TBrotliStage(const TBrotliApi& api) : FApi(api), FState(api.create(nullptr, nullptr, nullptr)) {}
    ~TBrotliStage() override {
        if (FState)
            FApi.destroy(FState);
    }

    bool Feed(const uchar* data, size_t size, const TContentDecoder::TSink& out, QString& error) override {
        if (size == 0)
            return true;
        if (FEnded || !FState) {
            error = FState ? AfterTheEnd("br") : QStringLiteral("cannot start the brotli decoder");
            return false;
        }
        FStarted = true;
        size_t availableIn = size;
        const uint8_t* nextIn = data;
        for (;;) {
            size_t availableOut = kChunk;
            uint8_t* nextOut = Buffer;
            const int rc = FApi.decompressStream(FState, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
            const size_t produced = kChunk - availableOut;
            if (produced > 0 && !out(reinterpret_cast<const char*>(Buffer), qint64(produced)))
                return false;
            if (rc == 1) {
                FEnded = true;
                // The stream may end exactly with the piece. Bytes left over fail here, and bytes
                // in a later piece fail at the FEnded check above.
                if (availableIn == 0)
                    return true;
                error = AfterTheEnd("br");
                return false;
            }
            if (rc == 2)
                return true;
            // Result 3 means the buffer filled up; it has been passed on by now, so the loop goes
            // round with an empty one.
            if (rc != 3) {
                error = QStringLiteral("the body is not br data: ") +
                        QString::fromLatin1(FApi.errorString(FApi.errorCode(FState)));
                return false;
            }
        }
    }

    bool Finish(QString& error) override {
        // A body without any bytes never sets FStarted and is not taken for a cut stream.
        if (FStarted && !FEnded) {
            error = CutShort("br");
            return false;
        }
        return true;
    }

private:
    const TBrotliApi& FApi;
    void* FState;
    bool FStarted = false;
    bool FEnded = false;
};

}  // namespace

QByteArray TContentDecoder::Accepted() {
    QString error;
    return Brotli(error) ? QByteArrayLiteral("gzip, deflate, br") : QByteArrayLiteral("gzip, deflate");
}

TContentDecoder::TContentDecoder(TSink sink) : FSink(std::move(sink)) {}

// Defined here and not in the header because destroying FStages needs the full TStage, which only
// this file has.
TContentDecoder::~TContentDecoder() = default;

bool TContentDecoder::Start(const QByteArray& contentEncoding) {
    FStages.clear();
    FError.clear();
    const QList<QByteArray> names = contentEncoding.toLower().split(',');
    // The header lists encodings in the order they were applied, so the last is undone first:
    // "gzip, br" gives a br stage that feeds a gzip stage.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const QByteArray name = it->trimmed();
        if (name.isEmpty() || name == "identity")
            continue;
        // Handed only to Brotli, so an unknown encoding name is reported without a further reason.
        QString why;
        if (name == "gzip" || name == "x-gzip") {
            FStages.push_back(std::make_unique<TZlibStage>(true));
        } else if (name == "deflate") {
            FStages.push_back(std::make_unique<TZlibStage>(false));
        } else if (const TBrotliApi* api = name == "br" ? Brotli(why) : nullptr) {
            FStages.push_back(std::make_unique<TBrotliStage>(*api));
        } else {
            FError =
                QStringLiteral("the body's content encoding \"%1\" can not be decoded").arg(QString::fromLatin1(name));
            if (!why.isEmpty())
                FError += QStringLiteral(": ") + why;
            return false;
        }
    }
    return true;
}

bool TContentDecoder::Write(const char* data, qint64 size) { return size <= 0 || FeedFrom(0, data, size); }

bool TContentDecoder::FeedFrom(size_t stage, const char* data, qint64 size) {
    // With no stages this holds at once for stage 0, and the body goes to the sink unchanged.
    if (stage == FStages.size())
        return FSink(data, size);
    // Called only while Feed runs, so capturing this and the stage number is enough. Sizes are
    // above zero here, as Write drops others and stages pass on only what they produced, so the
    // cast to size_t keeps the value.
    const TSink next = [this, stage](const char* d, qint64 n) { return FeedFrom(stage + 1, d, n); };
    return FStages[stage]->Feed(reinterpret_cast<const uchar*>(data), size_t(size), next, FError);
}

bool TContentDecoder::Finish() {
    // Goes from the outermost encoding inwards and stops at the first stream that did not end, so
    // FError names that one.
    for (const auto& stage : FStages)
        if (!stage->Finish(FError))
            return false;
    return true;
}
