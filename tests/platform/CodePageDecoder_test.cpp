#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "platform/UCodePageDecoder.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

// The character sets a server may declare that are read as Python reads
// them (the README names them), by the name a server gives and Python's codec.
const char* const kSets[][2] = {
    {"us-ascii", "ascii"},         {"ISO-8859-1", "latin_1"},
    {"ISO-8859-2", "iso8859_2"},   {"ISO-8859-3", "iso8859_3"},
    {"ISO-8859-4", "iso8859_4"},   {"ISO-8859-5", "iso8859_5"},
    {"ISO-8859-6", "iso8859_6"},   {"ISO-8859-7", "iso8859_7"},
    {"ISO-8859-8", "iso8859_8"},   {"ISO-8859-9", "iso8859_9"},
    {"ISO-8859-10", "iso8859_10"}, {"ISO-8859-11", "iso8859_11"},
    {"ISO-8859-13", "iso8859_13"}, {"ISO-8859-14", "iso8859_14"},
    {"ISO-8859-15", "iso8859_15"}, {"ISO-8859-16", "iso8859_16"},
    {"windows-1250", "cp1250"},    {"windows-1251", "cp1251"},
    {"windows-1252", "cp1252"},    {"windows-1253", "cp1253"},
    {"windows-1254", "cp1254"},    {"windows-1255", "cp1255"},
    {"windows-1256", "cp1256"},    {"windows-1257", "cp1257"},
    {"windows-1258", "cp1258"},    {"KOI8-R", "koi8_r"},
    {"KOI8-U", "koi8_u"},          {"IBM866", "cp866"},
    {"Shift_JIS", "shift_jis"},    {"EUC-JP", "euc_jp"},
    {"GB2312", "gb2312"},          {"GBK", "gbk"},
    {"EUC-KR", "euc_kr"},
};

// What the decoder reads from the bytes: the text's UTF-8 in hexadecimal, or
// "!" when a byte is refused.
QByteArray Reading(TCodePageDecoder& decoder, const QByteArray& bytes) {
    QString text;
    return decoder.Decode(bytes.constData(), bytes.size(), text) >= 0 ? QByteArray("!") : text.toUtf8().toHex();
}

// The lines "<set's codec> <bytes> <reading>" that Python's strict decoder
// reads otherwise, at most a few of them, and how many there are.
QString PythonDisagrees(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys\n"
                            "bad = []\n"
                            "for line in open(sys.argv[1]):\n"
                            "    codec, data, ours = line.split()\n"
                            "    try:\n"
                            "        theirs = bytes.fromhex(data).decode(codec).encode('utf-8').hex()\n"
                            "    except UnicodeDecodeError:\n"
                            "        theirs = '!'\n"
                            "    if theirs != ours:\n"
                            "        bad.append('%s %s: ours %s, python %s' % (codec, data, ours, theirs))\n"
                            "print('%d readings differ' % len(bad), *bad[:12], sep='\\n')\n"),
             file});
    if (!p.waitForFinished(testsupport::kHangMs) || p.exitCode() != 0)
        return QStringLiteral("python3 failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

// Every byte alone, and every byte above 7F followed by any byte, reads in
// each set as Python's strict decoder reads it, or is refused where Python
// refuses it; so do the three-byte sequences of EUC-JP and the two-byte
// characters of ISO-2022-JP.
TEST(CodePageDecoder, EveryByteReadsAsPythonReadsIt) {
    testsupport::TempDir dir;
    QFile out(dir.File(QStringLiteral("readings.txt")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const auto note = [&out](TCodePageDecoder& decoder, const char* codec, const QByteArray& bytes) {
        out.write(QByteArray(codec) + ' ' + bytes.toHex() + ' ' + Reading(decoder, bytes) + '\n');
    };
    for (const auto& set : kSets) {
        TCodePageDecoder decoder{QLatin1String(set[0])};
        EXPECT_TRUE(decoder.HasByteLineBreaks()) << set[0];
        const bool multiByte = QByteArrayList{"shift_jis", "euc_jp", "gb2312", "gbk", "euc_kr"}.contains(set[1]);
        for (int a = 0; a < 256; ++a) {
            note(decoder, set[1], QByteArray(1, char(a)));
            for (int b = 0; multiByte && a >= 0x80 && b < 256; ++b)
                note(decoder, set[1], QByteArray(1, char(a)) + char(b));
        }
        for (int a = 0xA1; QByteArray(set[1]) == "euc_jp" && a < 0xFF; ++a)
            for (int b = 0xA1; b < 0xFF; ++b)
                note(decoder, set[1], QByteArray("\x8F") + char(a) + char(b));
    }
    TCodePageDecoder jis(QStringLiteral("ISO-2022-JP"));
    for (int a = 0x21; a < 0x7F; ++a)
        for (int b = 0x21; b < 0x7F; b += 3)
            note(jis, "iso2022_jp", QByteArray("a\x1b$B") + char(a) + char(b) + "\x1b(Bz");
    out.close();
    EXPECT_EQ(PythonDisagrees(out.fileName()), QStringLiteral("0 readings differ"));
}

// A byte refused is read as U+FFFD and its offset told; the text around it stays.
TEST(CodePageDecoder, ARefusedByteIsToldAndTheRestRead) {
    TCodePageDecoder sjis(QStringLiteral("Shift_JIS"));
    QString text;
    EXPECT_EQ(sjis.Decode("ab\x93\xfa\xfc"
                          "c\\",
                          7, text),
              4);  // 日, then a lead byte without its trail
    EXPECT_EQ(text, QStringLiteral("ab日\uFFFDc\\"));
    TCodePageDecoder ascii(QStringLiteral("US-ASCII"));
    EXPECT_EQ(ascii.Decode("caf\xc3\xa9", 5, text), 3);
    EXPECT_EQ(text, QStringLiteral("caf\uFFFD\uFFFD"));
    EXPECT_EQ(ascii.Decode("plain", 5, text), -1);
    EXPECT_EQ(text, QStringLiteral("plain"));
    TCodePageDecoder jis(QStringLiteral("ISO-2022-JP"));
    EXPECT_EQ(jis.Decode("x\x1b$B\x46\x7c\x1b(By\xff", 11, text), 10);
    EXPECT_EQ(text, QStringLiteral("x日y\uFFFD"));
    // Sets whose line breaks are not bytes of their own cannot be cut into lines.
    EXPECT_FALSE(TCodePageDecoder(QStringLiteral("UTF-32")).HasByteLineBreaks());
    EXPECT_FALSE(TCodePageDecoder(QStringLiteral("IBM037")).HasByteLineBreaks());
    EXPECT_THROW(TCodePageDecoder(QStringLiteral("x-nobody-knows")), Exception);
}
