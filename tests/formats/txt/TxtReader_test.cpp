#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/engine/UFileLineCountCache.h"
#include "formats/txt/UTxtReader.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"

using testsupport::DataPath;

// Its own namespace: the fixtures share names with the other reader tests.
namespace txtreadertest {

namespace {

struct Settings {
    QString Encoding = QString();
    QChar Delimiter = u',';
    QChar Quote = u'"';
    bool Header = true;
    bool MultiLine = false;
    int StartRow = 1;
};

void Configure(TTxtReader& r, const QString& file, const Settings& s) {
    r.InitFile(DataPath("text/" + file));
    r.SetEncodingName(s.Encoding);
    r.SetDelimiter(s.Delimiter);
    r.SetQuoteChar(s.Quote);
    r.SetHeader(s.Header);
    r.SetMultiLine(s.MultiLine);
    r.SetStartRow(s.StartRow);
}

QStringList Names(TTxtReader& r) {
    QStringList names;
    for (int i = 0; i < r.GetColumnCount(); ++i)
        names << r.GetColumnName(i);
    return names;
}

// Every remaining record, as the conversion loop reads it: the column values.
QList<QStringList> ReadAll(TTxtReader& r) {
    QList<QStringList> records;
    while (r.HasMore()) {
        r.Next();
        QStringList values;
        for (int i = 0; i < r.GetColumnCount(); ++i)
            values << r.GetColumnValue(i);
        records << values;
    }
    return records;
}

const QList<QStringList> kPeople = {
    {"1", "Zoë", "Paris, FR"},
    {"2", "Renée", "Köln"},
    {"3", "Ånge \"Å\"", ""},
};

}  // namespace

TEST(TxtReader, ReadsEachEncoding) {
    struct Case {
        QString File, Encoding, Decoded;
    };
    const Case cases[] = {
        {"people_ansi.csv", "Auto Detect", "Ansi"},
        {"people_ansi.csv", "Ansi", "Ansi"},
        {"people_utf8.csv", "", "UTF-8"},
        {"people_utf8.csv", "UTF-8", "UTF-8"},
        {"people_utf8_bom.csv", "Auto Detect", "UTF-8"},
        {"people_utf16le_bom.csv", "Auto Detect", "Unicode"},
        {"people_utf16le_bom.csv", "Unicode", "Unicode"},
        {"people_utf16be_bom.csv", "Auto Detect", "Unicode Big Endian"},
        {"people_utf16be_bom.csv", "Unicode Big Endian", "Unicode Big Endian"},
    };
    for (const Case& c : cases) {
        TTxtReader r;
        Configure(r, c.File, {.Encoding = c.Encoding});
        r.Open();
        EXPECT_EQ(r.ReaderEncodingName(), c.Decoded) << c.File.toStdString();
        EXPECT_EQ(Names(r), QStringList({"ID", "NAME", "CITY"})) << c.File.toStdString();
        EXPECT_EQ(r.GetTotalRows(), 3) << c.File.toStdString();
        EXPECT_FALSE(r.IsTotalEstimated());
        EXPECT_EQ(ReadAll(r), kPeople) << c.File.toStdString();
        r.Close();
    }
}

// The first record gives the column names either way; with a header it is not
// delivered again. Trailing blank names are dropped, the column count is kept.
TEST(TxtReader, HeaderAndColumnNames) {
    testsupport::TempDir dir;
    struct Case {
        QByteArray Text;
        bool Header;
        QStringList Names;
        int ColumnCount;
        QStringList FirstRecord;
        int Total;
    };
    const Case cases[] = {
        {"ID,NAME\r\n1,x\r\n2,y\r\n", true, {"ID", "NAME"}, 2, {"1", "x"}, 2},
        {"ID,NAME\r\n1,x\r\n2,y\r\n", false, {"ID", "NAME"}, 2, {"ID", "NAME"}, 3},
        {"a,b, ,\n1,2,3,4\n", true, {"a", "b"}, 4, {"1", "2"}, 1},
        // One name: the column count follows the names.
        {"only\nv\n", true, {"only"}, 1, {"v"}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A file of its own for each case: two versions of one path of the same
        // size, written within one tick of the file clock, look alike to the
        // line-count cache.
        const QString path = dir.File(QStringLiteral("h%1.csv").arg(++n));
        testsupport::WriteBytes(path, c.Text);
        TTxtReader r;
        r.InitFile(path);
        r.SetHeader(c.Header);
        r.Open();
        EXPECT_EQ(Names(r), c.Names) << c.Text.constData();
        EXPECT_EQ(r.ColumnCount(), c.ColumnCount) << c.Text.constData();
        EXPECT_EQ(r.GetRowIndex(), 0);
        EXPECT_EQ(r.GetTotalRows(), c.Total) << c.Text.constData();
        ASSERT_TRUE(r.HasMore());
        r.Next();
        EXPECT_EQ(r.Fields().mid(0, c.FirstRecord.size()), c.FirstRecord) << c.Text.constData();
        EXPECT_EQ(r.GetRowIndex(), 1);
        // A closed reader opens again with the same names.
        r.Close();
        EXPECT_EQ(r.LineReader(), nullptr);
        r.Open();
        EXPECT_EQ(Names(r), c.Names);
    }
}

// StartRow skips title lines: reading starts at the first byte of that line,
// also when the line reader works in small blocks.
TEST(TxtReader, StartRowSkipsLeadingLines) {
    const QString file = "title_lines_utf8_bom_lf.csv";
    const QByteArray bytes = testsupport::ReadBytes(DataPath("text/" + file));
    const qint64 third = bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1;
    for (const qint64 block : {qint64(0), qint64(5)}) {
        TTxtReader r;
        Configure(r, file, {.StartRow = 3});
        if (block > 0)
            r.SetBufferSizes(block, 0);
        r.Open();
        EXPECT_EQ(r.StartPosition(), third);
        EXPECT_EQ(Names(r), QStringList({"ID", "AMOUNT"}));
        EXPECT_EQ(r.GetTotalRows(), 2);
        EXPECT_EQ(ReadAll(r), QList<QStringList>({{"1", "10.5"}, {"2", "7"}}));
        // A rewind goes back to line 3, not to the start of the file.
        r.GotoIndex(1);
        r.Next();
        EXPECT_EQ(r.Fields(), QStringList({"2", "7"}));
    }
    // StartRow 0 and 1 both start at the first line (after the byte-order mark).
    for (const int start : {0, 1}) {
        TTxtReader r;
        Configure(r, file, {.Header = false, .StartRow = start});
        r.Open();
        EXPECT_EQ(r.GetColumnName(0), "Report of sales");
        EXPECT_EQ(r.GetTotalRows(), 5);
    }
    // A StartRow past the end leaves nothing to read.
    TTxtReader r;
    Configure(r, file, {.StartRow = 40});
    r.Open();
    EXPECT_FALSE(r.HasMore());
    EXPECT_EQ(r.GetColumnCount(), 0);
    EXPECT_EQ(r.GetTotalRows(), 0);
}

// The whole reader on a quoted multi-line file gives the records of python3's
// csv module, line breaks inside values as the file holds them (LF here).
TEST(TxtReader, MultiLineMatchesPythonCsv) {
    const QString path = DataPath("text/quoted_multiline.csv");
    const QList<QStringList> theirs = testsupport::PythonCsvRecords(path);
    ASSERT_GT(theirs.size(), 2);

    TTxtReader r;
    r.InitFile(path);
    r.SetHeader(true);
    r.SetMultiLine(true);
    r.Open();
    EXPECT_EQ(Names(r), theirs.first());
    EXPECT_EQ(ReadAll(r), theirs.mid(1));
    EXPECT_EQ(r.RecordCount(), theirs.size());
}

// Control characters inside and after an unquoted value belong to it, as
// python3's csv module reads them, in UTF-8 (read as bytes) and UTF-16 alike,
// one line per record or many.
TEST(TxtReader, ControlCharactersInsideValuesMatchPythonCsv) {
    testsupport::TempDir dir;
    for (const char* encoding : {"utf-8", "utf-16"}) {
        const QString path = dir.File(QStringLiteral("controls-%1.csv").arg(QLatin1String(encoding)));
        e2e::Python(QStringLiteral("import csv,sys\n"
                                   "rows=[['id','v','w']]+[[str(c),'a'+chr(c)+'b','z'+chr(c)] "
                                   "for c in list(range(1,9))+list(range(11,13))+list(range(14,32))]\n"
                                   "with open(sys.argv[1],'w',newline='',encoding=sys.argv[2]) as f: "
                                   "csv.writer(f,lineterminator='\\r\\n').writerows(rows)\n"),
                    {path, QLatin1String(encoding)});
        const QList<QStringList> theirs =
            testsupport::PythonCsvRecords(path, QStringLiteral(","), QStringLiteral("\""), QLatin1String(encoding));
        ASSERT_EQ(theirs.size(), 29);
        for (const bool multiLine : {false, true}) {
            TTxtReader r;
            r.InitFile(path);
            r.SetEncodingName(QLatin1String(encoding) == QLatin1String("utf-8") ? "UTF-8" : "Unicode");
            r.SetHeader(true);
            r.SetMultiLine(multiLine);
            r.Open();
            EXPECT_EQ(ReadAll(r), theirs.mid(1)) << encoding << " multi-line " << multiLine;
        }
    }
}

// A line of blanks alone is a record of empty values (the reader drops blanks
// before a value), as is a last value of blanks alone, one line per record or
// many: neither joins the next line. (An empty line is no record in a file of
// many lines per record, as Python's csv reads it.)
// The file Python's csv writes of the rows (a Python list literal), and the
// records it reads back with the blanks at their values' edges dropped.
QList<QStringList> WrittenByPython(const QString& path, const char* rows) {
    e2e::Python(QStringLiteral("import csv,sys\n"
                               "with open(sys.argv[1],'w',newline='',encoding='utf-8') as f: "
                               "csv.writer(f,lineterminator='\\r\\n').writerows(%1)\n")
                    .arg(QLatin1String(rows)),
                {path});
    QList<QStringList> records = testsupport::PythonCsvRecords(path);
    for (QStringList& record : records)
        for (QString& value : record)
            value = value.trimmed();
    return records;
}

TEST(TxtReader, ALineOfBlanksIsARecordInEitherMode) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("blanks.csv")), wide = dir.File(QStringLiteral("blank-last.csv"));
    const QList<QStringList> theirs = WrittenByPython(path, "[['c0'],[' '],['ea bb'],['   '],['z'],[' ']]");
    const QList<QStringList> theirsWide =
        WrittenByPython(wide, "[['c0','c1'],['a b','   '],['x',' '],['  ','y'],['z','']]");
    ASSERT_EQ(theirs.size(), 6);
    ASSERT_EQ(theirsWide.size(), 5);
    for (const bool multiLine : {false, true})
        for (const auto& [file, records] : {std::pair{path, theirs}, std::pair{wide, theirsWide}}) {
            TTxtReader r;
            r.InitFile(file);
            r.SetEncodingName("UTF-8");
            r.SetHeader(true);
            r.SetMultiLine(multiLine);
            r.Open();
            EXPECT_EQ(ReadAll(r), records.mid(1)) << "multi-line " << multiLine << " " << file.toStdString();
        }
}

