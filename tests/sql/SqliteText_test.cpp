// Queries and the dictionary read SQLite text as the database stores it:
// databases made by the sqlite3 shell, each value given as its bytes.
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "sql/UDBConnection.h"
#include "sql/UDBDictionary.h"
#include "sql/UDBLogon.h"
#include "sql/UDBObjectFactory.h"
#include "sql/UDBQuery.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

QString TextShell(const QString& db, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db, sql});
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start sqlite3 (is it installed?)";
        return {};
    }
    p.closeWriteChannel();
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

std::unique_ptr<TDBConnection> ConnectTo(const QString& db) {
    std::unique_ptr<TDBConnection> connection = TDBObjectFactory::CreateConnection(QStringLiteral("SQLite"));
    connection->Database = db;
    connection->Connect();
    return connection;
}

// The code points as UTF-16 (QString::fromUcs4 would drop a leading U+FEFF).
QString CodePoints(std::initializer_list<char32_t> codes) {
    QString text;
    for (char32_t c : codes) {
        if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
    }
    return text;
}

struct TStoredValue {
    const char* What;
    const char* Sql;  // the value as the shell stores it
    QString Text;     // as read; null for NULL
    bool IsText;      // false: read as Qt's driver reads it
};

}  // namespace

// Every kind of value of a UTF-8 database: text exactly as stored (Qt's driver
// reads U+FFFD for U+FFFE and U+FFFF), everything else as the driver reads it.
TEST(SqliteText, QueriesReadTextAsStoredAndOtherValuesAsTheDriver) {
    const TStoredValue cases[] = {
        {"U+FFFE", "cast(x'61EFBFBE62' as text)", CodePoints({'a', 0xFFFE, 'b'}), true},
        {"U+FFFF", "cast(x'EFBFBF' as text)", CodePoints({0xFFFF}), true},
        {"leading U+FEFF", "cast(x'EFBBBF78' as text)", CodePoints({0xFEFF, 'x'}), true},
        {"leading U+FFFE, then U+FEFF", "cast(x'EFBFBEEFBBBF' as text)", CodePoints({0xFFFE, 0xFEFF}), true},
        {"U+FFFD", "cast(x'EFBFBD' as text)", CodePoints({0xFFFD}), true},
        {"beyond the BMP", "cast(x'F09F9880F48FBFBFF48FBFBE' as text)", CodePoints({0x1F600, 0x10FFFF, 0x10FFFE}),
         true},
        {"U+FDD0", "cast(x'EFB790' as text)", CodePoints({0xFDD0}), true},
        {"NUL inside", "cast(x'610062' as text)", QString(QLatin1String("a\0b", 3)), true},
        {"empty", "''", QStringLiteral(""), true},
        {"NULL", "NULL", QString(), false},
        {"integer", "-9223372036854775808", QStringLiteral("-9223372036854775808"), false},
        {"real", "0.1", QStringLiteral("0.1"), false},
        {"large real", "1e300", QStringLiteral("1e+300"), false},
        {"blob", "x'41EFBFBE'", QString(), false},
    };
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("values.db"));
    QString sql = QStringLiteral("create table t (id integer primary key, v);");
    for (const TStoredValue& c : cases)
        sql += QStringLiteral("insert into t (v) values (%1);").arg(QLatin1String(c.Sql));
    TextShell(db, sql);
    auto connection = ConnectTo(db);
    TDBQuery query(connection.get());
    query.SQL = QStringLiteral("select id, v, typeof(v) as kind from t order by id");
    query.Open();
    ASSERT_EQ(query.FieldCount(), 3);
    QSqlQuery driver(connection->Handle());
    ASSERT_TRUE(driver.exec(query.SQL));
    for (const TStoredValue& c : cases) {
        ASSERT_TRUE(query.Next()) << c.What;
        ASSERT_TRUE(driver.next()) << c.What;
        const QString value = query.FieldByName(QStringLiteral("V"));
        if (c.IsText) {
            EXPECT_EQ(query.FieldByIndex(2), QStringLiteral("text")) << c.What;
            EXPECT_EQ(value, c.Text) << c.What;
            EXPECT_FALSE(value.isNull()) << c.What;
        } else {
            EXPECT_EQ(value, driver.value(1).toString()) << c.What;
            EXPECT_EQ(value.isNull(), driver.value(1).toString().isNull()) << c.What;
            if (!c.Text.isNull()) {
                EXPECT_EQ(value, c.Text) << c.What;
            }
        }
    }
    EXPECT_FALSE(query.Next());
    EXPECT_FALSE(query.Next());
    query.Close();
    // What the driver alone makes of the first value.
    ASSERT_TRUE(driver.exec(QStringLiteral("select v from t where id = 1")) && driver.next());
    EXPECT_EQ(driver.value(0).toString(), CodePoints({'a', 0xFFFD, 'b'}));
}

