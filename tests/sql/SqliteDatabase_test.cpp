// The database side on SQLite files made by the sqlite3 shell: creation by
// type name, the script runner, the dictionary and the command line's sql path.
#include <QProcess>
#include <gtest/gtest.h>

#include "framework/app/UDBConvertCmdLineProcessor.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "sql/UDBConnection.h"
#include "sql/UDBDictionary.h"
#include "sql/UDBLogon.h"
#include "sql/UDBLogonOption.h"
#include "sql/UDBObjectFactory.h"
#include "sql/UDBQuery.h"
#include "sql/UDBScript.h"
#include "sql/UUniSqlExecutor.h"
#include "support/TestSupport.h"

namespace {

// Runs the sqlite3 shell once on the file and returns its output with outer white space cut off. A
// non-zero exit marks the test failed but lets it go on. As the shell is a separate process, it
// sees what other connections have committed and nothing of their open transactions; the tests
// rely on this to check what the code under test really stored.
QString Sqlite3(const QString& db, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db, sql});
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start sqlite3 (is it installed?)";
        return {};
    }
    // The SQL goes in as an argument, so standard input is closed at once and the shell has
    // nothing to wait for.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Each part serves an expectation of the dictionary test: a primary key without an index of its
// own, a single column that is unique, a default in quotes, a type with precision and scale, and
// one unique and one plain index.
const char* const kSchema =
    "create table customer (id integer primary key, code varchar(12) not null unique, "
    "name text default 'n/a', amount numeric(10,2), a int, b int);"
    "create unique index customer_ab on customer(a, b);"
    "create index customer_name on customer(name);";

// Returns the whole factory, since the tests take the connection, the executor and the dictionary
// from it. The file must exist before the call: a logon to a missing file throws, as the last test
// shows, so each caller first creates the database with the shell.
std::unique_ptr<TDBObjectFactory> OpenSqlite(const QString& file) {
    auto factory = std::make_unique<TDBObjectFactory>(QStringLiteral("SQLite"));
    factory->GetDBLogon()->LogonFromCmdLine({QStringLiteral("database=") + file});
    return factory;
}

}  // namespace

// The database type is matched without regard to case and may stand among other words: "microsoft
// SQL SERVER 2019" still leads to the SQL Server helper.
TEST(DBObjectFactory, CreatesByAnyNameOfTheType) {
    EXPECT_EQ(TDBObjectFactory::CreateConnection(QStringLiteral("Sqlite"))->ProviderName, QStringLiteral("SQLite"));
    // A connection object alone can be made for Oracle, whereas constructing a whole factory for
    // it throws further down, because the factory also needs the provider.
    EXPECT_EQ(TDBObjectFactory::CreateConnection(QStringLiteral("Oracle"))->ProviderName, QStringLiteral("Oracle"));
    EXPECT_EQ(TDBObjectFactory::CreateDBHelper(QStringLiteral("microsoft SQL SERVER 2019"))->ClassName(),
              QStringLiteral("TMsSqlDBHelper"));
    EXPECT_EQ(TDBObjectFactory::CreateDBLogonOption(QStringLiteral("PostgreSQL"))->ClassName(),
              QStringLiteral("TPostgresDBLogonOption"));
    // An unknown type is reported by the class name built from it, so "Foo" shows up twice in the
    // message.
    EXPECT_EQ(testsupport::ExceptionMessage([] { TDBObjectFactory::CreateDBHelper(QStringLiteral("Foo")); }),
              QStringLiteral("Can not find class type: UFooDBHelper.TFooDBHelper"));
    // No driver serves Oracle here: the logon cannot be made, nothing is left behind.
    EXPECT_EQ(testsupport::ExceptionMessage([] { TDBObjectFactory f(QStringLiteral("Oracle")); }),
              QStringLiteral("Can not find class type: OracleUniProvider.TOracleUniProvider"));
    // The word is used inside class names, so the space of "SQL Server" has to go.
    EXPECT_EQ(TDBLogon::ProviderWord(QStringLiteral("SQL Server")), QStringLiteral("SQLServer"));
}

