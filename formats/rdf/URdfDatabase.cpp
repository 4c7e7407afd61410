/*
 * Wraps an SQLite connection and its prepared statements, turning error codes into exceptions and
 * converting text between QString and UTF-8. A statement is prepared, bound, stepped and read, and
 * it keeps a pointer to its database, which must outlive it. FAtEnd is true whenever no row is
 * current, and the column readers test it before they ask SQLite for a value.
 */
#include "formats/rdf/URdfDatabase.h"

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "platform/USqliteLibrary.h"

TRdfDatabase::TRdfDatabase(bool inTemporaryFile) {
    // An empty file name gives a private temporary database on disk that
    // SQLite deletes when it is closed.
    const char* name = inTemporaryFile ? "" : ":memory:";
    const TSqliteApi& sqlite = Sqlite();
    const int rc = sqlite.open_v2(name, &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite can hand back a handle even when opening fails, so it is closed here. The message is
    // copied first because its memory belongs to that handle.
    if (rc != SQLITE_OK) {
        const QString message = FDb ? QString::fromUtf8(sqlite.errmsg(FDb)) : QStringLiteral("out of memory");
        sqlite.close(FDb);
        FDb = nullptr;
        throw Exception(QStringLiteral("SQLite error: ") + message);
    }
    // Without a journal or syncs SQLite cannot roll back or survive a crash, which this private,
    // short-lived database does not need.
    Execute("pragma journal_mode=off");
    Execute("pragma synchronous=off");
    // A negative cache size counts KiB: 65536 KiB is 64 MiB.
    if (inTemporaryFile)
        Execute("pragma cache_size=-65536");
}

TRdfDatabase::~TRdfDatabase() {
    if (FDb)
        Sqlite().close(FDb);
}

// The error text is allocated by SQLite, so it is copied into the message and then released with
// SQLite's own free.
void TRdfDatabase::Execute(const char* sql) {
    char* error = nullptr;
    const int rc = Sqlite().exec(FDb, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : Sqlite().errstr(rc));
        Sqlite().free(error);
        throw Exception(QStringLiteral("SQLite error: ") + message);
    }
}

void TRdfDatabase::Check(int code) const {
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        throw Exception(QStringLiteral("SQLite error: ") + QString::fromUtf8(Sqlite().errmsg(FDb)));
}

TRdfStatement::~TRdfStatement() { Finalize(); }

// Any earlier statement is released first. No row is current until Step succeeds, so Text and Int
// give empty and 0 before that.
void TRdfStatement::Prepare(TRdfDatabase& db, const QString& sql) {
    Finalize();
    FDb = &db;
    const QByteArray text = sql.toUtf8();
    db.Check(Sqlite().prepare_v2(db.Handle(), text.constData(), int(text.size()), &FStmt, nullptr));
    FAtEnd = true;
}

void TRdfStatement::Finalize() {
    if (FStmt)
        Sqlite().finalize(FStmt);
    FStmt = nullptr;
    FAtEnd = true;
}

void TRdfStatement::Reset() {
    if (FStmt)
        Sqlite().reset(FStmt);
    FAtEnd = true;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which die with the local array on return. A null
// QString is bound as empty text, not as SQL NULL.
void TRdfStatement::Bind(int index, const QString& value) {
    const QByteArray text = value.toUtf8();
    FDb->Check(Sqlite().bind_text(FStmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT));
}

void TRdfStatement::BindInt(int index, qint64 value) { FDb->Check(Sqlite().bind_int64(FStmt, index, value)); }

bool TRdfStatement::Step() {
    const int rc = Sqlite().step(FStmt);
    if (rc == SQLITE_ROW) {
        FAtEnd = false;
        return true;
    }
    FAtEnd = true;
    if (rc != SQLITE_DONE) {
        // The message is taken before the reset, which may change the connection's error state.
        const QString message = QString::fromUtf8(Sqlite().errmsg(FDb->Handle()));
        Sqlite().reset(FStmt);
        throw Exception(QStringLiteral("SQLite error: ") + message);
    }
    return false;
}

int TRdfStatement::ColumnCount() const { return FStmt ? Sqlite().column_count(FStmt) : 0; }

QString TRdfStatement::Text(int column) const {
    if (FAtEnd)
        return {};
    // The text is fetched before its length, so that column_bytes counts the UTF-8 form. SQL NULL,
    // such as a predicate the subject lacks, reads as an empty string.
    const auto* data = reinterpret_cast<const char*>(Sqlite().column_text(FStmt, column));
    if (!data)
        return {};
    return FromUtf8Value(QByteArrayView(data, Sqlite().column_bytes(FStmt, column)));
}

// The view points into SQLite's memory, so Reset and Finalize end it as well as Step.
QByteArrayView TRdfStatement::Bytes(int column) const {
    if (FAtEnd)
        return {};
    const auto* data = reinterpret_cast<const char*>(Sqlite().column_text(FStmt, column));
    return data ? QByteArrayView(data, Sqlite().column_bytes(FStmt, column)) : QByteArrayView();
}

qint64 TRdfStatement::Int(int column) const { return FAtEnd ? 0 : Sqlite().column_int64(FStmt, column); }

// With a prepared statement at its end this gives one empty string per column, not an empty list,
// so callers test AtEnd() first.
void TRdfStatement::ReadRow(QStringList& values) const {
    values.clear();
    const int n = ColumnCount();
    for (int i = 0; i < n; ++i)
        values.append(Text(i));
}

// The name a"b becomes "a""b", so a quote inside a name cannot end the identifier early.
QString QuoteSqlIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
