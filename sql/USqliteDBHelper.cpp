#include "sql/USqliteDBHelper.h"

QString TSqliteDBHelper::QuoteName(const QString& name) const {
    if (name.contains(QLatin1Char(']')))
        return QuoteWith(name, QLatin1Char('"'), QLatin1Char('"'));
    return QuoteWith(name, QLatin1Char('['), QLatin1Char(']'));
}

QString TSqliteDBHelper::StringLiteral(const QString& text) const {
    if (!text.contains(QStringLiteral("\r\n")))
        return TDBHelper::StringLiteral(text);
    // Each CR that ends a line stands as a mark that replace() turns back
    // into a CR: one call whatever the count, where a chain of "||char(13)||"
    // grows SQLite's expression tree past its depth limit. The mark is absent
    // from the text and no end of it begins it, so no other place reads as one.
    QString mark = QStringLiteral("{r}");
    for (int n = 1; text.contains(mark); ++n)
        mark = QStringLiteral("{r%1}").arg(n);
    QString marked = text;
    marked.replace(QStringLiteral("\r\n"), mark + QLatin1Char('\n'));
    return QStringLiteral("replace(") + TDBHelper::StringLiteral(marked) + QLatin1Char(',') +
           TDBHelper::StringLiteral(mark) + QStringLiteral(",char(13))");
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
