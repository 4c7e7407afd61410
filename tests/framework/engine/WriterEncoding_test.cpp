/*
 * Checks the writer's text encoders byte by byte: UTF-8 against Qt's own conversion, UTF-16
 * against bytes spelled out in both orders.
 */
#include <gtest/gtest.h>

#include <QString>

#include "framework/engine/UWriterEncoding.h"

// The writer's own UTF-8 encoder gives the bytes Qt gives, lone surrogates included.
TEST(WriterEncoding, Utf8MatchesQt) {
    const char16_t* const cases[] = {
        u"",
        u"plain ASCII, \"quoted\"\r\n",
        u"M\u00fcller \u6771\u4eac \u00ff\u0100\u07ff\u0800\uffff",
        u"pair \xD83D\xDE00 end",
        u"lone high \xD800",
        u"\xDC00 lone low first",
        u"\xD800\xD800\xDC00 high before a pair",
        u"\xDFFF\xD83D",
    };
    for (const char16_t* c : cases) {
        const QString text = QString::fromUtf16(c);
        EXPECT_EQ(EncodeWriterText(TWriterEncoding::Utf8, text), text.toUtf8()) << text.toStdString();
        QByteArray appended("head");
        // Appending keeps the bytes already there, and Utf8Bom adds no byte order mark at this
        // point.
        AppendWriterText(TWriterEncoding::Utf8Bom, text, appended);
        EXPECT_EQ(appended, "head" + text.toUtf8());
    }
}

TEST(WriterEncoding, Utf16ByteOrders) {
    const QString text = QString::fromUtf16(u"A\u00e9\xD83D\xDE00");
    // The length 8 is needed because the bytes contain zeros, where a plain C string would end.
    // Bytes are swapped within each 16-bit unit; the two surrogates keep their order.
    EXPECT_EQ(EncodeWriterText(TWriterEncoding::Utf16LE, text), QByteArray("A\0\xE9\0\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(EncodeWriterText(TWriterEncoding::Utf16BE, text), QByteArray("\0A\0\xE9\xD8\x3D\xDE\x00", 8));
}
