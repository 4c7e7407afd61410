// The encodings of JSON text, told apart by the first bytes (RFC 4627,
// section 3), and what the parse makes of each.
#include <gtest/gtest.h>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

using E = TqlJSONEncoding;
using testsupport::Bytes;

// The NULs among the first bytes decide where no mark does, and a longer mark wins over a shorter
// one: FF FE 00 00 is UTF-32LE, although its first two bytes alone are the UTF-16LE mark. Rows
// with a NUL go through Bytes, since a QByteArray made from a plain literal ends at the first NUL.
TEST(JsonEncoding, FirstBytesTellTheEncoding) {
    const struct {
        const char* Name;
        QByteArray Head;
        E Encoding;
        // Bytes the mark takes at the front, 0 when the encoding is told from the text itself.
        int MarkSize;
    } cases[] = {
        {"empty", QByteArray(), E::Utf8, 0},
        {"UTF-8", "{\"a\"", E::Utf8, 0},
        {"UTF-8, one character", "1", E::Utf8, 0},
        {"UTF-8 with NUL padding after the text", Bytes("{}\0\0"), E::Utf8, 0},
        {"UTF-8 mark", "\xEF\xBB\xBF{", E::Utf8, 3},
        {"UTF-16LE mark", Bytes("\xFF\xFE{\0"), E::Utf16LE, 2},
        {"UTF-16BE mark", Bytes("\xFE\xFF\0{"), E::Utf16BE, 2},
        {"UTF-16LE", Bytes("{\0\"\0"), E::Utf16LE, 0},
        {"UTF-16BE", Bytes("\0{\0\""), E::Utf16BE, 0},
        {"UTF-16LE, a CJK character second", Bytes("\"\0\0N"), E::Utf16LE, 0},
        {"UTF-16LE, one character", Bytes("1\0"), E::Utf16LE, 0},
        {"UTF-16BE, one character",
         Bytes("\0"
               "1"),
         E::Utf16BE, 0},
        {"UTF-32LE mark (not UTF-16LE and a NUL)", Bytes("\xFF\xFE\0\0{\0\0\0"), E::Utf32LE, 4},
        {"UTF-32BE mark", Bytes("\0\0\xFE\xFF\0\0\0{"), E::Utf32BE, 4},
        {"UTF-32LE", Bytes("{\0\0\0"), E::Utf32LE, 0},
        {"UTF-32BE", Bytes("\0\0\0{"), E::Utf32BE, 0},
        {"NUL first, then UTF-8", Bytes("\0{\"a"), E::Unknown, 0},
        {"two NULs first", Bytes("\0\0{\0"), E::Unknown, 0},
        {"NULs only", Bytes("\0\0\0\0"), E::Unknown, 0},
        {"one NUL", Bytes("\0"), E::Unknown, 0},
    };
    for (const auto& c : cases) {
        const TqlJSONTextEncoding e = DetectJSONEncoding(c.Head);
        // Names are compared so that a failure prints the encoding in words.
        EXPECT_EQ(JSONEncodingName(e.Encoding), JSONEncodingName(c.Encoding)) << c.Name;
        EXPECT_EQ(e.MarkSize, c.MarkSize) << c.Name;
    }
}

// Bytes that are no text of these encodings fail, saying why, rather than
// reading as an empty text or as characters that are not there.
TEST(JsonEncoding, BytesOfNoEncodingFailSayingWhy) {
    const struct {
        QByteArray Input;
        // Offsets count bytes from the start of the input, mark included: in the UTF-32BE row the
        // mark takes 0 to 3 and the bracket 4 to 7, so the surrogate D800 is reported at 8. The
        // other two UTF-32 rows fail at 4, one on 0x110000, just above the last code point, the
        // other on a unit cut to three bytes.
        const char* Message;
    } cases[] = {
        {Bytes("\0[{\"a\":1}]"), "The text begins with a NUL byte: it is no JSON text in UTF-8, UTF-16 or UTF-32"},
        {Bytes("[\0\0\0\0\0\x11\0]\0\0\0"), "The text is not valid UTF-32LE: the bytes at offset 4 are no character"},
        {Bytes("\0\0\xFE\xFF\0\0\0[\0\0\xD8\0\0\0\0]"),
         "The text is not valid UTF-32BE: the bytes at offset 8 are no character"},
        {Bytes("[\0\0\0]\0\0"), "The text is not valid UTF-32LE: the bytes at offset 4 are no character"},
    };
    for (const auto& c : cases) {
        // Decoding to text and parsing the bytes directly must fail with the same words.
        EXPECT_EQ(testsupport::ExceptionMessage([&] { BytesToText(c.Input); }), QLatin1String(c.Message));
        EXPECT_EQ(testsupport::ExceptionMessage([&] { TqlJSONValue::ParseWholeBytes(c.Input); }),
                  QLatin1String(c.Message));
    }
}

}  // namespace
