// Records of a big file are split on other threads in blocks; what the reader
// hands out must be what it hands out reading one line at a time: the same
// values, bytes, errors, positions and counts, wherever the block edges fall.
#include <QByteArrayView>
#include <gtest/gtest.h>
#include <memory>

#include "common/src/base/UException.h"
#include "formats/txt/UTxtReader.h"
#include "support/TestSupport.h"

// Its own namespace: the fixtures share names with the other reader tests.
namespace readaheadtest {

namespace {

using testsupport::Bytes;

struct Settings {
    qint64 Block = 0;  // 0: one line at a time
    int Threads = 1;
    bool MultiLine = false;
    bool Header = true;
    int StartRow = 1;
    const char* Encoding = "Auto Detect";
};

struct Read {
    QList<QStringList> Records;     // every value of each record
    QList<QByteArray> Utf8Columns;  // the column values handed over as bytes, joined by '|', or "-"
    QStringList Positions;
    QStringList Errors;
    int RowIndexAtEnd = 0;
    int RecordCount = 0;
    bool ReadAhead = false;
};

void ReadRecords(TTxtReader& r, Read& result, int limit = -1) {
    while (limit-- != 0 && r.HasMore()) {
        try {
            r.Next();
        } catch (const Exception& e) {
            result.Errors << r.GetPositionText() + QStringLiteral(": ") + e.Message();
        }
        result.Records << r.Fields();
        result.Positions << r.GetPositionText();
        QByteArray bytes;
        for (int i = 0; i < r.GetColumnCount(); ++i) {
            QByteArrayView v;
            if (!r.Utf8ValueRef(i, v)) {
                bytes = "-";
                break;
            }
            bytes += (i > 0 ? "|" : "") + v.toByteArray();
        }
        result.Utf8Columns << bytes;
        result.ReadAhead = result.ReadAhead || r.ReadingAhead();
    }
}

void OpenReader(TTxtReader& r, const QString& path, const Settings& s) {
    r.InitFile(path);
    r.SetEncodingName(QLatin1String(s.Encoding));
    r.SetMultiLine(s.MultiLine);
    r.SetHeader(s.Header);
    r.SetStartRow(s.StartRow);
    r.SetReadAhead(s.Block > 0);
    r.SetReadAheadSizes(1, s.Block, s.Threads);
    r.Open();
    r.GotoIndex(0);
}

Read ReadFile(const QString& path, const Settings& s) {
    TTxtReader r;
    OpenReader(r, path, s);
    Read result;
    ReadRecords(r, result);
    result.RowIndexAtEnd = r.GetRowIndex();
    result.RecordCount = r.RecordCount();
    r.Close();
    return result;
}

void ExpectSame(const Read& got, const Read& expected) {
    EXPECT_EQ(got.Records, expected.Records);
    EXPECT_EQ(got.Utf8Columns, expected.Utf8Columns);
    EXPECT_EQ(got.Positions, expected.Positions);
    EXPECT_EQ(got.Errors, expected.Errors);
    EXPECT_EQ(got.RowIndexAtEnd, expected.RowIndexAtEnd);
    EXPECT_EQ(got.RecordCount, expected.RecordCount);
}

struct Source {
    const char* Name;
    QByteArray Text;
    Settings Options;
};

QByteArray Repeated(const QByteArray& head, const QByteArray& line, int count) {
    QByteArray text = head;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

const QList<Source>& Sources() {
    static const QList<Source> sources = {
        {"quoted delimiters, doubled quotes and CR LF at every edge",
         Repeated("a,b,c\r\n", "\"x,\"\"y\"\"\",\"\"\"\",\xC3\xA9\"z\"\r\n", 40),
         {}},
        {"LF only, lone CR and no final line break", Bytes("a,b\n1,2\r3,4\n5,6\r\r\n7,8\r9,10"), {}},
        {"byte-order mark, then U+FEFF leading a later line",
         Repeated("\xEF\xBB\xBFid,name\r\n",
                  "1,\xC3\xA5\r\n\xEF\xBB\xBF"
                  "2,b\r\n",
                  12),
         {}},
        {"a quoted line break in the second block, then more lines",
         Repeated("a,b\r\n", "1,2\r\n", 30) + "3,\"two\r\nlines\"\r\n" + Repeated("", "4,5\r\n", 30),
         {}},
        {"a line that is not UTF-8 in the second block",
         Repeated("a,b\r\n", "1,2\r\n", 30) + "3,caf\xE9\r\n" + Repeated("", "4,\xC3\xA9\r\n", 30),
         {0, 1, false, true, 1, "UTF-8"}},
        {"a quote that never closes", Repeated("a,b\r\n", "1,2\r\n", 30) + "3,\"open\r\n4,5\r\n6,7\r\n", {}},
        {"empty, short and over-long records", Repeated("a,b,c\r\n", "\r\n1\r\n1,2,3,4\r\n,\r\n1,2,3,\r\n", 15), {}},
        {"NUL inside and NUL padding at the end",
         Repeated("a,b\n", "xy,z\n", 40) + Bytes("x\0y,z\n") + Repeated("", "1,2\n", 40) + QByteArray(3, '\0'),
         {0, 1, false, true, 1, "UTF-8"}},
        {"blanks and control bytes around values", Repeated("a,b,c\n", "  1 , \x01\x02 2\t,\"3\" \n\t,,\n", 20), {}},
        {"no header, start row 3", Repeated("title\r\n\r\n", "1,\"q\"\"\",3\r\n", 25), {0, 1, false, false, 3}},
    };
    return sources;
}

}  // namespace

// Every block size puts the edges elsewhere: inside a character, between CR
// and LF, inside quotes, on a delimiter.
TEST(TxtReaderReadAhead, RecordsMatchReadingOneLineAtATime) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("in.csv"));
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source.Name);
        testsupport::WriteBytes(path, source.Text);
        Settings s = source.Options;
        s.Block = 0;
        const Read expected = ReadFile(path, s);
        ASSERT_GT(expected.Records.size(), 3);
        for (const qint64 block : {1, 2, 3, 5, 8, 13, 64, 4096}) {
            for (const int threads : {1, 3}) {
                SCOPED_TRACE(block);
                SCOPED_TRACE(threads);
                s.Block = block;
                s.Threads = threads;
                const Read got = ReadFile(path, s);
                EXPECT_TRUE(got.ReadAhead);
                ExpectSame(got, expected);
            }
        }
    }
}

