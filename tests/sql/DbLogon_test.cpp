// Logons, scripts and the dictionary against the PostgreSQL and MariaDB
// servers that scripts/start-test-databases.sh starts on 127.0.0.1, and the
// SSH tunnel through an sshd on 127.0.0.1 that the test starts itself.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "common/src/base/UTextValue.h"
#include "sql/UDBConnection.h"
#include "sql/UDBDictionary.h"
#include "sql/UDBLogon.h"
#include "sql/UDBLogonOption.h"
#include "sql/UDBObjectFactory.h"
#include "sql/UDBQuery.h"
#include "sql/USSHConnection.h"
#include "sql/UUniSqlExecutor.h"
#include "support/TestSupport.h"

namespace {

// Checks logon, script running, dictionary reading and SSH tunnelling against live servers, with
// psql, the mariadb client and ssh-keygen as independent witnesses of the expected result. The
// helpers run such a tool to its end and hand back what it printed. In the database tests a
// TDBObjectFactory must log on first; its executor, dictionary and connection are used only after
// that. The tunnel test depends on its order: one known-hosts file is shared by several
// connections, and the key accepted in an early step is what lets the later ones through. A port
// variable that is not set is recorded as a failure here, yet the caller goes on with an empty
// string.
QString EnvOrFail(const char* name) {
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty())
        ADD_FAILURE() << name << " is not set: the database servers were not started "
                      << "(scripts/start-test-databases.sh, which scripts/test.sh runs)";
    return v;
}

struct TToolResult {
    // Starts at -1 so that a tool that could not be started never looks like one that ended with
    // 0.
    int Exit = -1;
    QString Out, Err;
};

// Blocks until the tool has ended. A tool that does not start within 10 seconds is recorded as a
// failure and gives the default result: Exit -1 and empty texts.
TToolResult Tool(const QString& program, const QStringList& args,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    TToolResult r;
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString() << " (is it installed?)";
        return r;
    }
    // Ends the tool's standard input, so a program that reads from it meets the end of input
    // instead of waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    r.Exit = p.exitCode();
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QProcessEnvironment PgEnv() {
    // The process gets exactly the environment it is handed, so this one starts from the system's;
    // otherwise PATH and the like would be gone. The libpq variables added below spare each psql
    // call its host, port and user options.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("PGPORT"), EnvOrFail("QUORLANE_TEST_PG_PORT"));
    env.insert(QStringLiteral("PGUSER"), QStringLiteral("postgres"));
    return env;
}

QString Psql(const QString& db, const QString& command, bool mustPass = true) {
    const TToolResult r = Tool(QStringLiteral("psql"),
                               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-F|"),
                                QStringLiteral("-d"), db, QStringLiteral("-c"), command},
                               PgEnv());
    // mustPass chooses both the check and the stream: true expects exit code 0 and returns
    // standard output, false checks nothing and returns standard error, for statements that are
    // meant to fail.
    if (mustPass) {
        EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    }
    return mustPass ? r.Out : r.Err;
}

