/*
 * Collects a table's columns and indexes from metadata rows into lists of "name=value" entries.
 * GetTableInfo runs LoadColumns, LoadIndexes and LoadExtra in that order on one TTableInfo, while
 * GetUniqueColumns runs LoadIndexes alone on a temporary one. The provider subclasses differ in
 * how they strip quotes from a name before the lookup. SetConnection comes first, as it supplies
 * both the connection for the readers and the helper that GetDropTableSql quotes with.
 */
#include "sql/UDBDictionary.h"

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "sql/UDBConnection.h"
#include "sql/UDBHelper.h"
#include "sql/UDBMetaData.h"
#include "sql/UDBObjectFactory.h"

namespace {

// Strips one pair of quotes and turns doubled closing quotes into single ones: "a""b" becomes a"b.
// A name without both quotes comes back unchanged.
QString Unquote(const QString& name, QChar open, QChar close) {
    if (name.size() >= 2 && name.front() == open && name.back() == close)
        return name.mid(1, name.size() - 2).replace(QString(close) + close, QString(close));
    return name;
}

// One reader serves several kinds in turn, so it is closed and its old restrictions are cleared
// before the new ones are set.
void OpenMetaData(TDBMetaData& meta, const QString& kind, const QString& schema, const QString& table) {
    meta.Close();
    meta.MetaDataKind = kind;
    meta.ClearRestrictions();
    meta.SetRestriction(QStringLiteral("TABLE_SCHEMA"), schema);
    meta.SetRestriction(QStringLiteral("TABLE_NAME"), table);
    meta.Open();
}

QString TypeTextOfRow(const TDBMetaData& meta, bool tableInfo) {
    return TDBDictionary::ColumnTypeText(
        meta.FieldByName(QStringLiteral("DATA_TYPE")), meta.FieldByName(QStringLiteral("DATA_PRECISION")),
        meta.FieldByName(QStringLiteral("DATA_SCALE")), meta.FieldByName(QStringLiteral("DATA_LENGTH")), tableInfo);
}

}  // namespace

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TDBConnection* connection) {
    // Just the pointer is kept, so the connection must outlive its use here. A null connection
    // drops the helper too.
    FConnection = connection;
    FHelper = connection ? TDBObjectFactory::CreateDBHelper(connection->ProviderName) : nullptr;
}

// Lower-cases the type and adds a size where the type takes one: DECIMAL with precision 10 and no
// scale gives decimal(10,0), and varchar with length -1 gives varchar(MAX) in the table info form.
QString TDBDictionary::ColumnTypeText(const QString& dataType, const QString& precision, const QString& scale,
                                      const QString& length, bool tableInfo) {
    const QString t = dataType.toLower();
    const QString l = tableInfo && length == QLatin1String("-1") ? QStringLiteral("MAX") : length;
    // An empty size gives the bare type instead of empty brackets.
    auto with = [&t](const QString& inner) { return inner.isEmpty() ? t : t + u'(' + inner + u')'; };
    if (t == QLatin1String("decimal") || t == QLatin1String("numeric"))
        return precision.isEmpty() ? t : with(precision + u',' + (scale.isEmpty() ? QStringLiteral("0") : scale));
    if (t == QLatin1String("varchar") || t == QLatin1String("nvarchar") || t == QLatin1String("vargraphic") ||
        t == QLatin1String("varbinary"))
        return with(l);
    // These two carry their length in the table info form only.
    if (t == QLatin1String("varchar2") || t == QLatin1String("nvarchar2"))
        return tableInfo ? with(l) : t;
    if (t == QLatin1String("char") || t == QLatin1String("nchar"))
        return with(length);
    return t;
}

// Names match without regard to case and the first match is rewritten with the new spelling, so a
// list filled through here holds one entry per name. An empty value for an absent name adds
// nothing.
void TDBDictionary::SetValue(QStringList& list, const QString& name, const QString& value) {
    const QString prefix = name + u'=';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).startsWith(prefix, Qt::CaseInsensitive)) {
            if (value.isEmpty())
                list.removeAt(i);
            else
                list[i] = prefix + value;
            return;
        }
    }
    if (!value.isEmpty())
        list << prefix + value;
}

// An absent name and an entry with nothing after its equals sign both give an empty text, so
// callers can't tell them apart.
QString TDBDictionary::Value(const QStringList& list, const QString& name) {
    const QString prefix = name + u'=';
    for (const QString& entry : list)
        if (entry.startsWith(prefix, Qt::CaseInsensitive))
            return entry.mid(prefix.size());
    return QString();
}