// Separators are dropped and the white space around a statement is trimmed. A comment before a
// statement stays part of it, while a stretch holding nothing but comments, blanks or further
// semicolons yields no statement: the third case gives one entry although three semicolons follow
// its literal.
TEST(DBScript, SplitsAtSemicolonsOutsideQuotesAndComments) {
    // A GO alone on its line separates like a semicolon, in either case and with blanks around it;
    // two in a row give no empty statement. Text between $body$ marks is kept whole, so the
    // semicolons of a function do not cut it. By default a backslash keeps a literal open: in the
    // sixth case the quote after it does not end the literal, and the semicolon behind that quote
    // stays inside.
    const struct {
        const char* Text;
        QStringList Expected;
    } cases[] = {
        {"select 1; select 2;", {"select 1", "select 2"}},
        {"insert into t values ('a;b'); -- c;d\nselect \"x;y\" from t",
         {"insert into t values ('a;b')", "-- c;d\nselect \"x;y\" from t"}},
        {"select 'it''s;'; /* ; */ ;;", {"select 'it''s;'"}},
        {"create function f() returns int as $body$ begin return 1; end $body$ language plpgsql; select 2",
         {"create function f() returns int as $body$ begin return 1; end $body$ language plpgsql", "select 2"}},
        {"select 1\nGO\nselect 2\n", {"select 1", "select 2"}},
        {"select `a;b` from t; select 'x\\';y'", {"select `a;b` from t", "select 'x\\';y'"}},
        {"-- only a comment\n", {}},
        // Line breaks inside literals stay as they are; a lone CR outside
        // them ends a line (of a comment, before a GO) as LF does.
        {"select 'a\r\nb'\r\nGO\r\nselect \"c\rd\";\r\n", {"select 'a\r\nb'", "select \"c\rd\""}},
        {"-- c;d\rselect 'e\rf';\rselect 1\rgo\r  GO  \rselect 2", {"-- c;d\nselect 'e\rf'", "select 1", "select 2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDBScript::SplitStatements(QString::fromUtf8(c.Text)), c.Expected) << c.Text;
}

// SQLite reads a name in brackets up to its first closing bracket, quotes
// inside it included; elsewhere a bracket is no quote.
TEST(DBScript, BracketedNamesHoldQuotesWhereTheDatabaseReadsThem) {
    // The names hold a lone double quote and a lone apostrophe. A splitter that did not know
    // brackets would take them as opening a quoted text and miss the semicolon that ends the
    // statement.
    const QString text = QStringLiteral(
        "insert into t ([na\"me],[it's]) values (1,'a;b');\n"
        "insert into t ([we\"ird]) values ('\"');");
    QStringList sqlite;
    TDBScript::ForEachStatement(
        text, [&sqlite](const QString& s) { sqlite << s; }, false, true);
    EXPECT_EQ(sqlite, QStringList({"insert into t ([na\"me],[it's]) values (1,'a;b')",
                                   "insert into t ([we\"ird]) values ('\"')"}));
    // The default rules must still cope with brackets used as a subscript, and with a closing
    // bracket inside a literal.
    EXPECT_EQ(TDBScript::SplitStatements(QStringLiteral("select a[1] from t; select 'x]'")),
              QStringList({"select a[1] from t", "select 'x]'"}));
}

TEST(SqlExecutor, StopsAtTheFailingStatementWithTheDatabaseMessage) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("run.db"));
    Sqlite3(db, QStringLiteral("create table t (n int);"));
    auto factory = OpenSqlite(db);
    ASSERT_TRUE(factory->GetConnection()->Connected());
    // The third of four statements fails. The exception must carry the database's own text with
    // nothing put before it, as the comparison is for equality.
    const QString message = testsupport::ExceptionMessage([&] {
        factory->GetSqlExecutor()->ExecuteScript(
            QStringLiteral("insert into t values (1);\ninsert into t values (2);\ninsert into missing values "
                           "(3);\ninsert into t values (4);"));
    });
    EXPECT_EQ(message, QStringLiteral("no such table: missing"));
    // Read by another process while the factory's connection is still open: rows 1 and 2 must be
    // committed by now, and row 4 must never have been run.
    EXPECT_EQ(Sqlite3(db, QStringLiteral("select group_concat(n) from t")), QStringLiteral("1,2"));
    // A failed script leaves the connection usable. This one also has no closing semicolon, so the
    // last statement has to run at the end of the text.
    EXPECT_TRUE(factory->GetSqlExecutor()->ExecuteScript(QStringLiteral("insert into t values (5)")));
    EXPECT_TRUE(factory->GetConnection()->Connected());
}

// Scripts run by the runner leave the database as the sqlite3 shell leaves it
// (with -bail): every value with its type, the rows before a failing
// statement, and the script's own transactions.
TEST(SqlExecutor, LeavesTheDatabaseAsTheShellDoes) {
    // The declared types make SQLite convert on storing: '3.25' in amount becomes a real, while
    // '0012' in name stays text. The column note has no type and keeps what it is given, so it
    // reveals whether the runner passed a value as the right kind. As id is no key, a case can
    // insert the same rows twice.
    const char* const schema = "create table t (id integer, name text, amount real, note);";
    // Four rows with what could mislead a parser: a semicolon and a comment mark inside a literal,
    // a line break and a tab in a value, the largest 64-bit integer, a number written as text, and
    // a blob.
    const char* const rows =
        "INSERT INTO [t] ([id], [name], [amount], [note])\r\nVALUES (1, 'it''s; -- not a comment', 1.50, NULL);\r\n"
        "INSERT INTO [t] ([id], [name], [amount], [note])\r\nVALUES (-2, '', 1e300, 'l\xc3\xadne\nbreak\t');\r\n"
        "INSERT INTO [t] ([id], [name], [amount], [note])\r\nVALUES (9223372036854775807, '0012', '3.25', 7);\r\n"
        "insert into t values (4, '/* x */', 0.1, x'00ff');\n";
    // Literals in every form the parser reads, inserts of one shape after
    // another, and shapes that change from row to row.
    const char* const literals =
        "insert into t values (10, 'a''b''''c', 0.1, 5.);\n"
        "insert into t values (11, 'x', -0.0, -0);\n"
        "insert into t values (12, 'y', .5, 1e-400);\n"
        "insert into t values (13, 'z', -1e-400, -1.5);\n"
        "insert into t values (14, NULL, 123456789012345678, -123456789012345678);\n"
        "insert into t values (15, null, 9223372036854775808, -9223372036854775808);\n"
        "insert into t values (16, '', 1e999, -1e999);\n"
        "insert into t values (17, 'Zo\xc3\xab \xe6\x9d\xb1 \xf0\x9f\x98\x80', 00012, '');\n"
        "insert into t values (18, 'v', 3533.99, 0.545367), (19, 'w', -6023.25, +7), (20, 'u', 2.0, - - 3);\n"
        "INSERT INTO t VALUES(21,'k',1.5E+3,1.0e-3);\n"
        "insert into t (id, note) values (22, 0.30000000000000004);\n"
        "insert into t values (23, 'q', 0x10, 1);\n"
        "insert into t values (24, 'r', 1.7976931348623157e308, 4.9e-324);\n"
        "insert into t values (25, 'line\nbreak', -0.5, -.25);\n"
        "insert into t values (26, 'NULL', '7', 'x'' ; ''y');\n";
    // The failing cases stop at different points. In the constraint case table u keeps 1 and 2,
    // and the literals after the NULL are not inserted; in "a failure" five values meet four
    // columns, so the second run of rows is not reached. With own transactions, the first four
    // rows are rolled back and two later runs stay, which makes eight.
    const struct {
        const char* Name;
        std::string Script;
        // Holds for both sides: the shell must exit non-zero and the runner must throw, or
        // neither.
        bool Fails;
    } cases[] = {
        {"inserts", rows, false},
        {"literals", std::string(rows) + literals + rows + literals, false},
        {"a constraint failing in a run of inserts",
         std::string(literals) +
             "create table u (n not null);\ninsert into u values (1);\ninsert into u values (2);\n" +
             "insert into u values (NULL);\n" + literals,
         true},
        {"a table between", std::string(rows) + "create table u (n);\ninsert into u values (1);\n" + rows, false},
        {"a failure", std::string(rows) + "insert into t values (5, 'x', 1, 2, 3);\n" + rows, true},
        {"own transactions",
         std::string("begin;\n") + rows + "rollback;\n" + rows + "savepoint a;\n" + rows + "release a;\n", false},
        {"an update", std::string(rows) + "update t set name = name || '!' where id > 0;\ndelete from t where id = 4;",
         false},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const QString ours = dir.File(QStringLiteral("ours.db")), shell = dir.File(QStringLiteral("shell.db"));
        // The runner's file gets its table beforehand; the shell's file gets the same table
        // through -cmd, which is carried out before standard input is read.
        Sqlite3(ours, QString::fromLatin1(schema));
        const QString scriptFile = dir.File(QStringLiteral("load.sql"));
        testsupport::WriteBytes(scriptFile, QByteArray(c.Script.data(), qsizetype(c.Script.size())));
        QProcess p;
        p.setStandardInputFile(scriptFile);
        // Without -bail the shell would go on after an error and insert rows that the runner,
        // which stops there, does not have.
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-bail"), QStringLiteral("-cmd"), QString::fromLatin1(schema), shell});
        ASSERT_TRUE(p.waitForFinished(30000)) << c.Name;
        EXPECT_EQ(p.exitCode() != 0, c.Fails) << c.Name;

        auto factory = OpenSqlite(ours);
        const QString message = testsupport::ExceptionMessage(
            [&] { factory->GetSqlExecutor()->ExecuteScript(QString::fromUtf8(c.Script.data())); });
        // ExceptionMessage returns this fixed text when nothing was thrown, so any other text
        // counts as a failure.
        EXPECT_EQ(message != QLatin1String("(no exception)"), c.Fails) << c.Name << ": " << message.toStdString();
        // Closing ends whatever the runner might have left open, so the comparison sees what lasts
        // in the file.
        factory->GetConnection()->Close();
        const QString dump = QStringLiteral(".dump");
        // The dump compares the tables, their rows and the row order in one text; the two queries
        // after it look closer at how the values are stored.
        EXPECT_EQ(Sqlite3(ours, dump), Sqlite3(shell, dump)) << c.Name;
        const QString types = QStringLiteral("select typeof(id), typeof(name), typeof(amount), typeof(note) from t");
        EXPECT_EQ(Sqlite3(ours, types), Sqlite3(shell, types)) << c.Name;
        // Every bit of a real, the sign of a zero included.
        const QString reals = QStringLiteral("select printf('%.17e|%.17e', amount, note) from t");
        EXPECT_EQ(Sqlite3(ours, reals), Sqlite3(shell, reals)) << c.Name;
    }
}

TEST(DBDictionary, ListsColumnsAndIndexesAsTheSqliteShellShowsThem) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("dict.db"));
    Sqlite3(db, QString::fromLatin1(kSchema));
    auto factory = OpenSqlite(db);
    TDBDictionary* dictionary = factory->GetDBDictionary();
    ASSERT_EQ(dictionary->ClassName(), QStringLiteral("TSqliteDBDictionary"));
    // The columns come in table order; types, nullability and defaults are looked up by column
    // name, index columns and kinds by index name.
    auto info = dictionary->GetTableInfo(QString(), QStringLiteral("customer"));
    // The shell's own view of the table: name|type|notnull|default per column.
    QStringList shell = Sqlite3(db, QStringLiteral("select name, lower(type), \"notnull\", coalesce(dflt_value, '') "
                                                   "from pragma_table_info('customer') order by cid"))
                            .split(u'\n');
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(info->Columns.size(), shell.size());
    for (qsizetype i = 0; i < shell.size(); ++i) {
        // For the column name the shell gives name|text|0|'n/a'. The default is SQL text, so its
        // quotes belong to the expected value.
        const QStringList f = shell[i].split(u'|');
        EXPECT_EQ(info->Columns[i], f[0]);
        EXPECT_EQ(TDBDictionary::Value(info->ColumnTypes, f[0]), f[1].isEmpty() ? QString() : f[1]);
        // Mind the sense of these values: "-1" stands for a column declared not null, such as
        // code, and "0" for one that may be null.
        EXPECT_EQ(TDBDictionary::Value(info->Nullables, f[0]),
                  f[2] == QLatin1String("1") ? QStringLiteral("-1") : QStringLiteral("0"));
        EXPECT_EQ(TDBDictionary::Value(info->Defaults, f[0]), f[3]);
        EXPECT_TRUE(Sqlite3(db, QStringLiteral(".schema customer")).contains(f[0]));
    }
    // The columns of an index are joined with commas in the order of the index.
    EXPECT_EQ(TDBDictionary::Value(info->IndexColumns, QStringLiteral("customer_ab")), QStringLiteral("a,b"));
    EXPECT_EQ(TDBDictionary::Value(info->IndexKinds, QStringLiteral("customer_ab")), QStringLiteral("UNIQUE"));
    EXPECT_EQ(TDBDictionary::Value(info->IndexKinds, QStringLiteral("customer_name")), QStringLiteral("NON_UNIQUE"));
    // "code" alone forms a unique index; "a,b" together do not count.
    EXPECT_EQ(dictionary->GetUniqueColumns(QString(), QStringLiteral("customer")), QStringList{QStringLiteral("code")});
    EXPECT_EQ(dictionary->GetDropTableSql(QString(), QStringLiteral("customer")),
              QStringLiteral("drop table [customer]"));
    // The table name may come in quotes, and each entry is a column name and its type joined by an
    // equals sign.
    EXPECT_EQ(dictionary->GetDBFieldTypes(QString(), QStringLiteral("\"customer\"")).first(),
              QStringLiteral("id=integer"));
}

