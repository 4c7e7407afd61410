// The parser's repair of bytes that are not UTF-8, held to a byte-by-byte
// reference on a table of sequences and on random ones, with the sequences cut
// at every chunk edge, also where a file read ahead checked the bytes first;
// and the scan the repair is built on.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <string_view>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "common/src/xml/UXmlDocument.h"
#include "common/src/xml/UXmlParser.h"
#include "common/src/xml/UxdStreams.h"

namespace utf8repair {

struct TRepair {
    std::string Text;
    int64_t Invalid = 0;
    int64_t First = -1;
};

// The whole text at once, each byte that does not belong to a well-formed
// sequence replaced by U+FFFD: one sequence at a time, by the lead byte's
// length and the range of its second byte.
TRepair Reference(std::string_view in) {
    TRepair r;
    const auto* b = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = b[i];
        size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        }
        size_t k = 1;
        while (len && k < len && i + k < n &&
               (k == 1 ? b[i + k] >= lo && b[i + k] <= hi : b[i + k] >= 0x80 && b[i + k] <= 0xBF))
            ++k;
        if (len && k == len) {
            r.Text.append(in.substr(i, len));
            i += len;
        } else {
            r.Text += "\xEF\xBF\xBD";
            if (r.First < 0)
                r.First = int64_t(i);
            ++r.Invalid;
            ++i;
        }
    }
    return r;
}

struct TParsed {
    std::string Value;
    int64_t Invalid = 0;
    int64_t First = -1;
};

// The stream's document read in chunks of chunkSize bytes.
TParsed Parse(TxdStream& stream, int chunkSize) {
    TXmlDocument doc(nullptr, false, false);
    TxdXmlParser parser(&doc, &stream, chunkSize);
    parser.ParseStream();
    TParsed p;
    if (doc.Root())
        p.Value = doc.Root()->GetValue();
    p.Invalid = parser.InvalidBytes();
    p.First = parser.FirstInvalidOffset();
    return p;
}

// The document "<r>" pad text "</r>" read in chunks of chunkSize bytes.
TParsed ParseInChunks(const std::string& pad, std::string_view text, int chunkSize) {
    TxdStringStream stream("<r>" + pad + std::string(text) + "</r>");
    return Parse(stream, chunkSize);
}

// Every chunk size and every place of the chunk edge in the text.
void ExpectRepairedAsReference(std::string_view text, const std::string& label) {
    const TRepair want = Reference(text);
    for (int chunk : {16, 17, 23, 64 * 1024}) {
        for (int shift = 0; shift < (chunk < 64 ? chunk : 1); ++shift) {
            const std::string pad(size_t(shift), 'p');
            const TParsed got = ParseInChunks(pad, text, chunk);
            const int64_t at = 3 + shift;
            ASSERT_EQ(got.Value, pad + want.Text) << label << ", chunk " << chunk << ", shift " << shift;
            ASSERT_EQ(got.Invalid, want.Invalid) << label << ", chunk " << chunk << ", shift " << shift;
            ASSERT_EQ(got.First, want.First < 0 ? -1 : at + want.First)
                << label << ", chunk " << chunk << ", shift " << shift;
        }
    }
}

// The document "<r>" pad text "</r>" written to a file and read ahead, in
// chunks of chunkSize bytes.
TParsed ParseReadAhead(const QString& path, const std::string& pad, std::string_view text, int chunkSize) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const std::string bytes = "<r>" + pad + std::string(text) + "</r>";
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    TxdReadAheadStream stream(path);
    return Parse(stream, chunkSize);
}

}  // namespace utf8repair

TEST(XmlUtf8Repair, SequencesAtEveryChunkEdgeAsTheReference) {
    const char* cases[] = {
        // well-formed, at the edges of each length's range
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xEF\xBF\xBF",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
        // lead bytes that start nothing, stray continuations
        "\x80",
        "\xBF",
        "\xC0\x80",
        "\xC1\xBF",
        "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\xFE",
        "\xFF",
        "\xC3\xA9\xA9",
        // overlong, surrogates, beyond U+10FFFF
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",
        // cut short: by ASCII, by another lead byte, by a bad continuation
        "\xC3x",
        "\xE2\x82x",
        "\xF0\x9F\x98x",
        "\xE2\xC3\xA9",
        "\xF0\x9F\xE2\x82\xAC",
        "\xE2\x28\xA1",
        "\xF0\x9F\x98\x28",
        // after and inside runs of eight ASCII bytes
        "abcdefgh\x80",
        "abcdefghijklmnop\xE2\x82",
        "abc\xFF"
        "defghijklmnopq\xC3\xA9rstuvwx\xED\xA0\x80yz",
    };
    for (const char* c : cases)
        utf8repair::ExpectRepairedAsReference(c, "case \"" + std::string(c) + "\"");
}

