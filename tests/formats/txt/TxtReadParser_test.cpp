#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "formats/txt/UTxtReadParser.h"
#include "support/TestSupport.h"

using testsupport::DataPath;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

TTxtParseParams ParamsFor(const QString& file, QChar delimiter = u',', QChar quote = u'"') {
    TTxtParseParams p;
    p.FileName = file;
    p.EncodingName = QStringLiteral("Auto Detect");
    p.Delimiter = delimiter;
    p.QuoteChar = quote;
    return p;
}

// What the page shows after a detection, as the next call hands it back.
TTxtParseParams ShownFindings(const TTxtReadParser& d, TTxtParseParams p) {
    p.Header = d.DetectedHeader();
    p.Delimiter = d.DetectedDelimiter();
    p.QuoteChar = d.DetectedQuote();
    p.MultiLine = d.DetectedMultiLine();
    if (d.DetectedColumnCount() > 0)
        p.ColumnCount = d.DetectedColumnCount();
    return p;
}

struct FileCase {
    const char* File;
    QChar Delimiter;
    QChar Quote;
    bool Header;
    int Columns;
    const char* FirstLine;
    const char* SecondLine;
};

// Real-looking files, detected from the page's starting settings ("," and the
// double quote, auto-detected encoding).
const FileCase kFileCases[] = {
    {"semicolon_delimited.csv", u';', u'"', true, 3, "id;name;amount", "1;Anna;10,5"},
    {"tab_delimited.tsv", u'\t', u'"', true, 3, "Name\tCity\tCount", "Anna\tOslo\t3"},
    {"pipe_delimited.txt", u'|', u'"', true, 3, "product_id|product_name|qty", "A1|Bolt|100"},
    {"quoted_header.csv", u',', u'"', true, 2, "\"ORDERDATE\",\"TOTAL\"", "\"2020-01-01\",\"5\""},
    {"no_header.csv", u',', u'"', false, 3, "1,apple,3.5", "2,pear,4"},
    {"utf16_bom.txt", u';', u'"', true, 3, "ID;NAME;CITY", "1;\u00c9va;Z\u00fcrich"},
    {"ansi_accented.txt", u'|', u'"', true, 3, "Kundenname|Stra\u00dfe|Ort", "Jos\u00e9|Caf\u00e9gasse 1|K\u00f6ln"},
};

TEST(TxtReadParser, DetectsFixtureFiles) {
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(c.File);
        TTxtReadParser d;
        d.Detect(ParamsFor(DataPath(QStringLiteral("text/") + QLatin1String(c.File))));
        EXPECT_EQ(d.DetectedDelimiter(), c.Delimiter);
        EXPECT_EQ(d.DetectedQuote(), c.Quote);
        EXPECT_EQ(d.DetectedHeader(), c.Header);
        EXPECT_EQ(d.DetectedColumnCount(), c.Columns);
        EXPECT_EQ(d.FirstLine(), QString::fromUtf8(c.FirstLine));
        EXPECT_EQ(d.SecondLine(), QString::fromUtf8(c.SecondLine));
    }
}

struct LineCase {
    const char* Name;
    const char* FirstLine;
    QChar Preset;
    QChar Delimiter;
    QChar Quote;
    bool Header;
    int Columns;
};

// One-line files: the order of the delimiter tests, the header words and the
// quote guess. A fresh detector first splits for the quote with the preset
// delimiter, which is the split the delimiter tests see as "few values".
const LineCase kLineCases[] = {
    {"comma with column names", "id,name,amount", u',', u',', u'"', true, 3},
    {"semicolon beats preset comma", "a;b;c", u',', u';', u'"', false, 3},
    {"semicolon after comma", "1,5;2,5", u',', u';', u'"', false, 2},
    {"pipe before hash", "a|b#c", u'\t', u'|', u'"', false, 2},
    {"hash", "a#b#c", u',', u'#', u'"', false, 3},
    {"blank after a one-value split", "x y z", u',', u' ', u'"', false, 3},
    {"preset pipe kept", "a|b,c", u'|', u'|', u'"', false, 2},
    {"single value falls back to comma", "abc", u';', u',', u'"', false, 1},
    {"date inside a name", "ORDERDATE,TOTAL", u',', u',', u'"', true, 2},
    {"isodate call is data", "ISODATE(x),y", u',', u',', u'"', false, 2},
    {"count and sum endings", "x,rowcount", u',', u',', u'"', true, 2},
    {"single quote", "'abc',1", u',', u',', u'\'', false, 2},
    {"single-quoted name is a header", "'cust_id','x'", u',', u',', u'\'', true, 2},
    {"double quote", "\"a\",\"b\"", u',', u',', u'"', false, 2},
};