// A name that begins with U+FEFF is another table's than the name without it;
// one that begins with U+FFFE is found (bound as UTF-16, SQLite would read
// either as a byte-order mark).
TEST(DBDictionary, NamesWithALeadingMark) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("mark.db"));
    const QString mark(QChar(0xFEFF)), swapped(QChar(0xFFFE));
    // Here %1 is U+FEFF and %2 is U+FFFE. The plain t and the marked t have different columns, so
    // the answer tells which of them was read. The column with two marks shows whether even one
    // gets lost.
    Sqlite3(db, QStringLiteral("create table t (a int); create table [%1t] ([%1c] int, [%1%1d] int);"
                               "create table [%2u] (x int);")
                    .arg(mark, swapped));
    auto factory = OpenSqlite(db);
    TDBDictionary* dictionary = factory->GetDBDictionary();
    EXPECT_EQ(dictionary->GetTableInfo(QString(), mark + QStringLiteral("t"))->Columns,
              QStringList({mark + QStringLiteral("c"), mark + mark + QStringLiteral("d")}));
    EXPECT_EQ(dictionary->GetTableInfo(QString(), QStringLiteral("t"))->Columns, QStringList{QStringLiteral("a")});
    EXPECT_EQ(dictionary->GetTableInfo(QString(), swapped + QStringLiteral("u"))->Columns,
              QStringList{QStringLiteral("x")});
}

