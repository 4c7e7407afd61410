/*
 * Looks up the columns, indexes or index columns of one table in the database's own catalog and
 * holds the whole answer in memory. Open picks a statement by driver and kind, binds the table and
 * schema, and has Query copy the rows into FRows as upper-cased column name to text. Next and
 * FieldByName then work on that buffer alone, with no further call to the database. The statements
 * of the three dialects share their column aliases, so a caller reads the same fields whichever
 * server answers.
 */
#include "sql/UDBMetaData.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "sql/UDBConnection.h"
#include "sql/UDBQuery.h"
#include "sql/USqliteStatement.h"

namespace {

// An empty schema becomes null through nullif, and coalesce then falls back to current_schema().
// Positive attnum leaves out system columns, and attisdropped leaves out columns that were dropped
// but still have a catalog row. information_schema shows only what the user has rights to, so it
// is left-joined: a column absent there is still listed, with empty length, precision and scale.
const char* const kPgColumns =
    "select a.attname as \"COLUMN_NAME\", format_type(a.atttypid, a.atttypmod) as \"DATA_TYPE\", "
    "coalesce(c.character_maximum_length::text, '') as \"DATA_LENGTH\", "
    "coalesce(c.numeric_precision::text, '') as \"DATA_PRECISION\", "
    "coalesce(c.numeric_scale::text, '') as \"DATA_SCALE\", "
    "case when a.attnotnull then '0' else '1' end as \"NULLABLE\", "
    "coalesce(pg_get_expr(d.adbin, d.adrelid), '') as \"DEFAULT_VALUE\" "
    "from pg_attribute a join pg_class t on t.oid = a.attrelid "
    "join pg_namespace n on n.oid = t.relnamespace "
    "left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
    "left join information_schema.columns c on c.table_schema = n.nspname and c.table_name = t.relname "
    "and c.column_name = a.attname "
    "where a.attnum > 0 and not a.attisdropped and t.relname = ? "
    "and n.nspname = coalesce(nullif(?, ''), current_schema()) order by a.attnum";
const char* const kPgIndexes =
    "select i.relname as \"INDEX_NAME\", case when x.indisunique then 'true' else 'false' end as \"UNIQUE\" "
    "from pg_index x join pg_class t on t.oid = x.indrelid join pg_class i on i.oid = x.indexrelid "
    "join pg_namespace n on n.oid = t.relnamespace "
    "where t.relname = ? and n.nspname = coalesce(nullif(?, ''), current_schema()) order by i.relname";
// indkey holds the key's column numbers in order, and "with ordinality" numbers them so the sort
// can keep that order. An expression key is stored as 0, matches no attribute and gives no row.
const char* const kPgIndexColumns =
    "select i.relname as \"INDEX_NAME\", a.attname as \"COLUMN_NAME\" "
    "from pg_index x join pg_class t on t.oid = x.indrelid join pg_class i on i.oid = x.indexrelid "
    "join pg_namespace n on n.oid = t.relnamespace "
    "cross join lateral unnest(x.indkey) with ordinality as k(attnum, ord) "
    "join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum "
    "where t.relname = ? and n.nspname = coalesce(nullif(?, ''), current_schema()) order by i.relname, k.ord";

// MySQL: names are read as their bytes (the driver decodes text as
// QString::fromUtf8, which drops a leading U+FEFF); rows are grouped and
// sorted by the columns themselves.
const char* const kMyColumns =
    "select cast(COLUMN_NAME as binary) as COLUMN_NAME, DATA_TYPE, "
    "coalesce(CHARACTER_MAXIMUM_LENGTH, '') as DATA_LENGTH, "
    "coalesce(NUMERIC_PRECISION, '') as DATA_PRECISION, coalesce(NUMERIC_SCALE, '') as DATA_SCALE, "
    "case when IS_NULLABLE = 'YES' then '1' else '0' end as NULLABLE, "
    "coalesce(COLUMN_DEFAULT, '') as DEFAULT_VALUE from information_schema.COLUMNS "
    "where TABLE_NAME = ? and TABLE_SCHEMA = coalesce(nullif(?, ''), database()) order by ORDINAL_POSITION";
// STATISTICS has one row per index column, so grouping brings an index on two columns down to one
// row. The "s." prefix makes the grouping and sorting use the table's column and not the binary
// alias of the same name.
const char* const kMyIndexes =
    "select cast(s.INDEX_NAME as binary) as INDEX_NAME, "
    "case when min(NON_UNIQUE) = 0 then 'true' else 'false' end as `UNIQUE` "
    "from information_schema.STATISTICS s where TABLE_NAME = ? "
    "and TABLE_SCHEMA = coalesce(nullif(?, ''), database()) group by s.INDEX_NAME order by s.INDEX_NAME";
const char* const kMyIndexColumns =
    "select cast(s.INDEX_NAME as binary) as INDEX_NAME, cast(s.COLUMN_NAME as binary) as COLUMN_NAME "
    "from information_schema.STATISTICS s where TABLE_NAME = ? "
    "and TABLE_SCHEMA = coalesce(nullif(?, ''), database()) order by s.INDEX_NAME, s.SEQ_IN_INDEX";

// SQLite: the table-valued pragma functions take the table and schema as
// values (bound as UTF-8, read as stored: see TSqliteStatement).
const char* const kLiteColumns =
    "select name as COLUMN_NAME, type as DATA_TYPE, '' as DATA_LENGTH, '' as DATA_PRECISION, '' as DATA_SCALE, "
    "case when \"notnull\" then '0' else '1' end as NULLABLE, coalesce(dflt_value, '') as DEFAULT_VALUE "
    "from pragma_table_info(?, nullif(?, '')) order by cid";
const char* const kLiteIndexes =
    "select name as INDEX_NAME, case when \"unique\" then 'true' else 'false' end as \"UNIQUE\" "
    "from pragma_index_list(?, nullif(?, '')) order by name";
const char* const kLiteIndexColumns =
    "select l.name as INDEX_NAME, c.name as COLUMN_NAME from pragma_index_list(?, nullif(?, '')) l "
    "join pragma_index_info(l.name, nullif(?, '')) c order by l.name, c.seqno";

// A blob as UTF-8 with a leading U+FEFF kept, anything else as its text.
QString FieldText(const QVariant& value) {
    return value.typeId() == QMetaType::QByteArray ? FromUtf8Value(value.toByteArray()) : value.toString();
}

}  // namespace

