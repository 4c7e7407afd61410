/*
 * Maps database names between their spellings, sorts field types into classes and builds parameter
 * names and connection texts. The name lookups walk small tables and hand back their input when
 * nothing matches, so an unknown provider passes through unchanged. The functions keep no state
 * beyond those constant tables.
 */
#include "framework/core/UDBUtil.h"

#include <utility>

QString ProviderDisplayName(const QString& key) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"MsSql", "SQL Server"}, {"Mysql", "MySQL"}, {"Postgres", "PostgreSQL"}, {"Sqlite", "SQLite"}};
    for (const auto& [k, v] : kNames)
        if (key == QLatin1String(k))
            return QString::fromLatin1(v);
    return key;
}

// The comparison is exact and respects case: "PG" gives "Postgres", while "pg" comes back as it
// is.
QString ProviderFromAbbreviation(const QString& text) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"My", "Mysql"}, {"Ora", "Oracle"}, {"PG", "Postgres"}, {"Sql", "MsSql"}, {"Mdb", "Access"}};
    for (const auto& [k, v] : kNames)
        if (text == QLatin1String(k))
            return QString::fromLatin1(v);
    return text;
}

QString ProviderFromText(const QString& text) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"}};
    const QString lower = text.toLower();
    // The first table entry found anywhere in the text wins, so the order of the table decides for
    // a text that contains two of the names.
    for (const auto& [k, v] : kNames)
        if (lower.contains(QLatin1String(k)))
            return QString::fromLatin1(v);
    return text;
}

// For example, "MySQL 8" with the suffix "Query" gives "UMysqlQuery.TMysqlQuery".
QString ProviderClassName(const QString& text, const QString& suffix) {
    const QString t = ProviderFromText(text);
    return u'U' + t + suffix + u'.' + u'T' + t + suffix;
}

bool IsBinaryFieldType(TFieldType type) {
    return type == ftVarBytes || type == ftBlob || type == ftGraphic || type == ftOraBlob;
}

bool IsMemoFieldType(TFieldType type) {
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

bool IsBlobFieldType(TFieldType type) { return IsBinaryFieldType(type) || IsMemoFieldType(type); }

bool IsDateTimeFieldType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp || type == ftTimeStampOffset;
}

// A field type missing from this list counts as not numeric, so a new numeric type must be added
// here.
bool IsNumericFieldType(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint: return true;
    default: return false;
    }
}

// For example, "Unit Price/kg" becomes "Unit_Price/kg", is cut to "Unit_Price" and ends as
// "p_Unit_Price_0".
QString ColumnToParamName(const QString& columnName) {
    QString s = columnName;
    s.replace(u' ', u'_');
    for (QChar c : QStringLiteral(".-:\"\\?|`~!@#$%^&*()[]<>'"))
        s.replace(c, u'_');
    // Line breaks are removed, not replaced, so a name split over two lines closes up without an
    // underscore.
    s.remove(u'\n');
    s.remove(u'\r');
    const qsizetype slash = s.indexOf(u'/');
    if (slash >= 0)
        s.truncate(slash);
    s = QStringLiteral("p_") + s;
    // The limit counts the "p_" prefix, so 26 characters of the name remain; the "_0" added below
    // brings the result to 30.
    if (s.size() > 28)
        s.truncate(28);
    return s + QStringLiteral("_0");
}

QString ConnectionDescription(const QString& userName, const QString& server, int port, const QString& database) {
    QString s;
    if (!userName.isEmpty())
        s += userName + u'@';
    if (!server.isEmpty())
        s += server + u':';
    if (port > 0)
        s += QString::number(port) + u':';
    if (!database.isEmpty())
        s += database;
    // With a server but neither port nor database, "db:" is left at this point and becomes "db".
    if (s.endsWith(u':'))
        s.chop(1);
    return s;
}
