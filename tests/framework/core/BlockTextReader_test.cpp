#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

#include "framework/core/UBlockTextReader.h"
#include "framework/core/UTxtFileLineCounter.h"
#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "framework/core/UTextEncoding.h"
#include "platform/UAnsiCodePage.h"
#include "support/TestSupport.h"

namespace {

// Reference splitter over decoded text: CR LF, lone LF, lone CR; a final break
// adds no empty line.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << cur;
            cur.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty())
        lines << cur;
    return lines;
}

struct Encoding {
    const char* Name;  // reader encoding name
    QByteArray Bom;
    bool Unicode;  // can hold characters outside the ANSI code page
};

QByteArray Encode(const Encoding& e, const QString& text) {
    const QString n = QString::fromLatin1(e.Name);
    QByteArray body;
    if (n == "UTF-8") {
        body = text.toUtf8();
    } else if (n == "Unicode" || n == "Unicode Big Endian") {
        QStringEncoder enc(n == "Unicode" ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        body = enc(text);
    } else {
        body = AnsiCodePage::Encode(text);
    }
    return e.Bom + body;
}

QStringList ReadAll(const QString& path, const QString& encoding, qint64 block, qint64 memLimit,
                    qint64* maxBuffered = nullptr) {
    TBlockTextReader r;
    r.SetBufferSizes(block, memLimit);
    r.Open(path);
    r.SetEncoding(encoding);
    r.SetStartPosition(0);
    QStringList lines;
    qint64 most = 0;
    while (r.HasNext()) {
        r.ReadLine();
        lines << r.Line();
        most = std::max(most, r.BufferedBytes());
    }
    if (maxBuffered)
        *maxBuffered = most;
    return lines;
}

const Encoding kEncodings[] = {
    {"UTF-8", QByteArray("\xEF\xBB\xBF"), true},
    {"UTF-8", QByteArray(), true},
    {"Unicode", QByteArray("\xFF\xFE"), true},
    {"Unicode Big Endian", QByteArray("\xFE\xFF"), true},
    {"Ansi", QByteArray(), false},
};

}  // namespace

