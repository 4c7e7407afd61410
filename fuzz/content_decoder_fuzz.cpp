// libFuzzer target of the decoder of compressed HTTP bodies: the first byte
// picks the Content-Encoding and the piece size, the rest is the body. The
// decoding ends without a crash; what it gives stops at a bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "platform/UContentDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const char* const kEncodings[] = {"gzip", "deflate", "br", "gzip, deflate", "gzip, br", "identity"};
    const uint8_t pick = data[0];
    const QByteArray encoding(kEncodings[pick % std::size(kEncodings)]);
    const size_t piece = size_t(pick / std::size(kEncodings)) + 1;
    qint64 decoded = 0;
    TContentDecoder decoder([&decoded](const char*, qint64 n) {
        decoded += n;
        return decoded < (qint64(64) << 20);  // a bomb stops here
    });
    if (!decoder.Start(encoding))
        abort();  // every encoding of the table is decoded
    for (size_t at = 1; at < size; at += piece)
        if (!decoder.Write(reinterpret_cast<const char*>(data) + at, qint64(std::min(piece, size - at))))
            return 0;
    (void)decoder.Finish();
    return 0;
}