// Over-long records keep their extra values for the loop to see; short ones are
// padded; a value beyond the record and the column count is an error.
TEST(TxtReader, OverLongAndShortRecords) {
    TMemoryLogAppender log;
    TLog::Global()->AddAppender(&log);
    TTxtReader r;
    Configure(r, "ragged_records.csv", {});
    r.Open();
    ASSERT_EQ(r.GetColumnCount(), 3);

    r.Next();
    EXPECT_EQ(r.CurrentValueCount(), 5);
    EXPECT_EQ(r.Fields(), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(r.GetColumnValue(4), "5");

    r.Next();
    EXPECT_EQ(r.Fields(), QStringList({"6", "", ""}));
    try {
        r.GetColumnValue(3);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Read Data, Out of index: 3");
    }
    EXPECT_TRUE(log.GetText().contains("Out of index, TTxtReader.ColumnValueNoFileName, ColumnCount: 3, column: 3"));
    EXPECT_THROW(r.GetColumnValue(-1), Exception);

    r.Next();
    EXPECT_EQ(r.Fields(), QStringList({"7", "8", "9"}));
    EXPECT_FALSE(r.HasMore());
    TLog::Global()->DetachAppender(&log);
}

// In multi-line mode an unclosed quote joins lines to the end of the file; the
// cut-off record comes with the values read so far, and the missing ones read empty.
TEST(TxtReader, UnclosedQuoteRunsToEndOfFile) {
    TMemoryLogAppender log;
    TLog::Global()->AddAppender(&log);
    TTxtReader r;
    Configure(r, "unclosed_quote.csv", {.MultiLine = true});
    r.Open();
    // A record error: the record is kept whole, unpadded, for the bad-row file.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { r.Next(); }),
              QStringLiteral("A quoted value of the record does not end: its quote is not closed."));
    // The line break as the file holds it (LF).
    EXPECT_EQ(r.Fields(), QStringList({"1", "open\n2"}));
    EXPECT_EQ(r.GetSourceRecord(), QStringList({"1", "open\n2"}));
    EXPECT_EQ(r.GetColumnValue(2), "");
    EXPECT_TRUE(log.GetText().contains("DataList.Count: 2, ColumnCount: 3, column: 2"));
    EXPECT_THROW(r.GetColumnValue(3), Exception);
    EXPECT_FALSE(r.HasMore());
    EXPECT_EQ(r.RecordCount(), 2);
    TLog::Global()->DetachAppender(&log);
}

