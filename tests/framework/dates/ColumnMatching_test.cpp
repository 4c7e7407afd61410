/*
 * Checks what is concluded from a small sample of cells: whether a column holds numbers, integers,
 * floats or long text, and which date format fits it. A sample is a list of rows, handed to the
 * functions under test together with a column index. The date format checks go through matchers
 * that get their formats from a parser, and the last test covers how a parser is picked from a
 * database name. That test registers its own parser classes first, because creation looks them up
 * by class name.
 */
#include <gtest/gtest.h>

#include "support/LocaleCases.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/dates/UColumnTests.h"
#include "framework/dates/UDBConvertObjectFactory.h"
#include "framework/dates/UDateFormatMatcher.h"
#include "framework/dates/UFileDateFormatMatcher.h"
#include "framework/core/URttiUtil.h"
#include "support/QtPrinters.h"

namespace {

// Builds a sample one cell wide, so column 0 is its sole valid index; cases that pass column 1
// test a column beyond the row.
TSampleRows Column(std::initializer_list<const char*> values) {
    TSampleRows rows;
    for (const char* v : values)
        rows << QStringList{QString::fromUtf8(v)};
    return rows;
}

}  // namespace

TEST(ColumnTests, NumberIntegerFloatAndLong) {
    struct Case {
        TSampleRows rows;
        int column;
        bool number, integer, floatC, floatDe;
    };
    // Empty cells and N/A in either case are skipped, but a column of nothing else has no type.
    // The bounds are those of a 32-bit integer: 2147483647 passes, 2147483648 is still a number
    // but no integer. "2,5" is a float under "de" alone, while IsNumberColumn takes no locale and
    // reads a point.
    const Case cases[] = {
        {Column({"1", "N/A", "", "2"}), 0, true, true, true, true},
        {Column({"n/a", ""}), 0, false, false, false, false},
        {Column({"1", "2.5"}), 0, true, false, true, false},
        {Column({"1", "2,5"}), 0, false, false, false, true},
        {Column({" -12", "+7", "$FF", "0x1f"}), 0, false, true, true, true},
        {Column({"2147483647", "-2147483648"}), 0, true, true, true, true},
        {Column({"2147483648"}), 0, true, false, true, true},
        {Column({"9223372036854775807"}), 0, true, false, true, true},
        {Column({"1e5", "-2.5E-3"}), 0, true, false, true, false},
        {Column({"12", "abc"}), 0, false, false, false, false},
        {Column({"1"}), 1, false, false, false, false},
        {{}, 0, false, false, false, false},
    };
    const TLocaleFormatSettings c = testsupport::LocaleSettings("C");
    const TLocaleFormatSettings de = testsupport::LocaleSettings("de");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(IsNumberColumn(cases[i].rows, cases[i].column), cases[i].number);
        EXPECT_EQ(IsIntegerColumn(cases[i].rows, cases[i].column), cases[i].integer);
        EXPECT_EQ(IsFloatColumn(cases[i].rows, cases[i].column, c), cases[i].floatC);
        EXPECT_EQ(IsFloatColumn(cases[i].rows, cases[i].column, de), cases[i].floatDe);
    }
    // Nine short cells come before the one that changes, so a single long value decides the
    // column; 255 characters are still short and 256 are long.
    TSampleRows rows = Column({"a", "b", "c", "d", "e", "f", "g", "h", "i", ""});
    rows[9][0] = QString(255, QLatin1Char('x'));
    EXPECT_FALSE(HasLongValue(rows, 0));
    rows[9][0] = QString(256, QLatin1Char('x'));
    EXPECT_TRUE(HasLongValue(rows, 0));
}