TEST(DBDictionary, ColumnTypeRules) {
    // The last argument of ColumnTypeText chooses between two spellings, true for TableInfo and
    // false for FieldTypes. They differ in two cases: length -1 becomes MAX or stays -1, and
    // varchar2 keeps or loses its length. The type name comes out in lower case both ways.
    const struct {
        const char *Type, *P, *S, *L;
        const char *TableInfo, *FieldTypes;
    } cases[] = {{"NUMERIC", "10", "2", "", "numeric(10,2)", "numeric(10,2)"},
                 {"numeric", "", "", "", "numeric", "numeric"},
                 {"varchar", "", "", "-1", "varchar(MAX)", "varchar(-1)"},
                 {"varchar2", "", "", "20", "varchar2(20)", "varchar2"},
                 {"nchar", "", "", "3", "nchar(3)", "nchar(3)"},
                 {"text", "", "", "", "text", "text"}};
    for (const auto& c : cases) {
        const auto q = [](const char* s) { return QString::fromLatin1(s); };
        EXPECT_EQ(TDBDictionary::ColumnTypeText(q(c.Type), q(c.P), q(c.S), q(c.L), true), q(c.TableInfo)) << c.Type;
        EXPECT_EQ(TDBDictionary::ColumnTypeText(q(c.Type), q(c.P), q(c.S), q(c.L), false), q(c.FieldTypes)) << c.Type;
    }
}