// Every block size from 1 byte up puts a block edge at every place of the text:
// inside multi-byte characters, between CR and LF, right after a lone CR.
TEST(BlockTextReader, LinesWholeAtEveryBlockEdgeInEachEncoding) {
    const QString unicodeText = QString::fromUtf8(
        "first \xE2\x82\xAC line\r\nsecond\nthird \xE4\xB8\xAD\xE6\x96\x87\rfourth\r\n\r\n\n"
        "\xF0\x9F\x98\x80 emoji\n\rlast \xC3\xA9");
    const QString ansiText = QString::fromUtf8(
        "first \xE2\x82\xAC line\r\nsecond\nthird \xC3\xA9\xC3\xA8\rfourth\r\n\r\n\n\xC3\xBC x\n\rlast \xC3\xA9");
    testsupport::TempDir dir;
    for (const Encoding& e : kEncodings) {
        for (const QString& ending : {QString(), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
            const QString text = (e.Unicode ? unicodeText : ansiText) + ending;
            const QString path = dir.File("t.txt");
            testsupport::WriteBytes(path, Encode(e, text));
            const QStringList expected = SplitLines(text);
            for (const QString& enc : {QString::fromLatin1(e.Name), QStringLiteral("Auto Detect")}) {
                if (enc == "Auto Detect" && e.Bom.isEmpty() && !e.Unicode)
                    continue;  // cp1252 bytes without a mark: covered below
                for (qint64 block : {1, 2, 3, 4, 5, 7, 8, 13, 64, 4096})
                    EXPECT_EQ(ReadAll(path, enc, block, 0), expected)
                        << e.Name << " bom " << e.Bom.size() << " block " << block << " end " << ending.size();
                EXPECT_EQ(ReadAll(path, enc, 4096, 1 << 20), expected) << e.Name << " in memory";
            }
        }
    }
}

// With the real 4 MiB block: a file of mostly multi-byte lines crossing 4 and
// 8 MiB comes out whole, and the reader holds about one block, not the file.
TEST(BlockTextReader, RealBlockSizeMultibyteFileStaysBounded) {
    testsupport::TempDir dir;
    const QString path = dir.File("big.txt");
    QString line;
    for (int i = 0; i < 33; ++i)
        line += QChar(0x4E2D + i);  // 3 bytes each in UTF-8: 99 bytes, then LF
    QStringList expected;
    QByteArray bytes;
    for (int i = 0; bytes.size() < 9 * 1024 * 1024 + 37; ++i) {
        const QString l = line + QString::number(i);
        expected << l;
        bytes += l.toUtf8() + '\n';
    }
    testsupport::WriteBytes(path, bytes);
    qint64 most = 0;
    const QStringList got = ReadAll(path, QString(), TBlockTextReader::kBlockSize, 0, &most);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_LE(most, TBlockTextReader::kBlockSize + 200);
}

TEST(BlockTextReader, LineLongerThanBlockComesOutWhole) {
    testsupport::TempDir dir;
    const QString path = dir.File("long.txt");
    const QByteArray longLine(5000, 'x');
    testsupport::WriteBytes(path, "a\r\n" + longLine + "\r\nb");
    EXPECT_EQ(ReadAll(path, "UTF-8", 1024, 0), QStringList({"a", QString::fromLatin1(longLine), "b"}));
}

TEST(BlockTextReader, EmptyFileAndReadPastEnd) {
    testsupport::TempDir dir;
    const QString path = dir.File("empty.txt");
    testsupport::WriteBytes(path, QByteArray());
    TBlockTextReader r;
    r.Open(path);
    r.SetEncoding(QString());
    r.SetStartPosition(0);
    EXPECT_FALSE(r.HasNext());
    r.ReadLine();
    EXPECT_EQ(r.Line(), QString());
    EXPECT_EQ(r.LineNumber(), 1);
}

// A NUL inside the text is kept and reading goes on; NUL padding at the end of
// the file adds nothing.
TEST(BlockTextReader, NulInsideKeptTrailingPaddingDropped) {
    testsupport::TempDir dir;
    const QString path = dir.File("nul.txt");
    const QByteArray body("ab\0cd\nef\n\0\0\0\0", 13);
    testsupport::WriteBytes(path, body);
    for (qint64 block : {1, 3, 4096}) {
        EXPECT_EQ(ReadAll(path, "Ansi", block, 0), QStringList({QString("ab") + QChar(0) + "cd", "ef"}));
        EXPECT_EQ(ReadAll(path, "UTF-8", block, 0), QStringList({QString("ab") + QChar(0) + "cd", "ef"}));
    }
    // UTF-16: "A" is 41 00, so padding is counted in whole code units.
    testsupport::WriteBytes(path, QByteArray("\xFF\xFE"
                                             "A\0\n\0B\0\0\0\0\0",
                                             12));
    EXPECT_EQ(ReadAll(path, QString(), 3, 0), QStringList({"A", "B"}));
}

// Under "UTF-8" a line that is not valid UTF-8 is read in the ANSI code page;
// the lines around it, in the same block, stay UTF-8.
TEST(BlockTextReader, InvalidUtf8FallsBackPerLine) {
    testsupport::TempDir dir;
    const QString path = dir.File("mixed.txt");
    testsupport::WriteBytes(path, "\xE2\x82\xAC one\ncaf\xE9\n\xC3\xA9 three\n");
    const QStringList expected = {QString::fromUtf8("\xE2\x82\xAC one"), QString::fromUtf8("caf\xC3\xA9"),
                                  QString::fromUtf8("\xC3\xA9 three")};
    EXPECT_EQ(ReadAll(path, "UTF-8", 4096, 1 << 20), expected);
    EXPECT_EQ(ReadAll(path, "UTF-8", 5, 0), expected);
}

TEST(BlockTextReader, EncodingNamesAndAutoDetect) {
    testsupport::TempDir dir;
    struct Case {
        QByteArray Bytes;
        const char* Requested;
        const char* InForce;
        QString FirstLine;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFx\n", "Auto Detect", "UTF-8", "x"},
        {"\xEF\xBB\xBFx\n", "", "UTF-8", "x"},
        // A byte-order mark wins over the declared encoding.
        {"\xEF\xBB\xBFx\n", "Ansi", "UTF-8", "x"},
        {QByteArray("\xFF\xFEx\0", 4), "Unicode Big Endian", "Unicode", "x"},
        {QByteArray("\xFF\xFEx\0", 4), "UTF-8", "Unicode", "x"},
        {QByteArray("\xFF\xFEx\0", 4), "Auto Detect", "Unicode", "x"},
        {QByteArray("\xFE\xFF\0x", 4), "Auto Detect", "Unicode Big Endian", "x"},
        // No mark: valid UTF-8 reads as UTF-8, anything else as ANSI.
        {"caf\xC3\xA9\n", "Auto Detect", "UTF-8", QString::fromUtf8("caf\xC3\xA9")},
        {"plain\n", "Auto Detect", "UTF-8", "plain"},
        {"caf\xE9\n", "Auto Detect", "Ansi", QString::fromUtf8("caf\xC3\xA9")},
        // Names are compared without case, as the writer's are.
        {"caf\xC3\xA9\n", "utf-8", "UTF-8", QString::fromUtf8("caf\xC3\xA9")},
        {"caf\xC3\xA9\n", "UTF-8 + BOM", "UTF-8", QString::fromUtf8("caf\xC3\xA9")},
        {"caf\xE9\n", "ANSI", "Ansi", QString::fromUtf8("caf\xC3\xA9")},
        // UTF-16 without a mark is taken as such by the detection.
        {QByteArray("x\0y\0\n\0", 6), "Auto Detect", "Unicode", "xy"},
    };
    for (const Case& c : cases) {
        const QString path = dir.File("e.txt");
        testsupport::WriteBytes(path, c.Bytes);
        TBlockTextReader r;
        r.Open(path);
        r.SetEncoding(QString::fromLatin1(c.Requested));
        r.SetStartPosition(0);
        EXPECT_EQ(r.ReaderEncodingName(), QString::fromLatin1(c.InForce)) << c.Requested;
        r.ReadLine();
        EXPECT_EQ(r.Line(), c.FirstLine) << c.Requested << " " << c.Bytes.toHex().constData();
    }
}

TEST(BlockTextReader, UnknownEncodingsAndUtf16ReadAsEightBitAreRefused) {
    testsupport::TempDir dir;
    const QString path = dir.File("e.txt");
    testsupport::WriteBytes(path, "a,b\n");
    TBlockTextReader r;
    r.Open(path);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { r.SetEncoding(QStringLiteral("latin9")); }),
              QStringLiteral("Unknown source encoding \"latin9\" for \"") + path + QStringLiteral("\"."));
    // UTF-16 text without a mark, declared as an 8-bit encoding.
    testsupport::WriteBytes(path, QByteArray("a\0,\0b\0\n\0", 8));
    for (const char* name : {"UTF-8", "Ansi"}) {
        TBlockTextReader u;
        u.Open(path);
        EXPECT_TRUE(testsupport::ExceptionMessage([&] {
                        u.SetEncoding(QLatin1String(name));
                    }).contains(QStringLiteral("looks like UTF-16 text without a byte-order mark")))
            << name;
    }
}

