#include "sql/UDBQuery.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <dlfcn.h>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "sql/UDBConnection.h"

namespace {

// A function of a client library that a Qt driver has loaded; null when the
// library is not loaded. The driver keeps the library loaded while its result lives.
template <typename F>
F LoadedSymbol(std::initializer_list<const char*> libraries, const char* name) {
    for (const char* library : libraries) {
        if (void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD)) {
            void* symbol = dlsym(handle, name);
            dlclose(handle);
            if (symbol)
                return reinterpret_cast<F>(symbol);
        }
    }
    return nullptr;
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
        static const std::initializer_list<const char*> pq = {"libpq.so.5"};
        using TCount = int (*)(const void*);
        using TValue = char* (*)(const void*, int, int);
        using TLength = int (*)(const void*, int, int);
        const auto ntuples = LoadedSymbol<TCount>(pq, "PQntuples");
        const auto nfields = LoadedSymbol<TCount>(pq, "PQnfields");
        const auto getvalue = LoadedSymbol<TValue>(pq, "PQgetvalue");
        const auto getlength = LoadedSymbol<TLength>(pq, "PQgetlength");
        const auto getisnull = LoadedSymbol<TLength>(pq, "PQgetisnull");
        const void* result = *static_cast<void* const*>(handle.constData());
        if (!ntuples || !nfields || !getvalue || !getlength || !getisnull || !result || index >= nfields(result))
            return false;
        // A forward-only query holds one row at a time; any other all of them.
        const int rows = ntuples(result);
        const int row = rows == 1 ? 0 : query.at();
        if (row >= rows || getisnull(result, row, index) || getlength(result, row, index) < 3)
            return false;
        const char* const value = getvalue(result, row, index);
        if (!QByteArrayView(value, 3).startsWith(kMark))
            return false;
        bytes = QByteArray(value, getlength(result, row, index));
        return true;
    }
    if (qstrcmp(type, "st_mysql_res*") == 0 || qstrcmp(type, "MYSQL_RES*") == 0) {
        static const std::initializer_list<const char*> my = {"libmariadb.so.3", "libmysqlclient.so.21"};
        using TRows = unsigned long long (*)(void*);
        using TFields = unsigned int (*)(void*);
        using TLengths = unsigned long* (*)(void*);
        using TSeek = void (*)(void*, unsigned long long);
        using TFetch = char** (*)(void*);
        using TTell = void* (*)(void*);
        using TRowSeek = void* (*)(void*, void*);
        const auto numRows = LoadedSymbol<TRows>(my, "mysql_num_rows");
        const auto numFields = LoadedSymbol<TFields>(my, "mysql_num_fields");
        const auto fetchLengths = LoadedSymbol<TLengths>(my, "mysql_fetch_lengths");
        const auto dataSeek = LoadedSymbol<TSeek>(my, "mysql_data_seek");
        const auto fetchRow = LoadedSymbol<TFetch>(my, "mysql_fetch_row");
        const auto rowTell = LoadedSymbol<TTell>(my, "mysql_row_tell");
        const auto rowSeek = LoadedSymbol<TRowSeek>(my, "mysql_row_seek");
        void* result = *static_cast<void* const*>(handle.constData());
        // The driver stores a result whole; a prepared statement's holds no rows.
        if (!numRows || !numFields || !fetchLengths || !dataSeek || !fetchRow || !rowTell || !rowSeek || !result ||
            unsigned(index) >= numFields(result) || static_cast<unsigned long long>(query.at()) >= numRows(result))
            return false;
        // The current row's lengths tell whether the text lost anything; the
        // row's values only through a walk to it.
        const unsigned long* lengths = fetchLengths(result);
        if (!lengths || qsizetype(lengths[index]) == decoded.toUtf8().size())
            return false;
        void* const cursor = rowTell(result);
        dataSeek(result, static_cast<unsigned long long>(query.at()));
        char** const row = fetchRow(result);
        lengths = row ? fetchLengths(result) : nullptr;
        if (lengths && row[index])
            bytes = QByteArray(row[index], qsizetype(lengths[index]));
        rowSeek(result, cursor);  // where the driver left it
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

TDBQuery::~TDBQuery() = default;

void TDBQuery::Execute() {
    Open();
    Close();
}

void TDBQuery::Open() {
    if (!FConnection || !FConnection->Connected())
        throw Exception(QStringLiteral("The database connection is not open."));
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

bool TDBQuery::Next() { return FQuery && FQuery->next(); }

QString TDBQuery::FieldByName(const QString& name) const {
    if (!FQuery)
        return QString();
    const int index = FQuery->record().indexOf(name);
    if (index < 0)
        throw Exception(QStringLiteral("Field '") + name + QStringLiteral("' not found"));
    return QueryFieldText(*FQuery, index);
}

QString TDBQuery::FieldByIndex(int index) const {
    if (!FQuery)
        return QString();
    if (index < 0 || index >= FQuery->record().count())
        throw Exception(QStringLiteral("Field index %1 out of range").arg(index));
    return QueryFieldText(*FQuery, index);
}

void TDBQuery::Close() { FQuery.reset(); }
