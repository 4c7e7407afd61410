/*
 * Builds date literals and bracketed names in the forms Access reads.
 */
#include "sql/UAccessDBHelper.h"

#include "common/src/base/UException.h"

QString TAccessDBHelper::DateTimeLiteral(const QDate& date, const QTime& time, const QString& fraction, bool hasDate,
                                         bool hasTime) const {
    const QString text = IsoDateTime(date, time, fraction, hasDate, hasTime, QStringLiteral(" "), 7);
    // The fraction decides the form only together with a time: a date alone keeps the # signs even
    // if a fraction is passed in.
    if (hasTime && !fraction.isEmpty())
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    return QLatin1Char('#') + text + QLatin1Char('#');
}

QString TAccessDBHelper::QuoteName(const QString& name) const {
    if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')))
        throw Exception(
            QStringLiteral("The name \"%1\" holds a square bracket, which Access does not allow").arg(name));
    return QuoteWith(name, QLatin1Char('['), QLatin1Char(']'));
}
