/*
 * Wraps one entry of Qt's global connection registry. The object keeps just the entry's name and
 * looks the handle up again when it needs it. Connect closes what was open, picks the Qt driver,
 * registers a fresh entry and opens it. Close runs the closing hooks and then closes the handle,
 * but the entry stays registered until the next Connect or the destructor.
 */
#include "sql/UDBConnection.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <utility>

#include "common/src/base/UException.h"
#include "framework/core/UDBUtil.h"

namespace {
QAtomicInteger<int> connectionCounter;

// Prefers the database's own message and falls back to Qt's text when that is blank.
QString ErrorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}
}  // namespace

// The counter gives each object its own registry name, beginning with quorlane-db-1; two objects
// under one name would share a connection.
TDBConnection::TDBConnection()
    : FConnectionName(QStringLiteral("quorlane-db-%1").arg(connectionCounter.fetchAndAddRelaxed(1) + 1)) {}

TDBConnection::~TDBConnection() {
    Close();
    if (QSqlDatabase::contains(FConnectionName))
        QSqlDatabase::removeDatabase(FConnectionName);
}

QString TDBConnection::DriverFor(const QString& providerName) {
    const QString key = ProviderFromText(providerName);
    if (key == QLatin1String("Postgres"))
        return QStringLiteral("QPSQL");
    if (key == QLatin1String("Mysql"))
        return QStringLiteral("QMYSQL");
    if (key == QLatin1String("Sqlite"))
        return QStringLiteral("QSQLITE");
    return QString();
}

void TDBConnection::Connect() {
    // The old connection is closed and its hooks run even if the new settings then turn out to be
    // unusable.
    Close();
    const QString driver = DriverFor(ProviderName);
    if (driver.isEmpty() || !QSqlDatabase::isDriverAvailable(driver))
        throw Exception(QStringLiteral("No database driver for \"") + ProviderName + QStringLiteral("\"."));
    if (QSqlDatabase::contains(FConnectionName))
        QSqlDatabase::removeDatabase(FConnectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, FConnectionName);
    db.setDatabaseName(Database);
    if (driver != QLatin1String("QSQLITE")) {
        db.setHostName(Server);
        // Zero leaves the port to the driver's default.
        if (Port > 0)
            db.setPort(Port);
        db.setUserName(UserName);
        db.setPassword(Password);
        const QString timeout = QString::number(ConnectTimeoutSeconds);
        db.setConnectOptions(driver == QLatin1String("QPSQL") ? QStringLiteral("connect_timeout=") + timeout
                                                              : QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=") + timeout);
    } else if (Database != QLatin1String(":memory:") && !QFileInfo(Database).isFile()) {
        // A missing file is an error, not a new empty database.
        db = QSqlDatabase();
        // The local handle is reset first, because Qt requires that no copy is in use when an
        // entry is removed.
        QSqlDatabase::removeDatabase(FConnectionName);
        throw Exception(QStringLiteral("Database file \"") + Database + QStringLiteral("\" does not exist."));
    }
    if (!db.open()) {
        // The message is read before the handle is reset, which would lose it.
        const QString message = ErrorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnectionName);
        throw Exception(message);
    }
    // SQLite keeps this setting per connection and leaves foreign keys unchecked by default, so it
    // is repeated after each open.
    if (driver == QLatin1String("QSQLITE"))
        QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void TDBConnection::AddClosingHook(const void* owner, std::function<void()> closing) {
    // An owner has one hook at a time: a second call replaces the first.
    RemoveClosingHook(owner);
    FClosingHooks.emplace_back(owner, std::move(closing));
}

void TDBConnection::RemoveClosingHook(const void* owner) {
    std::erase_if(FClosingHooks, [owner](const auto& hook) { return hook.first == owner; });
}

void TDBConnection::Close() {
    // The list is emptied before the hooks run, so each runs once, and a hook may add or remove
    // hooks without disturbing this loop.
    for (auto& hook : std::exchange(FClosingHooks, {}))
        hook.second();
    if (!QSqlDatabase::contains(FConnectionName))
        return;
    // Passing false keeps Qt from opening the connection as a side effect of the lookup.
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    if (db.isOpen())
        db.close();
}

bool TDBConnection::Connected() const {
    return QSqlDatabase::contains(FConnectionName) && QSqlDatabase::database(FConnectionName, false).isOpen();
}

QSqlDatabase TDBConnection::Handle() const {
    if (!QSqlDatabase::contains(FConnectionName))
        return QSqlDatabase();
    return QSqlDatabase::database(FConnectionName, false);
}

QString TDBConnection::ServerVersion() const {
    if (!Connected())
        return QString();
    const QString driver = DriverFor(ProviderName);
    const QString sql = driver == QLatin1String("QSQLITE") ? QStringLiteral("select 'SQLite ' || sqlite_version()")
                        : driver == QLatin1String("QMYSQL")
                            ? QStringLiteral("select concat(version(), ' ', @@version_comment)")
                            : QStringLiteral("select version()");
    // A query that fails gives an empty text, just as a closed connection does.
    QSqlQuery q(Handle());
    if (q.exec(sql) && q.next())
        return q.value(0).toString();
    return QString();
}

void ReconnectIfDbf(TDBConnection& connection) {
    if (connection.ProviderName == QLatin1String("DBF")) {
        connection.Close();
        connection.Open();
    }
}
