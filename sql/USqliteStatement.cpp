/*
 * Runs one SQL statement through SQLite's C API on a handle borrowed from a Qt connection. The
 * constructor prepares, binds, reads the column names and takes the first step, so errors in
 * running the statement can already surface there. Next first hands out that step's result and
 * steps on only in later calls, while Value reads a field of the current row by its storage type.
 * A constructor that throws gets no destructor call, so each failure after the prepare finalizes
 * the statement itself.
 */
#include "sql/USqliteStatement.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "platform/USqliteLibrary.h"

sqlite3* SqliteHandleOf(const QSqlDatabase& db) {
    const QVariant v = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked before the cast, because another driver's handle is a pointer to
    // something else.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

TSqliteStatement::TSqliteStatement(sqlite3* db, const QString& sql, const QStringList& values) : FDb(db) {
    const TSqliteApi& sqlite = Sqlite();
    if (!FDb)
        throw Exception(QStringLiteral("The database connection is not open."));
    const QByteArray text = sql.toUtf8();
    // Prepare compiles the first statement only and sets this to the text after it, inside the
    // buffer of text. "select 1; " leaves just a blank and passes; "select 1; select 2" is
    // refused.
    const char* tail = nullptr;
    if (sqlite.prepare_v2(FDb, text.constData(), int(text.size()), &FStmt, &tail) != SQLITE_OK) {
        // The message is copied before finalize, as later calls on the connection may replace it.
        const QString message = QString::fromUtf8(sqlite.errmsg(FDb));
        sqlite.finalize(FStmt);
        FStmt = nullptr;
        throw Exception(message);
    }
    // SQLite reports success with a null statement for a text that is blank or only a comment.
    if (!FStmt)
        throw Exception(QStringLiteral("The statement is empty."));
    // One statement at a time, as Qt's driver runs them.
    if (tail && !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty()) {
        sqlite.finalize(FStmt);
        FStmt = nullptr;
        throw Exception(QStringLiteral("Unable to execute multiple statements at a time"));
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        // As UTF-8: SQLite takes a leading U+FEFF or U+FFFE of UTF-16 for a byte-order mark.
        const QByteArray value = values[i].toUtf8();
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, since value is
        // gone after this pass. More values than parameters make the bind fail; parameters left
        // without a value are NULL.
        if (sqlite.bind_text(FStmt, int(i) + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite.errmsg(FDb));
            sqlite.finalize(FStmt);
            FStmt = nullptr;
            throw Exception(message);
        }
    }
    const int columns = sqlite.column_count(FStmt);
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite.column_name(FStmt, i);
        FColumns << (name ? FromUtf8Value(name) : QString());
    }
    try {
        Step();
    } catch (...) {
        sqlite.finalize(FStmt);
        FStmt = nullptr;
        throw;
    }
}

TSqliteStatement::~TSqliteStatement() {
    if (FStmt)
        Sqlite().finalize(FStmt);
}

void TSqliteStatement::Step() {
    const TSqliteApi& sqlite = Sqlite();
    const int rc = sqlite.step(FStmt);
    FHasRow = rc == SQLITE_ROW;
    if (FHasRow) {
        ++FRow;
        return;
    }
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite.errmsg(FDb));
        sqlite.reset(FStmt);
        throw Exception(message);
    }
    // The reset ends the run at once, so that the statement does not hold its locks until the
    // destructor.
    sqlite.reset(FStmt);
}

bool TSqliteStatement::Next() {
    // The constructor has already taken the first step, so the first call only reports its result.
    if (!FFirstTaken) {
        FFirstTaken = true;
        return FHasRow;
    }
    // Stepping again after the end would run the reset statement from its start, and an insert
    // would be done twice.
    if (!FHasRow)
        return false;
    Step();
    return FHasRow;
}

int TSqliteStatement::IndexOf(const QString& name) const {
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TSqliteStatement::Utf16() const {
    if (FUtf16 < 0) {
        // Every database of a connection keeps text in the main one's encoding.
        const TSqliteApi& sqlite = Sqlite();
        sqlite3_stmt* stmt = nullptr;
        // Set before asking, so a failed query counts as not UTF-16 and is not repeated.
        FUtf16 = 0;
        if (sqlite.prepare_v2(FDb, "pragma encoding", -1, &stmt, nullptr) == SQLITE_OK && stmt &&
            sqlite.step(stmt) == SQLITE_ROW) {
            // Comparing 6 characters covers both "UTF-16le" and "UTF-16be". The text belongs to
            // stmt, so it is compared before the finalize.
            const char* encoding = reinterpret_cast<const char*>(sqlite.column_text(stmt, 0));
            FUtf16 = encoding && qstrnicmp(encoding, "UTF-16", 6) == 0 ? 1 : 0;
        }
        sqlite.finalize(stmt);
    }
    return FUtf16 == 1;
}

QVariant TSqliteStatement::Value(int index) const {
    if (!FFirstTaken || !FHasRow || index < 0 || index >= FColumns.size())
        return QVariant();
    const TSqliteApi& sqlite = Sqlite();
    // The type is asked before any text is read, because a conversion can change what SQLite
    // reports.
    switch (sqlite.column_type(FStmt, index)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite.column_int64(FStmt, index)));
    case SQLITE_FLOAT: return QVariant(sqlite.column_double(FStmt, index));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const void* data = sqlite.column_blob(FStmt, index);
        return QVariant(QByteArray(static_cast<const char*>(data), sqlite.column_bytes(FStmt, index)));
    }
    default: break;
    }
    if (Utf16()) {
        // Native UTF-16 as stored: nothing is converted.
        const void* data = sqlite.column_text16(FStmt, index);
        // The size is taken after column_text16, so it counts the bytes of that form: 6 bytes are
        // 3 units.
        const qsizetype units = sqlite.column_bytes16(FStmt, index) / 2;
        // An empty text becomes an empty but not null QString, which keeps it apart from NULL
        // above.
        return QVariant(units > 0 ? QString(static_cast<const QChar*>(data), units) : QStringLiteral(""));
    }
    const char* data = reinterpret_cast<const char*>(sqlite.column_text(FStmt, index));
    const QByteArrayView bytes(data ? data : "", data ? sqlite.column_bytes(FStmt, index) : 0);
    // The position found counts from 0 and the message from 1, so a bad byte at 4 is reported as
    // byte 5.
    if (const qsizetype bad = FirstInvalidUtf8(bytes); bad >= 0)
        throw Exception(QStringLiteral("Field \"%1\" of row %2 holds text that is not UTF-8 (byte %3 of %4).")
                            .arg(FColumns[index])
                            .arg(FRow)
                            .arg(bad + 1)
                            .arg(bytes.size()));
    return QVariant(bytes.isEmpty() ? QStringLiteral("") : FromUtf8Value(bytes));
}