// A fresh database of its own for each test.
QString NewPgDatabase() {
    static int n = 0;
    // The process id keeps test programs that run side by side apart, and the counter keeps the
    // tests within one program apart: process 4711 makes qltest_4711_1, then qltest_4711_2.
    const QString name = QStringLiteral("qltest_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
    // Runs in the postgres database because psql needs an existing database to connect to before
    // it can create another.
    Psql(QStringLiteral("postgres"), QStringLiteral("create database ") + name);
    return name;
}

QStringList PgLogonParams(const QString& db) {
    return {QStringLiteral("server=127.0.0.1"), QStringLiteral("port=") + EnvOrFail("QUORLANE_TEST_PG_PORT"),
            QStringLiteral("username=postgres"), QStringLiteral("database=") + db};
}

QString UserName() {
    // The effective user matters because an sshd started by an ordinary user can only log in that
    // same user. A user id without a passwd entry gives a null pointer and so an empty name.
    const passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

int FreePort() {
    QTcpServer server;
    // Port 0 lets the system pick a free port. The listening socket closes when the function
    // returns, so that the caller can bind the number itself.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// An sshd on 127.0.0.1 with a host key and a user key made for the test.
class LocalSshd {
public:
    LocalSshd() {
        // Both key pairs must exist before Start, whose configuration names the host key and the
        // authorized keys by path.
        Keygen(Dir.File(QStringLiteral("host_key")));
        Keygen(Dir.File(QStringLiteral("user_key")));
        // A public key file already has the form of an authorized_keys line, so a plain copy
        // admits the user key.
        QFile::copy(Dir.File(QStringLiteral("user_key.pub")), Dir.File(QStringLiteral("authorized_keys")));
        // An sshd run by root wants this folder to exist before it starts; an ordinary user
        // neither needs it nor could create it there.
        if (geteuid() == 0)
            QDir().mkpath(QStringLiteral("/run/sshd"));  // the privilege-separation folder
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd"))) {
            ADD_FAILURE() << "/usr/sbin/sshd is missing (openssh-server)";
            return;
        }
        // A free port may be taken by another test before sshd binds it: sshd
        // then exits, and it starts again on another port.
        QByteArray errors;
        // Start appends to errors rather than replacing it, so the final message holds the output
        // of all three attempts.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (Start(errors))
                return;
        }
        ADD_FAILURE() << "sshd did not start: " << errors.toStdString();
    }
    // Starts sshd on a free port; true once it answers there with its banner.
    bool Start(QByteArray& errors) {
        // Each attempt picks a new port, so Port is final only once the constructor has returned.
        Port = FreePort();
        const QString config = Dir.File(QStringLiteral("sshd_config"));
        // StrictModes is off because sshd would otherwise judge the owner and mode of the folders
        // that lead to the key file. Only key logons remain, so nothing can wait for a password.
        // The port is filled in first as a number; the call with three strings then replaces %2 to
        // %4 in a single pass.
        testsupport::WriteBytes(config,
                                QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile %3\n"
                                               "AuthorizedKeysFile %4\nStrictModes no\nUsePAM no\n"
                                               "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                               "AllowTcpForwarding yes\nPermitRootLogin prohibit-password\n")
                                    .arg(Port)
                                    .arg(Dir.File(QStringLiteral("host_key")), Dir.File(QStringLiteral("sshd.pid")),
                                         Dir.File(QStringLiteral("authorized_keys")))
                                    .toUtf8());
        // -D keeps sshd in the foreground, so that Server is the daemon itself and can be watched
        // and ended; -e sends its log to standard error, where a failed start is read from. sshd
        // has to be started by its absolute path because it executes itself again.
        Server.start(QStringLiteral("/usr/sbin/sshd"),
                     {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config});
        Server.waitForStarted(10000);
        // A probe succeeds only if it connects within 100 ms, gets an "SSH-" banner within 2
        // seconds and sshd then stays alive for another 200 ms: waitForFinished returning false
        // means the process is still running.
        for (int i = 0; i < 100 && Server.state() == QProcess::Running; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(Port));
            // An sshd greets first; and ours is still running, not one of another test.
            if (probe.waitForConnected(100) && probe.waitForReadyRead(2000) && probe.readAll().startsWith("SSH-") &&
                !Server.waitForFinished(200))
                return true;
            QThread::msleep(100);
        }
        // The old process has to be gone before the next attempt, since a QProcess that is still
        // running refuses another start. Standard error is read after the end so that it is
        // complete.
        Server.kill();
        Server.waitForFinished(5000);
        errors += Server.readAllStandardError();
        return false;
    }
    ~LocalSshd() {
        // Waits for the end so that sshd no longer uses the key files when the members are
        // destroyed. If the server never started, both calls do nothing.
        Server.terminate();
        Server.waitForFinished(5000);
    }
    // The fingerprint of the host key as ssh-keygen shows it ("SHA256:...").
    QString HostFingerprint() {
        const TToolResult r =
            Tool(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                                                QStringLiteral("-f"), Dir.File(QStringLiteral("host_key.pub"))});
        // ssh-keygen -l prints the key's bits, the fingerprint, the comment and the type, split by
        // blanks. Field 1, counted from 0, is the fingerprint; empty output gives an empty string.
        return r.Out.section(u' ', 1, 1);
    }
    // ssh-keygen writes the private key to the given path and the public key beside it with .pub
    // added; both names are used by the other methods.
    void Keygen(const QString& file) {
        const TToolResult r =
            Tool(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                QStringLiteral("-N"), QString(), QStringLiteral("-f"), file});
        EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    }
    // Points a connection at this server. Two connections configured from the same LocalSshd share
    // one known-hosts file, so a key stored through one is known to the other.
    void Configure(TSSHConnection& tunnel) {
        tunnel.Host = QStringLiteral("127.0.0.1");
        tunnel.Port = Port;
        tunnel.UserName = UserName();
        tunnel.KeyFile = Dir.File(QStringLiteral("user_key"));
        // Nothing here creates this file, so the first connection meets an unknown key, and the
        // user's own known-hosts file stays out of the test.
        tunnel.KnownHostsFile = Dir.File(QStringLiteral("known_hosts"));
    }

    // Declared before Server and therefore destroyed after it: the process object is gone before
    // the folder it reads from.
    testsupport::TempDir Dir;
    int Port = 0;
    QProcess Server;
};

