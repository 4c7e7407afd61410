/*
 * Writes PostgreSQL's literals, upsert and date expressions as text. StringLiteral is the base of
 * the others: the date expressions pass their forms or clock texts through it, so its quoting
 * rules hold there too.
 */
#include "sql/UPostgresDBHelper.h"

QString TPostgresDBHelper::StringLiteral(const QString& text) const {
    CheckNoNul(text);
    if (!text.contains(QLatin1Char('\\')))
        return TDBHelper::StringLiteral(text);
    QString s = text;
    // Inside E'...' a backslash starts an escape, so each one is doubled: a\b is written E'a\\b'.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("E'") + s + QLatin1Char('\'');
}

QString TPostgresDBHelper::GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                        const QStringList& columns, const QStringList& values) const {
    const int k = KeyIndex(key, columns);
    CheckHasNonKeyColumn(key, columns);
    const QString qn = GetQualifiedName(schema, table);
    QStringList quoted;
    const QStringList sets = QuotedSets(columns, values, k, quoted);
    // RETURNING hands the updated rows to upsert; the insert then adds a row only when there were
    // none. SELECT stands in place of VALUES because it can carry that WHERE.
    return QStringLiteral("WITH upsert AS (UPDATE ") + qn + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
           QStringLiteral(" WHERE ") + quoted[k] + QLatin1Char('=') + KeyCompareValue(values, columns, k) +
           QStringLiteral(" RETURNING *)\r\nINSERT INTO ") + qn + QStringLiteral(" (") + quoted.join(QLatin1Char(',')) +
           QStringLiteral(") SELECT ") + JoinedValues(values, columns) +
           QStringLiteral(" WHERE NOT EXISTS (SELECT * FROM upsert)");
}

QString TPostgresDBHelper::StringToDateExpr(const QString& function, const QString& value, const QString& form) const {
    // For the form YYYY-MM-DD this gives to_timestamp(value||' +00','YYYY-MM-DD TZH'); value is
    // SQL text already and is not quoted here.
    return QStringLiteral("(") + function + QLatin1Char('(') + value + QStringLiteral("||' +00',") +
           StringLiteral(form + QStringLiteral(" TZH")) + QStringLiteral(") AT TIME ZONE 'UTC')");
}

QString TPostgresDBHelper::InstantExpr(const TZonedTime& time) const {
    // US reads microseconds, which matches the six digits asked of ClockText.
    const QString fraction = time.Fraction.isEmpty() ? QString() : QStringLiteral(".US");
    return QStringLiteral("to_timestamp(") + StringLiteral(time.ClockText(6) + time.OffsetText()) +
           QStringLiteral(",'YYYY-MM-DD HH24:MI:SS") + fraction + QStringLiteral("TZH:TZM')");
}