TEST(BlockTextReader, ResetAndStartPosition) {
    testsupport::TempDir dir;
    const QString path = dir.File("r.txt");
    testsupport::WriteBytes(path, "\xEF\xBB\xBFone\ntwo\nthree\n");
    for (qint64 memLimit : {0, 1 << 20}) {
        TBlockTextReader r;
        r.SetBufferSizes(4, memLimit);
        r.Open(path);
        r.SetEncoding(QString());
        r.SetStartPosition(0);
        r.ReadLine();
        r.ReadLine();
        EXPECT_EQ(r.Line(), "two");
        r.Reset();
        EXPECT_EQ(r.LineNumber(), 0);
        r.ReadLine();
        EXPECT_EQ(r.Line(), "one");
        EXPECT_EQ(r.LineNumber(), 1);
        r.SetStartPosition(3 + 4 + 4);
        r.ReadLine();
        EXPECT_EQ(r.Line(), "three");
        EXPECT_FALSE(r.HasNext());
    }
}

// Bytes read by this process so far (every read call, cached or not).
qint64 BytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A file read in blocks keeps its first one: starting over reads none of it
// again, and the lines are counted over it (exactly when it holds the whole
// file, else estimated by size).
TEST(BlockTextReader, StartingOverReadsTheFirstBlockFromMemory) {
    testsupport::TempDir dir;
    const QString path = dir.File("blocks.txt");
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i)
        bytes += QStringLiteral("line %1").arg(i, 8, 10, QLatin1Char('0')).toLatin1() + (i % 3 ? "\n" : "\r\n");
    testsupport::WriteBytes(path, bytes);
    const qint64 lines = bytes.count('\n');
    TBlockTextReader r;
    r.SetBufferSizes(1 << 20, 0);
    r.Open(path);
    r.SetEncoding(QStringLiteral("UTF-8"));
    r.SetStartPosition(0);
    EXPECT_EQ(r.HeadLineCount(), nullptr);  // nothing read yet
    for (int i = 0; i < 1000; ++i)
        r.ReadLine();
    const qint64 before = BytesReadSoFar();
    ASSERT_GE(before, 0);
    for (int pass = 0; pass < 3; ++pass) {
        r.Reset();
        r.ReadLine();
        EXPECT_EQ(r.Line(), "line 00000000");
        for (int i = 0; i < 1000; ++i)
            r.ReadLine();
        EXPECT_EQ(r.Line(), "line 00001000");
    }
    EXPECT_LT(BytesReadSoFar() - before, 4096);
    const auto estimate = r.HeadLineCount();
    ASSERT_NE(estimate, nullptr);
    EXPECT_TRUE(estimate->Estimated);
    EXPECT_NEAR(double(estimate->Count), double(lines), double(lines) / 50);
    // A file within its first block is counted exactly.
    const QString small = dir.File("small.txt");
    testsupport::WriteBytes(small, "a\r\nb\rc\n\nd");
    TBlockTextReader s;
    s.SetBufferSizes(1 << 20, 0);
    s.Open(small);
    s.SetEncoding(QStringLiteral("UTF-8"));
    s.SetStartPosition(0);
    s.ReadLine();
    const auto exact = s.HeadLineCount();
    ASSERT_NE(exact, nullptr);
    EXPECT_FALSE(exact->Estimated);
    EXPECT_EQ(exact->Count, 5);
}

