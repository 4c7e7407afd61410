/*
 * Writes values and statements as MySQL text: strings, numbers, zoned times and upserts, and
 * adjusts column types for wide tables. StringLiteral is the common ground, since numbers that fit
 * no exact decimal and the parts of a zoned time go through it.
 */
#include "sql/UMysqlDBHelper.h"

#include <algorithm>

#include "common/src/base/UException.h"

QString TMysqlDBHelper::EscapeString(const QString& text) const {
    QString s;
    s.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            s += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\''))
            s += QStringLiteral("''");
        else if (c.unicode() == 0)
            s += QStringLiteral("\\0");
        else
            s += c;
    }
    return s;
}

QString TMysqlDBHelper::StringLiteral(const QString& text) const {
    CheckNoNul(text);
    auto special = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('\r'); };
    // Text without a backslash or carriage return stays one ordinary literal; the rest is for the
    // other case.
    if (std::none_of(text.begin(), text.end(), special))
        return TDBHelper::StringLiteral(text);
    QStringList parts;
    QString run;
    for (QChar c : text) {
        if (!special(c)) {
            run += c;
            continue;
        }
        // The collected run is written before each special character, and an empty run is skipped.
        // So a\b becomes CONCAT('a',CHAR(92 USING utf8mb4),'b').
        if (!run.isEmpty())
            parts << TDBHelper::StringLiteral(run);
        run.clear();
        parts << (c == QLatin1Char('\\') ? QStringLiteral("CHAR(92 USING utf8mb4)")
                                         : QStringLiteral("CHAR(13 USING utf8mb4)"));
    }
    if (!run.isEmpty())
        parts << TDBHelper::StringLiteral(run);
    return QStringLiteral("CONCAT(") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString TMysqlDBHelper::GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                     const QStringList& columns, const QStringList& values) const {
    // DUAL is MySQL's dummy table; it gives a SELECT of constants the FROM clause that a WHERE can
    // follow.
    return UpdateThenInsertSql(schema, table, key, columns, values, QStringLiteral(" FROM DUAL"));
}

QString TMysqlDBHelper::NumberLiteral(const QString& number) const {
    if (KeepsNumber(number))
        return number;
    // 1.5e3 becomes 1500, while 1e-31 needs 31 digits after the point and goes on as the string
    // '1e-31'.
    const QString plain = PlainDecimal(number, 65);
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    // Past that, a double would be read (1e-400 as 0, 2e308 an error): a string
    // literal keeps the text, which a numeric column reads as it can.
    if (plain.isEmpty() || (point >= 0 && plain.size() - point - 1 > 30))
        return StringLiteral(number);
    return plain;
}

bool TMysqlDBHelper::CanCountRecords(TObject*, const QString& query) const {
    const QString q = query.toLower();
    // This is a plain text count, so a subquery or a union says no, and so does a column called
    // "selected" next to the real select.
    return q.count(QLatin1String("select")) < 2 && !q.contains(QLatin1String("group by"));
}

void TMysqlDBHelper::AdjustFieldTypes(QStringList& fieldTypes) const {
    auto lengthOf = [](const QString& type) {
        const qsizetype open = type.indexOf(QLatin1String("varchar("));
        const qsizetype close = type.indexOf(QLatin1Char(')'), open);
        // The 8 is the length of "varchar(", so "varchar(40)" gives 40. Text there that is not a
        // whole number raises.
        const QString n = type.mid(open + 8, close < 0 ? -1 : close - open - 8);
        bool ok = false;
        const int v = n.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(n));
        return v;
    };
    long long sum = 0;
    for (const QString& line : fieldTypes) {
        // Lines read name=type. Without "=" indexOf gives -1, the cut starts at 0 and the whole
        // line counts as the type.
        const QString type = line.mid(line.indexOf(QLatin1Char('=')) + 1).toLower();
        if (type.contains(QLatin1String("varchar")))
            sum += lengthOf(type);
    }
    // The lengths are judged together: 30 columns of varchar(1000) make 30000, and all of them
    // become text, while a varchar(250) beside them stays.
    if (sum <= 20000)
        return;
    for (QString& line : fieldTypes) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString type = line.mid(eq + 1).toLower();
        if (type.contains(QLatin1String("varchar")) && lengthOf(type) > 250)
            line = line.left(eq + 1) + QStringLiteral("text");
    }
}

QString TMysqlDBHelper::InstantExpr(const TZonedTime& time) const {
    static constexpr qint64 kFirstSecond = 1, kLastSecond = 2147483647;  // of TIMESTAMP
    const qint64 seconds = time.UtcSeconds();
    // The range is tested in UTC, not by the clock: 1970-01-01 01:00:00 at +01:00 is second 0 and
    // is refused.
    if (seconds < kFirstSecond || seconds > kLastSecond)
        throw Exception(
            QStringLiteral("names a time zone, and MySQL moves a time to the session's time zone "
                           "only from 1970-01-01 00:00:01 to 2038-01-19 03:14:07 UTC"));
    // The format must match the clock text piece by piece, so ".%f" appears only with a fraction;
    // %f reads up to six digits, the number passed to ClockText.
    const QString format =
        time.Fraction.isEmpty() ? QStringLiteral("'%Y-%m-%d %H:%i:%s'") : QStringLiteral("'%Y-%m-%d %H:%i:%s.%f'");
    return QStringLiteral("CONVERT_TZ(str_to_date(") + StringLiteral(time.ClockText(6)) + QLatin1Char(',') + format +
           QStringLiteral("),") + StringLiteral(time.OffsetText()) + QStringLiteral(",@@session.time_zone)");
}
