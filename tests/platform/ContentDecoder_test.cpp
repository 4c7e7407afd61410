#include <gtest/gtest.h>

#include <QByteArray>
#include <zlib.h>

#include "platform/UContentDecoder.h"
#include "support/QtPrinters.h"

namespace {

// text compressed by zlib: windowBits 31 gzip, 15 a zlib stream, -15 bare deflate.
QByteArray Compressed(const QByteArray& text, int windowBits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(int(deflateBound(&z, uLong(text.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

struct TDecoded {
    bool Ok = false;
    QByteArray Text;
    QString Error;
};

// The body given in pieces of pieceSize bytes.
TDecoded Decode(const QByteArray& encoding, const QByteArray& body, qsizetype pieceSize) {
    TDecoded d;
    TContentDecoder decoder([&d](const char* data, qint64 size) {
        d.Text.append(data, qsizetype(size));
        return true;
    });
    d.Ok = decoder.Start(encoding);
    for (qsizetype at = 0; d.Ok && at < body.size(); at += pieceSize)
        d.Ok = decoder.Write(body.constData() + at, qMin(pieceSize, body.size() - at));
    d.Ok = d.Ok && decoder.Finish();
    d.Error = decoder.Error();
    return d;
}

QByteArray Text() {
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "record " + QByteArray::number(i * 7919 % 10007) + ",value\r\n";
    return text;
}

}  // namespace

// Each encoding decodes whole in one piece and in pieces of one byte, so
// that every header, member and stream boundary falls between two pieces.
TEST(ContentDecoder, EveryEncodingDecodesInAnyPieces) {
    const QByteArray text = Text();
    const QByteArray gzip = Compressed(text, 31);
    struct Case {
        const char* Name;
        QByteArray Encoding;
        QByteArray Body;
    } cases[] = {
        {"gzip", "gzip", gzip},
        {"x-gzip", "X-GZIP", gzip},
        {"two gzip members", "gzip", Compressed(text.left(1000), 31) + Compressed(text.mid(1000), 31)},
        {"zero bytes after the last member", "gzip", gzip + QByteArray(7, '\0')},
        {"zlib stream", "deflate", Compressed(text, 15)},
        {"bare deflate stream", "deflate", Compressed(text, -15)},
        {"bytes after a zlib stream", "deflate", Compressed(text, 15) + "junk"},
        {"gzip, then deflate", "gzip, deflate", Compressed(gzip, 15)},
        {"identity", "identity", text},
        {"no encoding", "", text},
    };
    for (const Case& c : cases) {
        for (qsizetype piece : {qsizetype(1), c.Body.size()}) {
            SCOPED_TRACE(std::string(c.Name) + " in pieces of " + std::to_string(piece));
            const TDecoded d = Decode(c.Encoding, c.Body, piece);
            EXPECT_TRUE(d.Ok) << d.Error.toStdString();
            EXPECT_TRUE(d.Text == text);
        }
    }
    // An empty body is an empty text, as Python's gzip reads it.
    EXPECT_TRUE(Decode("gzip", QByteArray(), 1).Ok);
}

// Every cut of a stream before its end fails with the reason; so do bytes
// after a gzip member that start no other member, and data of no encoding.
TEST(ContentDecoder, AStreamThatDoesNotEndFails) {
    const QByteArray text = Text().left(2000);
    const struct {
        const char* Encoding;
        int WindowBits;
    } streams[] = {{"gzip", 31}, {"deflate", 15}, {"deflate", -15}};
    for (const auto& s : streams) {
        const QByteArray body = Compressed(text, s.WindowBits);
        for (qsizetype size = 1; size < body.size(); ++size) {
            const TDecoded d = Decode(s.Encoding, body.left(size), 97);
            ASSERT_FALSE(d.Ok) << s.Encoding << " " << s.WindowBits << " cut to " << size;
            EXPECT_EQ(
                d.Error,
                QStringLiteral("the body was cut short: its %1 stream does not end").arg(QLatin1String(s.Encoding)))
                << size;
        }
    }
    const QByteArray gzip = Compressed(text, 31);
    EXPECT_EQ(Decode("gzip", gzip + QByteArray(3, '\0') + "x", 5).Error,
              "the body goes on after the end of its gzip stream");
    EXPECT_EQ(Decode("gzip", gzip + "PK", 1000).Error, "the body goes on after the end of its gzip stream");
    EXPECT_TRUE(Decode("gzip", "not gzip at all", 4).Error.startsWith("the body is not gzip data: "));
    EXPECT_EQ(Decode("x-squash, gzip", gzip, 10).Error, "the body's content encoding \"x-squash\" can not be decoded");
}

// A sink that refuses ends the decoding without a reason of the decoder's own.
TEST(ContentDecoder, ARefusingSinkEndsIt) {
    int calls = 0;
    TContentDecoder decoder([&calls](const char*, qint64) { return ++calls < 2; });
    ASSERT_TRUE(decoder.Start("gzip"));
    const QByteArray body = Compressed(Text() + Text() + Text(), 31);
    EXPECT_FALSE(decoder.Write(body.constData(), body.size()));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(decoder.Error(), QString());
    EXPECT_TRUE(TContentDecoder::Accepted().startsWith("gzip, deflate"));
}