// Bytes that are not UTF-8 in a text value: the read fails and names the
// field and the row; the rows around it read as stored.
TEST(SqliteText, TextThatIsNotUtf8FailsNamingTheFieldAndRow) {
    const struct {
        const char* Bytes;
        const char* Message;
    } cases[] = {
        {"61FF62", "Field \"note\" of row 2 holds text that is not UTF-8 (byte 2 of 3)."},
        {"80", "Field \"note\" of row 2 holds text that is not UTF-8 (byte 1 of 1)."},
        {"6162E282", "Field \"note\" of row 2 holds text that is not UTF-8 (byte 3 of 4)."},
        {"EDA080", "Field \"note\" of row 2 holds text that is not UTF-8 (byte 1 of 3)."},    // a surrogate
        {"C0AF", "Field \"note\" of row 2 holds text that is not UTF-8 (byte 1 of 2)."},      // overlong
        {"F4908080", "Field \"note\" of row 2 holds text that is not UTF-8 (byte 1 of 4)."},  // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const QString db = dir.File(QStringLiteral("bad.db"));
        TextShell(db, QStringLiteral("create table t (id int, note text);"
                                     "insert into t values (1, 'before'), (2, cast(x'%1' as text)), (3, 'after');")
                          .arg(QLatin1String(c.Bytes)));
        auto connection = ConnectTo(db);
        TDBQuery query(connection.get());
        query.SQL = QStringLiteral("select id, note from t order by id");
        query.Open();
        QStringList read;
        while (query.Next()) {
            read << query.FieldByIndex(0);
            const QString message =
                testsupport::ExceptionMessage([&] { read << query.FieldByName(QStringLiteral("note")); });
            if (query.FieldByIndex(0) == QLatin1String("2"))
                EXPECT_EQ(message, QLatin1String(c.Message)) << c.Bytes;
            else
                EXPECT_EQ(message, QStringLiteral("(no exception)")) << c.Bytes;
        }
        EXPECT_EQ(read, QStringList({"1", "before", "2", "3", "after"})) << c.Bytes;
    }
}

// A UTF-16 database hands its text over as it keeps it.
TEST(SqliteText, Utf16DatabaseReadsItsTextAsStored) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("utf16.db"));
    // cast() of a blob reads the bytes in the database's encoding.
    TextShell(db, QStringLiteral("pragma encoding = 'UTF-16le'; create table t (id int, v text);"
                                 "insert into t values (1, cast(x'6100FEFF6200' as text)), (2, cast(x'FFFF' as text)),"
                                 "(3, cast(x'3DD800DE' as text)), (4, 'plain'), (5, ''), (6, 7.5);"));
    ASSERT_EQ(TextShell(db, QStringLiteral("pragma encoding")), QStringLiteral("UTF-16le"));
    auto connection = ConnectTo(db);
    TDBQuery query(connection.get());
    query.SQL = QStringLiteral("select v from t order by id");
    query.Open();
    QStringList read;
    while (query.Next())
        read << query.FieldByIndex(0);
    EXPECT_EQ(read, QStringList({CodePoints({'a', 0xFFFE, 'b'}), CodePoints({0xFFFF}), CodePoints({0x1F600}), "plain",
                                 "", "7.5"}));
}

