/*
 * Turns values into Transact-SQL text: string and date literals, converted parameters, and a
 * statement that inserts or updates one row. The literals come complete with quotes and casts. The
 * upsert puts its values into the SET list as they are, so they must already be SQL expressions.
 */
#include "sql/UMsSqlDBHelper.h"

QString TMsSqlDBHelper::StringLiteral(const QString& text) const {
    CheckNoNul(text);
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() > 0x7f) {
            ascii = false;
            break;
        }
    // One character above 0x7f gives every piece the N prefix, so the joined parts share one type.
    const QString open = ascii ? QStringLiteral("'") : QStringLiteral("N'");
    // A backslash just before a line break inside a literal continues the
    // line: the engine drops both. The literal ends after such a backslash and
    // the next one starts with the break, joined as varchar(max) so that no
    // part is cut at 8000 bytes.
    QStringList pieces;
    qsizetype from = 0;
    // The raw text is cut before EscapeString doubles the quotes, so no doubled pair is split. For
    // a, backslash, CR, LF, b the cut comes at i = 1: the first piece is 'a\' and the last holds
    // CR, LF and b.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char('\\') && (text[i + 1] == QLatin1Char('\r') || text[i + 1] == QLatin1Char('\n'))) {
            pieces << open + EscapeString(text.mid(from, i + 1 - from)) + QLatin1Char('\'');
            from = i + 1;
        }
    const QString last = open + EscapeString(text.mid(from)) + QLatin1Char('\'');
    if (pieces.isEmpty())
        return last;
    pieces << last;
    // Casting the first piece is enough: "+" works from the left, so each partial result already
    // has the max type.
    pieces[0] = QStringLiteral("CAST(") + pieces[0] +
                (ascii ? QStringLiteral(" AS varchar(max))") : QStringLiteral(" AS nvarchar(max))"));
    return pieces.join(QLatin1Char('+'));
}

QString TMsSqlDBHelper::DateTimeLiteral(const QDate& date, const QTime& time, const QString& fraction, bool hasDate,
                                        bool hasTime) const {
    if (hasDate && !hasTime)
        return QLatin1Char('\'') + date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
    const QString text = IsoDateTime(date, time, fraction, hasDate, hasTime, QStringLiteral("T"), 7);
    // A time without a date stays a plain literal however long its fraction, since datetime2 would
    // add a date to it.
    if (!hasDate || fraction.size() <= 3)
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    return QStringLiteral("CAST('") + text + QStringLiteral("' AS datetime2(7))");
}

QString TMsSqlDBHelper::GetParamExpr(const QString& paramName, const QString& columnType) const {
    return QStringLiteral("convert(") + columnType + QStringLiteral(",:") + paramName + QLatin1Char(')');
}

QString TMsSqlDBHelper::GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                     const QStringList& columns, const QStringList& values) const {
    // The position k serves columns and values alike, so both lists must run in the same order.
    const int k = KeyIndex(key, columns);
    const QString qn = GetQualifiedName(schema, table);
    const QString qk = QuoteName(columns[k]);
    QStringList quoted, sets;
    for (int i = 0; i < columns.size(); ++i) {
        quoted << QuoteName(columns[i]);
        sets << quoted.last() + QLatin1Char('=') + values.value(i);
    }
    const QString crlf = QStringLiteral("\r\n");
    // The existence test and the update compare the key with the same expression, so both look for
    // the same row. The SET list includes the key column itself.
    return QStringLiteral("if not exists (select 1 from ") + qn + QStringLiteral(" where ") + qk + QLatin1Char('=') +
           KeyCompareValue(values, columns, k) + QStringLiteral(")") + crlf + QStringLiteral("\tinsert into ") + qn +
           QStringLiteral(" (") + quoted.join(QLatin1Char(',')) + QStringLiteral(") values (") +
           JoinedValues(values, columns) + QStringLiteral(")") + crlf + QStringLiteral("else") + crlf +
           QStringLiteral("\tupdate ") + qn + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) +
           QStringLiteral(" where ") + qk + QLatin1Char('=') + KeyCompareValue(values, columns, k);
}