TEST(DateFormatMatcher, FileRuleAndBaseMatcher) {
    // The matcher gets a callable that returns a raw pointer, so the parser is declared first and
    // thereby destroyed after it.
    std::unique_ptr<TDateFormatParser> fileParser = TDateFormatParser::Create();
    TFileDateFormatMatcher file([&fileParser] { return fileParser.get(); });
    struct Case {
        TSampleRows rows;
        int column;
        const char* expected;
    };
    // Bare digit runs give no format here, though the detector does read 43831 and 200102 as
    // dates. In the slash column 13 cannot be a month, which settles the ambiguous 01/02/2020 as
    // day first; the blank cell has no say.
    const Case cases[] = {
        {Column({"2020-01-02", "2020-01-03"}), 0, "yyyy-mm-dd"},
        {Column({"43831", "43832"}), 0, ""},
        {Column({"202001"}), 0, ""},
        {Column({"200102", "991231"}), 0, ""},  // six-digit codes, read as yymmdd
        {Column({"abc"}), 0, ""},
        {Column({"01/02/2020", "", "13/02/2020"}), 0, "dd/mm/yyyy"},
        {Column({"2020-01-02"}), 1, ""},
        {{}, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file.Match(QStringLiteral("col"), c.column, c.rows), QString::fromUtf8(c.expected));
    // The 88 detectable formats plus the "Auto Detect" entry.
    EXPECT_EQ(file.GetFormatNames().size(), 89);

    auto parser = TDateFormatParser::Create();
    // The base class finds nothing even for a plain date; matching is left to subclasses.
    TDateFormatMatcher base(parser.get());
    EXPECT_EQ(base.Match(QStringLiteral("col"), 0, Column({"2020-01-02"})), QString());
    TDateFormatMatcher none;
    EXPECT_TRUE(none.GetFormatNames().isEmpty());
}

namespace {

// The class name has to be the one the factory derives from "Oracle", or the lookup would not find
// it.
class TOracleDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TOracleDateFormatParser)
public:
    QString ToDBFormat(const QString& format) override { return format.toUpper(); }
};

// Registered like a parser but not derived from one, so creating it gets past the lookup and fails
// at the cast.
class TNotAParser : public TObject {
    QUORLANE_CLASS(TNotAParser)
};

}  // namespace

TEST(DBConvertObjectFactory, CreatesParsersByDatabaseType) {
    EXPECT_EQ(TDBConvertObjectFactory::DateFormatParserClassName(QStringLiteral("Microsoft SQL Server")),
              QStringLiteral("UMsSqlDateFormatParser.TMsSqlDateFormatParser"));
    // When a name mentions both databases, PostgreSQL wins.
    EXPECT_EQ(TDBConvertObjectFactory::DateFormatParserClassName(QStringLiteral("PostgreSQL and MySQL")),
              QStringLiteral("UPostgresDateFormatParser.TPostgresDateFormatParser"));
    EXPECT_EQ(TDBConvertObjectFactory::ProviderKey(QStringLiteral("DB2")), QStringLiteral("DB2"));

    TRttiUtil::RegisterType<TOracleDateFormatParser>();
    TRttiUtil::RegisterType<TNotAParser>();
    auto oracle = TDBConvertObjectFactory::CreateDateFormatParser(QStringLiteral("Oracle"));
    ASSERT_TRUE(oracle);
    EXPECT_EQ(oracle->ClassName(), QStringLiteral("TOracleDateFormatParser"));
    // Two-phase creation ran the subclass's destination form into the tables.
    EXPECT_TRUE(oracle->FormatNames().contains(QStringLiteral("YYYY-MM-DD")));

    try {
        TDBConvertObjectFactory::CreateParserByClassName(QStringLiteral("UNotAParser.TNotAParser"));
        ADD_FAILURE() << "no cast error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cast Error: TObject to TDateFormatParser, Real type: TNotAParser"));
    }
    // An unknown class name gives null without an exception, which is what lets the caller fall
    // back to the generic parser.
    EXPECT_EQ(TDBConvertObjectFactory::CreateParserByClassName(QStringLiteral("UNoSuch.TNoSuch")), nullptr);

    // A dialect whose parser is not registered falls back to the generic parser, with one warning.
    TMemoryLogAppender log;
    TLog::Global()->AddAppender(&log);
    auto fallback = TDBConvertObjectFactory::CreateDateFormatParser(QStringLiteral("Firebird"));
    // The appender is a local object, so the global log must let go of it before the test ends;
    // detaching right after the call also limits the captured lines to that call.
    TLog::Global()->DetachAppender(&log);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->ClassName(), QStringLiteral("TDateFormatParser"));
    const QStringList lines = log.Lines();
    // Stops the test here on a wrong count, since the next lines index the list.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("[warn]"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("TFirebirdDateFormatParser"))) << lines[0].toStdString();
}