TEST(TxtReadParser, DetectsFromFirstLine) {
    TempDir dir;
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.File(QStringLiteral("line.txt"));
        WriteBytes(file, QByteArray(c.FirstLine) + "\r\n");
        TTxtReadParser d;
        d.Detect(ParamsFor(file, c.Preset));
        EXPECT_EQ(d.DetectedDelimiter(), c.Delimiter);
        EXPECT_EQ(d.DetectedQuote(), c.Quote);
        EXPECT_EQ(d.DetectedHeader(), c.Header);
        EXPECT_EQ(d.DetectedColumnCount(), c.Columns);
    }
}

// The header is told by the names of the first line alone, any of its
// columns: a name ending with ID, NAME, SUM or COUNT, or holding DATE. Plain
// words over numbers are no header by themselves: the lines below are not
// looked at.
TEST(TxtReadParser, HeaderByTheNamesOfTheFirstLine) {
    struct TCase {
        const char* Text;
        bool Header;
    } cases[] = {
        {"name,qty\r\nbolt,3\r\n", true},
        {"item,qty\r\nbolt,3\r\nnut,12\r\n", false},
        {"item,price\r\nbolt,2.50\r\n", false},
        {"item,when\r\nbolt,2024-01-31\r\n", false},
        {"item,shipdate\r\nbolt,2024-01-31\r\n", true},
        {"item,colour\r\nbolt,red\r\nnut,blue\r\n", false},
        {"bolt,3\r\nnut,12\r\n", false},
        {"item,\r\nbolt,3\r\n", false},
    };
    TempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString file = dir.File(QStringLiteral("lines.csv"));
        WriteBytes(file, c.Text);
        TTxtReadParser d;
        d.Detect(ParamsFor(file));
        EXPECT_EQ(d.DetectedHeader(), c.Header);
        EXPECT_EQ(d.DetectedColumnCount(), 2);
    }
}

TEST(TxtReadParser, HeaderMakesQuoteGuessUseSecondLine) {
    // The header holds no quote; the data below it does.
    TempDir dir;
    const QString file = dir.File(QStringLiteral("h.csv"));
    WriteBytes(file, "id,label\r\n1,\"a, b\"\r\n");
    TTxtReadParser d;
    d.Detect(ParamsFor(file));
    EXPECT_TRUE(d.DetectedHeader());
    EXPECT_TRUE(d.Header());
    EXPECT_EQ(d.DetectedQuote(), QChar(u'"'));
}

