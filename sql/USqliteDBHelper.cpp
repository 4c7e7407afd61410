#include "sql/USqliteDBHelper.h"

QString TSqliteDBHelper::QuoteName(const QString& name) const {
    if (name.contains(QLatin1Char(']')))
        return QuoteWith(name, QLatin1Char('"'), QLatin1Char('"'));
    return QuoteWith(name, QLatin1Char('['), QLatin1Char(']'));
}

QString TSqliteDBHelper::StringLiteral(const QString& text) const {
    if (!text.contains(QLatin1Char('\r')))
        return TDBHelper::StringLiteral(text);
    const QStringList parts = text.split(QLatin1Char('\r'));
    QStringList literals;
    for (const QString& part : parts)
        literals << TDBHelper::StringLiteral(part);
    return QLatin1Char('(') + literals.join(QStringLiteral("||char(13)||")) + QLatin1Char(')');
}

QString TSqliteDBHelper::GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                      const QStringList& columns, const QStringList& values) const {
    KeyIndex(key, columns);
    QStringList quoted;
    for (const QString& c : columns)
        quoted << QuoteName(c);
    return QStringLiteral("INSERT OR REPLACE INTO ") + GetQualifiedName(schema, table) + QStringLiteral(" (") +
           quoted.join(QLatin1Char(',')) + QStringLiteral(")\r\nVALUES (") + values.join(QLatin1Char(',')) +
           QLatin1Char(')');
}
