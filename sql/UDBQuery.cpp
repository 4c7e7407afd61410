#include "sql/UDBQuery.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <atomic>
#include <dlfcn.h>
#include <mutex>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "sql/UDBConnection.h"
#include "sql/USqliteStatement.h"

namespace {

template <typename F>
bool Symbol(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The functions of a client library that a Qt driver has loaded (with the
// driver's plugin), found once per process and kept: a handle of our own keeps
// the library loaded. Null while no such library is loaded; asked again then.
template <typename TApi>
const TApi* LoadedApi() {
    static std::atomic<const TApi*> found{nullptr};
    static std::mutex mutex;
    static TApi api;
    if (const TApi* known = found.load(std::memory_order_acquire))
        return known;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const TApi* known = found.load(std::memory_order_relaxed))
        return known;
    for (const char* name : TApi::Libraries) {
        void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            continue;
        if (api.Bind(library)) {
            found.store(&api, std::memory_order_release);
            return &api;
        }
        dlclose(library);
    }
    return nullptr;
}

// libpq.
struct TPqApi {
    static constexpr const char* Libraries[] = {"libpq.so.5"};
    int (*ntuples)(const void*) = nullptr;
    int (*nfields)(const void*) = nullptr;
    char* (*getvalue)(const void*, int, int) = nullptr;
    int (*getlength)(const void*, int, int) = nullptr;
    int (*getisnull)(const void*, int, int) = nullptr;

    bool Bind(void* library) {
        return Symbol(library, "PQntuples", ntuples) && Symbol(library, "PQnfields", nfields) &&
               Symbol(library, "PQgetvalue", getvalue) && Symbol(library, "PQgetlength", getlength) &&
               Symbol(library, "PQgetisnull", getisnull);
    }
};

// The MariaDB or MySQL client.
struct TMyApi {
    static constexpr const char* Libraries[] = {"libmariadb.so.3", "libmysqlclient.so.21"};
    unsigned long long (*numRows)(void*) = nullptr;
    unsigned int (*numFields)(void*) = nullptr;
    unsigned long* (*fetchLengths)(void*) = nullptr;
    void (*dataSeek)(void*, unsigned long long) = nullptr;
    char** (*fetchRow)(void*) = nullptr;
    void* (*rowTell)(void*) = nullptr;
    void* (*rowSeek)(void*, void*) = nullptr;

    bool Bind(void* library) {
        return Symbol(library, "mysql_num_rows", numRows) && Symbol(library, "mysql_num_fields", numFields) &&
               Symbol(library, "mysql_fetch_lengths", fetchLengths) && Symbol(library, "mysql_data_seek", dataSeek) &&
               Symbol(library, "mysql_fetch_row", fetchRow) && Symbol(library, "mysql_row_tell", rowTell) &&
               Symbol(library, "mysql_row_seek", rowSeek);
    }
};

// The length of text in UTF-8, counted without encoding it.
qsizetype Utf8Length(QStringView text) {
    qsizetype length = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

const QByteArrayView kMark("\xEF\xBB\xBF");  // U+FEFF in UTF-8

// The bytes of a field of the current row as the server sent them, read from
// the driver's own result through its client library (libpq, the MariaDB or
// MySQL client), when they begin with U+FEFF; false when they do not or are
// not at hand. On MySQL only a text shorter than the bytes is looked at.
bool MarkedField(const QSqlQuery& query, int index, const QString& decoded, QByteArray& bytes) {
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || query.at() < 0)
        return false;
    const char* const type = handle.typeName();
    if (qstrcmp(type, "pg_result*") == 0 || qstrcmp(type, "PGresult*") == 0) {
        const TPqApi* const pq = LoadedApi<TPqApi>();
        const void* result = *static_cast<void* const*>(handle.constData());
        if (!pq || !result || index >= pq->nfields(result))
            return false;
        // A forward-only query holds one row at a time; any other all of them.
        const int rows = pq->ntuples(result);
        const int row = rows == 1 ? 0 : query.at();
        if (row >= rows || pq->getisnull(result, row, index) || pq->getlength(result, row, index) < 3)
            return false;
        const char* const value = pq->getvalue(result, row, index);
        if (!QByteArrayView(value, 3).startsWith(kMark))
            return false;
        bytes = QByteArray(value, pq->getlength(result, row, index));
        return true;
    }
    if (qstrcmp(type, "st_mysql_res*") == 0 || qstrcmp(type, "MYSQL_RES*") == 0) {
        const TMyApi* const my = LoadedApi<TMyApi>();
        void* result = *static_cast<void* const*>(handle.constData());
        // The driver stores a result whole; a prepared statement's holds no rows.
        if (!my || !result || unsigned(index) >= my->numFields(result) ||
            static_cast<unsigned long long>(query.at()) >= my->numRows(result))
            return false;
        // The current row's lengths tell whether the text lost anything; the
        // row's values only through a walk to it.
        const unsigned long* lengths = my->fetchLengths(result);
        if (!lengths || qsizetype(lengths[index]) == Utf8Length(decoded))
            return false;
        void* const cursor = my->rowTell(result);
        my->dataSeek(result, static_cast<unsigned long long>(query.at()));
        char** const row = my->fetchRow(result);
        lengths = row ? my->fetchLengths(result) : nullptr;
        if (lengths && row[index])
            bytes = QByteArray(row[index], qsizetype(lengths[index]));
        my->rowSeek(result, cursor);  // where the driver left it
        return bytes.startsWith(kMark);
    }
    return false;
}

}  // namespace

// The PostgreSQL and MySQL drivers decode text as QString::fromUtf8, which
// drops a leading U+FEFF; the bytes keep it.
QString QueryFieldText(const QSqlQuery& query, int index) {
    const QVariant value = query.value(index);
    if (value.typeId() != QMetaType::QString)
        return value.toString();
    const QString text = value.toString();
    QByteArray bytes;
    if (!MarkedField(query, index, text, bytes))
        return text;
    // Taken only for the same text with its first character as it stands.
    const QString kept = FromUtf8Value(bytes);
    return kept.size() == text.size() + 1 && QStringView(kept).mid(1) == text ? kept : text;
}

TDBQuery::TDBQuery(TDBConnection* connection) : FConnection(connection) {}

TDBQuery::~TDBQuery() { Close(); }

void TDBQuery::Execute() {
    Open();
    Close();
}

void TDBQuery::Open() {
    Close();
    if (!FConnection || !FConnection->Connected())
        throw Exception(QStringLiteral("The database connection is not open."));
    if (sqlite3* sqlite = SqliteHandleOf(FConnection->Handle())) {
        FSqlite = std::make_unique<TSqliteStatement>(sqlite, SQL);
        // Qt's driver closes only the handle that no statement holds.
        FSqliteConnection = FConnection;
        FConnection->AddClosingHook(this, [this] {
            FSqlite.reset();
            FSqliteConnection = nullptr;
        });
        return;
    }
    FQuery = std::make_unique<QSqlQuery>(FConnection->Handle());
    FQuery->setForwardOnly(true);
    if (!FQuery->exec(SQL)) {
        QString message = FQuery->lastError().databaseText().trimmed();
        if (message.isEmpty())
            message = FQuery->lastError().text().trimmed();
        FQuery.reset();
        throw Exception(message);
    }
}

bool TDBQuery::Next() {
    if (FSqlite)
        return FSqlite->Next();
    return FQuery && FQuery->next();
}

int TDBQuery::FieldCount() const { return FSqlite ? FSqlite->ColumnCount() : FQuery ? FQuery->record().count() : 0; }

QString TDBQuery::FieldByName(const QString& name) const {
    if (!FQuery && !FSqlite)
        return QString();
    const int index = FSqlite ? FSqlite->IndexOf(name) : FQuery->record().indexOf(name);
    if (index < 0)
        throw Exception(QStringLiteral("Field '") + name + QStringLiteral("' not found"));
    return Field(index);
}

QString TDBQuery::FieldByIndex(int index) const {
    if (!FQuery && !FSqlite)
        return QString();
    if (index < 0 || index >= FieldCount())
        throw Exception(QStringLiteral("Field index %1 out of range").arg(index));
    return Field(index);
}

QString TDBQuery::Field(int index) const {
    return FSqlite ? FSqlite->Value(index).toString() : QueryFieldText(*FQuery, index);
}

void TDBQuery::Close() {
    if (FSqliteConnection)
        FSqliteConnection->RemoveClosingHook(this);
    FSqliteConnection = nullptr;
    FSqlite.reset();
    FQuery.reset();
}