// A file that shrinks while it is read: loading the next block fails with the
// file's name and the offset of the bytes that are missing, read in blocks or
// into memory, and the lines read before stay as they were.
TEST(BlockTextReader, FileCutShortWhileReadRaisesAtTheMissingBlock) {
    for (const qint64 memoryLimit : {qint64(0), qint64(1) << 20}) {
        testsupport::TempDir dir;
        const QString path = dir.File("shrinks.txt");
        QByteArray bytes;
        for (int i = 0; i < 10; ++i)
            bytes += QStringLiteral("line %1\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        testsupport::WriteBytes(path, bytes);
        TBlockTextReader r;
        r.SetBufferSizes(16, memoryLimit);
        r.Open(path);
        r.ReadLine();
        r.ReadLine();
        EXPECT_EQ(r.Line(), QStringLiteral("line 01")) << memoryLimit;
        ASSERT_TRUE(QFile::resize(path, 20));
        try {
            r.ReadLine();
            ADD_FAILURE() << "no error, line " << r.Line().toStdString() << ", memory limit " << memoryLimit;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot read file \"") + path + QStringLiteral("\" at offset 16"))
                << memoryLimit;
        }
        EXPECT_EQ(r.Line(), QStringLiteral("line 01")) << memoryLimit;
    }
}

TEST(BlockTextReader, MissingFileRaises) {
    TBlockTextReader r;
    EXPECT_THROW(r.Open("/nonexistent/dir/file.txt"), Exception);
}

TEST(TextEncoding, BomFunctions) {
    testsupport::TempDir dir;
    struct Case {
        QByteArray Bytes;
        QByteArray Bom;
        const char* Name;
        const char* Guess;
    };
    const Case cases[] = {
        {"", "", "Ansi", "UTF-8"},
        {"\xEF\xBB", "", "Ansi", "UTF-8"},
        {"\xEF\xBB\xBF", "\xEF\xBB\xBF", "UTF-8", "UTF-8"},
        {"\xFF\xFE", "\xFF\xFE", "Unicode", "UTF-8"},
        {QByteArray("\xFE\xFF\0a", 4), "\xFE\xFF", "Unicode Big Endian", "UTF-8"},
        {QByteArray("\0a\0b", 4), "", "Ansi", "Unicode Big Endian"},
        {QByteArray("a\0b\0", 4), "", "Ansi", "Unicode"},
        {"abcd", "", "Ansi", "UTF-8"},
    };
    for (const Case& c : cases) {
        const QString path = dir.File("b.txt");
        testsupport::WriteBytes(path, c.Bytes);
        EXPECT_EQ(ReadBom(path), c.Bom) << c.Bytes.toHex().constData();
        EXPECT_EQ(BomToEncodingName(ReadBom(path)), c.Name) << c.Bytes.toHex().constData();
        EXPECT_EQ(GuessUtf16(path), c.Guess) << c.Bytes.toHex().constData();
    }
}

