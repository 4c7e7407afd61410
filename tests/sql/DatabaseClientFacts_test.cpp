// Facts the dialects read from the database and the machine: the DB2 server
// version (against SQLite holding a DB2-shaped version table) and the Oracle
// home with its bulk loader (against a fake home folder).
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "sql/UDB2RecordCounter.h"
#include "sql/UDBConnection.h"
#include "sql/UDBObjectFactory.h"
#include "sql/UDBQuery.h"
#include "sql/UOraUtil.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

// Runs one SQL text through the sqlite3 command-line program, so the files are prepared without
// the connection classes. It returns void because the ASSERT macros leave the function with a
// plain return.
void Sqlite3Shell(const QString& db, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db, sql});
    ASSERT_TRUE(p.waitForStarted(10000)) << "cannot start sqlite3 (is it installed?)";
    // Ends the child's standard input, so it cannot wait for more text.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A connection on which "sysibm.sysversions" holds the given version rows
// (none: the table does not exist).
std::unique_ptr<TDBConnection> Db2Like(const testsupport::TempDir& dir, const QStringList& versions, bool withTable) {
    // Two files are needed: SQLite resolves a qualified name such as sysibm.sysversions only when
    // a database is attached under that schema name.
    const QString mainDb = dir.File(QStringLiteral("main.db"));
    const QString catalog = dir.File(QStringLiteral("sysibm.db"));
    Sqlite3Shell(mainDb, QStringLiteral("create table t (n int);"));
    QString sql = withTable ? QStringLiteral("create table sysversions (VERSIONNUMBER varchar(20));")
                            : QStringLiteral("create table other (n int);");
    // Versions may only be given together with withTable; without the table the insert fails, and
    // with it the exit code check.
    for (const QString& v : versions)
        sql += QStringLiteral("insert into sysversions values ('%1');").arg(v);
    Sqlite3Shell(catalog, sql);
    std::unique_ptr<TDBConnection> connection = TDBObjectFactory::CreateConnection(QStringLiteral("Sqlite"));
    connection->Database = mainDb;
    connection->Connect();
    TDBQuery attach(connection.get());
    // ATTACH belongs to one open connection, so it runs after Connect and on the very connection
    // that is returned.
    attach.SQL = QStringLiteral("attach database '%1' as sysibm").arg(catalog);
    attach.Execute();
    return connection;
}

}  // namespace

// The counter meets two rows, one row, an empty table and no table, and the last two must both
// give an empty version. With two rows, the expected 11050000 is both the first inserted and the
// greatest as text.
TEST(DB2RecordCounter, VersionDecidesWhetherRowsCanBeCounted) {
    struct Case {
        const char* what;
        QStringList versions;
        bool withTable;
        const char* version;
        bool version6;
    };
    const Case cases[] = {
        {"version 6", {QStringLiteral("06010000")}, true, "06010000", false},
        {"version 11", {QStringLiteral("11050000"), QStringLiteral("06010000")}, true, "11050000", false},
        {"no row", {}, true, "", false},
        {"no version table", {}, false, "", false},
    };
    for (const Case& c : cases) {
        // Declared before the connection, so the folder outlives it; a new folder per case also
        // keeps the tables of one case out of the next.
        testsupport::TempDir dir;
        auto connection = Db2Like(dir, c.versions, c.withTable);
        TDB2RecordCounter counter;
        counter.SetConnection(connection.get());
        const bool is6 = counter.IsVersion6();
        EXPECT_EQ(counter.Version(), QString::fromLatin1(c.version)) << c.what;
        EXPECT_EQ(is6, QString::fromLatin1(c.version).startsWith(QLatin1Char('6'))) << c.what;
        auto helper = TDBObjectFactory::CreateDBHelper(QStringLiteral("DB2"));
        // The helper is given the connection itself, not the counter, and must answer the opposite
        // of IsVersion6.
        EXPECT_EQ(helper->CanCountRecords(connection.get(), QStringLiteral("select * from t")), !is6) << c.what;
        connection->Close();
    }
}