// The script's whole text is logged at info level on one line, its control
// characters as escapes.
TEST(CommandLineSql, RunsTheScriptOnTheDatabaseAndLogsItsText) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("cmd.db"));
    Sqlite3(db, QStringLiteral("create table t (secret text);"));
    const QString script = dir.File(QStringLiteral("load.sql"));
    // The first statement works and the second fails; the CR LF and the tab between them are there
    // to be seen as escapes in the log.
    testsupport::WriteBytes(script, "insert into t values ('TopSecretValue');\r\n\tinsert into nothere values (1);\n");
    const QString log = dir.File(QStringLiteral("run.log"));
    // The factory is not logged on yet; the processor does that itself from the database=
    // argument.
    TDBObjectFactory factory(QStringLiteral("SQLite"));
    TDBConvertCmdLineProcessor processor;
    processor.SetSourceDatabase(&factory);
    processor.SetTargetDatabase(nullptr);
    // A script that fails gives exit code 1, where a successful run gives 0 as in the next test.
    EXPECT_EQ(processor.Execute({QStringLiteral("sql=") + script, QStringLiteral("database=") + db,
                                 QStringLiteral("logfile=") + log}),
              1);
    const QString text = QString::fromUtf8(testsupport::ReadBytes(log));
    EXPECT_TRUE(text.contains(QStringLiteral("start execute sql."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("exception: no such table: nothere"))) << text.toStdString();
    // The closing entry is written after a failure as well.
    EXPECT_TRUE(text.contains(QStringLiteral("end execute sql.")));
    // The breaks of the script appear as a backslash and a letter; the last CR LF of this text is
    // the real end of the log line.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "[info]\tinsert into t values ('TopSecretValue');\\r\\n\\tinsert into nothere values (1);\\n\r\n")))
        << text.toStdString();
    // The row inserted before the failure stays in the table.
    EXPECT_EQ(Sqlite3(db, QStringLiteral("select secret from t")), QStringLiteral("TopSecretValue"));

    // Without logon values or a session section the source cannot log on.
    TDBObjectFactory other(QStringLiteral("SQLite"));
    TDBConvertCmdLineProcessor second;
    second.SetSourceDatabase(&other);
    EXPECT_NE(second.Execute({QStringLiteral("sql=") + script, QStringLiteral("logfile=") + log}), 0);
    EXPECT_TRUE(QString::fromUtf8(testsupport::ReadBytes(log))
                    .contains(QStringLiteral("Can not logon Source DB, no cmd params, no ini values.")));
}