// A quoted value over lines keeps each line break as the file holds it, in
// every encoding the reader decodes.
TEST(TxtReader, LineBreaksInQuotedValuesAsTheFileHoldsThem) {
    testsupport::TempDir dir;
    for (const char* encoding : {"UTF-8", "UTF-16LE", "UTF-16BE"}) {
        for (const QString& lineBreak : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
            SCOPED_TRACE(std::string(encoding) + " " + QString(lineBreak).toUtf8().toHex().toStdString());
            const QString text = QStringLiteral("id,note\r\n1,\"x") + lineBreak + QStringLiteral("y") + lineBreak +
                                 lineBreak + QStringLiteral("z\"\r\n2,w");
            QByteArray bytes;
            if (QLatin1String(encoding) == QLatin1String("UTF-8")) {
                bytes = text.toUtf8();
            } else {
                const bool big = QLatin1String(encoding) == QLatin1String("UTF-16BE");
                bytes = big ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
                for (QChar c : text) {
                    const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
                    bytes += big ? hi : lo;
                    bytes += big ? lo : hi;
                }
            }
            const QString path = dir.File(QStringLiteral("breaks.csv"));
            testsupport::WriteBytes(path, bytes);
            TTxtReader r;
            r.InitFile(path);
            r.SetHeader(true);
            r.SetMultiLine(true);
            r.Open();
            r.Next();
            EXPECT_EQ(r.Fields(), QStringList({"1", "x" + lineBreak + "y" + lineBreak + lineBreak + "z"}));
            r.Next();
            EXPECT_EQ(r.Fields(), QStringList({"2", "w"}));
        }
    }
}