// The quote and the multi-line flag are guessed from the whole sample, not
// only the first lines: a quoted value further down keeps the double quote,
// and a quoted value that runs over a line break ticks multi-line.
TEST(TxtReadParser, QuoteAndMultiLineFromTheWholeSample) {
    const struct {
        const char* Name;
        const char* Text;
        QChar Quote;
        bool MultiLine;
        int Columns;
    } cases[] = {
        {"quoted comma in a later row", "ID,NAME\r\n1,Plain\r\n2,Also plain\r\n3,\"Smith, John\"\r\n", u'"', false, 2},
        {"value over two lines", "ID,NOTE\r\n1,plain\r\n2,\"line one\r\nline two\"\r\n", u'"', true, 2},
        {"doubled quotes on one line", "ID,NOTE\r\n1,plain\r\n2,\"say \"\"hi\"\", then go\"\r\n", u'"', false, 2},
        {"quote inside an unquoted value", "ID,SIZE\r\n1,plain\r\n2,5\" pipe\r\n", u'"', true, 2},
        {"open quote on the last sampled line", "ID,NOTE\r\n1,plain\r\n2,\"no end", u'"', true, 2},
        {"no quote at all", "ID,NAME\r\n1,a\r\n2,b\r\n", u'"', true, 2},
        {"no quote, a short record", "ID,NAME\r\n1,a\r\n2\r\n3,c\r\n", u'"', false, 2},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.File(QStringLiteral("sample.csv"));
        WriteBytes(file, c.Text);
        TTxtReadParser d;
        d.Detect(ParamsFor(file, u',', u'"'));
        EXPECT_EQ(d.DetectedQuote(), c.Quote);
        EXPECT_EQ(d.DetectedMultiLine(), c.MultiLine);
        EXPECT_TRUE(d.DetectedHeader());
        EXPECT_EQ(d.DetectedColumnCount(), c.Columns);
    }
}

// A sample without a quote says nothing of a quoted value past it: the guess
// is the double quote with multi-line records allowed. Multi-line unticked by
// the user stays so until the file changes.
TEST(TxtReadParser, SampleEndsAndUserMultiLineIsKept) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("long.csv"));
    QByteArray text = "ID,NAME\r\n";
    for (int i = 1; i < TTxtReadParser::SampleLines; ++i)
        text += QByteArray::number(i) + ",plain\r\n";
    WriteBytes(file, text + "x,\"late, and\r\nover two lines\"\r\n");
    TTxtReadParser late;
    late.Detect(ParamsFor(file));
    EXPECT_EQ(late.DetectedQuote(), QChar(u'"'));
    EXPECT_TRUE(late.DetectedMultiLine());

    const QString spans = dir.File(QStringLiteral("spans.csv"));
    WriteBytes(spans, "ID,NOTE\r\n1,\"a\r\nb\"\r\n");
    TTxtReadParser d;
    TTxtParseParams p = ParamsFor(spans);
    d.Detect(p);
    ASSERT_TRUE(d.DetectedMultiLine());
    p = ShownFindings(d, p);
    p.MultiLine = false;  // the user unticks it
    d.Detect(p);
    EXPECT_FALSE(d.DetectedMultiLine());
    p = ShownFindings(d, p);
    d.Detect(p);
    EXPECT_FALSE(d.DetectedMultiLine());
    p.FileName = file;  // another file: every guess again
    d.Detect(p);
    p.FileName = spans;
    d.Detect(p);
    EXPECT_TRUE(d.DetectedMultiLine());
}

TEST(TxtReadParser, StartRowChoosesTheFirstLine) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("s.txt"));
    WriteBytes(file, "report of today\r\n\r\nORDER_ID;AMOUNT\r\n7;1,5\r\n");
    TTxtReadParser d;
    TTxtParseParams p = ParamsFor(file);
    p.StartRow = 3;
    d.Detect(p);
    EXPECT_EQ(d.FirstLine(), QStringLiteral("ORDER_ID;AMOUNT"));
    EXPECT_EQ(d.SecondLine(), QStringLiteral("7;1,5"));
    EXPECT_EQ(d.DetectedDelimiter(), QChar(u';'));
    EXPECT_TRUE(d.DetectedHeader());
    EXPECT_EQ(d.DetectedColumnCount(), 2);
}

TEST(TxtReadParser, EmptyFileOrStartRowBeyondEndKeepsFindings) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("a.txt"));
    WriteBytes(file, "id;name\r\n1;x\r\n");
    TTxtReadParser d;
    d.Detect(ParamsFor(file));
    ASSERT_EQ(d.DetectedDelimiter(), QChar(u';'));

    TTxtParseParams beyond = ShownFindings(d, ParamsFor(file));
    beyond.StartRow = 5;
    d.Detect(beyond);
    EXPECT_EQ(d.DetectedDelimiter(), QChar(u';'));
    EXPECT_TRUE(d.DetectedHeader());
    EXPECT_EQ(d.DetectedColumnCount(), 2);

    const QString empty = dir.File(QStringLiteral("empty.txt"));
    WriteBytes(empty, QByteArray());
    d.Detect(ParamsFor(empty, u'|'));
    EXPECT_EQ(d.DetectedDelimiter(), QChar(u';'));
    EXPECT_EQ(d.DetectedColumnCount(), 2);
}

