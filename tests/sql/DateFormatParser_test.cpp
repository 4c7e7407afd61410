/*
 * Checks how the database dialects rewrite date masks and date values, by comparing exact text.
 * Parser() builds a dialect's parser from its type name under a fixed locale; tables of plain
 * strings are then run through it, masks through ToDBFormat and values through ConvertValue.
 * GetSqlDateFormat is checked call by call, because its result can also depend on the field type.
 * The last test goes beneath the conversions and holds the SQLite parser's patterns, group labels
 * and tags against each other.
 */
#include <gtest/gtest.h>

#include "framework/dates/UDBConvertObjectFactory.h"
#include "sql/USqliteDateFormatParser.h"
#include "support/QtPrinters.h"

namespace {

std::unique_ptr<TDateFormatParser> Parser(const QString& type) {
    // The default locale is shared static state, so it is replaced before each parser is made;
    // month names and separators then do not depend on the machine that runs the tests.
    TLocaleFormatSettings::SetDefault(TLocaleFormatSettings::Invariant());
    return TDBConvertObjectFactory::CreateDateFormatParser(type);
}

struct FormCase {
    const char* type;
    const char* mask;
    const char* form;
};

struct ValueCase {
    const char* type;
    const char* value;
    // The mask the value is read by. It may be in the general spelling (yyyy-mm-dd) or already in
    // the dialect's own (%d-%m-%Y for MySQL).
    const char* format;
    const char* result;
};

}  // namespace

// The type name is a lookup text and need not match the class name: "SQL Server" gives
// TMsSqlDateFormatParser. The tables below pick their parser by the same names, so a wrong mapping
// here would make their rows test another dialect.
TEST(DateFormatParsers, CreatedByTypeName) {
    EXPECT_EQ(Parser("MySQL")->ClassName(), "TMysqlDateFormatParser");
    EXPECT_EQ(Parser("SQL Server")->ClassName(), "TMsSqlDateFormatParser");
    EXPECT_EQ(Parser("SQLite")->ClassName(), "TSqliteDateFormatParser");
    EXPECT_EQ(Parser("Access")->ClassName(), "TAccessDateFormatParser");
    EXPECT_EQ(Parser("DBF")->ClassName(), "TDBFDateFormatParser");
    EXPECT_EQ(Parser("DB2")->ClassName(), "TDB2DateFormatParser");
    EXPECT_EQ(Parser("Oracle")->ClassName(), "TOracleDateFormatParser");
    EXPECT_EQ(Parser("PostgreSQL")->ClassName(), "TPostgresDateFormatParser");
}