// A script run from the command line gives the database each literal's bytes
// with its CR LF, lone CR and LF, as SQLite's parser reads the text. The shell
// is given the script as one argument: reading a script line by line (from
// standard input or .read) it drops the CR of every CR LF, inside literals too.
TEST(CommandLineSql, KeepsTheLineBreaksOfLiterals) {
    // Two statements build on earlier rows: row 9 copies row 1 and adds CR LF and an exclamation
    // mark, and the update appends a CR to row 3. The INSERT spread over several lines has breaks
    // between its words as well as inside its literal.
    const QByteArray script =
        "insert into t values (1, 'a\r\nb');\r\n"
        "-- a comment on its own line\r\n"
        "insert into t values (2, 'c\rd'), (3, 'e\nf');\r\n"
        "INSERT INTO t\r\n  (id, v)\r\nVALUES\r\n  (4, 'split\r\nacross\r\n'\r\n  );\r\n"
        "insert into t values (5, 'it''s\r\n''quoted''\r');\r\n"
        "insert into t values (6, '\r\n\r\n'), (7, '\r'), (8, '\n\r');\r\n"
        "insert into t select 9, v || '\r\n!' from t where id = 1;\r\n"
        "update t set v = v || '\r' where id = 3;\r\n"
        // A backslash is no escape to SQLite: the literal goes on to its last quote.
        "insert into t values (10, 'C:\\''; drop table t; --');\r\n";
    testsupport::TempDir dir;
    const QString ours = dir.File(QStringLiteral("ours.db")), shell = dir.File(QStringLiteral("shell.db"));
    for (const QString& db : {ours, shell})
        Sqlite3(db, QStringLiteral("create table t (id integer, v text);"));
    const QString file = dir.File(QStringLiteral("load.sql"));
    testsupport::WriteBytes(file, script);
    TDBObjectFactory factory(QStringLiteral("SQLite"));
    TDBConvertCmdLineProcessor processor;
    processor.SetSourceDatabase(&factory);
    processor.SetTargetDatabase(nullptr);
    EXPECT_EQ(processor.Execute({QStringLiteral("sql=") + file, QStringLiteral("database=") + ours,
                                 QStringLiteral("logfile=") + dir.File(QStringLiteral("run.log"))}),
              0)
        << testsupport::ReadBytes(dir.File(QStringLiteral("run.log"))).toStdString();
    factory.GetConnection()->Close();
    Sqlite3(shell, QString::fromUtf8(script));
    // Values are compared as hex because raw line breaks would upset the split into lines, and the
    // helper trims the output.
    const QString values = QStringLiteral("select id, hex(v) from t order by id");
    EXPECT_EQ(Sqlite3(ours, values), Sqlite3(shell, values));
    EXPECT_EQ(Sqlite3(ours, QStringLiteral(".dump")), Sqlite3(shell, QStringLiteral(".dump")));
    // Fixed bytes guard against both sides being wrong alike. Row 3 is e, LF, f (650A66) plus the
    // CR of the update (0D). Row 10 holds the words drop table as data: were the backslash taken
    // as an escape, its literal would end at the second of the doubled quotes and the drop would
    // run.
    EXPECT_EQ(Sqlite3(ours, values).split(u'\n'),
              QStringList({"1|610D0A62", "2|630D64", "3|650A660D", "4|73706C69740D0A6163726F73730D0A",
                           "5|697427730D0A2771756F746564270D", "6|0D0A0D0A", "7|0D", "8|0A0D", "9|610D0A620D0A21",
                           "10|433A5C273B2064726F70207461626C6520743B202D2D"}));
}