// Random texts of the bytes the rules turn on, also ending cut short at the end
// of the file.
TEST(XmlUtf8Repair, RandomBytesAsTheReference) {
    const unsigned char alphabet[] = {'a',  0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                      0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(1, 12);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            text += char(alphabet[pick(random)]);
        std::string hex;
        for (unsigned char c : text)
            hex += QByteArray::number(c, 16).toStdString() + " ";
        utf8repair::ExpectRepairedAsReference(text, "bytes " + hex);
    }
    // Cut short by the end of the file: after the root element.
    for (const std::string tail : {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xE2\x82\xAC\xF0"}) {
        for (int chunk : {16, 17, 64 * 1024}) {
            TXmlDocument doc(nullptr, false, false);
            TxdStringStream stream("<r/>" + tail);
            TxdXmlParser parser(&doc, &stream, chunk);
            parser.ParseStream();
            const utf8repair::TRepair want = utf8repair::Reference(tail);
            EXPECT_EQ(parser.InvalidBytes(), want.Invalid) << tail;
            EXPECT_EQ(parser.FirstInvalidOffset(), 4 + want.First) << tail;
        }
    }
}

// The scan from a given byte, and whether what it stops at is only cut short.
TEST(XmlUtf8Repair, FirstInvalidFromAPlaceTellsACutSequence) {
    const struct {
        const char* Bytes;
        qsizetype From;
        qsizetype At;
        bool Cut;
    } cases[] = {
        {"a\xC3\xA9", 0, -1, false},      {"a\xC3\xA9", 2, 2, false},
        {"a\xE2\x82", 0, 1, true},        {"a\xE2", 0, 1, true},
        {"\xF0\x9F\x98", 0, 0, true},     {"a\xE2\x28", 0, 1, false},
        {"\xE0\x80", 0, 0, false},        {"\xED\xA0", 0, 0, false},
        {"\xF4\x90", 0, 0, false},        {"\xF0\x9F\x28", 0, 0, false},
        {"\xFF\xE2\x82", 1, 1, true},     {"\xFF\xE2\x82", 0, 0, false},
        {"abcdefghijk\xC3", 0, 11, true}, {"abcdefghijk\xC3", 12, -1, false},
    };
    for (const auto& c : cases) {
        const QByteArrayView bytes(c.Bytes);
        bool cut = !c.Cut;
        EXPECT_EQ(FirstInvalidUtf8(bytes, c.From, cut), c.At) << c.Bytes << " from " << c.From;
        EXPECT_EQ(cut, c.Cut) << c.Bytes << " from " << c.From;
        if (c.From == 0) {
            EXPECT_EQ(FirstInvalidUtf8(bytes), c.At) << c.Bytes;
        }
    }
}

// A file read ahead is checked a block of 1 MiB at a time on the reading
// thread, and the parser copies the bytes it vouches for unchecked: the text
// across the edge of a block, and bytes that are not UTF-8 there, come out as
// the reference repairs them.
TEST(XmlUtf8Repair, AFileReadAheadAsTheReference) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("edge.xml"));
    constexpr size_t Block = size_t(1) << 20;
    const char* cases[] = {
        "plain",
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF\xC2\x80",
        "\x80",
        "\xE2\x82x",
        "\xED\xA0\x80",
        "abc\xFF\xC3\xA9def",
    };
    for (const char* c : cases) {
        const utf8repair::TRepair want = utf8repair::Reference(c);
        // The text from four bytes before the block's edge to one after it.
        for (size_t back = 0; back <= 5; ++back) {
            // Sequences of every length across the chunks' edges before it.
            std::string pad;
            while (pad.size() + 10 <= Block - 3 - back)
                pad += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
            pad.resize(Block - 3 - back, 'p');
            // A chunk's edge away from the block's, and on it.
            for (int chunk : {4099, 64 * 1024}) {
                const utf8repair::TParsed got = utf8repair::ParseReadAhead(path, pad, c, chunk);
                const std::string label = "case \"" + std::string(c) + "\", back " + std::to_string(back) + ", chunk " +
                                          std::to_string(chunk);
                ASSERT_EQ(got.Value.size(), pad.size() + want.Text.size()) << label;
                ASSERT_EQ(got.Value.substr(pad.size()), want.Text) << label;
                ASSERT_EQ(got.Invalid, want.Invalid) << label;
                ASSERT_EQ(got.First, want.First < 0 ? -1 : int64_t(3 + pad.size()) + want.First) << label;
            }
        }
    }
}

// What a file read ahead vouches for: its bytes up to the first that is not
// UTF-8, a sequence across a block's edge included; nothing after.
TEST(XmlUtf8Repair, AFileReadAheadVouchesUpToTheFirstBadByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("checked.bin"));
    constexpr int64_t Block = int64_t(1) << 20;
    std::string bytes(size_t(Block - 1), 'a');
    bytes += "\xE2\x82\xAC";  // across the first block's edge
    bytes += std::string(size_t(Block / 2), 'b');
    const int64_t bad = int64_t(bytes.size());
    bytes += "\xFF";
    bytes += std::string(size_t(Block), 'c');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    TxdReadAheadStream stream(path);
    EXPECT_EQ(stream.Size(), int64_t(bytes.size()));
    std::string read(bytes.size() + 10, '\0');
    int64_t got = 0;
    for (int64_t n; (n = stream.Read(read.data() + got, 70000)) > 0;)
        got += n;
    read.resize(size_t(got));
    EXPECT_TRUE(read == bytes);
    EXPECT_EQ(stream.GetPosition(), int64_t(bytes.size()));
    EXPECT_TRUE(stream.CheckedUtf8(0, Block + 2));
    EXPECT_TRUE(stream.CheckedUtf8(Block, bad - Block));
    EXPECT_FALSE(stream.CheckedUtf8(Block, bad - Block + 1));
    EXPECT_FALSE(stream.CheckedUtf8(bad + 1, 10));
    EXPECT_THROW(stream.Seek(0, TxdStream::soBeginning), Exception);
}