// Values, as UTF-8 in hex, that begin with U+FEFF or U+FFFE: a decoder takes
// them for a byte-order mark, here they are the first character of a value.
const QStringList kMarkedHex = {QStringLiteral("EFBBBF616263"), QStringLiteral("EFBFBE616263"),
                                QStringLiteral("EFBBBF"), QStringLiteral("EFBBBFEFBBBF78"),
                                QStringLiteral("61EFBBBF62")};

// Inserts of those values into t (id, v) as a script's literals.
QString MarkedInserts() {
    QString script;
    // The ids count from 1 in list order, which QueriedHex relies on. The first value becomes (1,
    // 'abc') with U+FEFF before the a; a plain QString::fromUtf8 would skip a leading EF BB BF and
    // so lose the very character under test.
    for (qsizetype i = 0; i < kMarkedHex.size(); ++i)
        script += QStringLiteral("insert into t values (%1, '%2');\n")
                      .arg(i + 1)
                      .arg(FromUtf8Value(QByteArray::fromHex(kMarkedHex[i].toLatin1())));
    return script;
}

// The values of t as a query reads them, in hex, joined by commas; the ids
// read with them are 1, 2, ... in order.
QString QueriedHex(TDBConnection* connection) {
    TDBQuery query(connection);
    query.SQL = QStringLiteral("select id, v from t order by id");
    query.Open();
    QStringList hex;
    while (query.Next()) {
        // Before the row is added, hex.size() + 1 is the id it must have, so a missing or repeated
        // row shows up here and not only as a different list.
        EXPECT_EQ(query.FieldByIndex(0), QString::number(hex.size() + 1));
        // toHex gives lower-case digits; toUpper brings them to the form of kMarkedHex.
        hex << QString::fromLatin1(query.FieldByName(QStringLiteral("v")).toUtf8().toHex().toUpper());
    }
    return hex.join(u',');
}

}  // namespace

TEST(PostgresLogon, ScriptStopsAtTheFailingStatementWithTheServersMessage) {
    const QString db = NewPgDatabase();
    TDBObjectFactory factory(QStringLiteral("PostgreSQL"));
    ASSERT_TRUE(factory.GetDBLogon()->LogonFromCmdLine(PgLogonParams(db)));
    const QString failing = QStringLiteral("insert into missing values (3)");
    // The script creates the table, inserts 1, fails on the missing table and would then insert 4.
    // The text of the exception is kept for the comparison with psql.
    const QString message = testsupport::ExceptionMessage([&] {
        factory.GetSqlExecutor()->ExecuteScript(QStringLiteral("create table t (n int);\ninsert into t values (1);\n") +
                                                failing + QStringLiteral(";\ninsert into t values (4);"));
    });
    // psql reports the same statement's error with the same first line.
    const QString psqlError = Psql(db, failing, false).section(u'\n', 0, 0);
    // psql puts "ERROR:" and blanks before the message, so the comparison starts at the word
    // relation: relation "missing" does not exist.
    EXPECT_TRUE(message.contains(psqlError.mid(psqlError.indexOf(QLatin1String("relation")))))
        << message.toStdString() << " / " << psqlError.toStdString();
    EXPECT_EQ(Psql(db, QStringLiteral("select string_agg(n::text, ',') from t")).section(u'\n', 1, 1),
              QStringLiteral("1"));
    // The failed script must leave the logon usable.
    EXPECT_TRUE(factory.GetDBLogon()->EnsureConnected());
}

