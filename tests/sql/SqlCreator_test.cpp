#include <gtest/gtest.h>

#include <QStringDecoder>

#include "common/src/base/UException.h"
#include "framework/core/UDebugHelper.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/engine/UTableStruct.h"
#include "sql/USqlCreator.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using testsupport::ExceptionMessage;

namespace {

struct Builder {
    TTableStruct ts;
    TSqlCreator creator;

    Builder(const QString& type, const QStringList& columns, const QString& mode = QStringLiteral("Insert"),
            const QString& key = QString()) {
        TLocaleFormatSettings::SetDefault(TLocaleFormatSettings::Invariant());
        ts.SetDBType(type);
        ts.SetColumnNames(columns);
        ts.TableName = QStringLiteral("T");
        ts.LoadMode = mode;
        ts.UpdateKey = key;
    }
    QString Template() {
        creator.SetTableStruct(&ts);
        return creator.GetStatementTemplate();
    }
    // The statement of one record; values beyond the list stay unset.
    QString Row(const QStringList& values) {
        TSqlStatement statement;
        statement.Start(creator.StatementTemplate(), size_t(ts.GetColumnNames().size()));
        for (int i = 0; i < values.size(); ++i)
            creator.SetValue(statement, i, values[i]);
        return statement.Text();
    }
};

}  // namespace

TEST(SqlCreator, ParameterNamesAreUniqueAndPlain) {
    Builder b(QStringLiteral("SQL Server"), {QStringLiteral("Order Date"), QStringLiteral("Order-Date"),
                                             QStringLiteral("Order/Qty"), QStringLiteral("naïve=,x")});
    b.Template();
    EXPECT_EQ(b.creator.ParamNames(),
              QStringList({"p_Order_Date_0", "p_Order_Date_0_001", "p_Order_0", "p_na_ve__x_0"}));
}

TEST(SqlCreator, InsertAndUpdateTemplates) {
    Builder ins(QStringLiteral("SQL Server"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(ins.Template(), "insert into [T] ([a],[b]) \r\n  values (:p_a_0,:p_b_0) ");
    Builder upd(QStringLiteral("SQL Server"), {QStringLiteral("id"), QStringLiteral("name")}, QStringLiteral("Update"),
                QStringLiteral("ID"));
    EXPECT_EQ(upd.Template(), "update [T] set [name]=:p_name_0\r\nwhere [id]=:p_id_0 ");
    Builder del(QStringLiteral("SQLite"), {QStringLiteral("a")});
    del.Template();
    EXPECT_EQ(del.creator.GetDeleteSql(), "delete from [T]");
}

TEST(SqlCreator, UpdateAndUpsertWithoutTheKeyRaise) {
    Builder noKey(QStringLiteral("MySQL"), {QStringLiteral("a")}, QStringLiteral("Update"));
    EXPECT_EQ(ExceptionMessage([&] { noKey.Template(); }), "Update mode needs an update key (DestUpdateKey)");
    Builder missing(QStringLiteral("MySQL"), {QStringLiteral("a")}, QStringLiteral("Update"), QStringLiteral("id"));
    EXPECT_EQ(ExceptionMessage([&] { missing.Template(); }),
              "The update key \"id\" is not among the destination columns");
    Builder only(QStringLiteral("MySQL"), {QStringLiteral("id")}, QStringLiteral("Update"), QStringLiteral("id"));
    EXPECT_EQ(ExceptionMessage([&] { only.Template(); }),
              "The update key \"id\" is the only column: there is nothing to update");
    Builder upsert(QStringLiteral("PostgreSQL"), {QStringLiteral("a")}, QStringLiteral("Upsert"), QStringLiteral("id"));
    EXPECT_EQ(ExceptionMessage([&] { upsert.Template(); }),
              "The update key \"id\" is not among the destination columns");
    Builder noTable(QStringLiteral("MySQL"), {QStringLiteral("a")});
    noTable.ts.TableName = QStringLiteral("  ");
    EXPECT_EQ(ExceptionMessage([&] { noTable.Template(); }), "The SQL destination has no table name (DestTable)");
    Builder access(QStringLiteral("Access"), {QStringLiteral("a")}, QStringLiteral("Upsert"), QStringLiteral("a"));
    EXPECT_EQ(ExceptionMessage([&] { access.Template(); }), "Upsert statements are not supported for TAccessDBHelper");
}

// A value holding another column's parameter reference stays as it is; an
// unset column is null.
TEST(SqlCreator, SlotsAreFilledOnceEach) {
    Builder b(QStringLiteral("SQLite"), {QStringLiteral("a"), QStringLiteral("a_0"), QStringLiteral("c")});
    EXPECT_EQ(b.Template(), "insert into [T] ([a],[a_0],[c]) \r\n  values (:p_a_0,:p_a_0_0,:p_c_0) ");
    EXPECT_EQ(b.Row({QStringLiteral(":p_a_0_0 :p_c_0"), QStringLiteral(":p_a_0")}),
              "insert into [T] ([a],[a_0],[c]) \r\n  values (':p_a_0_0 :p_c_0',':p_a_0',null) ");
}

TEST(SqlCreator, TextValues) {
    Builder ms(QStringLiteral("SQL Server"), {QStringLiteral("a")});
    ms.Template();
    EXPECT_EQ(ms.creator.ValueExpr(0, QStringLiteral("it's")), "'it''s'");
    EXPECT_EQ(ms.creator.ValueExpr(0, QStringLiteral("'&amp")), "'''&amp'");  // left as it is
    EXPECT_EQ(ms.creator.ValueExpr(0, QStringLiteral("null")), "null");
    EXPECT_EQ(ms.creator.ValueExpr(0, QStringLiteral("NULL")), "'NULL'");
    EXPECT_EQ(ms.creator.ValueExpr(0, QStringLiteral("a\r\nb")), "'a\r\nb'");
    EXPECT_EQ(ExceptionMessage([&] { ms.creator.ValueExpr(0, QString(QStringLiteral("a")) + QChar(0)); }),
              "The value holds a NUL character, which no SQL literal can carry");
    Builder my(QStringLiteral("MySQL"), {QStringLiteral("a")});
    my.Template();
    EXPECT_EQ(my.creator.ValueExpr(0, QStringLiteral("it's")), "'it''s'");
}

TEST(SqlCreator, NullIfAppliesToEveryKind) {
    Builder b(QStringLiteral("MySQL"), {QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("d")});
    b.ts.AddNumberColumn(QStringLiteral("n"));
    b.ts.SetDateFormat(QStringLiteral("d"), QStringLiteral("%Y-%m-%d"));
    for (const QString& c : {QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("d")})
        b.ts.SetNullIf(c, QStringLiteral("none"));
    b.Template();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.creator.ValueExpr(i, QStringLiteral("none")), "null");
        EXPECT_EQ(b.creator.ValueExpr(i, QStringLiteral("NONE")), "null");
    }
}