// A step that fails after the first row raises with the database's message
// instead of ending the rows; two statements at once are refused; a query
// that changes the database runs once.
TEST(SqliteText, StepFailuresAndStatementsThatChangeTheDatabase) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("steps.db"));
    TextShell(db, QStringLiteral("create table t (id int, n int); insert into t values (1, -5), (2, "
                                 "-9223372036854775808), (3, 1);"));
    auto connection = ConnectTo(db);
    TDBQuery query(connection.get());
    query.SQL = QStringLiteral("select abs(n) from t");  // rows as stored, each computed at its step
    query.Open();
    ASSERT_TRUE(query.Next());
    EXPECT_EQ(query.FieldByIndex(0), QStringLiteral("5"));
    EXPECT_EQ(testsupport::ExceptionMessage([&] { query.Next(); }), QStringLiteral("integer overflow"));
    EXPECT_FALSE(query.Next());

    query.SQL = QStringLiteral("select 1; select 2");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { query.Open(); }),
              QStringLiteral("Unable to execute multiple statements at a time"));
    query.SQL = QStringLiteral("select * from missing");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { query.Open(); }), QStringLiteral("no such table: missing"));

    query.SQL = QStringLiteral("insert into t values (4, 4) returning id;");
    query.Execute();
    query.SQL = QStringLiteral("update t set n = n + 1 where id = 4");
    query.Execute();
    EXPECT_EQ(TextShell(db, QStringLiteral("select group_concat(n) from t where id = 4")), QStringLiteral("5"));
    query.SQL = QStringLiteral("select n from t where id = 4");
    query.Open();
    EXPECT_EQ(query.FieldByIndex(0), QString());  // before the first row
    ASSERT_TRUE(query.Next());
    EXPECT_EQ(query.FieldByIndex(0), QStringLiteral("5"));
    EXPECT_EQ(testsupport::ExceptionMessage([&] { query.FieldByName(QStringLiteral("m")); }),
              QStringLiteral("Field 'm' not found"));
    query.Close();
}

// Names with noncharacters, marks and characters beyond the BMP: the
// dictionary finds the table and lists its columns, indexes and defaults as
// the shell stored them.
TEST(SqliteText, DictionaryNamesAsStored) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("names.db"));
    const QString table = CodePoints({'t', 0xFFFF}), column = CodePoints({0xFFFE, 'c'}),
                  other = CodePoints({0x1F600, 0xFEFF});
    const QString index = CodePoints({'i', 0xFFFE});
    TextShell(db, QStringLiteral("create table [%1] ([%2] int, [%3] text default 'x%4');"
                                 "create unique index [%5] on [%1]([%2]);"
                                 "create table [t%6] (plain int);")
                      .arg(table, column, other, QChar(0xFFFF), index, QChar(0xFFFD)));
    auto factory = std::make_unique<TDBObjectFactory>(QStringLiteral("SQLite"));
    factory->GetDBLogon()->LogonFromCmdLine({QStringLiteral("database=") + db});
    TDBDictionary* dictionary = factory->GetDBDictionary();
    auto info = dictionary->GetTableInfo(QString(), table);
    EXPECT_EQ(info->Columns, QStringList({column, other}));
    EXPECT_EQ(TDBDictionary::Value(info->Defaults, other), QStringLiteral("'x") + QChar(0xFFFF) + u'\'');
    EXPECT_EQ(TDBDictionary::Value(info->IndexKinds, index), QStringLiteral("UNIQUE"));
    EXPECT_EQ(TDBDictionary::Value(info->IndexColumns, index), column);
    EXPECT_EQ(dictionary->GetUniqueColumns(QString(), table), QStringList{column});
    // U+FFFD is another character: its table is not the one above.
    EXPECT_EQ(dictionary->GetTableInfo(QString(), QStringLiteral("t") + QChar(0xFFFD))->Columns,
              QStringList{QStringLiteral("plain")});
    EXPECT_EQ(dictionary->GetDBFieldTypes(QString(), QStringLiteral("[") + table + u']'),
              QStringList({column + QStringLiteral("=int"), other + QStringLiteral("=text")}));
}

// Qt's driver closes its handle only when no statement holds it: closing
// (or reopening) the connection ends the queries open on it.
TEST(SqliteText, ClosingTheConnectionEndsItsQueries) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("close.db"));
    TextShell(db, QStringLiteral("create table t (n int); insert into t values (1), (2);"));
    auto connection = ConnectTo(db);
    auto query = std::make_unique<TDBQuery>(connection.get());
    query->SQL = QStringLiteral("select n from t");
    query->Open();
    ASSERT_TRUE(query->Next());
    connection->Close();
    EXPECT_EQ(connection->Handle().lastError().text(), QString());
    EXPECT_FALSE(query->Next());
    connection->Connect();
    query->Open();
    ASSERT_TRUE(query->Next());
    connection->Connect();  // reopens
    EXPECT_EQ(connection->Handle().lastError().text(), QString());
    EXPECT_FALSE(query->Next());
    query->Open();
    ASSERT_TRUE(query->Next());
    connection.reset();  // the query outlives its connection
    EXPECT_FALSE(query->Next());
    query.reset();
}
