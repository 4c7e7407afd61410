// Records of UTF-8 lines are kept as bytes and decoded only when asked for;
// they must come out as the same values as the decoded way gives. The oracle
// is the same text written as UTF-16, which is always decoded line by line.
#include <QByteArrayView>
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "framework/core/UTextEncoding.h"
#include "formats/txt/UTxtReader.h"
#include "support/TestSupport.h"

namespace {

struct Source {
    const char* Name;
    QByteArray Text;  // UTF-8
    bool MultiLine;
};

using testsupport::Bytes;

// The UTF-16 byte-order mark stands in for a UTF-8 one.
QByteArray Utf16LeWithBom(const QByteArray& utf8) {
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

struct Read {
    QList<QStringList> Records;     // every value of each record (Fields)
    QList<QStringList> Columns;     // the column values, as the conversion takes them
    QList<QByteArray> Utf8Columns;  // the column values handed over as bytes, joined by '|', or "-"
    QStringList Errors;
    int RowIndexAtEnd = 0;
    QString LastPosition;
};

Read ReadFile(const QString& path, bool multiLine, qint64 block, qint64 memoryLimit,
              const QString& encoding = QStringLiteral("Auto Detect"), QChar delimiter = u',') {
    TTxtReader r;
    r.InitFile(path);
    r.SetEncodingName(encoding);
    r.SetDelimiter(delimiter);
    r.SetMultiLine(multiLine);
    r.SetHeader(true);
    if (block > 0)
        r.SetBufferSizes(block, memoryLimit);
    r.Open();
    Read result;
    while (r.HasMore()) {
        try {
            r.Next();
        } catch (const Exception& e) {
            result.Errors << r.GetPositionText() + QStringLiteral(": ") + e.Message();
        }
        result.Records << r.Fields();
        QStringList columns;
        QByteArray bytes;
        bool allBytes = true;
        QString scratch;
        for (int i = 0; i < r.GetColumnCount(); ++i) {
            columns << r.FilteredValueRef(i, scratch);
            QByteArrayView v;
            if (r.Utf8ValueRef(i, v)) {
                if (i > 0)
                    bytes += '|';
                bytes += v.toByteArray();
                // What the bytes say is what the text says (a leading U+FEFF included).
                QString decoded;
                EXPECT_TRUE(TextEncoding::DecodeUtf8(v.data(), v.size(), decoded));
                EXPECT_EQ(decoded, columns.last());
            } else {
                allBytes = false;
            }
        }
        result.Columns << columns;
        result.Utf8Columns << (allBytes ? bytes : QByteArray("-"));
        result.LastPosition = r.GetPositionText();
    }
    result.RowIndexAtEnd = r.GetRowIndex();
    r.Close();
    return result;
}

const QList<Source>& Sources() {
    static const QList<Source> sources = {
        {"plain", Bytes("a,b,c\r\n1,2,3\r\n4,5,6\r\n7,8,9"), false},
        {"quotes doubled and delimiters inside",
         Bytes("a,b\r\n\"x,\"\"y\"\"\",\"\"\"\"\r\n\"\"\"lead\",\"tail\"\"\"\r\n"), false},
        {"text after a closing quote", Bytes("a,b\n\"q\"x,\"r\" \"s\"\n"), false},
        {"blanks and control bytes around values", Bytes("a,b,c\n  1 , \x01\x02 2\t,\"3\" \n\t,,\n"), false},
        {"non-ASCII, NUL and U+FEFF inside",
         Bytes("n,v\n\xC3\xA9t\xC3\xA9,\xE6\x9D\xB1\xE4\xBA\xAC\n\xF0\x9F\x98\x80,a\x00"
               "b\nx,\xEF\xBB\xBFy\n"),
         false},
        {"byte-order mark first", Bytes("\xEF\xBB\xBFid,name\n1,\xC3\xA5\n2,b\n"), false},
        {"empty lines and short records", Bytes("a,b,c\n\n1\n,\n1,2,3,4\n1,2,3,\n"), false},
        {"trailing delimiter", Bytes("a,b\n1,\n,\n"), false},
        {"CR only and LF only and CRLF", Bytes("a,b\r1,2\n3,4\r\n5,6\r7,8"), false},
        {"quoted line break in single-line mode", Bytes("a,b\n1,\"two\r\nlines\"\n3,4\n"), false},
        {"quote that never closes", Bytes("a,b\n1,2\n3,\"open\n4,5\n"), false},
        {"multi-line records", Bytes("a,b,c\n1,\"x\r\ny\",3\n4,5\n6\n7,8,9\n\"\"\"q\"\"\",\"\",\n"), true},
        {"multi-line quote to the end", Bytes("a,b\n1,\"open\n2,3\n"), true},
        {"web log brackets",
         Bytes("1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] x\n5.6.7.8 - - [11/Oct/2000:13:55:36 -0700] y\n"), false},
    };
    return sources;
}

}  // namespace

// Every block size puts the block edges elsewhere: inside a character, between
// CR and LF, inside quotes, on a delimiter.
TEST(TxtReaderUtf8, RecordsMatchTheDecodedWayAtEveryBlockEdge) {
    testsupport::TempDir dir;
    for (const Source& s : Sources()) {
        SCOPED_TRACE(s.Name);
        const QString utf8 = dir.File(QStringLiteral("u8.csv"));
        const QString utf16 = dir.File(QStringLiteral("u16.csv"));
        testsupport::WriteBytes(utf8, s.Text);
        testsupport::WriteBytes(utf16, Utf16LeWithBom(s.Text));
        const Read expected = ReadFile(utf16, s.MultiLine, 0, 0);
        ASSERT_FALSE(expected.Records.isEmpty());
        for (const qint64 block : {qint64(0), qint64(1), qint64(2), qint64(3), qint64(5), qint64(8), qint64(13)}) {
            for (const qint64 memoryLimit : {qint64(0), qint64(1) << 30}) {
                SCOPED_TRACE(block);
                SCOPED_TRACE(memoryLimit);
                const Read got = ReadFile(utf8, s.MultiLine, block, memoryLimit);
                EXPECT_EQ(got.Records, expected.Records);
                EXPECT_EQ(got.Columns, expected.Columns);
                EXPECT_EQ(got.Errors, expected.Errors);
                EXPECT_EQ(got.RowIndexAtEnd, expected.RowIndexAtEnd);
                EXPECT_EQ(got.LastPosition, expected.LastPosition);
            }
        }
    }
}

// Sound single-line records after the first are handed over as bytes; the
// first record, records with errors or over several lines and lines that are
// not UTF-8 are not.
TEST(TxtReaderUtf8, WhichRecordsGoAsBytes) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(path, "a,b\n1,\"x\"\"y\"\n2,\"open\n3\",c\n4,\xC3\xA9\n5,\xE9t\xE9\n");
    const Read got = ReadFile(path, false, 0, 0, QStringLiteral("UTF-8"));
    EXPECT_EQ(got.Utf8Columns, QList<QByteArray>({"1|x\"y", "-", "4|\xC3\xA9", "-"}));
    EXPECT_EQ(got.Errors.size(), 1);
    // The line that is not UTF-8 is read in the ANSI code page.
    EXPECT_EQ(got.Columns.value(3).value(0), "5");
    EXPECT_EQ(got.Columns.value(3).value(1).size(), 3);
}

// A delimiter that is also the quote character: the quote scan and the split
// read it differently, and the records stay as the decoded way gives them.
TEST(TxtReaderUtf8, DelimiterThatIsTheQuoteCharacter) {
    testsupport::TempDir dir;
    const QByteArray text = "a\"b\n\t'' \x01\x01\"\nx\"y\n";
    testsupport::WriteBytes(dir.File(QStringLiteral("u8.csv")), text);
    testsupport::WriteBytes(dir.File(QStringLiteral("u16.csv")), Utf16LeWithBom(text));
    const Read expected =
        ReadFile(dir.File(QStringLiteral("u16.csv")), false, 0, 0, QStringLiteral("Auto Detect"), u'"');
    const Read got = ReadFile(dir.File(QStringLiteral("u8.csv")), false, 0, 0, QStringLiteral("Auto Detect"), u'"');
    EXPECT_EQ(got.Records, expected.Records);
    EXPECT_EQ(got.Errors, expected.Errors);
}