TEST(TxtReader, GotoIndex) {
    struct Case {
        int Index;
        bool Header;
        QString Next;  // first value after GotoIndex and Next; empty: nothing left
        QString Position;
    };
    const Case cases[] = {
        // The position is the first line of the record just read.
        {0, true, "1", " Line 2"},  {2, true, "3", " Line 4"}, {0, false, "ID", " Line 1"},
        {1, false, "1", " Line 2"}, {3, true, "", ""},         {99, false, "", ""},
    };
    for (const Case& c : cases) {
        TTxtReader r;
        Configure(r, "people_utf8.csv", {.Header = c.Header});
        r.Open();
        r.Next();
        r.Next();  // anywhere: GotoIndex rewinds first
        r.GotoIndex(c.Index);
        if (c.Next.isEmpty()) {
            EXPECT_FALSE(r.HasMore()) << c.Index;
            continue;
        }
        EXPECT_EQ(r.GetRowIndex(), c.Index);
        ASSERT_TRUE(r.HasMore());
        r.Next();
        EXPECT_EQ(r.GetColumnValue(0), c.Next) << c.Index;
        EXPECT_EQ(r.GetPositionText(), c.Position) << c.Index;
    }
}

namespace {
struct EstimatedTxtReader : TTxtReader {
    void Estimate(qint64 lines) {
        FLineCount = lines;
        FLineCountEstimated = true;
        FLineCounted = true;
    }
};
}  // namespace

TEST(TxtReader, Totals) {
    struct Case {
        bool Header;
        int StartRow;
        int Total;
    };
    // title_lines_utf8_bom_lf.csv has 5 lines.
    const Case cases[] = {{false, 1, 5}, {true, 1, 4}, {true, 3, 2}, {false, 5, 1}, {true, 6, 0}, {true, 9, 0}};
    for (const Case& c : cases) {
        TTxtReader r;
        Configure(r, "title_lines_utf8_bom_lf.csv", {.Header = c.Header, .StartRow = c.StartRow});
        EXPECT_EQ(r.GetTotalRows(), c.Total) << c.StartRow;
    }
    // An estimated line count is the total as it is.
    EstimatedTxtReader est;
    Configure(est, "title_lines_utf8_bom_lf.csv", {.Header = true, .StartRow = 3});
    est.Estimate(1000);
    EXPECT_EQ(est.GetTotalRows(), 1000);
    EXPECT_TRUE(est.IsTotalEstimated());
    // No file counted: unknown.
    TTxtReader none;
    EXPECT_EQ(none.GetTotalRows(), -1);
    EXPECT_FALSE(none.IsTotalEstimated());
}

