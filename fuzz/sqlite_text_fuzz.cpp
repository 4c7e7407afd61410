// libFuzzer target of the SQLite text read of queries: any bytes stored as
// text in a UTF-8 database either read back as exactly those bytes or raise.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "platform/USqliteLibrary.h"
#include "sql/USqliteStatement.h"

namespace {

// Stores the input as the one row of an in-memory table and reads it back through
// TSqliteStatement, with FirstInvalidUtf8 deciding which outcome is right. The database is opened
// on the first call and kept for the life of the process, so each run empties the table before its
// insert. A failure to open, insert or find the row aborts.
sqlite3* Database() {
    static sqlite3* db = [] {
        const TSqliteApi& sqlite = Sqlite();
        sqlite3* opened = nullptr;
        if (sqlite.open_v2(":memory:", &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
            sqlite.exec(opened, "create table t (v)", nullptr, nullptr, nullptr) != SQLITE_OK)
            abort();
        return opened;
    }();
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TSqliteApi& sqlite = Sqlite();
    sqlite3* const db = Database();
    sqlite.exec(db, "delete from t", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    if (sqlite.prepare_v2(db, "insert into t values (?)", -1, &insert, nullptr) != SQLITE_OK)
        abort();
    sqlite.bind_text(insert, 1, reinterpret_cast<const char*>(data), int(size), SQLITE_TRANSIENT);
    if (sqlite.step(insert) != SQLITE_DONE)
        abort();
    sqlite.finalize(insert);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TSqliteStatement statement(db, QStringLiteral("select v from t"));
    if (!statement.Next())
        abort();
    try {
        // Bytes 61 62 must come back as "ab"; a lone FF must raise, so getting any text for it
        // aborts.
        const QString text = statement.Value(0).toString();
        if (FirstInvalidUtf8(bytes) >= 0 || text.toUtf8() != bytes)
            abort();
    } catch (const Exception&) {
        // Raising is right only for invalid UTF-8.
        if (FirstInvalidUtf8(bytes) < 0)
            abort();
    }
    return 0;
}
