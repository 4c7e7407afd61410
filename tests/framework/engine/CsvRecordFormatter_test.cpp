/*
 * Compares formatted CSV text character for character: a table of records with their delimiter,
 * quote and minimum width first, then the quoting of one text, then the header. Records and
 * headers follow the same rules, so a quote text inside a value is doubled and the line ends in CR
 * LF. An empty quote text turns quoting and doubling off.
 */
#include <gtest/gtest.h>

#include "framework/engine/UCsvRecordFormatter.h"

namespace {

struct RecordCase {
    const char* Name;
    const char* Delimiter;
    const char* Quote;
    QStringList Values;
    // Least number of columns in the line, 0 for no minimum. One value "x" with 3 gives "x",,
    // because the two added columns are bare, unlike an empty string in Values, which is written
    // as a pair of quotes.
    qsizetype ColumnCount;
    const char* Line;
};

}  // namespace

TEST(CsvRecordFormatter, FormatsRecords) {
    const RecordCase cases[] = {
        {"values quoted and joined", ",", "\"", {"a", "b c"}, 0, "\"a\",\"b c\"\r\n"},
        {"quote inside doubled", ",", "\"", {"say \"hi\""}, 0, "\"say \"\"hi\"\"\"\r\n"},
        {"line breaks kept inside the quotes", ",", "\"", {"a\r\nb", "c\nd"}, 0, "\"a\r\nb\",\"c\nd\"\r\n"},
        {"delimiter inside kept quoted", ",", "\"", {"1,5"}, 0, "\"1,5\"\r\n"},
        {"short record filled with empty values", ",", "\"", {"x"}, 3, "\"x\",,\r\n"},
        {"long record never cut", ",", "\"", {"x", "y", "z"}, 1, "\"x\",\"y\",\"z\"\r\n"},
        {"empty value still quoted", ",", "\"", {"", "b"}, 0, "\"\",\"b\"\r\n"},
        {"no values", ",", "\"", {}, 0, "\r\n"},
        {"multi-character delimiter and quote", "||", "''", {"a''b", "c"}, 0, "''a''''b''||''c''\r\n"},
        {"no quote text", ";", "", {"a\"b", "c"}, 0, "a\"b;c\r\n"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCsvRecordFormatter formatter(QString::fromUtf8(c.Delimiter), QString::fromUtf8(c.Quote));
        EXPECT_EQ(formatter.FormatRecord(c.Values, c.ColumnCount), QString::fromUtf8(c.Line));
    }
}

TEST(CsvRecordFormatter, QuotesTextAndReplacesLineBreaksOnRequest) {
    const TCsvRecordFormatter formatter;
    // CR LF counts as one line break, so its two characters become a single blank, while the inner
    // quote is doubled as usual.
    EXPECT_EQ(formatter.QuoteText(QStringLiteral("a\r\nb\"c"), true), QStringLiteral("\"a b\"\"c\""));
    EXPECT_EQ(formatter.QuoteText(QStringLiteral("a\r\nb"), false), QStringLiteral("\"a\r\nb\""));
    // Each line break, a lone LF too, is one blank: words never run together.
    EXPECT_EQ(TCsvRecordFormatter(QStringLiteral(","), QString()).QuoteText(QStringLiteral("a\nb\rc"), true),
              QStringLiteral("a b c"));
}

TEST(CsvRecordFormatter, HeaderWithAndWithoutTrailingDelimiter) {
    const TCsvRecordFormatter formatter(QStringLiteral("\t"), QStringLiteral("\""));
    const QStringList names{QStringLiteral("id"), QStringLiteral("na\"me")};
    EXPECT_EQ(formatter.FormatHeader(names), QStringLiteral("\"id\"\t\"na\"\"me\"\r\n"));
    EXPECT_EQ(formatter.FormatHeader(names, true), QStringLiteral("\"id\"\t\"na\"\"me\"\t\r\n"));
    // Without names even a requested trailing delimiter is left out.
    EXPECT_EQ(formatter.FormatHeader({}, true), QStringLiteral("\r\n"));
}