TEST(DateFormatParsers, ToDBFormatTable) {
    // One mask shows the differences: SQLite keeps it, Access, DBF and SQL Server turn hh24 into
    // hh and fff into nnn, and MySQL uses percent codes. Oracle and DB2 write the number of
    // fraction digits, so fff becomes FF3, and seven f become FF7 in Oracle. PostgreSQL has a name
    // for each precision instead, MS for three digits and US for six. Letters that are plain text,
    // such as the T between date and time, must end up in double quotes in Oracle and PostgreSQL.
    const FormCase cases[] = {
        {"Access", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh:mi:ss.nnn"},
        {"DBF", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh:mi:ss.nnn"},
        {"SQL Server", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh:mi:ss.nnn"},
        {"DB2", "yyyy-mm-dd hh24:mi:ss.fff", "YYYY-MM-DD HH24:MI:SS.FF3"},
        {"Oracle", "yyyy-mm-dd hh24:mi:ss.fff", "YYYY-MM-DD HH24:MI:SS.FF3"},
        {"MySQL", "yyyy-mm-dd hh24:mi:ss.fff", "%Y-%m-%d %H:%i:%s.%f"},
        {"PostgreSQL", "yyyy-mm-dd hh24:mi:ss.fff", "YYYY-MM-DD HH24:MI:SS.MS"},
        {"PostgreSQL", "yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.US"},
        {"SQLite", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh24:mi:ss.fff"},
        {"Oracle", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", "YYYY-MM-DD HH24:MI:SS.FF7 TZH:TZM"},
        {"Oracle", "yyyy-mm-ddThh24:mi:ssZ", "YYYY-MM-DD\"T\"HH24:MI:SS\"Z\""},
        // "UTC" is quoted as one word.
        {"Oracle", "yyyy-mm-dd hh24:mi:ss UTC", "YYYY-MM-DD HH24:MI:SS \"UTC\""},
        {"Oracle", "Excel DateTime", "EXCEL DATETIME"},
        {"Oracle", "Auto Detect", "AUTO DETECT"},
        {"PostgreSQL", "yyyy-mm-ddThh24:mi:ss", "YYYY-MM-DD\"T\"HH24:MI:SS"},
        {"MySQL", "dd mon yyyy", "%d %M %Y"},
    };
    // EXPECT does not stop the loop, so one run reports all rows that differ, each with its type
    // and mask.
    for (const FormCase& c : cases) {
        auto p = Parser(c.type);
        const QString form = p->ToDBFormat(QString::fromUtf8(c.mask));
        EXPECT_EQ(form, QString::fromUtf8(c.form)) << c.type << " " << c.mask;
        // A form given again comes back unchanged.
        if (!QByteArray(c.mask).startsWith("Excel")) {
            // A format may already be in database form when it arrives. A second pass must not
            // take FF3 for fraction letters again or put a second pair of quotes around "T".
            EXPECT_EQ(p->ToDBFormat(form), form) << c.type << " " << c.mask;
        }
    }
}

TEST(DateFormatParsers, SqlDateFormats) {
    // DB2 gets a blank for the T, and the closing Z goes. MySQL below loses the weekday together
    // with its comma and blank, so %w, %d %M %Y leaves %d %M %Y.
    EXPECT_EQ(Parser("DB2")->GetSqlDateFormat(QStringLiteral("YYYY-MM-DDTHH24:MI:SS.FF3Z"), ftDateTime),
              "YYYY-MM-DD HH24:MI:SS.FF3");
    EXPECT_EQ(Parser("MySQL")->GetSqlDateFormat(QStringLiteral("%w, %d %M %Y"), ftDateTime), "%d %M %Y");
    // The dialects may write these words in different case (Oracle's ToDBFormat gives AUTO
    // DETECT), so the result is lowered before it is compared.
    for (const char* type : {"Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"})
        EXPECT_EQ(Parser(type)->GetSqlDateFormat(QStringLiteral("Auto Detect"), ftDateTime).toLower(), "auto detect")
            << type;
    // For Oracle the field type decides the shape of the result. A mask that suits the column
    // comes back bare: one without a zone for ftTimeStamp, one with a zone for ftTimeStampOffset.
    // Otherwise the result is an SQL expression around the text ParamName.
    auto oracle = Parser("Oracle");
    EXPECT_EQ(oracle->GetSqlDateFormat(QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF3"), ftTimeStamp),
              "YYYY-MM-DD HH24:MI:SS.FF3");
    // Fractions are kept: TO_TIMESTAMP, never through to_char without them
    // (a DATE column drops them as it stores the value).
    EXPECT_EQ(oracle->GetSqlDateFormat(QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF3"), ftDateTime),
              "TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3')");
    EXPECT_EQ(oracle->GetSqlDateFormat(QStringLiteral("YYYY-MM-DD HH24:MI:SS TZH:TZM"), ftTimeStampOffset),
              "YYYY-MM-DD HH24:MI:SS TZH:TZM");
    // The column takes no zone, so the value is read with its zone, printed without it and read
    // again. Oracle prints the clock time of the value's own zone, so 10:11:12 +08:00 stays
    // 10:11:12. FF9 in the middle step keeps up to nine fraction digits, where a shorter mask
    // would cut them.
    EXPECT_EQ(oracle->GetSqlDateFormat(QStringLiteral("YYYY-MM-DD HH24:MI:SS TZH:TZM"), ftTimeStamp),
              "TO_TIMESTAMP(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SS TZH:TZM'),"
              "'YYYY-MM-DD HH24:MI:SS.FF9'),'YYYY-MM-DD HH24:MI:SS.FF9')");
    // The same three steps serve ftDateTime. Only the inner mask follows the given format, here
    // FF6; the two outer ones stay at FF9.
    EXPECT_EQ(oracle->GetSqlDateFormat(QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM"), ftDateTime),
              "TO_TIMESTAMP(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM'),"
              "'YYYY-MM-DD HH24:MI:SS.FF9'),'YYYY-MM-DD HH24:MI:SS.FF9')");
    // A quote in a format never closes the literal around it.
    EXPECT_EQ(oracle->GetSqlDateFormat(QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF3') x"), ftDateTime)
                  .count(QStringLiteral("') x")),
              0);
}

// Values in, text for the database out; the mended cases are marked.
TEST(DateFormatParsers, ConvertValueTable) {
    // The same input ends differently by dialect. A zone is mostly dropped without shifting the
    // clock: 10:11:12+08:00 becomes 10:11:12 in SQLite, while Oracle keeps the offset. SQLite
    // turns 12 AM into 00, leaves 12 PM at 12 and makes 10 PM 22. Access adds day 01 to a bare
    // year and month, which SQLite does not. Input that does not fit is passed on rather than
    // refused: SQLite only trims "  not a date ", and Access returns 2021007, one digit short of
    // yyyymmdd, as it came.
    const ValueCase cases[] = {
        // MySQL
        {"MySQL", "2020-01-02 10:11:12.3141592", "yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-02 10:11:12.314159"},
        // The zone clean-up runs once: the fraction keeps its six digits.
        {"MySQL", "2020-01-02 10:11:12.3141592 +08:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
         "2020-01-02 10:11:12.314159"},
        {"MySQL", "Tue Jan 05 10:11:12 +0800 2021", "dy mon dd hh24:mi:ss TZR yyyy", "jan 05 10:11:12 2021"},
        {"MySQL", "2020-01-02 AM 10:11:12", "yyyy-mm-dd AM hh:mi:ss", "2020-01-02 10:11:12 AM"},
        // Case tells a four-digit year from a two-digit one.
        {"MySQL", "15-03-2021", "%d-%m-%Y", "15-03-2021"},
        // Oracle
        {"Oracle", "2020-01-02 10:11:12.3141592 +08:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
         "2020-01-02 10:11:12.314159 +08:00"},
        // SQLite: canonical, zero-padded, four-digit years, the usual 12-hour rule
        {"SQLite", "2021-03-15 10:11:12", "yyyy-mm-dd hh24:mi:ss", "2021-03-15 10:11:12"},
        {"SQLite", "2021-03-15 10:11:12.654", "yyyy-mm-dd hh24:mi:ss.fff", "2021-03-15 10:11:12.654"},
        {"SQLite", "3/5/2021", "mm/dd/yyyy", "2021-03-05"},
        {"SQLite", "2021-3-5 1:02:03", "yyyy-mm-dd hh24:mi:ss", "2021-03-05 01:02:03"},
        {"SQLite", "2021-03-05", "yyyy-mm-dd", "2021-03-05"},
        // A year and month get no day.
        {"SQLite", "2021-03", "yyyy-mm", "2021-03"},
        {"SQLite", "05 Jan 2021", "dd mon yyyy", "2021-01-05"},
        {"SQLite", "10:11:12", "hh24:mi:ss", "10:11:12"},
        {"SQLite", "10:11:12 PM", "hh24:mi:ss AM", "22:11:12"},
        {"SQLite", "12:11:12 PM", "hh24:mi:ss AM", "12:11:12"},
        {"SQLite", "12:11:12 AM", "hh24:mi:ss AM", "00:11:12"},
        {"SQLite", "2021-03-15 10:11:12+08:00", "yyyy-mm-dd hh24:mi:ssTZR", "2021-03-15 10:11:12"},
        {"SQLite", "Jan 5 2021 10:11PM", "mon dd yyyy hh:miAM", "2021-01-05 22:11"},
        {"SQLite", "19991231", "yyyymmdd", "1999-12-31"},
        // One- and two-digit fractions are fractions, not years.
        {"SQLite", "2021-3-5 1:02:03.5", "yyyy-mm-dd hh24:mi:ss.f", "2021-03-05 01:02:03.5"},
        {"SQLite", "2021-3-5 1:02:03.25", "yyyy-mm-dd hh24:mi:ss.ff", "2021-03-05 01:02:03.25"},
        {"SQLite", "2021-3-15 10:11:12.123456-05:30", "yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2021-03-15 10:11:12.123456"},
        {"SQLite", "20200101", "yyyymmdd", "2020-01-01"},
        {"SQLite", "  not a date ", "yyyy-mm-dd", "not a date"},
        {"SQLite", "ISODate(\"2021-03-15T10:11:12.500Z\")", "ISODate", "2021-03-15 10:11:12.500"},
        // Access and DBF
        {"Access", "20200315", "yyyymmdd", "2020-03-15"},
        {"Access", "202003", "yyyymm", "2020-03-01"},
        {"Access", "15/03/21", "dd/mm/yy", "21-03-15"},
        {"Access", "15.03.2021 10:11:12", "dd.mm.yyyy hh24:mi:ss", "2021-03-15 10:11:12"},
        {"Access", "03.15.2021 10.11.12", "mm.dd.yyyy hh24.mi.ss", "03/15/2021 10:11:12"},
        {"Access", "2021_03_15_10:11:12", "yyyy_mm_dd_hh24:mi:ss", "2021-03-15 10:11:12"},
        {"Access", "2021.03.15 10:11:12.654", "yyyy.mm.dd hh24:mi:ss.fff", "2021-03-15 10:11:12"},
        {"Access", "2021-03-15T10:11:12", "yyyy-mm-ddThh24:mi:ss", "2021-03-15 10:11:12"},
        {"Access", "2021-03-15 10:11:12 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2021-03-15 10:11:12"},
        {"Access", "2021007", "yyyymmdd", "2021007"},
        // "Tue" keeps its T; the zone kept at the end is cleaned once.
        {"Access", "Tue Mar 16 10:11:12 +0800 2021", "dy mon dd hh24:mi:ss TZR yyyy", "mar 16  2021 10:11:12"},
        // DBF dropped the zone: the clock time keeps its minutes and seconds.
        {"DBF", "Tue Mar 16 10:11:12 +0800 2021", "dy mon dd hh24:mi:ss TZR yyyy", "mar 16  2021 10:11:12"},
        // SQL Server
        {"SQL Server", "15/03/2021", "dd/mm/yyyy", "2021-03-15"},
        {"SQL Server", "15/03/21", "dd/mm/yy", "03-15-2021"},
        {"SQL Server", "21.03.15", "yy.mm.dd", "03-15-2021"},
        {"SQL Server", "03/15/21 10:11 PM", "mm/dd/yy hh:mi AM", "2021-03-15 10:11 PM"},
        {"SQL Server", "15 Mar 2021", "dd mon yyyy", "2021-3-15"},
        {"SQL Server", "Mon, 15 Mar 2021", "dy, dd mon yyyy", "2021-3-15"},
        {"SQL Server", "2021-03-15-10.11.12.654321", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2021-03-15 10:11:12.654321"},
        {"SQL Server", "Tue Mar 16 10:11:12 +0800 2021", "dy mon dd hh24:mi:ss TZR yyyy", "2021-3-16 10:11:12"},
        // PostgreSQL and DB2 clean-ups
        {"PostgreSQL", "2021-03-15 10:11:12+08:00", "YYYY-MM-DD HH24:MI:SSTZR", "2021-03-15 10:11:12"},
        {"DB2", "2021-03-15T10:11:12Z", "YYYY-MM-DD\"T\"HH24:MI:SSZ", "2021-03-15 10:11:12"},
    };
    for (const ValueCase& c : cases) {
        // Each row gets its own parser, so nothing a parser may remember from one format can
        // affect the next row.
        auto p = Parser(c.type);
        // The comparison is exact, blanks and letter case included: the Access row with the zone
        // before the year expects "mar 16  2021", in lower case and with two blanks.
        EXPECT_EQ(p->ConvertValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)), QString::fromUtf8(c.result))
            << c.type << " | " << c.value << " | " << c.format;
    }
}

// One value of each rewrite rule of Access, dBASE and SQL Server and the text
// it becomes; a value too short for its rule is only cleaned up.
TEST(DateFormatParsers, EveryRewriteRuleKeepsItsResult) {
    // Where the dialects share a mask, the rows show where their rules part. For dd/mm/yy,
    // 15/03/21 becomes 21-03-15 in DBF but 03-15-2021 in SQL Server. Month names stay names in
    // Access and DBF, in lower case, while SQL Server gets a number without a leading zero: 15 Mar
    // 2021 becomes 2021-3-15. DBF leaves a time written with points as 10.11.12, where Access and
    // SQL Server change it to colons. Some results end in a blank left behind by a removed zone or
    // UTC; it is part of the expected text.
    const ValueCase cases[] = {
        // shared by Access, dBASE and SQL Server
        {"Access", "202103", "yyyymm", "2021-03-01"},
        {"Access", "03.15.2021 10.11.12", "mm.dd.yyyy hh24.mi.ss", "03/15/2021 10:11:12"},
        {"Access", "15.03.2021 10:11:12", "dd.mm.yyyy hh24:mi:ss", "2021-03-15 10:11:12"},
        {"Access", "2021_03_15_10:11:12", "yyyy_mm_dd_hh24:mi:ss", "2021-03-15 10:11:12"},
        {"Access", "20210315101112", "yyyymmddhh24miss", "2021-03-15 10:11:12"},
        {"Access", "15.03.2021.", "dd.mm.yyyy.", "2021-03-15"},
        {"Access", "15.03.2021. 10:11:12", "dd.mm.yyyy. hh24:mi:ss", "2021-03-15 10:11:12"},
        {"Access", "2021:03:15", "yyyy:mm:dd", "2021-03-15"},
        {"Access", "2021:03:15 10:11:12", "yyyy:mm:dd hh24:mi:ss", "2021-03-15 10:11:12"},
        // Access and SQL Server
        {"SQL Server", "2021_03_15 10:11:12", "yyyy_mm_dd hh24:mi:ss", "2021-03-15 10:11:12"},
        {"SQL Server", "2021_03_15 10_11_12", "yyyy_mm_dd hh24_mi_ss", "2021-03-15 10:11:12"},
        // Access and dBASE
        {"DBF", "2021.03.15", "yyyy.mm.dd", "2021-03-15"},
        {"DBF", "20210315", "yyyymmdd", "2021-03-15"},
        {"DBF", "210315", "yymmdd", "21-03-15"},
        {"DBF", "15/03/21", "dd/mm/yy", "21-03-15"},
        {"DBF", "21.03.15", "yy.mm.dd", "21-03-15"},
        {"DBF", "21/03/15", "yy/mm/dd", "21-03-15"},
        {"DBF", "15 Mar 21", "dd mon yy", "21 mar 15"},
        {"DBF", "Mar 15, 21", "mon dd, yy", "21 mar 15"},
        {"DBF", "2021-03-15T10:11:12.654", "yyyy-mm-ddThh24:mi:ss.fff", "2021-03-15 10:11:12"},
        {"DBF", "20210315 10:11:12", "yyyymmdd hh24:mi:ss", "2021-03-15 10:11:12"},
        {"DBF", "2021-03-15-10.11.12.654321", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2021-03-15 10.11.12"},
        {"DBF", "2021-03-15 10.11.12.65", "yyyy-mm-dd hh24.mi.ss.ff", "2021-03-15 10.11.12"},
        {"DBF", "2021.03.15 10:11:12.654", "yyyy.mm.dd hh24:mi:ss.fff", "2021-03-15 10:11:12"},
        // Access
        {"Access", "Tue Mar 15 10:11:12 +0800 2021", "dy mon dd hh24:mi:ss TZR yyyy", "mar 15  2021 10:11:12"},
        {"Access", "15/Mar/2021:10:11:12 +0800", "dd/mon/yyyy:hh24:mi:ss TZR", "15/mar/2021 10:11:12 "},
        {"Access", "2021-03-15 10:11:12 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2021-03-15 10:11:12"},
        // dBASE
        {"DBF", "Tue Mar 15 10:11:12 +0800 2021", "dy mon dd hh24:mi:ss TZR yyyy", "mar 15  2021 10:11:12"},
        // SQL Server
        {"SQL Server", "15/03/2021", "dd/mm/yyyy", "2021-03-15"},
        {"SQL Server", "21.03.15", "yy.mm.dd", "03-15-2021"},
        {"SQL Server", "15/03/21", "dd/mm/yy", "03-15-2021"},
        {"SQL Server", "03/15/21", "mm/dd/yy", "03-15-2021"},
        {"SQL Server", "15/03/2021 10.11", "dd/mm/yyyy hh24.mi", "2021-03-15 10:11"},
        {"SQL Server", "15-03-21 10:11", "dd-mm-yy hh24:mi", "2021-03-15 10:11"},
        {"SQL Server", "2021 03 15 10:11:12", "yyyy mm dd hh24:mi:ss", "2021-03-15 10:11:12"},
        {"SQL Server", "2021-03", "yyyy-mm", "2021-03-01"},
        {"SQL Server", "2021-03-15-10.11.12.654321", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2021-03-15 10:11:12.654321"},
        {"SQL Server", "2021/03/15 PM 10:11:12", "yyyy/mm/dd AM hh:mi:ss", "2021/03/15   10:11:12 PM"},
        {"SQL Server", "15/03/2021 10:11:12 PM", "dd/mm/yyyy hh:mi:ss AM", "2021-03-15 10:11:12 PM"},
        {"SQL Server", "03/15/21 10:11 PM", "mm/dd/yy hh:mi AM", "2021-03-15 10:11 PM"},
        {"SQL Server", "15 Mar 21", "dd mon yy", "2021-3-15"},
        {"SQL Server", "15-Mar-21", "dd-mon-yy", "2021-3-15"},
        {"SQL Server", "15 Mar 2021", "dd mon yyyy", "2021-3-15"},
        {"SQL Server", "15 Mar 2021 10:11:12:654", "dd mon yyyy hh24:mi:ss:fff", "2021-3-15 10:11:12:654"},
        {"SQL Server", "Tue, 15 Mar 2021", "dy, dd mon yyyy", "2021-3-15"},
        {"SQL Server", "Tue, 15 Mar 2021 10:11:12 +0800", "dy, dd mon yyyy hh24:mi:ss TZR", "2021-3-15 10:11:12"},
        {"SQL Server", "Tue Mar 15 2021 10:11:12 GMT+0800", "dy mon dd yyyy hh24:mi:ss GMTTZR", "2021-3-15 10:11:12"},
        {"SQL Server", "Tue Mar 15 10:11:12 +0800 2021", "dy mon dd hh24:mi:ss TZR yyyy", "2021-3-15 10:11:12"},
        {"SQL Server", "15/Mar/2021:10:11:12 +0800", "dd/mon/yyyy:hh24:mi:ss TZR", "15/3/2021 10:11:12 "},
        {"SQL Server", "2021-03-15 10:11:12 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2021-03-15 10:11:12 "},
        // too short for the rule: only the clean-up runs
        {"SQL Server", "15/03/202", "dd/mm/yyyy", "15/03/202"},
        {"Access", "2021.03.15 10:11:12.6", "yyyy.mm.dd hh24:mi:ss.fff", "2021.03.15 10:11:12"},
    };
    // The last two rows show what a short value goes through. 15/03/202 lacks a digit of its year
    // and stays as it is. 2021.03.15 10:11:12.6 has one fraction digit where the mask has three,
    // so its date keeps the points, yet the clean-up still removes the .6.
    for (const ValueCase& c : cases) {
        auto p = Parser(c.type);
        EXPECT_EQ(p->ConvertValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)), QString::fromUtf8(c.result))
            << c.type << " | " << c.value << " | " << c.format;
    }
}

TEST(DateFormatParsers, OracleExpandsSysdateInTheGivenFormat) {
    auto p = Parser("Oracle");
    // SYSDATE is replaced by the current date, which differs from day to day, so only the shape
    // can be compared.
    const QString v = p->ConvertValue(QStringLiteral("SYSDATE"), QStringLiteral("YYYY-MM-DD"));
    // The anchors at both ends make the check strict: a time after the date, or the word SYSDATE
    // left in place, would fail.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(v).hasMatch()) << v.toStdString();
}

// The groups of a pattern, listed by their text, are its capture groups in
// order; the tags of the pieces name the date parts the SQLite parser reads.
TEST(DateFormatParsers, SqliteReadsEachPatternByItsGroupsAndTheirTags) {
    // The list starts with an entry of its own to prove that SplitPatternGroups empties it first.
    // The loop below relies on this, as it passes the same list for each row.
    QStringList pieces{QStringLiteral("stale")};
    // The pattern mixes groups with things that are not groups: the weekday at the front, the
    // character class [+|-] and the brackets inside the groups. Only the four parenthesised pieces
    // may come back, with their parentheses and from left to right.
    TSqliteDateFormatParser::SplitPatternGroups(
        QStringLiteral(R"(^\w{3},\s+(\d{4})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?\s+(GMT)$)"), pieces);
    EXPECT_EQ(pieces, QStringList({QStringLiteral(R"((\d{4}))"), QStringLiteral("(2[0-4]|1[0-9]|0?[0-9])"),
                                   QStringLiteral("([0-5]?[0-9])"), QStringLiteral("(GMT)")}));
    auto parser = Parser("SQLite");
    // Goes through the parser's real detection table rather than samples, so a format added there
    // is checked too. It needs a pattern whose groups, labels and tags agree.
    for (const TDetectionRow& row : parser->Detector()->DetectionTable()) {
        TSqliteDateFormatParser::SplitPatternGroups(parser->FormatPatterns().Value(row.Format), pieces);
        // captureCount() counts capturing groups only, so the splitter has to find exactly those.
        // One piece too many or too few would shift the groups after it to the wrong date part.
        EXPECT_EQ(pieces.size(), row.Regex.captureCount()) << row.Format.toStdString();
        for (int k = 0; k < pieces.size(); ++k) {
            // The lookup key is the text of the group alone, without its position. Two groups with
            // the same text therefore share one tag, and changing a group's text in a pattern
            // requires the same change in this map.
            const QString tag = parser->TagByFragment().Value(pieces[k]);
            // The zone's groups read as an hour and a minute after the clock's.
            const QString label = row.GroupLabels[k] == QLatin1String("ZONE_HOUR")     ? QStringLiteral("HOUR_REG")
                                  : row.GroupLabels[k] == QLatin1String("ZONE_MINUTE") ? QStringLiteral("MINUTE_REG")
                                  : row.GroupLabels[k] == QLatin1String("WORD")        ? QString()
                                                                                       : row.GroupLabels[k];
            // WORD groups expect an empty tag, since they carry no date part to read. The message
            // adds 1 because pieces and labels count from 0, while group 0 of a regular expression
            // is the whole match.
            EXPECT_EQ(tag, label) << row.Format.toStdString() << " group " << k + 1;
        }
    }
}
