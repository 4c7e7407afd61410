/*
 * Builds the pieces of SQL that Oracle words in its own way, as text only; nothing here runs a
 * statement. Column names pass through QuoteName and formats through StringLiteral before they are
 * joined in. The date function chosen by field type is meant for a form in to_date's language,
 * while InstantExpr writes function and form together. UseDirectLoad alone looks outside the
 * arguments, at the installed client.
 */
#include "sql/UOracleDBHelper.h"

#include "sql/UDBConnection.h"
#include "sql/UOraUtil.h"

QString TOracleDBHelper::GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                      const QStringList& columns, const QStringList& values) const {
    const int k = KeyIndex(key, columns);
    CheckHasNonKeyColumn(key, columns);
    QStringList quoted;
    // Fills quoted as well as returning the SET list, so it has to run before quoted[k] is read
    // below.
    const QStringList sets = QuotedSets(columns, values, k, quoted);
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("MERGE INTO ") + GetQualifiedName(schema, table) + QStringLiteral(" USING dual ON (") +
           quoted[k] + QLatin1Char('=') + KeyCompareValue(values, columns, k) + QStringLiteral(")") + crlf +
           QStringLiteral("WHEN MATCHED THEN UPDATE SET ") + sets.join(QLatin1Char(',')) + crlf +
           QStringLiteral("WHEN NOT MATCHED THEN INSERT (") + quoted.join(QLatin1Char(',')) + QStringLiteral(")") +
           crlf + QStringLiteral("VALUES (") + JoinedValues(values, columns) + QStringLiteral(")");
}

QString TOracleDBHelper::GetStringToDateFunction(TFieldType fieldType) const {
    switch (fieldType) {
    case ftDate:
    case ftTime:
    case ftDateTime: return QStringLiteral("to_date");
    case ftTimeStamp: return QStringLiteral("to_timestamp");
    case ftTimeStampOffset: return QStringLiteral("to_timestamp_tz");
    // Empty means that the type has no conversion function.
    default: return QString();
    }
}

QString TOracleDBHelper::LimitRows(const QString& query, int count) const {
    const QString n = QString::number(count);
    // "select * from t" with 10 becomes "select * from t where ROWNUM <= 10". The word is looked
    // for anywhere, so a name that contains it also leads to the sub-query.
    if (!query.toLower().contains(QLatin1String("where")))
        return query + QStringLiteral(" where") + QStringLiteral(" ROWNUM <= ") + n;
    return QStringLiteral("select * from (") + query + QStringLiteral(") where ROWNUM <= ") + n;
}

QString TOracleDBHelper::GetDateColumnExpr(const QString& column, const QString& format) const {
    const QString q = QuoteName(column);
    if (format.isEmpty() || format.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        return q;
    // The column's own name is repeated as alias, so the result keeps it. Both arguments go in at
    // once, so a "%1" inside the format stays as it is.
    return QStringLiteral("to_char(%1,%2) %1").arg(q, StringLiteral(format));
}

QString TOracleDBHelper::GetNumberColumnExpr(const QString& column, const QString& format) const {
    const QString q = QuoteName(column);
    if (format.isEmpty())
        return q;
    // to_char leaves a leading blank for the sign; ltrim takes it off.
    return QStringLiteral("ltrim(to_char(%1,%2)) %1").arg(q, StringLiteral(format));
}

bool TOracleDBHelper::CanCountRecords(TObject*, const QString& query) const {
    const QString q = query.toLower();
    return !q.contains(QLatin1String(" pivot")) && !q.contains(QLatin1String(" unpivot"));
}

bool TOracleDBHelper::UseDirectLoad(TObject* connection) const {
    if (!OraUtil::HasSqlLoader())
        return false;
    const auto* db = dynamic_cast<const TDBConnection*>(connection);
    // No connection, another kind of object or an unset option all give an empty text, which
    // counts as allowed.
    const QString direct = db ? db->SpecificOptions.value(QStringLiteral("Direct")) : QString();
    return direct.toLower() != QLatin1String("false");
}

QString TOracleDBHelper::InstantExpr(const TZonedTime& time) const {
    const QString fraction = time.Fraction.isEmpty() ? QString() : QStringLiteral(".FF");
    return QStringLiteral("(TO_TIMESTAMP_TZ(") +
           StringLiteral(time.ClockText(9) + QLatin1Char(' ') + time.OffsetText()) +
           QStringLiteral(",'YYYY-MM-DD HH24:MI:SS") + fraction + QStringLiteral(" TZH:TZM') AT LOCAL)");
}
