#include <gtest/gtest.h>


#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UTxtRecordBuilder.h"
#include "support/TestSupport.h"

namespace {

struct ListSource : TTxtLineSource {
    explicit ListSource(QStringList lines) : Lines(std::move(lines)) {}
    bool HasNextLine() override { return Index < Lines.size(); }
    QString NextLine() override {
        ++Read;
        return Lines.at(Index++);
    }
    QStringList Lines;
    qsizetype Index = 0;
    int Read = 0;
};

QStringList Split(const QString& text, QChar delimiter, QChar quote = u'"') {
    TLineTextParser p;
    p.SetText(text);
    p.SetDelimiter(delimiter);
    p.SetQuoteChar(quote);
    p.Parse();
    QStringList out;
    p.AssignTo(out);
    return out;
}

}  // namespace

TEST(LineTextParser, SplitRules) {
    struct Case {
        QString Text;
        QChar Delimiter;
        QChar Quote;
        QStringList Values;
    };
    const QChar q = u'"';
    const Case cases[] = {
        {"a, \"b,c\" ,\"d\"\"e\",", u',', q, {"a", "b,c", "d\"e", ""}},
        {"x\"y,z", u',', q, {"x\"y", "z"}},
        {"\"p\"q,r", u',', q, {"p", "q", "r"}},
        {"a  b c ", u' ', q, {"a", "b", "c"}},
        {"a\t\tb", u'\t', q, {"a", "", "b"}},
        {"a,,b", u',', q, {"a", "", "b"}},
        {"  a ,b", u',', q, {"a ", "b"}},          // blanks before dropped, after kept
        {"", u',', q, {}},
        {"a,\"unclosed, value", u',', q, {"a", "unclosed, value"}},
        {"\"two\r\nlines\",x", u',', q, {"two\r\nlines", "x"}},
        {"a,b\x01" "c", u',', q, {"a", "b", "c"}},  // a control character ends a value
        {QString("ab") + QChar(0) + ",c", u',', q, {QString("ab") + QChar(0), "c"}},  // character 0 is data
        {QString("1,x") + QChar(0) + "y,3", u',', q, {"1", QString("x") + QChar(0) + "y", "3"}},
        {QString("\"a") + QChar(0) + "\",", u',', q, {QString("a") + QChar(0), ""}},
        {"'a,b',c", u',', u'\'', {"a,b", "c"}},
        {"\"a\",b", u',', QChar(0), {"\"a\"", "b"}},  // no quoting
        {"a;b,c", u';', q, {"a", "b,c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.Text, c.Delimiter, c.Quote), c.Values) << c.Text.toStdString();
}

TEST(LineTextParser, QuoteScanTellsAnOpenQuotedValue) {
    struct Case {
        QStringList Pieces;  // fed one after the other
        bool Open;
    };
    const Case cases[] = {
        {{"a,\"b"}, true},
        {{"a,\"b\""}, false},
        {{"a,\"b\"\""}, true},           // a doubled quote inside
        {{"a,\"b", "\r\n", "c\",d"}, false},
        {{"ab\"c,d"}, false},             // a quote inside an unquoted value is data
        {{"ab\"c,\"d"}, true},
        {{"\"p\"q,r"}, false},
        {{"\"p\"\"q"}, true},
        {{"x,  \"y"}, true},              // blanks before a quoted value
        {{"x\x01\"y"}, true},             // a control character ends a value
        {{"x,\"\"", ""}, false},
    };
    for (const Case& c : cases) {
        TQuoteScan scan(u',', u'"');
        for (const QString& piece : c.Pieces)
            scan.Feed(piece);
        EXPECT_EQ(scan.InQuotes(), c.Open) << c.Pieces.join(QStringLiteral("|")).toStdString();
        // Split agrees: an open value runs to the end of the text.
    }
    TQuoteScan none(u',', QChar(0));
    none.Feed(u"\"a");
    EXPECT_FALSE(none.InQuotes());
}

TEST(LineTextParser, DelimiterAndQuoteTexts) {
    EXPECT_EQ(DelimiterTextToChar("TAB"), QChar(u'\t'));
    EXPECT_EQ(DelimiterTextToChar("WHITESPACE"), QChar(u' '));
    EXPECT_EQ(DelimiterTextToChar(";x"), QChar(u';'));
    EXPECT_EQ(DelimiterTextToChar(""), QChar(0));
    EXPECT_EQ(DelimiterCharToText(u'\t'), "TAB");
    EXPECT_EQ(DelimiterCharToText(u' '), "WHITESPACE");
    EXPECT_EQ(DelimiterCharToText(u'|'), "|");
    EXPECT_EQ(QuoteTextToChar("\"x"), QChar(u'"'));
    EXPECT_EQ(QuoteTextToChar(""), QChar(0));
}

TEST(TxtRecordBuilder, JoinsLinesIntoRecords) {
    struct Case {
        const char* Name;
        QStringList Lines;
        bool MultiLine;
        int Columns;
        QList<QStringList> Records;
    };
    const Case cases[] = {
        {"quoted value over lines", {"1,\"two", "lines\",3"}, true, 3, {{"1", "two\r\nlines", "3"}}},
        {"short balanced record takes next line", {"1,2", "3,4,5"}, true, 3, {{"1", "2\r\n3", "4", "5"}}},
        {"padded without multi-line", {"a,b"}, false, 4, {{"a", "b", "", ""}}},
        {"padded at the end of a multi-line file", {"a,b"}, true, 4, {{"a", "b", "", ""}}},
        {"extra values are kept", {"a,b,c,d", "e"}, false, 2, {{"a", "b", "c", "d"}, {"e", ""}}},
        {"unclosed quote runs to the end", {"a,\"b", "c", "d"}, true, 2, {{"a", "b\r\nc\r\nd"}}},
        {"quote inside unquoted value is plain", {"x\"y,z", "1,2"}, false, 2, {{"x\"y", "z"}, {"1", "2"}}},
    };
    for (const Case& c : cases) {
        TTxtRecordBuilder b;
        b.SetMultiLine(c.MultiLine);
        b.SetColumnCount(c.Columns);
        ListSource src(c.Lines);
        QList<QStringList> records;
        QStringList fields;
        while (b.Next(src, fields))
            records << fields;
        EXPECT_EQ(records, c.Records) << c.Name;
    }
}

TEST(TxtRecordBuilder, WebLogTimeStampIsOneValue) {
    const QString line =
        "127.0.0.1 - frank [10/Oct/2000:13:55:36 -0700] \"GET /a.gif HTTP/1.0\" 200 2326";
    const QStringList expected = {"127.0.0.1", "-", "frank", "10/Oct/2000:13:55:36 -0700", "GET /a.gif HTTP/1.0",
                                  "200", "2326"};
    TTxtRecordBuilder b;
    b.SetDelimiter(u' ');
    ListSource src({line, line});
    QStringList fields;
    ASSERT_TRUE(b.Next(src, fields));
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(b.BracketChars(), "[]");
    ASSERT_TRUE(b.Next(src, fields));
    EXPECT_EQ(fields, expected);

    // Without a quote character the brackets stay as they are and the record is
    // not cut short.
    TTxtRecordBuilder noQuote;
    noQuote.SetDelimiter(u' ');
    noQuote.SetQuoteChar(QChar(0));
    ListSource src2({line});
    ASSERT_TRUE(noQuote.Next(src2, fields));
    EXPECT_EQ(noQuote.BracketChars(), QString());
    EXPECT_EQ(fields.size(), 10);
    EXPECT_EQ(fields.at(3), "[10/Oct/2000:13:55:36");
    EXPECT_EQ(fields.last(), "2326");

    EXPECT_FALSE(TTxtRecordBuilder::IsWebLogTimeStamp("10/Oct/2000 13:55:36"));
}

// A long quoted value is split once, when its quotes balance, not per line.
TEST(TxtRecordBuilder, LongQuotedValueSplitOnce) {
    QStringList lines = {"1,\"start"};
    for (int i = 0; i < 5000; ++i)
        lines << QString("line %1 of a long note").arg(i);
    lines << "end\",3";
    TTxtRecordBuilder b;
    b.SetMultiLine(true);
    b.SetColumnCount(3);
    ListSource src(lines);
    QStringList fields;
    ASSERT_TRUE(b.Next(src, fields));
    ASSERT_EQ(fields.size(), 3);
    EXPECT_TRUE(fields.at(1).endsWith("end"));
    EXPECT_EQ(fields.at(1).count("\r\n"), 5001);
    EXPECT_EQ(b.RecordCount(), 1);
}

// Well-formed quoted CSV with values over lines: the same records as python3's csv module.
TEST(TxtRecordBuilder, MatchesPythonCsvOnQuotedMultiLineFile) {
    const QString path = testsupport::DataPath("text/quoted_multiline.csv");
    const QByteArray bytes = testsupport::ReadBytes(path);
    // Lines as the reader gives them.
    QStringList lines;
    QString cur;
    const QString text = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << cur;
            cur.clear();
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            cur += text[i];
        }
    }
    TTxtRecordBuilder b;
    b.SetMultiLine(true);
    b.SetColumnCount(3);
    ListSource src(lines);
    QList<QStringList> ours;
    QStringList fields;
    while (b.Next(src, fields))
        ours << fields;

    const QList<QStringList> theirs = testsupport::WithCrLfBreaks(testsupport::PythonCsvRecords(path, ",", "\"", "utf-8"));
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours.size(), 5);
}