TEST(PostgresLogon, DictionaryListsTheTableAsPsqlShowsIt) {
    const QString db = NewPgDatabase();
    // Makes four indexes: one for the primary key, one for the unique code, and the two created by
    // name. The count further down depends on this.
    Psql(db, QStringLiteral("create table demo (id serial primary key, code varchar(12) not null unique, "
                            "amount numeric(10,2) default 0, note text, a int, b int, stamp timestamp);"
                            "create unique index demo_ab on demo(a, b); create index demo_note on demo(note)"));
    TDBObjectFactory factory(QStringLiteral("Postgres"));
    ASSERT_TRUE(factory.GetDBLogon()->LogonFromCmdLine(PgLogonParams(db)));
    auto info = factory.GetDBDictionary()->GetTableInfo(QString(), QStringLiteral("demo"));
    QStringList lines = Psql(db, QStringLiteral("\\d demo")).split(u'\n', Qt::SkipEmptyParts);
    // A header that is not found gives -1, so adding 1 turns it into the 0 that the assertion
    // catches. Otherwise this is the line of the first column.
    qsizetype at = lines.indexOf(QStringLiteral("Column|Type|Collation|Nullable|Default")) + 1;
    ASSERT_GT(at, 0);
    QStringList columns;
    // A column line has five cells and so four bars. The first line with another count, the
    // "Indexes:" heading, ends the loop and leaves at there for the index lines.
    for (; at < lines.size() && lines[at].count(u'|') == 4; ++at) {
        const QStringList f = lines[at].split(u'|');
        columns << f[0];
        EXPECT_EQ(TDBDictionary::Value(info->ColumnTypes, f[0]), f[1]) << f[0].toStdString();
        // The dictionary writes "-1" for a column that must not be null and "0" for one that may:
        // id and code give -1, amount gives 0.
        EXPECT_EQ(TDBDictionary::Value(info->Nullables, f[0]),
                  f[3] == QLatin1String("not null") ? QStringLiteral("-1") : QStringLiteral("0"));
        EXPECT_EQ(TDBDictionary::Value(info->Defaults, f[0]), f[4]) << f[0].toStdString();
    }
    EXPECT_EQ(info->Columns, columns);
    // Index lines: "name" [PRIMARY KEY|UNIQUE[ CONSTRAINT]], btree (a, b)
    static const QRegularExpression indexLine(QStringLiteral("^\\s+\"([^\"]+)\"( PRIMARY KEY| UNIQUE)?.*\\((.*)\\)$"));
    int indexes = 0;
    for (; at < lines.size(); ++at) {
        const auto m = indexLine.match(lines[at]);
        if (!m.hasMatch())
            continue;
        ++indexes;
        // The line of demo_ab ends in "btree (a, b)". Its captures are demo_ab, " UNIQUE" and "a,
        // b"; without the blank the last is "a,b", as the dictionary writes it.
        EXPECT_EQ(TDBDictionary::Value(info->IndexColumns, m.captured(1)), m.captured(3).remove(u' '));
        // A primary key counts as UNIQUE too, because any second capture that is not empty does.
        EXPECT_EQ(TDBDictionary::Value(info->IndexKinds, m.captured(1)),
                  m.captured(2).isEmpty() ? QStringLiteral("NON_UNIQUE") : QStringLiteral("UNIQUE"));
    }
    // Without this count, index lines that the pattern no longer matched would be skipped and the
    // loop would pass without checking them.
    EXPECT_EQ(indexes, 4);
    // Columns a and b are not expected, since they are unique only as a pair. The list is sorted
    // because the test does not depend on its order.
    QStringList unique = factory.GetDBDictionary()->GetUniqueColumns(QStringLiteral("public"), QStringLiteral("demo"));
    unique.sort();
    EXPECT_EQ(unique, (QStringList{QStringLiteral("code"), QStringLiteral("id")}));
    EXPECT_EQ(factory.GetDBDictionary()->GetDropTableSql(QStringLiteral("public"), QStringLiteral("demo")),
              QStringLiteral("drop table \"public\".\"demo\""));
}