TEST(TextEncoding, Utf8Validation) {
    struct Case {
        QByteArray Bytes;
        bool Valid;
        bool ValidAsPrefix;
    };
    const Case cases[] = {
        {"abc", true, true},
        {"\xC3\xA9", true, true},
        {"\xF0\x9F\x98\x80", true, true},
        {"\xF0\x9F\x98", false, true},       // cut short
        {"\xC0\xAF", false, false},          // overlong
        {"\xE0\x80\xAF", false, false},      // overlong
        {"\xED\xA0\x80", false, false},      // surrogate
        {"\xF4\x90\x80\x80", false, false},  // above U+10FFFF
        {"\xE9t\xE9", false, false},
        {"\x80", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextEncoding::IsValidUtf8(c.Bytes.constData(), c.Bytes.size()), c.Valid)
            << c.Bytes.toHex().constData();
        EXPECT_EQ(TextEncoding::IsValidUtf8(c.Bytes.constData(), c.Bytes.size(), true), c.ValidAsPrefix)
            << c.Bytes.toHex().constData();
        QString out;
        EXPECT_EQ(TextEncoding::DecodeUtf8(c.Bytes.constData(), c.Bytes.size(), out), c.Valid);
        if (c.Valid) {
            EXPECT_EQ(out, QString::fromUtf8(c.Bytes));
        }
    }
}

// The decoding of a value keeps every leading U+FEFF, which QString::fromUtf8
// and fromUtf16 take for a byte-order mark; the rest decodes as fromUtf8 does.
TEST(TextValue, LeadingMarksStayAndTheRestDecodesAsFromUtf8) {
    const QString m(QChar(0xFEFF));
    const struct {
        QByteArray Bytes;
        QString Expected;
    } utf8[] = {
        {"", ""},
        {"x", "x"},
        {"\xEF\xBB\xBF", m},
        {"\xEF\xBB\xBFx", m + "x"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFx", m + m + m + "x"},
        {"\xEF\xBB\xBF\xFFx", m + QChar(0xFFFD) + "x"},
        {"\xEF\xBB\xBF\xEF\xBB", m + QString::fromUtf8("\xEF\xBB")},
        {"x\xEF\xBB\xBF", "x" + m},
        {"\xEF\xBB", QString::fromUtf8("\xEF\xBB")},
    };
    for (const auto& c : utf8)
        EXPECT_EQ(FromUtf8Value(c.Bytes), c.Expected) << c.Bytes.toHex().constData();
    // UTF-16 little-endian at an odd address: FEFF and FFFE are kept, unswapped.
    const QByteArray units("\0\xFF\xFE\x41\x00\xFE\xFF\x42\x00", 9);
    EXPECT_EQ(FromUtf16LEValue(units.constData() + 1, 4), m + "A" + QChar(0xFFFE) + "B");
    EXPECT_EQ(FromUtf16LEValue(units.constData() + 5, 2), QString(QChar(0xFFFE)) + "B");
    EXPECT_TRUE(FromUtf16LEValue(units.constData(), 0).isEmpty());
}

// Only a leading byte-order mark is dropped; U+FEFF inside the first line is data.
TEST(BlockTextReader, ByteOrderMarkOnlyAtStartOfFirstLine) {
    testsupport::TempDir dir;
    const QString path = dir.File("zwnbsp.txt");
    const QString first = QString("ab") + QChar(0xFEFF) + "cd";
    testsupport::WriteBytes(path, QByteArray("\xEF\xBB\xBF") + first.toUtf8() + "\nx\n");
    EXPECT_EQ(ReadAll(path, QString(), 4096, 0), QStringList({first, "x"}));
    testsupport::WriteBytes(path, first.toUtf8() + "\n");
    EXPECT_EQ(ReadAll(path, "UTF-8", 4096, 0), QStringList({first}));
}