TEST(TxtReader, DelimiterAndQuoteSettings) {
    // Tab, no quote character: quotes are ordinary, empty values between tabs kept.
    TTxtReader tsv;
    Configure(tsv, "tab_no_quote.tsv", {.Delimiter = u'\t', .Quote = QChar(0)});
    tsv.Open();
    EXPECT_EQ(Names(tsv), QStringList({"id", "note", "n"}));
    EXPECT_EQ(ReadAll(tsv), QList<QStringList>({{"1", "\"as is\"", ""}, {"2", "", "x"}}));

    // Web-server log, blank delimiter, no header: the bracketed time stamp is one value.
    TTxtReader web;
    Configure(web, "access.log", {.Delimiter = u' ', .Header = false});
    web.Open();
    EXPECT_EQ(web.GetColumnCount(), 7);
    EXPECT_EQ(
        ReadAll(web),
        QList<QStringList>(
            {{"127.0.0.1", "-", "frank", "10/Oct/2000:13:55:36 -0700", "GET /apache_pb.gif HTTP/1.0", "200", "2326"},
             {"10.0.0.2", "-", "-", "11/Oct/2000:08:01:02 +0100", "POST /form HTTP/1.1", "302", "0"}}));
    EXPECT_EQ(web.BracketChars(), "[]");
}

TEST(TxtReader, MissingFileAndClosedReader) {
    TTxtReader r;
    EXPECT_THROW(r.InitFile(DataPath("text/no_such_file.csv")), Exception);
    EXPECT_THROW(r.Open(), Exception);  // no file given
    EXPECT_FALSE(r.HasMore());
    EXPECT_THROW(r.Next(), Exception);
}

// A conversion's progress total takes no pass over a big file: beyond the
// quick-count size it is an estimate; the exact total (row windows, empty
// files) is counted when asked for, once.
TEST(TxtReader, ProgressTotalWithoutAPassOverABigFile) {
    testsupport::TempDir dir;
    QByteArray big = "id,v\n";
    const QByteArray line = "12345,abcdefghij\n";  // 17 bytes
    const qint64 lines = TTxtReader::kQuickCountLimit / line.size() * 3;
    big += line.repeated(lines);
    testsupport::WriteBytes(dir.File("big.csv"), big);
    testsupport::WriteBytes(dir.File("small.csv"), "id,v\n1,a\n2,b\n");
    int fullCounts = 0;
    TFileLineCountCache::Clear();
    TFileLineCountCache::SetCounter([&](const QString& f) {
        ++fullCounts;
        return TTxtFileLineCounter::CountLines(f);
    });
    TTxtReader r;
    r.InitFile(dir.File("big.csv"));
    r.SetHeader(true);
    r.Open();
    bool estimated = false;
    const int progress = r.GetProgressTotal(estimated);
    EXPECT_TRUE(estimated);
    EXPECT_EQ(fullCounts, 0);
    EXPECT_NEAR(progress, lines, lines / 50);
    EXPECT_EQ(r.GetTotalRows(), lines);
    EXPECT_FALSE(r.IsTotalEstimated());
    EXPECT_EQ(fullCounts, 1);
    // Once counted, the progress total is the exact one.
    EXPECT_EQ(r.GetProgressTotal(estimated), lines);
    EXPECT_FALSE(estimated);

    TTxtReader small;
    small.InitFile(dir.File("small.csv"));
    small.SetHeader(true);
    small.Open();
    EXPECT_EQ(small.GetProgressTotal(estimated), 2);
    EXPECT_FALSE(estimated);
    EXPECT_EQ(small.GetTotalRows(), 2);
    EXPECT_EQ(fullCounts, 1);  // the quick count of a small file is exact and kept
    TFileLineCountCache::SetCounter({});
    TFileLineCountCache::Clear();
}

}  // namespace txtreadertest