void TDBDictionary::LoadColumns(const QString& schema, const QString& table, TTableInfo& info) {
    TDBMetaData meta(FConnection);
    OpenMetaData(meta, QStringLiteral("Columns"), NormalizeName(schema), NormalizeName(table));
    while (meta.Next()) {
        const QString name = meta.FieldByName(QStringLiteral("COLUMN_NAME"));
        info.Columns << name;
        SetValue(info.ColumnTypes, name, TypeTextOfRow(meta, true));
        SetValue(info.Nullables, name,
                 meta.FieldByName(QStringLiteral("NULLABLE")) == QLatin1String("0") ? QStringLiteral("-1")
                                                                                    : QStringLiteral("0"));
        // LoadIndexes later adds entries under index names to this same list, so a name in
        // IndexKinds is not necessarily a column.
        SetValue(info.IndexKinds, name, QStringLiteral("No"));
        // SetValue stores no empty values, so a column without a default has no entry here.
        SetValue(info.Defaults, name, meta.FieldByName(QStringLiteral("DEFAULT_VALUE")));
    }
    meta.Close();
}

void TDBDictionary::LoadIndexes(const QString& schema, const QString& table, TTableInfo& info) {
    TDBMetaData meta(FConnection);
    OpenMetaData(meta, QStringLiteral("Indexes"), NormalizeName(schema), NormalizeName(table));
    while (meta.Next()) {
        const bool unique =
            meta.FieldByName(QStringLiteral("UNIQUE")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        SetValue(info.IndexKinds, meta.FieldByName(QStringLiteral("INDEX_NAME")),
                 unique ? QStringLiteral("UNIQUE") : QStringLiteral("NON_UNIQUE"));
    }
    OpenMetaData(meta, QStringLiteral("IndexColumns"), schema, table);
    while (meta.Next()) {
        const QString index = meta.FieldByName(QStringLiteral("INDEX_NAME"));
        const QString column = meta.FieldByName(QStringLiteral("COLUMN_NAME"));
        const QString current = Value(info.IndexColumns, index);
        // The rows bring one column each and are joined in the order they arrive: rows a and b of
        // index ix end as "ix=a,b".
        SetValue(info.IndexColumns, index, current.isEmpty() ? column : current + u',' + column);
    }
    meta.Close();
}

// Does nothing by default. GetTableInfo calls it last, so an override finds columns and indexes
// already loaded.
void TDBDictionary::LoadExtra(const QString&, const QString&, TTableInfo&) {}

QStringList TDBDictionary::GetDBFieldTypes(const QString& schema, const QString& table) {
    TLog::Global()->Info(QStringLiteral("TDBDictionary.GetDBFieldTypes: ") + NormalizeName(schema) + u'.' +
                         NormalizeName(table));
    TDBMetaData meta(FConnection);
    OpenMetaData(meta, QStringLiteral("Columns"), NormalizeName(schema), NormalizeName(table));
    // The types take the form without table info here, so a varchar2 column is listed without its
    // length.
    QStringList types;
    while (meta.Next())
        SetValue(types, meta.FieldByName(QStringLiteral("COLUMN_NAME")), TypeTextOfRow(meta, false));
    return types;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const QString& schema, const QString& table) {
    TLog::Global()->Info(QStringLiteral("TDBDictionary.GetTableInfo: ") + NormalizeName(schema) + u'.' +
                         NormalizeName(table));
    auto info = std::make_unique<TTableInfo>();
    // The names are stored as given, with any quotes they came in.
    info->Schema = schema;
    info->TableName = table;
    LoadColumns(schema, table, *info);
    LoadIndexes(schema, table, *info);
    LoadExtra(schema, table, *info);
    return info;
}

// A column counts when a unique index covers it alone: an index over a yields a, one over a,b is
// skipped because neither column is unique by itself. Two such indexes on one column list it
// twice.
QStringList TDBDictionary::GetUniqueColumns(const QString& schema, const QString& table) {
    TTableInfo info;
    LoadIndexes(schema, table, info);
    QStringList columns;
    for (const QString& entry : info.IndexKinds) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0 || entry.mid(eq + 1) != QLatin1String("UNIQUE"))
            continue;
        // IndexKinds and IndexColumns share the index name as their key, which links an index's
        // kind to its columns.
        const QString indexColumns = Value(info.IndexColumns, entry.left(eq));
        if (!indexColumns.isEmpty() && !indexColumns.contains(u','))
            columns << indexColumns;
    }
    return columns;
}

QString TDBDictionary::GetDropTableSql(const QString& schema, const QString& table) {
    // The helper exists only after SetConnection was given a connection; without one there is no
    // dialect to quote the names in.
    if (!FHelper)
        throw Exception(QStringLiteral("The dictionary has no connection."));
    return QStringLiteral("drop table ") + FHelper->GetQualifiedName(schema, table);
}

QString TPostgresDBDictionary::NormalizeName(const QString& name) const { return Unquote(name, u'"', u'"'); }
QString TMysqlDBDictionary::NormalizeName(const QString& name) const { return Unquote(name, u'`', u'`'); }
// Double quotes are tried first, then square brackets; a name in neither stays as it is.
QString TSqliteDBDictionary::NormalizeName(const QString& name) const {
    return Unquote(Unquote(name, u'"', u'"'), u'[', u']');
}
