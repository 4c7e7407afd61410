/*
 * Fixes the exact SQL text that the helper for each database produces: quoted names, string and
 * number literals, upsert statements, row limits and type names. Each check gets a new helper from
 * the factory by the written name of the database, calls it and compares the returned text or the
 * message of the exception. The tests share no state and do not run the SQL on a server, so the
 * expected strings carry the dialect rules themselves. Many checks go through tables or lists of
 * type names, so a new dialect has to be added to each one that applies.
 */
#include <gtest/gtest.h>

#include "sql/UDBObjectFactory.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using testsupport::ExceptionMessage;

namespace {

// The caller owns the new helper. A temporary one lives to the end of the full expression, which
// is long enough for the chained calls below.
std::unique_ptr<TDBHelper> Helper(const QString& type) { return TDBObjectFactory::CreateDBHelper(type); }

// The texts are UTF-8 and are converted with fromUtf8 before use, so that names outside ASCII
// compare correctly.
struct QuoteCase {
    const char* type;
    const char* name;
    const char* quoted;
};

}  // namespace

TEST(DBHelper, CreatedByAnyWrittenFormOfTheType) {
    // Case, blanks, a leading vendor name and a trailing version make no difference: three
    // spellings lead to the same class.
    EXPECT_EQ(Helper("SQL Server")->ClassName(), "TMsSqlDBHelper");
    EXPECT_EQ(Helper("MsSql")->ClassName(), "TMsSqlDBHelper");
    EXPECT_EQ(Helper("microsoft sql server 2019")->ClassName(), "TMsSqlDBHelper");
    EXPECT_EQ(Helper("PostgreSQL")->ClassName(), "TPostgresDBHelper");
    EXPECT_EQ(Helper("MySQL")->ClassName(), "TMysqlDBHelper");
    EXPECT_EQ(Helper("SQLite")->ClassName(), "TSqliteDBHelper");
    EXPECT_EQ(Helper("Oracle")->ClassName(), "TOracleDBHelper");
    EXPECT_EQ(Helper("DB2")->ClassName(), "TDB2DBHelper");
    EXPECT_EQ(Helper("DBF")->ClassName(), "TDBFDBHelper");
    EXPECT_EQ(Helper("Access")->ClassName(), "TAccessDBHelper");
    // A type that is not known still has a class name built from it, and the message shows that
    // name.
    EXPECT_EQ(ExceptionMessage([] { Helper("Foo"); }), "Can not find class type: UFooDBHelper.TFooDBHelper");
}