// A bigger file, made and read back by Python's csv module: the values the
// threads split are the peer's.
TEST(TxtReaderReadAhead, ValuesAreThoseOfPythonCsv) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("big.csv"));
    const char* const words[] = {"plain",
                                 "a, b",
                                 "say \"\"yes\"\"",
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e",
                                 "\xE6\x9D\xB1\xE4\xBA\xAC",
                                 ""};
    QByteArray text = "Id,Name,Note\r\n";
    for (int i = 0; i < 20000; ++i) {
        const QByteArray word = words[i % 6];
        text += QByteArray::number(i) + ",\"" + word + ' ' + QByteArray::number(i % 97) + "\"," +
                (word.contains(',') ? "\"" + word + "\"" : QByteArray("n")) + "\r\n";
    }
    testsupport::WriteBytes(path, text);
    QList<QStringList> peer =
        testsupport::PythonCsvRecords(path, QStringLiteral(","), QStringLiteral("\""), QStringLiteral("utf-8"));
    ASSERT_EQ(peer.size(), 20001) << "python3 csv read the file";
    peer.removeFirst();
    const Read got = ReadFile(path, {4096, 4, false, true, 1});
    EXPECT_TRUE(got.ReadAhead);
    EXPECT_EQ(got.Records, peer);
    EXPECT_TRUE(got.Errors.isEmpty());
}