TEST(SqlCreator, NumbersAreCheckedAgainstTheGrammar) {
    Builder b(QStringLiteral("PostgreSQL"), {QStringLiteral("n"), QStringLiteral("m")});
    b.ts.AddNumberColumn(QStringLiteral("n"));
    b.ts.AddNumberColumn(QStringLiteral("m"));
    b.Template();
    EXPECT_EQ(b.creator.ValueExpr(0, QStringLiteral("12")), "12");
    EXPECT_EQ(b.creator.ValueExpr(0, QStringLiteral("1,234.5")), "1234.5");
    for (const char* v : {"N/A", "--", "", "null"})
        EXPECT_EQ(b.creator.ValueExpr(0, QString::fromLatin1(v)), "null") << v;
    EXPECT_EQ(b.creator.ValueExpr(1, QStringLiteral("NumberLong(7)")), "7");
    for (const char* v : {"1; drop table t", "12abc", "1e", "0x1F", "1 2"})
        EXPECT_EQ(
            ExceptionMessage([&] { b.creator.ValueExpr(0, QString::fromLatin1(v)); }),
            QStringLiteral("The value \"%1\" of the numeric column \"n\" is not a number").arg(QString::fromLatin1(v)))
            << v;
    for (const char* ok : {"+1", "-0.5", ".5", "5.", "1e10", "2E-3"})
        EXPECT_TRUE(IsSqlNumber(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", ".", "+", "1e+", "1..2", "١٢", "1 "})
        EXPECT_FALSE(IsSqlNumber(QString::fromUtf8(bad))) << bad;
}

// A value that is no number in the grammar its column was read with is
// rejected, never made into another number. Column n reads a decimal point
// (its first value 12), column d a decimal comma (its first value 1,5).
TEST(SqlCreator, ValuesOutsideTheColumnsNumberGrammarAreRejected) {
    Builder b(QStringLiteral("SQLite"), {QStringLiteral("n"), QStringLiteral("d")});
    b.ts.AddNumberColumn(QStringLiteral("n"));
    b.ts.AddNumberColumn(QStringLiteral("d"));
    b.Template();
    ASSERT_EQ(b.creator.ValueExpr(0, QStringLiteral("12")), "12");
    ASSERT_EQ(b.creator.ValueExpr(1, QStringLiteral("1,5")), "1.5");
    struct Case {
        int column;
        const char* value;
        const char* literal;  // nullptr: rejected
    };
    const Case cases[] = {
        {0, "1,5", nullptr},      {0, "1,2,3", nullptr},     {0, "12,34", nullptr},
        {0, "1234,567", nullptr}, {0, "1,234,5", nullptr},   {0, "1,234.5,6", nullptr},
        {0, ",5", nullptr},       {0, "nan", nullptr},       {0, "NaN", nullptr},
        {0, "inf", nullptr},      {0, "-Infinity", nullptr}, {0, "(5)", nullptr},
        {0, "x(5)y", nullptr},    {0, "1,234.5", "1234.5"},  {0, "-1,234,567", "-1234567"},
        {0, "2.5", "2.5"},        {0, "NumberLong(7)", "7"}, {0, "n/a", "null"},
        {1, "12.5", nullptr},     {1, "1.2.3", nullptr},     {1, "1,2,3", nullptr},
        {1, "1.234,5", "1234.5"}, {1, "2,25", "2.25"},       {1, "7", "7"},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromLatin1(c.value);
        if (c.literal)
            EXPECT_EQ(b.creator.ValueExpr(c.column, value), QString::fromLatin1(c.literal)) << c.value;
        else
            EXPECT_EQ(ExceptionMessage([&] { b.creator.ValueExpr(c.column, value); }),
                      QStringLiteral("The value \"%1\" of the numeric column \"%2\" is not a number")
                          .arg(value, c.column == 0 ? QStringLiteral("n") : QStringLiteral("d")))
                << c.value;
    }
}

TEST(SqlCreator, DatesAreConvertedThenEscaped) {
    Builder my(QStringLiteral("MySQL"), {QStringLiteral("d")});
    my.ts.SetDateFormat(QStringLiteral("d"), QStringLiteral("%Y-%m-%d"));
    EXPECT_EQ(my.Template(), "insert into `T` (`d`) \r\n  values (str_to_date(:p_d_0,'%Y-%m-%d')) ");
    EXPECT_EQ(my.creator.ValueExpr(0, QStringLiteral("2021-03-15")), "str_to_date('2021-03-15','%Y-%m-%d')");
    EXPECT_EQ(my.creator.ValueExpr(0, QStringLiteral("null")), "null");
    EXPECT_EQ(my.creator.ValueExpr(0, QStringLiteral("1900-01-01")), "null");
    // A value that does not fit a format of the table is refused; in a form
    // of the database's own it reaches the engine, escaped.
    EXPECT_EQ(ExceptionMessage([&] { my.creator.ValueExpr(0, QStringLiteral("x'\\y")); }),
              "The value \"x'\\y\" of the date column \"d\" does not fit its date format \"%Y-%m-%d\"");
    Builder own(QStringLiteral("MySQL"), {QStringLiteral("d")});
    own.ts.SetDateFormat(QStringLiteral("d"), QStringLiteral("%Y/%j"));
    own.Template();
    EXPECT_EQ(own.creator.ValueExpr(0, QStringLiteral("x'\\y")),
              "str_to_date(CONCAT('x''',CHAR(92 USING utf8mb4),'y'),'%Y/%j')");

    Builder ora(QStringLiteral("Oracle"), {QStringLiteral("d")});
    ora.ts.SetDateFormat(QStringLiteral("d"), QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(ora.Template(), "insert into \"T\" (\"d\") \r\n  values (to_date(:p_d_0,'YYYY-MM-DD')) ");
    EXPECT_EQ(ora.creator.ValueExpr(0, QStringLiteral("SYSDATE")), "sysdate");

    // The format text between quotes is escaped too.
    Builder pg(QStringLiteral("PostgreSQL"), {QStringLiteral("d")});
    pg.ts.SetDateFormat(QStringLiteral("d"), QStringLiteral("YYYY') ; drop table x; --"));
    pg.Template();
    EXPECT_EQ(pg.creator.ValueExpr(0, QStringLiteral("2021")),
              "(to_timestamp('2021'||' +00','YYYY'') ; DROP TABLE X; -- TZH') AT TIME ZONE 'UTC')");

    // A rewrite that cuts by position never meets a quote: a value that does
    // not fit the format is refused before it.
    Builder ms(QStringLiteral("SQL Server"), {QStringLiteral("d")});
    ms.ts.SetDateFormat(QStringLiteral("d"), QStringLiteral("dd/mm/yyyy"));
    ms.Template();
    EXPECT_EQ(ExceptionMessage([&] { ms.creator.ValueExpr(0, QStringLiteral("1'/03/2021")); }),
              "The value \"1'/03/2021\" of the date column \"d\" does not fit its date format \"dd/mm/yyyy\"");
}

TEST(SqlCreator, BooleansFromFieldTypes) {
    Builder pg(QStringLiteral("PostgreSQL"), {QStringLiteral("b")});
    pg.ts.SetFieldType(QStringLiteral("b"), ftBoolean);
    pg.Template();
    EXPECT_EQ(pg.creator.ValueExpr(0, QStringLiteral("true")), "True");
    EXPECT_EQ(pg.creator.ValueExpr(0, QString()), "null");
    Builder ms(QStringLiteral("SQL Server"), {QStringLiteral("b")});
    ms.ts.SetFieldType(QStringLiteral("b"), ftBoolean);
    ms.Template();
    EXPECT_EQ(ms.creator.ValueExpr(0, QStringLiteral("true")), "1");
}

// A column with a database type takes the dialect's parameter expression
// (the large-object one for binary and memo columns); each value is put in
// place of the reference inside it. Without a type the reference stands alone.
TEST(SqlCreator, ColumnTypesGiveTheDialectsParameterExpressions) {
    struct Case {
        const char* dialect;
        const char* templateText;
        const char* row;
    };
    const Case cases[] = {
        {"SQL Server",
         "insert into [T] ([a],[b],[c],[d]) \r\n  values (convert(int,:p_a_0),convert(varbinary(max),:p_b_0),:p_c_0,"
         "convert(datetime,:p_d_0)) ",
         "insert into [T] ([a],[b],[c],[d]) \r\n  values (convert(int,5),convert(varbinary(max),'ab'),'x',null) "},
        {"SQLite", "insert into [T] ([a],[b],[c],[d]) \r\n  values (:p_a_0,:p_b_0,:p_c_0,:p_d_0) ",
         "insert into [T] ([a],[b],[c],[d]) \r\n  values (5,'ab','x',null) "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dialect);
        Builder b(QLatin1String(k.dialect),
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        b.ts.SetFieldType(QStringLiteral("a"), ftInteger);
        b.ts.SetFieldType(QStringLiteral("b"), ftBlob);
        b.ts.SetFieldType(QStringLiteral("c"), ftString);
        b.ts.SetFieldType(QStringLiteral("d"), ftDateTime);
        b.ts.ColumnTypes().Set(QStringLiteral("a"), QStringLiteral("int"));
        b.ts.ColumnTypes().Set(QStringLiteral("b"), QStringLiteral("varbinary(max)"));
        b.ts.ColumnTypes().Set(QStringLiteral("d"), QStringLiteral("datetime"));
        EXPECT_EQ(b.Template(), QLatin1String(k.templateText));
        EXPECT_EQ(b.Row({QStringLiteral("5"), QStringLiteral("ab"), QStringLiteral("x"), QStringLiteral("null")}),
                  QLatin1String(k.row));
    }
    // The bytes of a value never skip the expression around it.
    Builder ms(QStringLiteral("SQL Server"), {QStringLiteral("a")});
    ms.ts.ColumnTypes().Set(QStringLiteral("a"), QStringLiteral("nvarchar(10)"));
    ms.Template();
    QByteArray out;
    EXPECT_FALSE(ms.creator.AppendValueUtf8(0, "x", out));
    EXPECT_EQ(ms.creator.ValueExpr(0, QStringLiteral("x")), "convert(nvarchar(10),'x')");
}

// A value the builder takes from its UTF-8 bytes gives the bytes of the
// expression ValueExpr gives, in every dialect; values that need the
// dialect's own escaping, a null-if or a number format not yet read are left
// to ValueExpr.
TEST(SqlCreator, BytesOfAValueGiveTheExpressionOfItsText) {
    const char* const dialects[] = {"Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"};
    const char* const texts[] = {
        "plain", "O'Brien", "'",    "",     "null",    "NULL",      "é", "é'", "\xF0\x9F\x98\x80 x", "\xEF\xBB\xBF-bom",
        "a\\b",  "a\rb",    "a\nb", "a\tb", "del\x7f", "say \"hi\""};
    for (const char* dialect : dialects) {
        Builder b(QString::fromLatin1(dialect), {QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("z")});
        b.ts.AddNumberColumn(QStringLiteral("n"));
        b.ts.AddNumberColumn(QStringLiteral("z"));
        b.ts.SetNullIf(QStringLiteral("z"), QStringLiteral("none"));
        b.Template();
        QByteArray out("x");
        for (const char* text : texts) {
            const QByteArray bytes(text);
            // The value as a reader gives it: a leading U+FEFF is kept.
            QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            const QString value = decode(bytes);
            if (b.creator.AppendValueUtf8(0, bytes, out))
                EXPECT_EQ(out.mid(1), b.creator.ValueExpr(0, value).toUtf8()) << dialect << text;
            else
                EXPECT_EQ(out, "x") << dialect << text;
            out = "x";
        }
        // The plain texts of the benchmark's kind take the bytes' way in every dialect.
        EXPECT_TRUE(b.creator.AppendValueUtf8(0, "it's é", (out = "x"))) << dialect;
        EXPECT_FALSE(b.creator.AppendValueUtf8(0, "a\\b", (out = "x"))) << dialect;
        EXPECT_FALSE(b.creator.AppendValueUtf8(0, "a\r\nb", (out = "x"))) << dialect;
        EXPECT_TRUE(b.creator.AppendValueUtf8(0, "a\n\tb", (out = "x"))) << dialect;
        // Numbers: not before the column's format is read from its first value.
        EXPECT_FALSE(b.creator.AppendValueUtf8(1, "1.5", (out = "x"))) << dialect;
        EXPECT_EQ(b.creator.ValueExpr(1, QStringLiteral("1.5")), "1.5");
        for (const char* number : {"-0", "1e5", "-2.5E-3", ".5", "5.", "+7"}) {
            // MySQL writes a number with an exponent as a plain decimal.
            if (QByteArray(dialect) == "MySQL" && QByteArray(number).toLower().contains('e')) {
                EXPECT_FALSE(b.creator.AppendValueUtf8(1, number, (out = "x"))) << number;
                continue;
            }
            ASSERT_TRUE(b.creator.AppendValueUtf8(1, number, (out = QByteArray()))) << dialect << number;
            EXPECT_EQ(out, b.creator.ValueExpr(1, QString::fromLatin1(number)).toUtf8()) << dialect << number;
        }
        for (const char* other : {"1,234.5", "", "null", "abc", "1 2", "NumberLong(7)"})
            EXPECT_FALSE(b.creator.AppendValueUtf8(1, other, (out = "x"))) << dialect << other;
        EXPECT_EQ(out, "x");
        EXPECT_EQ(b.creator.ValueExpr(2, QStringLiteral("2")), "2");
        EXPECT_FALSE(b.creator.AppendValueUtf8(2, "3", out)) << dialect;  // the null-if is compared by ValueExpr
        EXPECT_FALSE(b.creator.AppendValueUtf8(3, "3", out)) << dialect;
    }
}

// A time that names its offset from UTC keeps its instant in every dialect
// that can hold one, whatever the column's date format; the others refuse the
// value, naming the column. A time without a zone takes the column's format.
TEST(SqlCreator, ATimeWithAnOffsetKeepsItsInstantOrIsRefused) {
    const QString z = QStringLiteral("2024-05-01T08:00:00Z"), plus = QStringLiteral("2024-05-01T10:00:00+02:00"),
                  minus = QStringLiteral("2024-05-01 02:30:00-0530"), none = QStringLiteral("2024-05-01 08:00:00");
    const auto refused = [](const QString& value, const char* db) {
        return QStringLiteral(
                   "The value \"%1\" of the date column \"at\" names a time zone, which %2 dates can not hold")
            .arg(value, QLatin1String(db));
    };
    struct Case {
        const char* Dialect;
        QString Z, Plus, Minus, None;  // the expression, or the refusal
    };
    const QString pg = QStringLiteral("to_timestamp('2024-05-01 %1','YYYY-MM-DD HH24:MI:SSTZH:TZM')");
    const QString my =
        QStringLiteral("CONVERT_TZ(str_to_date('2024-05-01 %1','%Y-%m-%d %H:%i:%s'),'%2',@@session.time_zone)");
    const QString ora = QStringLiteral("(TO_TIMESTAMP_TZ('2024-05-01 %1','YYYY-MM-DD HH24:MI:SS TZH:TZM') AT LOCAL)");
    const Case cases[] = {
        {"PostgreSQL", pg.arg("08:00:00+00:00"), pg.arg("10:00:00+02:00"), pg.arg("02:30:00-05:30"),
         QStringLiteral(
             "(to_timestamp('2024-05-01 08:00:00'||' +00','YYYY-MM-DD HH24:MI:SS TZH') AT TIME ZONE 'UTC')")},
        {"MySQL", my.arg("08:00:00", "+00:00"), my.arg("10:00:00", "+02:00"), my.arg("02:30:00", "-05:30"),
         QStringLiteral("str_to_date('2024-05-01 08:00:00','%Y-%m-%d %H:%i:%s')")},
        {"Oracle", ora.arg("08:00:00 +00:00"), ora.arg("10:00:00 +02:00"), ora.arg("02:30:00 -05:30"),
         QStringLiteral("to_date('2024-05-01 08:00:00','YYYY-MM-DD HH24:MI:SS')")},
        {"SQL Server", QStringLiteral("'2024-05-01 08:00:00 +00:00'"), QStringLiteral("'2024-05-01 10:00:00 +02:00'"),
         QStringLiteral("'2024-05-01 02:30:00 -05:30'"), QStringLiteral("'2024-05-01T08:00:00'")},
        {"SQLite", QStringLiteral("'2024-05-01 08:00:00'"), QStringLiteral("'2024-05-01 08:00:00'"),
         QStringLiteral("'2024-05-01 08:00:00'"), QStringLiteral("'2024-05-01 08:00:00'")},
        {"DB2", refused(z, "DB2"), refused(plus, "DB2"), refused(minus, "DB2"),
         QStringLiteral("TIMESTAMP_FORMAT('2024-05-01 08:00:00','YYYY-MM-DD HH24:MI:SS')")},
        {"Access", refused(z, "Access"), refused(plus, "Access"), refused(minus, "Access"),
         QStringLiteral("#2024-05-01 08:00:00#")},
        {"DBF", refused(z, "DBF"), refused(plus, "DBF"), refused(minus, "DBF"),
         QStringLiteral("'2024-05-01 08:00:00'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dialect);
        Builder b(QString::fromLatin1(c.Dialect), {QStringLiteral("at")});
        b.ts.SetDateFormat(QStringLiteral("at"),
                           b.ts.GetDateParser()->ToDBFormat(QStringLiteral("yyyy-mm-dd hh24:mi:ss")));
        b.Template();
        const auto written = [&b](const QString& value) {
            QString message;
            const QString expr = [&] {
                try {
                    return b.creator.ValueExpr(0, value);
                } catch (const Exception& e) {
                    message = e.Message();
                    return QString();
                }
            }();
            return message.isEmpty() ? expr : message;
        };
        EXPECT_EQ(written(z), c.Z);
        EXPECT_EQ(written(plus), c.Plus);
        EXPECT_EQ(written(minus), c.Minus);
        EXPECT_EQ(written(none), c.None);
    }
}

// Fractions keep the digits the database holds; the zone may sit in
// ISODate(...) or be named UTC; MySQL refuses an instant CONVERT_TZ would
// leave unconverted (outside TIMESTAMP's range), naming the column.
TEST(SqlCreator, ZonedTimesWithFractionsAndOutsideMysqlsRange) {
    Builder pg(QStringLiteral("PostgreSQL"), {QStringLiteral("at")});
    pg.ts.SetDateFormat(QStringLiteral("at"), QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
    pg.Template();
    EXPECT_EQ(pg.creator.ValueExpr(0, QStringLiteral("2024-05-01T08:00:00.123456789Z")),
              "to_timestamp('2024-05-01 08:00:00.123456+00:00','YYYY-MM-DD HH24:MI:SS.USTZH:TZM')");
    EXPECT_EQ(pg.creator.ValueExpr(0, QStringLiteral("ISODate(\"2024-05-01T08:00:00.5Z\")")),
              "to_timestamp('2024-05-01 08:00:00.5+00:00','YYYY-MM-DD HH24:MI:SS.USTZH:TZM')");
    EXPECT_EQ(pg.creator.ValueExpr(0, QStringLiteral("2024-05-01 08:00:00 UTC")),
              "to_timestamp('2024-05-01 08:00:00+00:00','YYYY-MM-DD HH24:MI:SSTZH:TZM')");
    Builder my(QStringLiteral("MySQL"), {QStringLiteral("at")});
    my.ts.SetDateFormat(QStringLiteral("at"), QStringLiteral("%Y-%m-%d %H:%i:%s"));
    my.Template();
    EXPECT_EQ(my.creator.ValueExpr(0, QStringLiteral("2038-01-19T03:14:07.25Z")),
              "CONVERT_TZ(str_to_date('2038-01-19 03:14:07.25','%Y-%m-%d %H:%i:%s.%f'),'+00:00',@@session.time_zone)");
    for (const char* outside : {"1969-12-31T23:59:59Z", "1970-01-01T01:00:00+01:00", "2038-01-19T03:14:08Z"})
        EXPECT_EQ(ExceptionMessage([&] { my.creator.ValueExpr(0, QLatin1String(outside)); }),
                  QStringLiteral("The value \"%1\" of the date column \"at\" names a time zone, and MySQL moves a time "
                                 "to the session's time zone only from 1970-01-01 00:00:01 to 2038-01-19 03:14:07 UTC")
                      .arg(QLatin1String(outside)))
            << outside;
    EXPECT_EQ(
        ExceptionMessage([&] { my.creator.ValueExpr(0, QStringLiteral("2024-02-30T08:00:00Z")); }),
        "The value \"2024-02-30T08:00:00Z\" of the date column \"at\" is no date: Invalid argument to date encode");
}

// The debug line of a numeric column's format names the column.
TEST(SqlCreator, TheNumberFormatLineNamesTheColumn) {
    Builder b(QStringLiteral("MySQL"), {QStringLiteral("Unit Price")});
    b.ts.AddNumberColumn(QStringLiteral("Unit Price"));
    b.Template();
    const int before = int(TDebugHelper::DebugLog()->Lines().size());
    EXPECT_EQ(b.creator.ValueExpr(0, QStringLiteral("12.5")), "12.5");
    const QStringList lines = TDebugHelper::DebugLog()->Lines().mid(before);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("In TSqlCreator.ParseNumber, Unit Price => nfNormal")) << lines[0].toStdString();
}

// A value without a zone is read in the column's own format: a second of 60
// or more, or digits beyond the seconds, are refused naming the column, never
// read as a zone; a column of a zone's format reads a value without one by
// the format without the zone.
TEST(SqlCreator, ImpossibleSecondsAreRefusedNotReadAsAZone) {
    struct Case {
        const char* Dialect;
        const char* Plain;  // the expression of 2024-01-02 10:30:00 in the column of the zone's format
    };
    const Case cases[] = {
        {"PostgreSQL", "(to_timestamp('2024-01-02 10:30:00'||' +00','YYYY-MM-DD HH24:MI:SS TZH') AT TIME ZONE 'UTC')"},
        {"MySQL", "str_to_date('2024-01-02 10:30:00','%Y-%m-%d %H:%i:%s')"},
        {"SQLite", "'2024-01-02 10:30:00'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dialect);
        Builder b(QString::fromLatin1(c.Dialect), {QStringLiteral("at"), QStringLiteral("tz")});
        TDateFormatParser* parser = b.ts.GetDateParser();
        const QString format = parser->ToDBFormat(QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
        b.ts.SetDateFormat(QStringLiteral("at"), format);
        b.ts.SetDateFormat(QStringLiteral("tz"), parser->ToDBFormat(QStringLiteral("yyyy-mm-dd hh24:mi:ssTZR")));
        b.Template();
        for (const char* value : {"2024-06-30 23:59:60", "2024-01-02 10:30:61", "2024-01-02 10:30:007"})
            EXPECT_EQ(ExceptionMessage([&] { b.creator.ValueExpr(0, QLatin1String(value)); }),
                      QStringLiteral("The value \"%1\" of the date column \"at\" does not fit its date format \"%2\"")
                          .arg(QLatin1String(value), format))
                << value;
        EXPECT_EQ(b.creator.ValueExpr(1, QStringLiteral("2024-01-02 10:30:00")), QLatin1String(c.Plain));
        EXPECT_TRUE(ExceptionMessage([&] {
                        b.creator.ValueExpr(1, QStringLiteral("2024-01-02 10:30:61"));
                    }).contains(QStringLiteral("of the date column \"tz\" does not fit")));
        EXPECT_EQ(ExceptionMessage([&] { b.creator.ValueExpr(0, QStringLiteral("2024-01-02 24:30:00")); }),
                  "The value \"2024-01-02 24:30:00\" of the date column \"at\" is no date: Invalid argument to time "
                  "encode");
    }
}

// A name the database would take for an earlier column's is numbered: case
// counts where quoted names keep it (PostgreSQL, Oracle, DB2) and nowhere else.
// A numbered name never takes another column's ("1st_2" is a column's own).
// The key of an update is found among the numbered names.
TEST(SqlCreator, ColumnNamesThatClashAreNumbered) {
    const QStringList columns = {"1st", "1st", "Name", "name", "NAME", "1st_2"};
    const QStringList keepCase = {"1st", "1st_3", "Name", "name", "NAME", "1st_2"};
    const QStringList ignoreCase = {"1st", "1st_3", "Name", "name_2", "NAME_3", "1st_2"};
    const char* const dialects[] = {"Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"};
    for (const char* dialect : dialects) {
        const QString type = QString::fromLatin1(dialect);
        const bool keep = type == "DB2" || type == "Oracle" || type == "PostgreSQL";
        Builder b(type, columns, QStringLiteral("Update"), QStringLiteral("1st"));
        const QString statement = b.Template();
        QStringList sets;
        const QStringList names = keep ? keepCase : ignoreCase;
        for (int i = 1; i < names.size(); ++i)
            sets << b.creator.DBHelper()->QuoteName(names[i]) + "=:" + b.creator.ParamNames()[i];
        EXPECT_EQ(statement, "update " + b.creator.DBHelper()->GetQualifiedName(QString(), "T") + " set " +
                                 sets.join(',') + "\r\nwhere " + b.creator.DBHelper()->QuoteName("1st") +
                                 "=:" + b.creator.ParamNames()[0] + " ")
            << dialect;
    }
}

// A key value written as null matches no row ("where k=null"): the record is
// refused, naming the key column, in Update and Upsert; other columns keep
// their nulls.
TEST(SqlCreator, AKeyWrittenAsNullIsRefused) {
    for (const char* mode : {"Update", "Upsert"}) {
        Builder b(QStringLiteral("PostgreSQL"), {QStringLiteral("k"), QStringLiteral("t"), QStringLiteral("d")},
                  QLatin1String(mode), QStringLiteral("k"));
        b.ts.AddNumberColumn(QStringLiteral("k"));
        b.ts.SetDateFormat(QStringLiteral("d"), QStringLiteral("YYYY-MM-DD"));
        b.Template();
        for (const char* value : {"null", "N/A", "-", "", "NULL"})
            EXPECT_EQ(ExceptionMessage([&] { b.creator.ValueExpr(0, QLatin1String(value)); }),
                      QStringLiteral("The value \"%1\" of the update key column \"k\" is null, which matches no row")
                          .arg(QLatin1String(value)))
                << mode << " " << value;
        QByteArray out;
        EXPECT_FALSE(b.creator.AppendValueUtf8(0, "null", out));
        EXPECT_EQ(b.creator.ValueExpr(1, QStringLiteral("null")), "null");
        EXPECT_EQ(b.creator.ValueExpr(2, QString()), "null");
        // A text key of its own name, and a date key, alike.
        Builder t(QStringLiteral("SQLite"), {QStringLiteral("k"), QStringLiteral("t")}, QLatin1String(mode),
                  QStringLiteral("k"));
        t.ts.SetNullIf(QStringLiteral("k"), QStringLiteral("none"));
        t.Template();
        EXPECT_FALSE(ExceptionMessage([&] { t.creator.ValueExpr(0, QStringLiteral("null")); }).isEmpty());
        EXPECT_FALSE(ExceptionMessage([&] { t.creator.ValueExpr(0, QStringLiteral("None")); }).isEmpty());
        EXPECT_EQ(t.creator.ValueExpr(0, QString()), "''");
        // Oracle reads '' as null.
        Builder o(QStringLiteral("Oracle"), {QStringLiteral("k"), QStringLiteral("t")}, QLatin1String(mode),
                  QStringLiteral("k"));
        o.Template();
        EXPECT_FALSE(ExceptionMessage([&] { o.creator.ValueExpr(0, QString()); }).isEmpty());
        EXPECT_EQ(o.creator.ValueExpr(1, QString()), "''");
    }
}

// A code with a leading zero is never a number: in a numeric column it is
// written as text, and a column whose sample holds one is no numeric column.
TEST(SqlCreator, CodesWithLeadingZerosAreText) {
    Builder b(QStringLiteral("MySQL"), {QStringLiteral("n")});
    b.ts.AddNumberColumn(QStringLiteral("n"));
    b.Template();
    const struct {
        const char* value;
        const char* expr;
    } cases[] = {{"007", "'007'"}, {"-02.5", "'-02.5'"}, {"00", "'00'"}, {"0", "0"},
                 {"0.5", "0.5"},   {"-0.25", "-0.25"},   {"10", "10"}};
    for (const auto& c : cases) {
        EXPECT_EQ(b.creator.ValueExpr(0, QLatin1String(c.value)), QLatin1String(c.expr)) << c.value;
        QByteArray out;
        if (b.creator.AppendValueUtf8(0, c.value, out)) {
            EXPECT_EQ(out, QByteArray(c.expr)) << c.value;
        }
    }
    Builder s(QStringLiteral("PostgreSQL"), {QStringLiteral("zip"), QStringLiteral("n")});
    s.creator.SetTableStruct(&s.ts);
    s.creator.ReadSourceSample({{QStringLiteral("02134"), QStringLiteral("1")}, {QStringLiteral("10001"), QString()}});
    EXPECT_EQ(s.ts.NumberColumnNames(), QStringList{QStringLiteral("n")});
    s.creator.GetStatementTemplate();
    EXPECT_EQ(s.creator.ValueExpr(0, QStringLiteral("10001")), "'10001'");
    EXPECT_EQ(s.creator.ValueExpr(0, QString()), "''");
}

// With columns id and ID the key is the column of exactly its name, else the
// one column of its name ignoring case; several such and none exactly is an error.
TEST(SqlCreator, TheUpdateKeyIsTheColumnOfExactlyItsName) {
    Builder exact(QStringLiteral("PostgreSQL"), {QStringLiteral("id"), QStringLiteral("ID"), QStringLiteral("v")},
                  QStringLiteral("Update"), QStringLiteral("id"));
    EXPECT_EQ(exact.Template(), "update \"T\" set \"ID\"=:p_ID_0_001,\"v\"=:p_v_0\r\nwhere \"id\"=:p_id_0 ");
    Builder other(QStringLiteral("PostgreSQL"), {QStringLiteral("id"), QStringLiteral("v")}, QStringLiteral("Upsert"),
                  QStringLiteral("ID"));
    EXPECT_TRUE(other.Template().contains(QStringLiteral("WHERE \"id\"=:p_id_0"))) << other.Template().toStdString();
    Builder two(QStringLiteral("PostgreSQL"), {QStringLiteral("id"), QStringLiteral("ID"), QStringLiteral("v")},
                QStringLiteral("Upsert"), QStringLiteral("Id"));
    EXPECT_EQ(ExceptionMessage([&] { two.Template(); }),
              "The update key \"Id\" names no column exactly and more than one ignoring case (\"id\", \"ID\")");
}

// Dates in the forms each engine reads one way only, whatever its session's
// date order or language: SQL Server yyyymmdd and ISO 8601 with "T"
// (datetime2 past three digits of a second), Access #yyyy-mm-dd hh:nn:ss#,
// DBF year first with four digits; fractions kept.
TEST(SqlCreator, DatesInTheFormEachEngineReadsOneWayOnly) {
    const struct {
        const char* dialect;
        const char* format;
        const char* value;
        const char* expr;
    } cases[] = {
        {"SQL Server", "dd/mm/yyyy", "01/02/2003", "'20030201'"},
        {"SQL Server", "dd/mm/yy", "01/02/03", "'20030201'"},
        {"SQL Server", "mm-dd-yyyy", "02-01-2003", "'20030201'"},
        {"SQL Server", "dd/mm/yyyy hh24:mi:ss", "01/02/2003 10:11:12", "'2003-02-01T10:11:12'"},
        {"SQL Server", "yyyy-mm-dd hh24:mi:ss.fff", "2003-02-01 10:11:12.345", "'2003-02-01T10:11:12.345'"},
        {"SQL Server", "yyyy-mm-dd hh24:mi:ss.ffffff", "2003-02-01 10:11:12.123456",
         "CAST('2003-02-01T10:11:12.123456' AS datetime2(7))"},
        {"SQL Server", "hh24:mi:ss", "10:11:12", "'10:11:12'"},
        {"Access", "dd/mm/yyyy", "01/02/2020", "#2020-02-01#"},
        {"Access", "dd/mm/yy", "01/02/03", "#2003-02-01#"},
        {"Access", "dd/mm/yyyy hh24:mi:ss", "01/02/2020 23:59:58", "#2020-02-01 23:59:58#"},
        {"Access", "yyyy-mm-dd hh24:mi:ss.ffffff", "2020-02-01 10:11:12.123456", "'2020-02-01 10:11:12.123456'"},
        {"DBF", "dd/mm/yy", "01/02/03", "'2003-02-01'"},
        {"DBF", "dd.mm.yyyy hh24:mi:ss", "01.02.2003 10:11:12", "'2003-02-01 10:11:12'"},
        {"DBF", "yyyy-mm-dd hh24:mi:ss.fff", "2003-02-01 10:11:12.345", "'2003-02-01 10:11:12.345'"},
    };
    for (const auto& c : cases) {
        Builder b(QLatin1String(c.dialect), {QStringLiteral("d")});
        b.ts.SetDateFormat(QStringLiteral("d"), QLatin1String(c.format));
        b.Template();
        EXPECT_EQ(b.creator.ValueExpr(0, QLatin1String(c.value)), QLatin1String(c.expr))
            << c.dialect << " " << c.format;
    }
    // Oracle keeps the fraction: TO_TIMESTAMP, which a DATE column rounds as it stores.
    Builder ora(QStringLiteral("Oracle"), {QStringLiteral("d")});
    ora.ts.SetDateFormat(QStringLiteral("d"), QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF6"));
    ora.Template();
    EXPECT_EQ(ora.creator.ValueExpr(0, QStringLiteral("2003-02-01 10:11:12.123456")),
              "TO_TIMESTAMP('2003-02-01 10:11:12.123456','YYYY-MM-DD HH24:MI:SS.FF6')");
}

// DB2 refuses an untyped null in the VALUES row of its MERGE (SQLCODE -584):
// a null there is CAST to the column's type, or to a type of its kind.
TEST(SqlCreator, Db2UpsertNullsAreTyped) {
    Builder b(QStringLiteral("DB2"),
              {QStringLiteral("k"), QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("i")},
              QStringLiteral("Upsert"), QStringLiteral("k"));
    b.ts.AddNumberColumn(QStringLiteral("n"));
    b.ts.SetDateFormat(QStringLiteral("d"), QStringLiteral("YYYY-MM-DD"));
    b.Template();
    // The column with a database type takes it.
    Builder typed(QStringLiteral("DB2"), {QStringLiteral("k"), QStringLiteral("i")}, QStringLiteral("Upsert"),
                  QStringLiteral("k"));
    typed.ts.ColumnTypes().Set(QStringLiteral("i"), QStringLiteral("INTEGER"));
    typed.Template();
    EXPECT_EQ(b.Row({"1", "null", "N/A", "", "null"}),
              "MERGE INTO \"T\" AS tab\r\nUSING (VALUES\r\n\t('1',CAST(NULL AS VARCHAR(32672)),CAST(NULL AS "
              "DECFLOAT(34)),CAST(NULL AS TIMESTAMP(12)),CAST(NULL AS VARCHAR(32672)))\r\n) AS merge "
              "(\"k\",\"t\",\"n\",\"d\",\"i\")\r\nON tab.\"k\" = merge.\"k\"\r\nWHEN MATCHED THEN\r\n\tUPDATE SET "
              "tab.\"k\"=merge.\"k\",tab.\"t\"=merge.\"t\",tab.\"n\"=merge.\"n\",tab.\"d\"=merge.\"d\",tab.\"i\"="
              "merge.\"i\"\r\nWHEN NOT MATCHED THEN\r\n\tINSERT (\"k\",\"t\",\"n\",\"d\",\"i\")\r\n\tVALUES "
              "(merge.\"k\",merge.\"t\",merge.\"n\",merge.\"d\",merge.\"i\")");
    EXPECT_EQ(typed.creator.ValueExpr(1, QStringLiteral("null")), "CAST(NULL AS INTEGER)");
    QByteArray out;
    EXPECT_FALSE(b.creator.AppendValueUtf8(1, "null", out));
    // Insert and Update keep the plain null.
    Builder ins(QStringLiteral("DB2"), {QStringLiteral("k"), QStringLiteral("t")});
    ins.Template();
    EXPECT_EQ(ins.creator.ValueExpr(1, QStringLiteral("null")), "null");
}

// A two-digit year is 20yy and a fraction keeps the digits the engine holds,
// in every dialect: values the engine's own string-to-date function would
// read otherwise are handed to it as the date the program read.
TEST(SqlCreator, TwoDigitYearsAndLongFractionsInEveryDialect) {
    const struct {
        const char* dialect;
        const char* format;
        const char* value;
        const char* expr;
    } cases[] = {
        {"PostgreSQL", "dd/mm/yy", "31/12/99",
         "(to_timestamp('2099-12-31'||' +00','YYYY-MM-DD TZH') AT TIME ZONE 'UTC')"},
        {"PostgreSQL", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-03-04 10:11:12.123456789",
         "(to_timestamp('2021-03-04 10:11:12.123456'||' +00','YYYY-MM-DD HH24:MI:SS.US TZH') AT TIME ZONE 'UTC')"},
        {"MySQL", "dd/mm/yy", "01/01/70", "str_to_date('2070-01-01','%Y-%m-%d')"},
        {"MySQL", "yyyy-mm-dd hh24:mi:ss.fffffff", "2021-03-04 10:11:12.3456789",
         "str_to_date('2021-03-04 10:11:12.345678','%Y-%m-%d %H:%i:%s.%f')"},
        {"SQLite", "dd/mm/yy", "31/12/99", "'2099-12-31'"},
        {"SQLite", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-03-04 10:11:12.123456789",
         "'2021-03-04 10:11:12.123456789'"},
        {"Oracle", "dd/mm/yy", "31/12/99", "to_date('2099-12-31','YYYY-MM-DD')"},
        {"Oracle", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-03-04 10:11:12.123456789",
         "TO_TIMESTAMP('2021-03-04 10:11:12.123456789','YYYY-MM-DD HH24:MI:SS.FF9')"},
        {"DB2", "dd/mm/yy", "31/12/99", "TIMESTAMP_FORMAT('2099-12-31','YYYY-MM-DD')"},
        {"DB2", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-03-04 10:11:12.123456789",
         "TIMESTAMP_FORMAT('2021-03-04 10:11:12.123456789','YYYY-MM-DD HH24:MI:SS.FF9')"},
        {"SQL Server", "dd/mm/yy", "31/12/99", "'20991231'"},
        {"SQL Server", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-03-04 10:11:12.123456789",
         "CAST('2021-03-04T10:11:12.1234567' AS datetime2(7))"},
        {"Access", "dd/mm/yy", "31/12/99", "#2099-12-31#"},
        {"Access", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-03-04 10:11:12.123456789", "'2021-03-04 10:11:12.1234567'"},
        {"DBF", "dd/mm/yy", "31/12/99", "'2099-12-31'"},
        {"DBF", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-03-04 10:11:12.123456789", "'2021-03-04 10:11:12.123456789'"},
    };
    for (const auto& c : cases) {
        Builder b(QLatin1String(c.dialect), {QStringLiteral("d")});
        b.ts.SetDateFormat(QStringLiteral("d"), QLatin1String(c.format));
        b.Template();
        EXPECT_EQ(b.creator.ValueExpr(0, QLatin1String(c.value)), QLatin1String(c.expr))
            << c.dialect << " " << c.format;
    }
}