// Names are always quoted; the closing quote is doubled inside.
TEST(DBHelper, QuoteNameTable) {
    // A name is taken as raw text even if it looks quoted: [x] becomes [[x]]], with only the
    // closing bracket doubled. SQLite has no escape for a closing bracket inside brackets, so a
    // name holding one goes into double quotes instead, while "[t" can stay in brackets. In MySQL
    // a backslash has no special meaning within backticks and is left alone.
    const QuoteCase cases[] = {
        {"SQL Server", "T", "[T]"},
        {"SQL Server", "a]b", "[a]]b]"},
        {"SQL Server", "[x]", "[[x]]]"},
        {"DBF", "a]b", "[a]]b]"},
        {"Access", "Order Date", "[Order Date]"},
        {"SQLite", "plain", "[plain]"},
        {"SQLite", "a]b", "\"a]b\""},
        {"SQLite", "x\"]y", "\"x\"\"]y\""},
        {"SQLite", "[t", "[[t]"},
        {"PostgreSQL", "a\"b", "\"a\"\"b\""},
        {"Oracle", "\"q\"", "\"\"\"q\"\"\""},
        {"DB2", "it's", "\"it's\""},
        {"MySQL", "a`b", "`a``b`"},
        {"MySQL", "a\\b", "`a\\b`"},
        {"PostgreSQL", "é😀", "\"é😀\""},
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(Helper(c.type)->QuoteName(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted))
            << c.type << " " << c.name;
}

TEST(DBHelper, QuoteNameRefusesControlCharactersAndAccessBrackets) {
    for (const char* type : {"Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"}) {
        auto h = Helper(type);
        // The NUL is appended as a QChar so that it is plainly part of the string. The last entry
        // is the empty name, which is refused like the control characters.
        for (const QString& bad : {QStringLiteral("a\nb"), QStringLiteral("a\rb"),
                                   QString(QStringLiteral("a")) + QChar(0), QStringLiteral("\tx"), QString()})
            EXPECT_NE(ExceptionMessage([&] { h->QuoteName(bad); }), "(no exception)") << type;
    }
    // SQL Server and DBF double a closing bracket, but Access has no such way out, so the name is
    // refused. An opening bracket alone is enough for that, as the next check shows.
    EXPECT_EQ(ExceptionMessage([] { Helper("Access")->QuoteName(QStringLiteral("a]b")); }),
              "The name \"a]b\" holds a square bracket, which Access does not allow");
    EXPECT_NE(ExceptionMessage([] { Helper("Access")->QuoteName(QStringLiteral("[a")); }), "(no exception)");
}

TEST(DBHelper, QualifiedNameTrimsAndSkipsAnEmptySchema) {
    // A schema of blanks counts as none and leaves no dot behind. Tabs are trimmed from the name
    // as well.
    EXPECT_EQ(Helper("PostgreSQL")->GetQualifiedName(QStringLiteral("   "), QStringLiteral("  T \t")), "\"T\"");
    EXPECT_EQ(Helper("SQL Server")->GetQualifiedName(QStringLiteral("dbo"), QStringLiteral("T")), "[dbo].[T]");
}

struct LiteralCase {
    const char* type;
    const char* text;
    const char* literal;
};

// Each literal reads back as the text: quotes doubled everywhere; a backslash
// never depends on the server's escape setting.
TEST(DBHelper, StringLiteralTable) {
    // SQL Server gets the N prefix only for text outside ASCII. PostgreSQL uses E'' with doubled
    // backslashes only if there is a backslash. SQLite replaces just a carriage return directly
    // before a line feed, through a marker not found in the text: with {r} and {r1} taken, it uses
    // {r2}. MySQL builds each backslash from its character code and joins the pieces with CONCAT,
    // adding no empty pieces, so a lone backslash gives one argument.
    const LiteralCase cases[] = {
        {"SQL Server", "it's", "'it''s'"},
        {"SQL Server", "é", "N'é'"},
        {"SQL Server", "a\\b", "'a\\b'"},
        {"Oracle", "it's", "'it''s'"},
        {"Oracle", "'&x", "'''&x'"},
        {"SQLite", "a\\'b", "'a\\''b'"},
        {"SQLite", "x\r\ny\r", "replace('x{r}\ny\r','{r}',char(13))"},
        {"SQLite", "a\rb\r", "'a\rb\r'"},
        {"SQLite", "{r}{r1}'\r\r\n", "replace('{r}{r1}''\r{r2}\n','{r2}',char(13))"},
        {"Access", "x\r\ny", "'x\r\ny'"},
        {"PostgreSQL", "it's", "'it''s'"},
        {"PostgreSQL", "a\\b'c", "E'a\\\\b''c'"},
        {"MySQL", "it's", "'it''s'"},
        {"MySQL", "a\\b", "CONCAT('a',CHAR(92 USING utf8mb4),'b')"},
        {"MySQL", "\\", "CONCAT(CHAR(92 USING utf8mb4))"},
        {"MySQL", "'\\'", "CONCAT('''',CHAR(92 USING utf8mb4),'''')"},
        {"MySQL", "", "''"},
        {"MySQL", "a\r\nb", "CONCAT('a',CHAR(13 USING utf8mb4),'\nb')"},
    };
    for (const LiteralCase& c : cases)
        EXPECT_EQ(Helper(c.type)->StringLiteral(QString::fromUtf8(c.text)), QString::fromUtf8(c.literal))
            << c.type << " " << c.text;
}

TEST(DBHelper, EscapeStringOfMysqlAndTheBase) {
    // Unlike StringLiteral, EscapeString returns only the inner text without quotes. The MySQL one
    // doubles backslashes and spells NUL as \0; the Oracle result shows the plain rule, which
    // doubles quotes and leaves backslashes as they are.
    EXPECT_EQ(Helper("MySQL")->EscapeString(QStringLiteral("it's \\")), "it''s \\\\");
    EXPECT_EQ(Helper("MySQL")->EscapeString(QString(QStringLiteral("a")) + QChar(0)), "a\\0");
    EXPECT_EQ(Helper("Oracle")->EscapeString(QStringLiteral("it's \\")), "it''s \\");
}

TEST(DBHelper, NulIsNoLiteral) {
    // This holds for MySQL too, although its EscapeString has a spelling for NUL.
    for (const char* type : {"Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"})
        EXPECT_EQ(ExceptionMessage([&] { Helper(type)->StringLiteral(QString(QStringLiteral("a")) + QChar(0)); }),
                  "The value holds a NUL character, which no SQL literal can carry")
            << type;
}

TEST(DBHelper, UpsertShapes) {
    // The two lists go together by position: the value for the key is the one at the key column's
    // index, here :p_k_0.
    const QStringList cols = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("k")};
    const QStringList vals = {QStringLiteral(":p_a_0"), QStringLiteral(":p_b_0"), QStringLiteral(":p_k_0")};
    // Two statements, in this order: the update changes an existing row, then the insert adds one
    // only if the key is still not found. The key column is left out of the SET list.
    EXPECT_EQ(Helper("MySQL")->GetUpsertSql(QString(), QStringLiteral("T"), QStringLiteral("k"), cols, vals),
              "UPDATE `T` SET `a`=:p_a_0,`b`=:p_b_0 WHERE `k`=:p_k_0;\r\n"
              "INSERT INTO `T` (`a`,`b`,`k`) SELECT :p_a_0,:p_b_0,:p_k_0 FROM DUAL "
              "WHERE NOT EXISTS (SELECT 1 FROM `T` WHERE `k`=:p_k_0)");
    // The key is written with the column's own name.
    EXPECT_EQ(
        Helper("PostgreSQL")->GetUpsertSql(QString(), QStringLiteral("T"), QStringLiteral("K"), cols, vals),
        "WITH upsert AS (UPDATE \"T\" SET \"a\"=:p_a_0,\"b\"=:p_b_0 WHERE \"k\"=:p_k_0 RETURNING *)\r\n"
        "INSERT INTO \"T\" (\"a\",\"b\",\"k\") SELECT :p_a_0,:p_b_0,:p_k_0 WHERE NOT EXISTS (SELECT * FROM upsert)");
    // The same two steps as for MySQL, but SQLite takes a WHERE without a FROM, so there is no
    // DUAL.
    EXPECT_EQ(Helper("SQLite")->GetUpsertSql(QString(), QStringLiteral("T"), QStringLiteral("k"), cols, vals),
              "UPDATE [T] SET [a]=:p_a_0,[b]=:p_b_0 WHERE [k]=:p_k_0;\r\n"
              "INSERT INTO [T] ([a],[b],[k]) SELECT :p_a_0,:p_b_0,:p_k_0 "
              "WHERE NOT EXISTS (SELECT 1 FROM [T] WHERE [k]=:p_k_0)");
    // Oracle does not allow a column used in the ON condition to be updated, so the key must stay
    // out of the SET list here.
    EXPECT_EQ(
        Helper("Oracle")->GetUpsertSql(QString(), QStringLiteral("T"), QStringLiteral("k"), cols, vals),
        "MERGE INTO \"T\" USING dual ON (\"k\"=:p_k_0)\r\nWHEN MATCHED THEN UPDATE SET \"a\"=:p_a_0,\"b\"=:p_b_0\r\n"
        "WHEN NOT MATCHED THEN INSERT (\"a\",\"b\",\"k\")\r\nVALUES (:p_a_0,:p_b_0,:p_k_0)");
    // Here the existence test comes first and picks one branch. Unlike the forms above, the update
    // also sets the key, to the value it already has.
    EXPECT_EQ(
        Helper("SQL Server")->GetUpsertSql(QStringLiteral("dbo"), QStringLiteral("T"), QStringLiteral("k"), cols, vals),
        "if not exists (select 1 from [dbo].[T] where [k]=:p_k_0)\r\n"
        "\tinsert into [dbo].[T] ([a],[b],[k]) values (:p_a_0,:p_b_0,:p_k_0)\r\nelse\r\n"
        "\tupdate [dbo].[T] set [a]=:p_a_0,[b]=:p_b_0,[k]=:p_k_0 where [k]=:p_k_0");
    // Each parameter appears once, in the VALUES row; all later clauses refer to the columns of
    // that row under the alias merge.
    EXPECT_EQ(
        Helper("DB2")->GetUpsertSql(QString(), QStringLiteral("T"), QStringLiteral("k"), cols, vals),
        "MERGE INTO \"T\" AS tab\r\nUSING (VALUES\r\n\t(:p_a_0,:p_b_0,:p_k_0)\r\n) AS merge (\"a\",\"b\",\"k\")\r\n"
        "ON tab.\"k\" = merge.\"k\"\r\nWHEN MATCHED THEN\r\n"
        "\tUPDATE SET tab.\"a\"=merge.\"a\",tab.\"b\"=merge.\"b\",tab.\"k\"=merge.\"k\"\r\n"
        "WHEN NOT MATCHED THEN\r\n\tINSERT (\"a\",\"b\",\"k\")\r\n\tVALUES (merge.\"a\",merge.\"b\",merge.\"k\")");
}