TEST(TxtReadParser, MissingFileRaises) {
    TTxtReadParser d;
    EXPECT_THROW(d.Detect(ParamsFor(QStringLiteral("/nonexistent/q.csv"))), Exception);
}

TEST(TxtReadParser, UserDelimiterIsKeptUntilTheFileChanges) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("u.csv"));
    WriteBytes(file, "id,name;note\r\n1,a;b\r\n");
    TTxtReadParser d;
    d.Detect(ParamsFor(file));
    ASSERT_EQ(d.DetectedDelimiter(), QChar(u';'));
    ASSERT_EQ(d.DetectedColumnCount(), 2);

    // The user picks ",": kept, columns recounted, quote and header still guessed.
    TTxtParseParams p = ShownFindings(d, ParamsFor(file));
    p.Delimiter = u',';
    d.Detect(p);
    EXPECT_EQ(d.DetectedDelimiter(), QChar(u','));
    EXPECT_FALSE(d.RedoDelimiter());
    EXPECT_TRUE(d.RedoQuote());
    EXPECT_TRUE(d.RedoHeader());
    EXPECT_EQ(d.DetectedColumnCount(), 2);  // id | name;note

    // A later detection with the same settings keeps it.
    d.Detect(ShownFindings(d, p));
    EXPECT_EQ(d.DetectedDelimiter(), QChar(u','));

    // A new file guesses everything again.
    const QString other = dir.File(QStringLiteral("v.csv"));
    WriteBytes(other, "a;b;c\r\n");
    TTxtParseParams q = ShownFindings(d, p);
    q.FileName = other;
    q.MultiLine = false;  // the page resets these for a new file
    q.ColumnCount = 0;
    d.Detect(q);
    EXPECT_TRUE(d.RedoDelimiter());
    EXPECT_EQ(d.DetectedDelimiter(), QChar(u';'));
    EXPECT_EQ(d.DetectedColumnCount(), 3);
}

TEST(TxtReadParser, UserHeaderAndColumnCountAreKept) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("h.csv"));
    WriteBytes(file, "id,name\r\n1,x\r\n");
    TTxtReadParser d;
    d.Detect(ParamsFor(file));
    ASSERT_TRUE(d.DetectedHeader());

    TTxtParseParams p = ShownFindings(d, ParamsFor(file));
    p.Header = false;
    d.Detect(p);
    EXPECT_FALSE(d.DetectedHeader());
    EXPECT_FALSE(d.RedoHeader());
    d.Detect(ShownFindings(d, p));
    EXPECT_FALSE(d.DetectedHeader());

    TTxtParseParams q = ShownFindings(d, p);
    q.MultiLine = true;
    d.Detect(q);
    q = ShownFindings(d, q);
    q.ColumnCount = 5;
    d.Detect(q);
    EXPECT_EQ(d.DetectedColumnCount(), 5);
    EXPECT_FALSE(d.RedoColumnCount());
}

}  // namespace

namespace {

TEST(TxtReadParser, ColumnNamesAreReadWithTheSettingsHandedIn) {
    TTxtReadParser d;
    TTxtParseParams p = ParamsFor(DataPath("text/utf16_bom.txt"));
    d.Detect(p);
    // The first pass reads with the page's starting delimiter.
    EXPECT_EQ(d.Items(), QStringList({"ID;NAME;CITY"}));
    // The page shows the findings; the next detection reads with them.
    p = ShownFindings(d, p);
    p.MultiLine = true;
    d.Detect(p);
    EXPECT_EQ(d.Items(), QStringList({"ID", "NAME", "CITY"}));
    EXPECT_EQ(d.ColumnCount(), 3);
    EXPECT_EQ(d.DetectedColumnCount(), 3);
}

}  // namespace