// Appends to FRows without clearing it, so the caller empties the buffer first. The values are
// bound by position and must follow the order of the placeholders.
void TDBMetaData::Query(const QString& sql, const QStringList& values) {
    if (sqlite3* sqlite = SqliteHandleOf(FConnection->Handle())) {
        TSqliteStatement statement(sqlite, sql, values);
        while (statement.Next()) {
            TRow row;
            for (int i = 0; i < statement.ColumnCount(); ++i)
                row.insert(statement.ColumnName(i).toUpper(), FieldText(statement.Value(i)));
            FRows.push_back(std::move(row));
        }
        return;
    }
    QSqlQuery query(FConnection->Handle());
    // Rows are read once, front to back, and copied, so the driver need not cache them. The mode
    // has to be set before the statement is prepared and run.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw Exception(query.lastError().databaseText().trimmed().isEmpty()
                            ? query.lastError().text()
                            : query.lastError().databaseText().trimmed());
    for (const QString& v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw Exception(query.lastError().databaseText().trimmed().isEmpty()
                            ? query.lastError().text()
                            : query.lastError().databaseText().trimmed());
    while (query.next()) {
        TRow row;
        const QSqlRecord record = query.record();
        // Names are upper-cased here and in FieldByName, which makes the lookup case-insensitive.
        // Byte values, such as MySQL names cast to binary, are decoded directly; other values go
        // through QueryFieldText, which can restore a leading U+FEFF the driver dropped.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toUpper(), query.value(i).typeId() == QMetaType::QByteArray
                                                          ? FromUtf8Value(query.value(i).toByteArray())
                                                          : QueryFieldText(query, i));
        FRows.push_back(std::move(row));
    }
}

void TDBMetaData::Open() {
    // Clearing comes before the checks, so an Open that raises on them does not leave the previous
    // table's rows readable.
    Close();
    if (!FConnection || !FConnection->Connected())
        throw Exception(QStringLiteral("The database connection is not open."));
    const QString driver = TDBConnection::DriverFor(FConnection->ProviderName);
    // The number is the position of the statement in each dialect's array below, so both orders
    // must change together: "indexes" gives 1, which on QMYSQL selects kMyIndexes.
    const int kind = MetaDataKind.compare(QLatin1String("Columns"), Qt::CaseInsensitive) == 0        ? 0
                     : MetaDataKind.compare(QLatin1String("Indexes"), Qt::CaseInsensitive) == 0      ? 1
                     : MetaDataKind.compare(QLatin1String("IndexColumns"), Qt::CaseInsensitive) == 0 ? 2
                                                                                                     : -1;
    if (kind < 0)
        throw Exception(QStringLiteral("Unknown metadata kind \"") + MetaDataKind + QStringLiteral("\"."));
    const char* const* set = nullptr;
    static const char* const pg[] = {kPgColumns, kPgIndexes, kPgIndexColumns};
    static const char* const my[] = {kMyColumns, kMyIndexes, kMyIndexColumns};
    static const char* const lite[] = {kLiteColumns, kLiteIndexes, kLiteIndexColumns};
    if (driver == QLatin1String("QPSQL"))
        set = pg;
    else if (driver == QLatin1String("QMYSQL"))
        set = my;
    else if (driver == QLatin1String("QSQLITE"))
        set = lite;
    else
        throw Exception(QStringLiteral("No metadata for \"") + FConnection->ProviderName + QStringLiteral("\"."));
    // Keys are upper case because SetRestriction stores them so. A restriction that was not set
    // reads as an empty string: for the schema that means the default one, for the table it
    // matches nothing and yields no rows.
    const QString table = FRestrictions.value(QStringLiteral("TABLE_NAME"));
    const QString schema = FRestrictions.value(QStringLiteral("TABLE_SCHEMA"));
    const QString sql = QString::fromLatin1(set[kind]);
    QStringList values{table, schema};
    // With table "orders" and schema "main", two placeholders bind orders, main and three bind
    // orders, main, main. The count takes in any question mark in the text, so a statement must
    // not contain one inside a literal.
    if (sql.count(u'?') == 3)
        values << schema;
    Query(sql, values);
}

// FAt starts at -1, before the first row. With two rows it goes to 0, then 1, then to 2 with
// false, and further calls leave it there.
bool TDBMetaData::Next() {
    if (FAt + 1 >= qsizetype(FRows.size())) {
        FAt = qsizetype(FRows.size());
        return false;
    }
    ++FAt;
    return true;
}

// Gives an empty string before the first row, after the last one and for an unknown name, where
// TDBQuery would raise; a misspelt field therefore looks like an empty value.
QString TDBMetaData::FieldByName(const QString& name) const {
    if (FAt < 0 || FAt >= qsizetype(FRows.size()))
        return QString();
    return FRows[size_t(FAt)].value(name.toUpper());
}

// The kind, restrictions and connection stay, so Open can be called again to reread the same
// table.
void TDBMetaData::Close() {
    FRows.clear();
    FAt = -1;
}