// Literals that begin with U+FEFF or U+FFFE, which a UTF-16 interface takes
// for a byte-order mark: the runner stores them as the shell does (inserts of
// literals and an insert of a query alike), and a query reads them back.
TEST(CommandLineSql, KeepsALeadingMarkOfALiteral) {
    // The UTF-8 bytes of the two characters. They are joined to the text with + because a \x
    // escape takes in all hex digits after it, so "abc" written straight behind would become part
    // of the escape.
    const QByteArray feff = "\xEF\xBB\xBF", fffe = "\xEF\xBF\xBE";
    const QByteArray script = "insert into t values (1, '" + feff + "abc');\n" + "insert into t values (2, '" + fffe +
                              "abc');\n" + "insert into t values (3, '" + feff + "'), (4, '" + feff + feff + "x');\n" +
                              "insert into t values (5, 'a" + feff + fffe + "b');\n" + "insert into t select 6, '" +
                              fffe + "' || v from t where id = 1;\n";
    testsupport::TempDir dir;
    const QString ours = dir.File(QStringLiteral("ours.db")), shell = dir.File(QStringLiteral("shell.db"));
    for (const QString& db : {ours, shell})
        Sqlite3(db, QStringLiteral("create table t (id integer, v text);"));
    const QString file = dir.File(QStringLiteral("load.sql"));
    testsupport::WriteBytes(file, script);
    TDBObjectFactory factory(QStringLiteral("SQLite"));
    TDBConvertCmdLineProcessor processor;
    processor.SetSourceDatabase(&factory);
    processor.SetTargetDatabase(nullptr);
    EXPECT_EQ(processor.Execute({QStringLiteral("sql=") + file, QStringLiteral("database=") + ours,
                                 QStringLiteral("logfile=") + dir.File(QStringLiteral("run.log"))}),
              0);
    // Decoding drops a byte-order mark at the very start of the text; the script starts with a
    // plain word, so the marks in its literals survive.
    Sqlite3(shell, QString::fromUtf8(script));
    const QString values = QStringLiteral("select id, hex(v) from t order by id");
    const QStringList stored = Sqlite3(shell, values).split(u'\n');
    // The shell's result is first checked against known bytes and then serves as the measure for
    // the runner. Row 6 puts U+FFFE before the value of row 1, giving EFBFBE, EFBBBF and 616263.
    EXPECT_EQ(stored, QStringList({"1|EFBBBF616263", "2|EFBFBE616263", "3|EFBBBF", "4|EFBBBFEFBBBF78",
                                   "5|61EFBBBFEFBFBE62", "6|EFBFBEEFBBBF616263"}));
    EXPECT_EQ(Sqlite3(ours, values).split(u'\n'), stored);

    // Read back by a query, U+FFFE too.
    TDBQuery query(factory.GetConnection());
    query.SQL = QStringLiteral("select id, v from t order by id");
    query.Open();
    QStringList read;
    // Next comes before the first read. Each row is put into the shell's id|hex form; a mark lost
    // in reading would turn row 3 into "3|".
    while (query.Next())
        read << query.FieldByIndex(0) + u'|' +
                    QString::fromLatin1(query.FieldByName(QStringLiteral("v")).toUtf8().toHex().toUpper());
    EXPECT_EQ(read, stored);
}