// Reading ahead needs one record per line of UTF-8 and leaves the reader's
// order of use as it was: a rewind starts over, a close stops the threads.
TEST(TxtReaderReadAhead, WhenItIsUsedAndRewinds) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(path, Repeated("a,b\r\n", "1,\"x\"\r\n2,y\r\n", 200));
    struct Case {
        const char* Name;
        Settings Options;
        bool Allow;
        bool ReadsAhead;
    };
    const Case cases[] = {
        {"allowed", {64, 2}, true, true},
        {"not allowed", {64, 2}, false, false},
        {"multi-line records", {64, 2, true}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTxtReader r;
        OpenReader(r, path, c.Options);
        r.SetReadAhead(c.Allow);
        r.GotoIndex(0);
        Read first;
        ReadRecords(r, first, 150);
        EXPECT_EQ(first.ReadAhead, c.ReadsAhead);
        r.GotoIndex(10);
        Read again;
        ReadRecords(r, again);
        EXPECT_EQ(again.Records.size(), 390);
        EXPECT_EQ(again.Positions.value(0), QStringLiteral(" Line 12"));
        EXPECT_EQ(again.Positions.value(389), QStringLiteral(" Line 401"));
        EXPECT_EQ(again.Records.value(0), first.Records.value(10));
        r.Close();
    }
    // A preview reads one line at a time, and closing in the middle stops the threads.
    TTxtReader preview;
    preview.InitFile(path);
    preview.SetHeader(true);
    preview.SetReadAhead(true);
    preview.SetReadAheadSizes(1, 64, 2);
    preview.OpenForPreview(10);
    Read some;
    ReadRecords(preview, some, 10);
    EXPECT_FALSE(some.ReadAhead);
    TTxtReader closing;
    OpenReader(closing, path, {8, 3});
    Read part;
    ReadRecords(closing, part, 3);
    EXPECT_TRUE(part.ReadAhead);
    closing.Close();
}

namespace {

// Joins the values with '|', and leaves every record with an 'x' in a value.
class TJoiningEncoder : public TUtf8RecordEncoder {
public:
    bool Encode(const QByteArrayView* values, qsizetype count, std::vector<char>& out) const override {
        QByteArray line;
        for (qsizetype i = 0; i < count; ++i) {
            if (values[i].contains('x'))
                return false;
            line += (i > 0 ? "|" : "") + values[i].toByteArray();
        }
        line += '\n';
        out.insert(out.end(), line.cbegin(), line.cend());
        return true;
    }
};

// The record as the conversion writes it: its columns joined, or "bad" for
// one with text beyond them; "(x)" marks a record that was not encoded.
QByteArray RecordLine(TTxtReader& r) {
    for (const QString& extra : r.GetExtraValues())
        if (!extra.isEmpty())
            return "bad\n";
    QByteArray line;
    for (int i = 0; i < r.GetColumnCount(); ++i)
        line += (i > 0 ? "|" : "") + r.Fields().value(i).toUtf8();
    return line + "\n";
}

}  // namespace

// Records encoded on the threads come out in order, between the records that
// are read one at a time (not encoded, not split, rejected), in runs of any
// length, with the counts and positions of reading them one by one.
TEST(TxtReaderReadAhead, EncodedRecordsComeInOrder) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("in.csv"));
    int encoded = 0;
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source.Name);
        testsupport::WriteBytes(path, source.Text);
        Settings s = source.Options;
        s.Block = 0;
        QByteArray expected;
        int expectedCount = 0;
        {
            TTxtReader r;
            OpenReader(r, path, s);
            while (r.HasMore()) {
                try {
                    r.Next();
                    expected += RecordLine(r).replace("x", "(x)");
                } catch (const Exception&) {
                    expected += "error\n";
                }
            }
            expectedCount = r.RecordCount();
        }
        for (const qint64 block : {3, 13, 4096}) {
            for (const int run : {1, 4, 4096}) {
                SCOPED_TRACE(block);
                SCOPED_TRACE(run);
                s.Block = block;
                s.Threads = 2;
                TTxtReader r;
                r.InitFile(path);
                r.SetEncodingName(QLatin1String(s.Encoding));
                r.SetHeader(s.Header);
                r.SetStartRow(s.StartRow);
                r.Open();
                ASSERT_TRUE(r.SetUtf8RecordEncoder(std::make_shared<TJoiningEncoder>(), r.GetColumnCount()));
                r.SetReadAhead(true);
                r.SetReadAheadSizes(1, s.Block, s.Threads);
                r.GotoIndex(0);
                QByteArray got;
                while (r.HasMore()) {
                    const char* data = nullptr;
                    qsizetype size = 0;
                    if (const int n = r.TakeEncodedRecords(run, data, size); n > 0) {
                        ASSERT_LE(n, run);
                        EXPECT_EQ(QByteArrayView(data, size).count('\n'), n);
                        got.append(data, size);
                        encoded += n;
                        continue;
                    }
                    try {
                        r.Next();
                        got += RecordLine(r).replace("x", "(x)");
                    } catch (const Exception&) {
                        got += "error\n";
                    }
                }
                EXPECT_EQ(got, expected);
                EXPECT_EQ(r.RecordCount(), expectedCount);
            }
        }
    }
    EXPECT_GT(encoded, 1000);
}

}  // namespace readaheadtest
