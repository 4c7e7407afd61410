// The read-back cases (ReadBackCases.h) in PostgreSQL 15 and MariaDB on
// 127.0.0.1 (scripts/start-test-databases.sh starts them).
#include "sql/EngineClients.h"
#include "sql/ReadBackCases.h"

using namespace readback;
using namespace engines;

// Loaded with the date style of a day first, which the script must not need.
TEST(PostgresReadBack, EveryValueAsTheSourceHoldsIt) {
    QProcessEnvironment env = PgEnv(true);
    if (qEnvironmentVariable("QUORLANE_TEST_PG_PORT").isEmpty())
        return;
    // MDY makes the session read an ambiguous date month first: 03/04/2024 is 4 March. The
    // script's dates must come out right all the same.
    env.insert(QStringLiteral("PGDATESTYLE"), QStringLiteral("ISO, MDY"));
    TempDir dir;
    const QString db = UniqueName("rb");
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(db)});
    int n = 0;
    // Each case gets a table of its own, t1, t2 and so on, created before its script is loaded.
    // The conversion log goes along to the comparison.
    for (const TCase& c : Cases()) {
        const QString table = QStringLiteral("t%1").arg(++n);
        QString log;
        const QString sql = ConvertCase(dir, c, TEngine::Postgres, table, &log);
        Psql(env, db, {}, CreateTable(TEngine::Postgres, c, table));
        Psql(env, db, {QStringLiteral("-f"), sql});
        ExpectReadBack(TEngine::Postgres, c, Lines(Psql(env, db, {}, SelectRows(TEngine::Postgres, c, table))), log);
    }
    // Dropped from the postgres database, since PostgreSQL does not let a session drop the
    // database it is connected to.
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("DROP DATABASE %1").arg(db)});
}

TEST(MariaDbReadBack, EveryValueAsTheSourceHoldsIt) {
    if (EnvOrFail("QUORLANE_TEST_MARIADB_PORT").isEmpty())
        return;
    TempDir dir;
    const QString db = UniqueName("rb");
    // The database name is empty because the database to work in does not exist yet.
    Mariadb(QString(), ("CREATE DATABASE " + db + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;").toUtf8(), false);
    int n = 0;
    for (const TCase& c : Cases()) {
        const QString table = QStringLiteral("t%1").arg(++n);
        QString log;
        const QString sql = ConvertCase(dir, c, TEngine::Mariadb, table, &log);
        Mariadb(db, CreateTable(TEngine::Mariadb, c, table), false);
        // The client is handed the script's bytes, whereas psql gets the file's path.
        Mariadb(db, testsupport::ReadBytes(sql), false);
        ExpectReadBack(TEngine::Mariadb, c, Lines(Mariadb(db, SelectRows(TEngine::Mariadb, c, table), false)), log);
    }
    Mariadb(QString(), ("DROP DATABASE " + db + ";").toUtf8(), false);
}