// With columns id and ID the key is the column of exactly its name, else the
// one column of its name ignoring case, written with the column's own name:
// never the other column, never the key's spelling.
TEST(DBHelper, UpsertKeyIsTheColumnOfExactlyItsName) {
    const QStringList cols = {QStringLiteral("id"), QStringLiteral("ID"), QStringLiteral("Name")};
    const QStringList vals = {QStringLiteral(":a"), QStringLiteral(":b"), QStringLiteral(":c")};
    struct Case {
        const char* type;
        const char* key;
        const char* where;  // the key's condition in the statement
        const char* set;    // what the update sets
    };
    // For the key "name" no column matches exactly and one matches ignoring case, so the condition
    // uses "Name" with its value :c, and both id and ID are updated. SQL Server sets the key
    // column as well, hence its longer list.
    const Case cases[] = {
        {"PostgreSQL", "ID", "WHERE \"ID\"=:b", "SET \"id\"=:a,\"Name\"=:c WHERE"},
        {"PostgreSQL", "id", "WHERE \"id\"=:a", "SET \"ID\"=:b,\"Name\"=:c WHERE"},
        {"PostgreSQL", "name", "WHERE \"Name\"=:c", "SET \"id\"=:a,\"ID\"=:b WHERE"},
        {"SQLite", "ID", "WHERE [ID]=:b", "SET [id]=:a,[Name]=:c WHERE"},
        {"MySQL", "id", "WHERE `id`=:a", "SET `ID`=:b,`Name`=:c WHERE"},
        {"Oracle", "ID", "ON (\"ID\"=:b)", "SET \"id\"=:a,\"Name\"=:c\r\n"},
        {"SQL Server", "NAME", "where [Name]=:c", "set [id]=:a,[ID]=:b,[Name]=:c where"},
        {"DB2", "ID", "ON tab.\"ID\" = merge.\"ID\"", "UPDATE SET tab.\"id\"=merge.\"id\""},
    };
    for (const Case& c : cases) {
        const QString sql =
            Helper(c.type)->GetUpsertSql(QString(), QStringLiteral("T"), QString::fromLatin1(c.key), cols, vals);
        // Only the fragments that depend on the key are looked for; the full statements are fixed
        // in UpsertShapes.
        EXPECT_TRUE(sql.contains(QString::fromLatin1(c.where))) << c.type << " " << c.key << ": " << sql.toStdString();
        EXPECT_TRUE(sql.contains(QString::fromLatin1(c.set))) << c.type << " " << c.key << ": " << sql.toStdString();
    }
    // "Id" equals neither column, and both id and ID match it ignoring case. Picking one could
    // update the wrong rows, so the call fails and names both candidates.
    for (const char* type : {"PostgreSQL", "SQLite", "DB2"})
        EXPECT_EQ(ExceptionMessage([&] {
                      Helper(type)->GetUpsertSql(QString(), QStringLiteral("T"), QStringLiteral("Id"), cols, vals);
                  }),
                  "The update key \"Id\" names no column exactly and more than one ignoring case (\"id\", \"ID\")")
            << type;
}

