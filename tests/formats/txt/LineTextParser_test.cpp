/*
 * Checks how delimited text is cut into values and how lines are joined into records. A text
 * parser, a quote follower, a UTF-8 splitter and a rule table are held to one reading of quotes,
 * blanks and delimiters; a record builder is then run over lines whose quoted values hold line
 * breaks. Many tests walk a table of cases and name the failing one in the message. The builder
 * pulls its lines from a list source, which must be asked whether a line is left before one is
 * taken.
 */
#include <gtest/gtest.h>

#include "formats/txt/UDelimitedRules.h"
#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UUtf8Fields.h"
#include "formats/txt/UTxtRecordBuilder.h"
#include "support/TestSupport.h"

namespace {

// Serves a fixed list of lines, so a builder can be run without a file. The position only moves
// forward, so a second pass needs a new object.
struct ListSource : TTxtLineSource {
    explicit ListSource(QStringList lines) : Lines(std::move(lines)) {}
    bool HasNextLine() override { return Index < Lines.size(); }
    QString NextLine() override {
        ++Read;
        // at() needs a valid index, so this may be called only after HasNextLine has returned
        // true.
        return Lines.at(Index++);
    }
    QStringList Lines;
    qsizetype Index = 0;
    int Read = 0;
};

// Uses a new parser per call, so no state passes from one case to the next. Delimiter and quote
// must be set before Parse, which cuts the text. A quote of character 0 turns quoting off.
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

// The first case joins several rules: the blank before "b,c" is dropped, the comma inside the
// quotes is data, the blank after the closing quote is skipped, the doubled quote yields one, and
// the final comma adds an empty fourth value.
TEST(LineTextParser, SplitRules) {
    struct Case {
        QString Text;
        QChar Delimiter;
        QChar Quote;
        QStringList Values;
    };
    const QChar q = u'"';
    // Blank and tab delimiters differ: a run of blanks separates once and a blank at the end adds
    // no value, while two tabs hold an empty value between them. An empty text gives no values at
    // all, not one empty value.
    const Case cases[] = {
        {"a, \"b,c\" ,\"d\"\"e\",", u',', q, {"a", "b,c", "d\"e", ""}},
        {"x\"y,z", u',', q, {"x\"y", "z"}},
        {"\"p\"q,r", u',', q, {"p", "q", "r"}},
        {"a  b c ", u' ', q, {"a", "b", "c"}},
        {"a\t\tb", u'\t', q, {"a", "", "b"}},
        {"a,,b", u',', q, {"a", "", "b"}},
        {"  a ,b", u',', q, {"a ", "b"}},  // blanks before dropped, after kept
        {"", u',', q, {}},
        {"a,\"unclosed, value", u',', q, {"a", "unclosed, value"}},
        {"\"two\r\nlines\",x", u',', q, {"two\r\nlines", "x"}},
        {"a,b\x01"
         "c\x1b,\x02\x0b"
         "d",
         u',',
         q,
         {"a",
          "b\x01"
          "c\x1b",
          "d"}},  // control characters belong to an unquoted value, not before it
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

// Open is the state expected after the last piece. In a,"b"" the second quote might close the
// value, but the third makes the two a doubled quote, so the value is still open.
TEST(LineTextParser, QuoteScanTellsAnOpenQuotedValue) {
    struct Case {
        QStringList Pieces;  // fed one after the other
        bool Open;
    };
    const Case cases[] = {
        {{"a,\"b"}, true},
        {{"a,\"b\""}, false},
        {{"a,\"b\"\""}, true},  // a doubled quote inside
        {{"a,\"b", "\r\n", "c\",d"}, false},
        {{"ab\"c,d"}, false},  // a quote inside an unquoted value is data
        {{"ab\"c,\"d"}, true},
        {{"\"p\"q,r"}, false},
        {{"\"p\"\"q"}, true},
        {{"x,  \"y"}, true},    // blanks before a quoted value
        {{"x\x01\"y"}, false},  // a control character does not end a value
        {{"x,\x01\"y"}, true},
        {{"x,\"\"", ""}, false},
    };
    for (const Case& c : cases) {
        // The scan carries its state from one Feed to the next, so each case needs a new one. That
        // carrying lets a value opened in the first piece be closed in the third.
        TQuoteScan scan(u',', u'"');
        for (const QString& piece : c.Pieces)
            scan.Feed(piece);
        EXPECT_EQ(scan.InQuotes(), c.Open) << c.Pieces.join(QStringLiteral("|")).toStdString();
        // Split agrees: an open value runs to the end of the text.
    }
    // With quote character 0 a leading quote is plain data, so nothing can be open.
    TQuoteScan none(u',', QChar(0));
    none.Feed(u"\"a");
    EXPECT_FALSE(none.InQuotes());
}

// A rule is looked up by the current state and the class of the character, and gives the next
// state and an action. The class depends on the delimiter and quote in use, so one table serves
// every pair tested here.
TEST(DelimitedRules, TableHoldsTheDocumentedRules) {
    using namespace DelimitedRules;
    struct Case {
        const char* What;
        State From;
        char32_t Char;
        char32_t Delimiter;
        // 0 means no quoting here, while a 0 in the text itself is data.
        char32_t Quote;
        Rule Want;
    };
    // A quote inside a quoted value only marks a possible end; the next character decides. A
    // second quote returns to Quoted and keeps one quote, a blank leads to AfterValue, and x opens
    // a new unquoted value. A blank delimiter leads to AfterValue rather than Delimited, which is
    // why a blank at the end of a text adds no empty value.
    const Case cases[] = {
        {"a blank before a value is skipped", Start, u' ', u',', u'"', {Start, Skip}},
        {"a control character before a value is skipped", Start, 1, u',', u'"', {Start, Skip}},
        {"a tab is data", Start, u'\t', u',', u'"', {Unquoted, Open}},
        {"character 0 is data", Start, 0, u',', u'"', {Unquoted, Open}},
        {"the quote character opens a quoted value", Start, u'"', u',', u'"', {Quoted, OpenQuoted}},
        {"a delimiter before a value ends an empty one", Start, u',', u',', u'"', {Delimited, Empty}},
        {"two delimiters hold an empty value", Delimited, u',', u',', u'"', {Delimited, Empty}},
        {"a quote inside an unquoted value is data", Unquoted, u'"', u',', u'"', {Unquoted, Keep}},
        {"blanks inside an unquoted value are kept", Unquoted, u' ', u',', u'"', {Unquoted, Keep}},
        {"LF inside an unquoted value is kept", Unquoted, u'\n', u',', u'"', {Unquoted, Keep}},
        {"a control character inside an unquoted value is kept", Unquoted, 1, u',', u'"', {Unquoted, Keep}},
        {"a space delimiter ends an unquoted value", Unquoted, u' ', u' ', u'"', {AfterValue, Skip}},
        {"a control character delimiter ends an unquoted value", Unquoted, 1, 1, u'"', {AfterValue, Skip}},
        {"a delimiter ends an unquoted value", Unquoted, u';', u';', u'"', {Delimited, Skip}},
        {"a delimiter inside a quoted value is data", Quoted, u',', u',', u'"', {Quoted, Keep}},
        {"a quote in a quoted value may close it", Quoted, u'"', u',', u'"', {QuoteSeen, Mark}},
        {"a doubled quote stands for one", QuoteSeen, u'"', u',', u'"', {Quoted, KeepQuote}},
        {"text after a closing quote is a value of its own", QuoteSeen, u'x', u',', u'"', {Unquoted, Open}},
        {"blanks after a closing quote are skipped", QuoteSeen, u' ', u',', u'"', {AfterValue, Skip}},
        {"after a value the delimiter is taken", AfterValue, u',', u',', u'"', {Delimited, Skip}},
        {"a quote that is the delimiter opens a value", Start, u',', u',', u',', {Quoted, OpenQuoted}},
        {"a quote that is the delimiter separates after a value", AfterValue, u',', u',', u',', {Delimited, Skip}},
        {"a blank quote character never opens a value", Start, u' ', u';', u' ', {Start, Skip}},
        {"without quoting the quote is data", Start, u'"', u',', 0, {Unquoted, Open}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(kRules[c.From][ClassOf(c.Char, c.Delimiter, c.Quote)] == c.Want) << c.What;
    // Only the end right after a delimiter ends a value (an empty one).
    for (int s = 0; s < StateCount; ++s)
        EXPECT_EQ(kAtEnd[s] == Empty, s == Delimited) << s;
}

// The quote follower, the text splitter and the UTF-8 splitter read a record
// alike also where the quote character is the delimiter or a blank: the
// follower once took a quote after a closed value for an opening one and
// joined the next line to the record.
TEST(LineTextParser, ThreeSplittersAgreeOnOddQuoteCharacters) {
    // Values is what the text splitter returns even for an open record; Open says whether the
    // quote follower must still wait for a closing quote.
    struct Case {
        QString Text;
        QChar Delimiter;
        QChar Quote;
        QStringList Values;
        bool Open;
    };
    // With the comma in both roles, ",a,,,b" reads as: open, a, a doubled comma kept as one,
    // close, then b as a value of its own, giving "a," and "b". In ",a, ,,b" the blank ends the
    // closed value, the next comma separates and the one after it opens a value that stays open.
    const Case cases[] = {
        {",a, ,b", u',', u',', {"a", "b"}, false}, {",a,,,b", u',', u',', {"a,", "b"}, false},
        {",a, ,,b", u',', u',', {"a", "b"}, true}, {"a; b", u';', u' ', {"a", "b"}, false},
        {" a b", u';', u' ', {"a b"}, false},      {"x\x01y", u',', QChar(1), {"x\x01y"}, false},
    };
    for (const Case& c : cases) {
        const std::string where = c.Text.toStdString();
        QStringList values;
        TLineTextParser::Split(c.Text, c.Delimiter, c.Quote, values);
        EXPECT_EQ(values, c.Values) << where;
        TQuoteScan scan(c.Delimiter, c.Quote);
        // Feeding in two parts puts the cut inside the record, as ",a" and ",,,b", so the state
        // has to survive it.
        scan.Feed(QStringView(c.Text).left(2));
        scan.Feed(QStringView(c.Text).mid(2));
        EXPECT_EQ(scan.InQuotes(), c.Open) << where;
        // The splitter gets a pointer into this array, so the array is kept in a variable while
        // the fields are in use.
        const QByteArray bytes = c.Text.toUtf8();
        TUtf8Fields fields;
        // The casts to char hold because the delimiters and quotes used here are ASCII, one byte
        // each in UTF-8. Split returns false for a record whose quote is still open.
        EXPECT_EQ(fields.Split(bytes.constData(), bytes.size(), char(c.Delimiter.unicode()), char(c.Quote.unicode())),
                  !c.Open)
            << where;
        // Decoded values are compared only for records that Split accepted as complete.
        if (!c.Open) {
            QStringList decoded;
            fields.Decode(decoded);
            EXPECT_EQ(decoded, c.Values) << where;
        }
    }
}

// TAB and WHITESPACE are read as words; of another text the first character counts, so ";x" gives
// the semicolon. An empty text gives character 0, which as a quote means no quoting.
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

// Records are compared as a whole list, so a lost, added or wrongly joined record fails as well as
// a wrong value.
TEST(TxtRecordBuilder, JoinsLinesIntoRecords) {
    struct Case {
        const char* Name;
        QStringList Lines;
        bool MultiLine;
        // The least number of values in a record: shorter ones are padded with empty values,
        // longer ones keep their extra values.
        int Columns;
        QList<QStringList> Records;
    };
    // In the second case "1,2" holds two values of three, so the next line is joined to it with CR
    // LF. The break becomes part of the unquoted value, and 1,2 + 3,4,5 gives four values with
    // "2\r\n3" as the second.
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
        // The same list is passed to each call, so Next must replace its content; values left from
        // the record before would show up in the comparison.
        while (b.Next(src, fields))
            records << fields;
        EXPECT_EQ(records, c.Records) << c.Name;
    }
}

// The time stamp holds a blank, which is also the delimiter. The builder takes the square brackets
// as a second pair of quotes, so the line gives seven values and the brackets are dropped.
TEST(TxtRecordBuilder, WebLogTimeStampIsOneValue) {
    const QString line = "127.0.0.1 - frank [10/Oct/2000:13:55:36 -0700] \"GET /a.gif HTTP/1.0\" 200 2326";
    const QStringList expected = {"127.0.0.1",           "-",   "frank", "10/Oct/2000:13:55:36 -0700",
                                  "GET /a.gif HTTP/1.0", "200", "2326"};
    TTxtRecordBuilder b;
    b.SetDelimiter(u' ');
    ListSource src({line, line});
    QStringList fields;
    ASSERT_TRUE(b.Next(src, fields));
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(b.BracketChars(), "[]");
    // The brackets found in the first record must hold for the next one too.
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
    // Ten values: the time stamp falls into two parts and the quoted request into three, as
    // neither brackets nor quotes hold them together.
    EXPECT_EQ(fields.size(), 10);
    EXPECT_EQ(fields.at(3), "[10/Oct/2000:13:55:36");
    EXPECT_EQ(fields.last(), "2326");

    // A blank stands where the accepted form has a colon between date and time, and the zone is
    // absent.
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
    // The value runs over 1 + 5000 + 1 lines, which are joined by 5001 breaks.
    EXPECT_EQ(fields.at(1).count("\r\n"), 5001);
    // The count goes by records, not by the 5002 lines taken from the source.
    EXPECT_EQ(b.RecordCount(), 1);
}

// Well-formed quoted CSV with values over lines: the same records as python3's csv module.
TEST(TxtRecordBuilder, MatchesPythonCsvOnQuotedMultiLineFile) {
    const QString path = testsupport::DataPath("text/quoted_multiline.csv");
    const QByteArray bytes = testsupport::ReadBytes(path);
    // Lines as the reader gives them.
    QStringList lines;
    // Collects the current line, which is added when its break is reached; the file therefore has
    // to end with a line break.
    QString cur;
    const QString text = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << cur;
            cur.clear();
            // CR LF is one break. Taking the LF as a second one would add an empty line after each
            // line and change the values that run over lines.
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

    // The builder joins lines with CR LF whatever break the file used, so the Python records are
    // brought to the same breaks before comparing.
    const QList<QStringList> theirs =
        testsupport::WithCrLfBreaks(testsupport::PythonCsvRecords(path, ",", "\"", "utf-8"));
    EXPECT_EQ(ours, theirs);
    // The fixed count keeps the comparison from passing when both sides read nothing.
    EXPECT_EQ(ours.size(), 5);
}
