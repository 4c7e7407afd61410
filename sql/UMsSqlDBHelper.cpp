#include "sql/UMsSqlDBHelper.h"

QString TMsSqlDBHelper::StringLiteral(const QString& text) const {
    CheckNoNul(text);
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() > 0x7f) {
            ascii = false;
            break;
        }
    return (ascii ? QStringLiteral("'") : QStringLiteral("N'")) + EscapeString(text) + QLatin1Char('\'');
}

QString TMsSqlDBHelper::GetParamExpr(const QString& paramName, const QString& columnType) const {
    return QStringLiteral("convert(") + columnType + QStringLiteral(",:") + paramName + QLatin1Char(')');
}

QString TMsSqlDBHelper::GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                     const QStringList& columns, const QStringList& values) const {
    const int k = KeyIndex(key, columns);
    const QString qn = GetQualifiedName(schema, table);
    const QString qk = QuoteName(key);
    QStringList quoted, sets;
    for (int i = 0; i < columns.size(); ++i) {
        quoted << QuoteName(columns[i]);
        sets << quoted.last() + QLatin1Char('=') + values.value(i);
    }
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("if not exists (select 1 from ") + qn + QStringLiteral(" where ") + qk + QLatin1Char('=') +
           values.value(k) + QStringLiteral(")") + crlf + QStringLiteral("\tinsert into ") + qn + QStringLiteral(" (") +
           quoted.join(QLatin1Char(',')) + QStringLiteral(") values (") + values.join(QLatin1Char(',')) +
           QStringLiteral(")") + crlf + QStringLiteral("else") + crlf + QStringLiteral("\tupdate ") + qn +
           QStringLiteral(" set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where ") + qk + QLatin1Char('=') +
           values.value(k);
}