TEST(DBHelper, UpsertRefusesAMissingKeyAnEmptyUpdateListAndAccess) {
    const QStringList cols = {QStringLiteral("a")};
    const QStringList vals = {QStringLiteral(":p_a_0")};
    // With "a" as the only column, the key "id" matches nothing even when case is ignored.
    for (const char* type : {"DB2", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"})
        EXPECT_EQ(ExceptionMessage([&] {
                      Helper(type)->GetUpsertSql(QString(), QStringLiteral("T"), QStringLiteral("id"), cols, vals);
                  }),
                  "The update key \"id\" is not among the destination columns")
            << type;
    // "A" does find column "a", but leaving the key out then empties the SET list. DB2 and SQL
    // Server are not in this loop because their updates set the key too, so their lists are not
    // empty.
    for (const char* type : {"MySQL", "Oracle", "PostgreSQL", "SQLite"})
        EXPECT_EQ(ExceptionMessage([&] {
                      Helper(type)->GetUpsertSql(QString(), QStringLiteral("T"), QStringLiteral("A"), cols, vals);
                  }),
                  "The update key \"A\" is the only column: there is nothing to update")
            << type;
    // The key and columns are valid here, so it is the database type alone that causes the
    // refusal.
    EXPECT_EQ(ExceptionMessage([&] {
                  Helper("Access")->GetUpsertSql(QString(), QStringLiteral("T"), QStringLiteral("a"), cols, vals);
              }),
              "Upsert statements are not supported for TAccessDBHelper");
}

TEST(DBHelper, DateFunctionsAndTypeNames) {
    // An empty function name means that the value needs no conversion. Oracle tells timestamps
    // from dates, which have separate functions.
    EXPECT_EQ(Helper("Oracle")->GetStringToDateFunction(ftString), "");
    EXPECT_EQ(Helper("Oracle")->GetStringToDateFunction(ftTimeStamp), "to_timestamp");
    EXPECT_EQ(Helper("Oracle")->GetStringToDateFunction(ftDateTime), "to_date");
    EXPECT_EQ(Helper("MySQL")->GetStringToDateFunction(ftDateTime), "str_to_date");
    EXPECT_EQ(Helper("PostgreSQL")->GetStringToDateFunction(ftDateTime), "to_timestamp");
    EXPECT_EQ(Helper("DB2")->GetStringToDateFunction(ftDateTime), "TIMESTAMP_FORMAT");
    // These four convert no strings to dates by function, so callers must ask this before they use
    // a function name.
    for (const char* type : {"Access", "DBF", "SQL Server", "SQLite"})
        EXPECT_FALSE(Helper(type)->UseStringToDateFunction()) << type;
    EXPECT_EQ(Helper("Oracle")->GetCurrentDateKeyword(), "sysdate");
    EXPECT_EQ(Helper("SQL Server")->GetNClobTypeName(), "NVARCHAR(MAX)");
    EXPECT_EQ(Helper("PostgreSQL")->GetBlobTypeName(), "BYTEA");
    // The colon is added by the helper; the caller passes the bare parameter name.
    EXPECT_EQ(Helper("SQL Server")->GetParamExpr(QStringLiteral("p_a_0"), QStringLiteral("int")),
              "convert(int,:p_a_0)");
}

TEST(DBHelper, LimitRows) {
    EXPECT_EQ(Helper("Access")->LimitRows(QStringLiteral("SELECT * FROM T"), 5), "select top 5");
    EXPECT_EQ(Helper("Access")->LimitRows(QStringLiteral("select * from T"), 5), "select top 5 * from T");
    // Oracle takes the limit as a condition on ROWNUM.
    EXPECT_EQ(Helper("Oracle")->LimitRows(QStringLiteral("select * from T"), 10), "select * from T where ROWNUM <= 10");
    // DB2 takes the limit as a clause at the end of the query, while the DBF helper, checked next,
    // returns the query unchanged and so limits nothing.
    EXPECT_EQ(Helper("DB2")->LimitRows(QStringLiteral("select 1"), 3), "select 1 fetch first 3 rows only");
    EXPECT_EQ(Helper("DBF")->LimitRows(QStringLiteral("select 1"), 3), "select 1");
}

TEST(DBHelper, MysqlAdjustsLongVarcharsAndCountsSimpleQueries) {
    QStringList types;
    // One field of 100 characters and 89 of 300 declare 26800 characters. At up to four bytes each
    // that is over 100000 bytes, more than the 65535 MySQL allows for a row.
    for (int i = 0; i < 90; ++i)
        types << QStringLiteral("c%1=varchar(%2)").arg(i).arg(i == 0 ? 100 : 300);
    // The list is changed in place: the long fields become text, which hardly counts towards the
    // row size, and the short one keeps its type.
    Helper("MySQL")->AdjustFieldTypes(types);
    EXPECT_EQ(types[0], "c0=varchar(100)");
    EXPECT_EQ(types[1], "c1=text");
    EXPECT_TRUE(Helper("MySQL")->CanCountRecords(nullptr, QStringLiteral("select * from t")));
    // A query that groups its rows is not counted as a simple one.
    EXPECT_FALSE(Helper("MySQL")->CanCountRecords(nullptr, QStringLiteral("select a, count(*) from t group by a")));
}

// T-SQL drops a backslash just before a line break inside a literal, with the
// break: no literal holds one, and the pieces join (as varchar(max), never
// cut at 8000 bytes) to the text.
TEST(DBHelper, SqlServerKeepsABackslashBeforeALineBreak) {
    // The text is cut between the backslash and the break, so the break opens the next piece. Only
    // the first piece is cast, which is enough to give the whole sum the long type. One character
    // outside ASCII puts N on all pieces. A backslash elsewhere, even as the last character,
    // causes no cut, so the fourth case stays a plain literal.
    const struct {
        const char* text;
        const char* literal;
    } cases[] = {
        {"x\\\r\ny", "CAST('x\\' AS varchar(max))+'\r\ny'"},
        {"x\\\ny\\\rz", "CAST('x\\' AS varchar(max))+'\ny\\'+'\rz'"},
        {"it's\\\n\xc3\xa9", "CAST(N'it''s\\' AS nvarchar(max))+N'\n\xc3\xa9'"},
        {"a\\b\r\n\\", "'a\\b\r\n\\'"},
        {"\\\\\n", "CAST('\\\\' AS varchar(max))+'\n'"},
    };
    for (const auto& c : cases) {
        const QString literal = Helper("SQL Server")->StringLiteral(QString::fromUtf8(c.text));
        EXPECT_EQ(literal, QString::fromUtf8(c.literal)) << c.text;
        // The engine's rule: inside '...' no backslash stands before CR or LF.
        bool inside = false;
        // This walk checks the rule apart from the expected text. A doubled quote switches inside
        // off and on again, so it needs no case of its own, and the length test keeps the look at
        // the next character within the string.
        for (qsizetype i = 0; i < literal.size(); ++i) {
            if (literal[i] == QLatin1Char('\'')) {
                inside = !inside;
            } else if (inside && literal[i] == QLatin1Char('\\') && i + 1 < literal.size()) {
                EXPECT_TRUE(literal[i + 1] != QLatin1Char('\r') && literal[i + 1] != QLatin1Char('\n')) << c.text;
            }
        }
    }
}

// MySQL reads a number with an exponent as a double: it goes as a plain
// decimal of every digit, up to DECIMAL's 65 (30 after the point), else as a
// string literal (a double would read 1e-400 as 0 and refuse 1e3170).
TEST(DBHelper, MysqlWritesNumbersWithAnExponentAsPlainDecimals) {
    // 9007199254740993 is 2 to the power 53 plus 1, which no double can hold, so its digits must
    // pass unrounded. Digits are moved, not computed, and trailing zeros after the point stay.
    // 1e64 has 65 digits and fits, 1e65 has 66 and becomes a string; 1e-30 and 1e-31 mark the same
    // limit after the point. The last exponent is too large for a 64-bit integer and must still
    // end up as a string.
    const struct {
        const char* number;
        const char* literal;
    } cases[] = {
        {"9007199254740993e0", "9007199254740993"},
        {"1.2345678901234567890e3", "1234.5678901234567890"},
        {"-2.5e-3", "-0.0025"},
        {"+1.50E+2", "150"},
        {".5e1", "5"},
        {"0.000e5", "0"},
        {"12", "12"},
        {"1e64", "10000000000000000000000000000000000000000000000000000000000000000"},
        {"1e65", "'1e65'"},
        {"1e-30", "0.000000000000000000000000000001"},
        {"1e-31", "'1e-31'"},
        {"1e-400", "'1e-400'"},
        {"1e99999999999999999999", "'1e99999999999999999999'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Helper("MySQL")->NumberLiteral(QLatin1String(c.number)), QLatin1String(c.literal)) << c.number;
    // PostgreSQL reads a number with an exponent as an exact numeric, so the text goes through
    // unchanged.
    EXPECT_EQ(Helper("PostgreSQL")->NumberLiteral(QStringLiteral("1e3")), "1e3");
}