// An unknown version must not block counting: with no connection, or one that was never opened,
// IsVersion6 answers false and the helper still allows the count.
TEST(DB2RecordCounter, UnreachableServerCountsAsNotVersion6) {
    TDB2RecordCounter counter;
    EXPECT_FALSE(counter.IsVersion6());  // no connection at all
    TDBConnection closed;
    closed.ProviderName = QStringLiteral("SQLite");
    counter.SetConnection(&closed);
    EXPECT_FALSE(counter.IsVersion6());
    EXPECT_TRUE(TDBObjectFactory::CreateDBHelper(QStringLiteral("DB2"))->CanCountRecords(&closed, QString()));
}

namespace {

// Sets ORACLE_HOME for the life of the object and restores it after.
class TOracleHome {
public:
    // FHad is needed because qgetenv gives an empty array both for an unset variable and for an
    // empty one; it tells the destructor which of the two to bring back.
    explicit TOracleHome(const QString& home) : FHad(qEnvironmentVariableIsSet("ORACLE_HOME")) {
        FOld = qgetenv("ORACLE_HOME");
        // A null string removes the variable, while an empty but non-null one would set it to
        // empty text.
        if (home.isNull())
            qunsetenv("ORACLE_HOME");
        else
            qputenv("ORACLE_HOME", home.toLocal8Bit());
    }
    ~TOracleHome() {
        if (FHad)
            qputenv("ORACLE_HOME", FOld);
        else
            qunsetenv("ORACLE_HOME");
    }

private:
    bool FHad;
    QByteArray FOld;
};

void MakeLoader(const QString& home, bool executable) {
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/bin")));
    QFile file(home + QStringLiteral("/bin/sqlldr"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    // The permissions are set outright, so without the executable flag the loader exists but
    // cannot be run.
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        p |= QFile::ExeOwner;
    file.setPermissions(p);
}

}  // namespace

// Direct load needs a home, an executable loader in it and no refusal by the Direct option. Of the
// option values tried, only FALSE refuses; unset, empty and True leave it on.
TEST(OracleClient, DirectLoadNeedsTheLoaderAndNoRefusal) {
    struct Case {
        const char* what;
        bool setHome;
        bool loader;
        bool executable;
        const char* direct;  // null: option unset
        bool useDirect;
    };
    const Case cases[] = {
        {"loader, option unset", true, true, true, nullptr, true},
        {"loader, option True", true, true, true, "True", true},
        {"loader, option FALSE", true, true, true, "FALSE", false},
        {"loader, option empty", true, true, true, "", true},
        {"loader not executable", true, true, false, nullptr, false},
        {"home without loader", true, false, false, nullptr, false},
        {"no home", false, false, false, nullptr, false},
    };
    // One helper serves all cases, so its answers must follow the current environment and options;
    // a result kept from the first case would fail the later ones.
    auto helper = TDBObjectFactory::CreateDBHelper(QStringLiteral("Oracle"));
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const QString home = dir.File(QStringLiteral("client"));
        if (c.loader)
            MakeLoader(home, c.executable);
        TOracleHome env(c.setHome ? home : QString());
        TDBConnection connection;
        if (c.direct)
            connection.SpecificOptions.insert(QStringLiteral("Direct"), QString::fromLatin1(c.direct));
        EXPECT_EQ(OraUtil::GetOracleHome(), c.setHome ? home : QString()) << c.what;
        EXPECT_EQ(OraUtil::HasSqlLoader(), c.loader && c.executable) << c.what;
        EXPECT_EQ(helper->UseDirectLoad(&connection), c.useDirect) << c.what;
    }
    // Without a connection the option counts as unset.
    testsupport::TempDir dir;
    MakeLoader(dir.File(QStringLiteral("h")), true);
    TOracleHome env(dir.File(QStringLiteral("h")));
    EXPECT_TRUE(helper->UseDirectLoad(nullptr));
    EXPECT_EQ(OraUtil::SqlLoaderPath(), dir.File(QStringLiteral("h/bin/sqlldr")));
    // Other dialects never load directly.
    EXPECT_FALSE(TDBObjectFactory::CreateDBHelper(QStringLiteral("PostgreSQL"))->UseDirectLoad(nullptr));
}