TEST(CommandLineSql, LogsOnFromTheSessionSection) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("s.db"));
    Sqlite3(db, QStringLiteral("create table t (n int);"));
    const QString session = dir.File(QStringLiteral("s.qlx"));
    TSqliteDBLogonOption option;
    option.Database = db;
    // The option object writes the logon values itself, so the test does not depend on how they
    // are laid out; the section name must be the one given to LogonFromIni.
    option.SaveToIni(session, QStringLiteral("TargetDB"));
    TDBObjectFactory factory(QStringLiteral("Sqlite"));
    EXPECT_TRUE(factory.GetDBLogon()->LogonFromIni(session, QStringLiteral("TargetDB")));
    // Already connected at this point, so this has to succeed without a new logon; after the Close
    // below, the same call must reconnect from the values it has.
    EXPECT_TRUE(factory.GetDBLogon()->EnsureConnected());
    factory.GetConnection()->Close();
    EXPECT_TRUE(factory.GetDBLogon()->EnsureConnected());  // reopened
    // SQLite by default creates a file that does not exist; the logon must throw instead, so that
    // a mistyped path does not yield an empty database.
    EXPECT_TRUE(testsupport::ExceptionMessage([&] {
                    factory.GetDBLogon()->LogonFromCmdLine(
                        {QStringLiteral("database=") + dir.File(QStringLiteral("none.db"))});
                }).startsWith(QStringLiteral("Can not via cmd login database ")));
}