TEST(MariaDbLogon, ScriptAndDictionary) {
    const QString port = EnvOrFail("QUORLANE_TEST_MARIADB_PORT");
    TDBObjectFactory factory(QStringLiteral("MySQL"));
    // Logs on to the mysql database, which exists on every server; the test's own database is only
    // made by the script.
    ASSERT_TRUE(
        factory.GetDBLogon()->LogonFromCmdLine({QStringLiteral("server=127.0.0.1"), QStringLiteral("port=") + port,
                                                QStringLiteral("username=root"), QStringLiteral("database=mysql")}));
    const QString db = QStringLiteral("qltest_%1").arg(QCoreApplication::applicationPid());
    EXPECT_EQ(
        testsupport::ExceptionMessage([&] {
            // The literal 'a;b' holds a semicolon that must not end the statement. The use
            // statement switches the connection, so the table lands in the new database, and
            // dropping first clears one left under the same process id.
            factory.GetSqlExecutor()->ExecuteScript(
                QStringLiteral("drop database if exists %1; create database %1; use %1;"
                               "create table t (id int primary key, name varchar(20) not null, price decimal(8,3));"
                               "insert into t values (1, 'a;b', 1.5); insert into nothere values (2); insert into t "
                               "values (3, 'c', 0);")
                    .arg(db));
        }),
        QStringLiteral("Table '%1.nothere' doesn't exist").arg(db));
    auto info = factory.GetDBDictionary()->GetTableInfo(db, QStringLiteral("t"));
    EXPECT_EQ(info->Columns, (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price")}));
    EXPECT_EQ(info->ColumnTypes, (QStringList{QStringLiteral("id=int"), QStringLiteral("name=varchar(20)"),
                                              QStringLiteral("price=decimal(8,3)")}));
    // PRIMARY is the name the server itself gives to the index of a primary key.
    EXPECT_EQ(TDBDictionary::Value(info->IndexColumns, QStringLiteral("PRIMARY")), QStringLiteral("id"));
    TDBQuery query(factory.GetConnection());
    query.SQL = QStringLiteral("select count(*) as n from %1.t").arg(db);
    query.Open();
    ASSERT_TRUE(query.Next());
    // One row means that the insert of 'a;b' was kept and the insert after the failing statement
    // never ran.
    EXPECT_EQ(query.FieldByName(QStringLiteral("n")), QStringLiteral("1"));
    query.Close();
    factory.GetSqlExecutor()->ExecuteScript(QStringLiteral("drop database %1").arg(db));
}

// The script runner stores the values as psql shows them; a query reads them back.
TEST(PostgresLogon, ALeadingMarkStaysInScriptsAndQueries) {
    const QString db = NewPgDatabase();
    TDBObjectFactory factory(QStringLiteral("PostgreSQL"));
    ASSERT_TRUE(factory.GetDBLogon()->LogonFromCmdLine(PgLogonParams(db)));
    factory.GetSqlExecutor()->ExecuteScript(QStringLiteral("create table t (id int, v text);\n") + MarkedInserts());
    // The server turns the stored bytes into hex, so psql prints plain ASCII and no decoder on the
    // way can drop a mark. This checks writing alone; the QueriedHex check adds reading.
    EXPECT_EQ(Psql(db, QStringLiteral("select string_agg(upper(encode(convert_to(v, 'UTF8'), 'hex')), ',' order by "
                                      "id) from t"))
                  .section(u'\n', 1, 1),
              kMarkedHex.join(u','));
    EXPECT_EQ(QueriedHex(factory.GetConnection()), kMarkedHex.join(u','));
    // The dictionary reads names so too.
    const QString mark(QChar(0xFEFF));
    // Both the table name and the column name begin with the mark, and the lookup passes the same
    // name.
    factory.GetSqlExecutor()->ExecuteScript(QStringLiteral("create table \"%1m\" (\"%1c\" int)").arg(mark));
    EXPECT_EQ(factory.GetDBDictionary()->GetTableInfo(QString(), mark + QStringLiteral("m"))->Columns,
              QStringList{mark + QStringLiteral("c")});
}

// The same through MariaDB, as its own client shows the stored bytes.
TEST(MariaDbLogon, ALeadingMarkStaysInScriptsAndQueries) {
    const QString port = EnvOrFail("QUORLANE_TEST_MARIADB_PORT");
    TDBObjectFactory factory(QStringLiteral("MySQL"));
    ASSERT_TRUE(
        factory.GetDBLogon()->LogonFromCmdLine({QStringLiteral("server=127.0.0.1"), QStringLiteral("port=") + port,
                                                QStringLiteral("username=root"), QStringLiteral("database=mysql")}));
    // The other MariaDB test uses the prefix qltest_ with the same process id, so this one needs a
    // prefix of its own.
    const QString db = QStringLiteral("qlmark_%1").arg(QCoreApplication::applicationPid());
    factory.GetSqlExecutor()->ExecuteScript(
        QStringLiteral("drop database if exists %1; create database %1 character set utf8mb4; use %1;"
                       "create table t (id int, v text);\n")
            .arg(db) +
        MarkedInserts());
    // --no-defaults has to be the first option and keeps option files out. -N drops the header and
    // -B the table frame, so the output is the value and a line break. group_concat joins with
    // commas and hex writes capitals, just like kMarkedHex joined.
    const TToolResult stored =
        Tool(QStringLiteral("mariadb"),
             {QStringLiteral("--no-defaults"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-P"),
              port, QStringLiteral("-u"), QStringLiteral("root"), QStringLiteral("--default-character-set=utf8mb4"),
              QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("-e"),
              QStringLiteral("select group_concat(hex(v) order by id) from t"), db});
    EXPECT_EQ(stored.Out.trimmed(), kMarkedHex.join(u',')) << stored.Err.toStdString();
    EXPECT_EQ(QueriedHex(factory.GetConnection()), kMarkedHex.join(u','));
    // The dictionary reads names so too.
    const QString mark(QChar(0xFEFF));
    factory.GetSqlExecutor()->ExecuteScript(
        QStringLiteral("create table `%1m` (`%1c` int); create index `%1i` on `%1m` (`%1c`)").arg(mark));
    auto info = factory.GetDBDictionary()->GetTableInfo(db, mark + QStringLiteral("m"));
    EXPECT_EQ(info->Columns, QStringList{mark + QStringLiteral("c")});
    EXPECT_EQ(TDBDictionary::Value(info->IndexColumns, mark + QStringLiteral("i")), mark + QStringLiteral("c"));
    EXPECT_EQ(TDBDictionary::Value(info->IndexKinds, mark + QStringLiteral("i")), QStringLiteral("NON_UNIQUE"));
    factory.GetSqlExecutor()->ExecuteScript(QStringLiteral("drop database %1").arg(db));
}

TEST(SshTunnel, RefusesUnknownAndChangedKeysAndForwardsToPostgres) {
    LocalSshd sshd;
    TSSHConnection tunnel;
    sshd.Configure(tunnel);
    tunnel.DestPort = EnvOrFail("QUORLANE_TEST_PG_PORT").toInt();
    tunnel.LocalPort = FreePort();
    // Unknown key, no one to ask: refused, with the key's SHA-256 fingerprint.
    const QString fingerprint = sshd.HostFingerprint();
    ASSERT_TRUE(fingerprint.startsWith(QLatin1String("SHA256:")));
    // No question is set on the tunnel yet, so there is no one who could accept the key.
    const QString unknown = testsupport::ExceptionMessage([&] { tunnel.Open(); });
    EXPECT_TRUE(unknown.contains(QLatin1String("is not known")) && unknown.contains(fingerprint))
        << unknown.toStdString();
    EXPECT_FALSE(tunnel.Connected());
    // The command line honours UseSSH and, with no one to ask, refuses the unknown key.
    {
        TDBLogon logon(QStringLiteral("PostgreSQL"));
        // Set before the logon starts its tunnel, so that the key is looked up in the test's file.
        logon.SSHConnection()->KnownHostsFile = tunnel.KnownHostsFile;
        const QString refusedByCmd = testsupport::ExceptionMessage([&] {
            logon.LogonFromCmdLine({QStringLiteral("server=db.invalid"), QStringLiteral("database=postgres"),
                                    QStringLiteral("usessh=1"), QStringLiteral("ssh_server=127.0.0.1"),
                                    QStringLiteral("ssh_port=%1").arg(sshd.Port),
                                    QStringLiteral("ssh_username=") + UserName(),
                                    QStringLiteral("ssh_keyfile=") + sshd.Dir.File(QStringLiteral("user_key"))});
        });
        EXPECT_TRUE(
            refusedByCmd.startsWith(QLatin1String("Can not via cmd login database postgres. At SSH connect: ")) &&
            refusedByCmd.contains(fingerprint))
            << refusedByCmd.toStdString();
        // A refusal must not store the key: the file may be missing, or exist without this
        // address.
        EXPECT_FALSE(QFile::exists(tunnel.KnownHostsFile) &&
                     testsupport::ReadBytes(tunnel.KnownHostsFile).contains("127.0.0.1"));
    }
    // The window's question accepts it once; the key is stored and trusted later.
    QString asked;
    // Returning true accepts the key; the fingerprint is kept to check that the question showed
    // the server's own.
    tunnel.OnUnknownServerKey = [&](const TSSHServerKey& key) {
        asked = key.Fingerprint;
        return true;
    };
    tunnel.Open();
    EXPECT_EQ(asked, fingerprint);
    tunnel.Close();
    // With no one to ask, the next Open can only succeed through the key stored by the one before.
    tunnel.OnUnknownServerKey = nullptr;
    tunnel.Open();
    EXPECT_TRUE(tunnel.Connected());
    tunnel.Close();

    // A logon with UseSSH reaches the database through the tunnel on 127.0.0.1.
    const QString db = NewPgDatabase();
    const QString session = sshd.Dir.File(QStringLiteral("s.qlx"));
    TPostgresDBLogonOption option;
    // Names under .invalid never resolve, so a direct connection cannot succeed and a logon that
    // works must have gone through the tunnel.
    option.Server = QStringLiteral("db.invalid");
    option.Port = EnvOrFail("QUORLANE_TEST_PG_PORT").toInt();
    option.UserName = QStringLiteral("postgres");
    option.Database = db;
    option.UseSSH = true;
    option.SSHOption().SSHHost = QStringLiteral("127.0.0.1");
    option.SSHOption().SSHPort = sshd.Port;
    option.SSHOption().SSHUserName = UserName();
    option.SSHOption().SSHKeyFile = sshd.Dir.File(QStringLiteral("user_key"));
    // The settings travel through a session file and come back in LogonFromIni, so saving and
    // reading the SSH options is covered as well.
    option.SaveToIni(session, QStringLiteral("SourceDB"));
    TDBLogon logon(QStringLiteral("PostgreSQL"));
    // This logon has no question set and relies on the key accepted above.
    logon.SSHConnection()->KnownHostsFile = tunnel.KnownHostsFile;
    const int start = FreePort();
    logon.SSHConnection()->LocalPort = start;
    logon.SSHConnection()->IsPortListening = [start](int port) { return port == start; };  // the first is taken
    ASSERT_TRUE(logon.LogonFromIni(session, QStringLiteral("SourceDB")));
    EXPECT_EQ(logon.Connection()->Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(logon.Connection()->Port, start + 1);
    TDBQuery query(logon.Connection());
    query.SQL = QStringLiteral("select current_database() as db");
    query.Open();
    ASSERT_TRUE(query.Next());
    // The answer comes from the server itself and names the database made for this test.
    EXPECT_EQ(query.FieldByName(QStringLiteral("db")), db);
    query.Close();

    // Twenty taken ports: no tunnel.
    TSSHConnection busy;
    sshd.Configure(busy);
    // Every port is reported as taken. The server's key is already known from the steps above, so
    // the ports are the only obstacle.
    busy.IsPortListening = [](int) { return true; };
    EXPECT_EQ(testsupport::ExceptionMessage([&] { busy.Open(); }),
              QStringLiteral("Can not use SSH tunneling: bind listen port error."));

    // A changed key is refused even when the question would accept it.
    LocalSshd other;
    TSSHConnection changed;
    other.Configure(changed);
    // The known-hosts file names the first server's key for the second server's address.
    const QByteArray firstKey = testsupport::ReadBytes(sshd.Dir.File(QStringLiteral("host_key.pub")));
    // A host on a port other than 22 is written as [address]:port in a known-hosts file. The
    // public key file holds type, key and comment; the first two parts complete the line.
    testsupport::WriteBytes(changed.KnownHostsFile, QStringLiteral("[127.0.0.1]:%1 ").arg(other.Port).toUtf8() +
                                                        firstKey.split(' ').mid(0, 2).join(' ') + "\n");
    changed.OnUnknownServerKey = [](const TSSHServerKey&) { return true; };
    const QString refused = testsupport::ExceptionMessage([&] { changed.Open(); });
    // The message must show the fingerprint the server presents now, not that of the stored key.
    EXPECT_TRUE(refused.contains(QLatin1String("has changed")) && refused.contains(other.HostFingerprint()))
        << refused.toStdString();
}
