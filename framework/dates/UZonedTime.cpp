/*
 * Reads a date and time with a UTC offset and gives it back as clock text, offset text, the same
 * instant at UTC or epoch seconds. FromIso stores the clock as written and the offset in signed
 * minutes east; the other methods work from these fields and leave the object unchanged.
 */
#include "framework/dates/UZonedTime.h"

#include <QDateTime>
#include <QRegularExpression>

#include "common/src/base/UException.h"
#include <cstdlib>

QString TZonedTime::ClockText(int maxDigits) const {
    QString text = QStringLiteral("%1-%2-%3 %4")
                       .arg(Date.year(), 4, 10, QLatin1Char('0'))
                       .arg(Date.month(), 2, 10, QLatin1Char('0'))
                       .arg(Date.day(), 2, 10, QLatin1Char('0'))
                       .arg(Time.toString(QStringLiteral("HH:mm:ss")));
    // The fraction is cut, not rounded: "1239" at three digits gives "123".
    const QString digits = Fraction.left(maxDigits);
    if (!digits.isEmpty())
        text += QLatin1Char('.') + digits;
    return text;
}

QString TZonedTime::OffsetText() const {
    // The sign is written apart, because dividing -330 directly would give -5 and -30 instead of
    // "-05:30".
    const int minutes = std::abs(OffsetMinutes);
    return QStringLiteral("%1%2:%3")
        .arg(OffsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

TZonedTime TZonedTime::ToUtc() const {
    // East of UTC the clock is ahead, so the offset is subtracted: 01:00 at +02:00 becomes 23:00
    // of the day before. The fraction is carried over by the copy below.
    const QDateTime utc = QDateTime(Date, Time, Qt::UTC).addSecs(-qint64(OffsetMinutes) * 60);
    TZonedTime t = *this;
    t.Date = utc.date();
    t.Time = utc.time();
    t.OffsetMinutes = 0;
    return t;
}

qint64 TZonedTime::UtcSeconds() const {
    return QDateTime(Date, Time, Qt::UTC).toSecsSinceEpoch() - qint64(OffsetMinutes) * 60;
}

std::optional<TZonedTime> TZonedTime::FromIso(const QString& text) {
    static const QRegularExpression iso(
        QStringLiteral(
            R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?\s*(?:Z|UTC|GMT|([+-])(\d{2}):?(\d{2})?)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = iso.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // A group that took no part in the match is empty and reads as 0, which covers missing seconds
    // and the offset of "Z".
    const auto number = [&m](int group) { return m.captured(group).toInt(); };
    TZonedTime t;
    t.Date = QDate(number(1), number(2), number(3));
    t.Time = QTime(number(4), number(5), number(6));
    t.Fraction = m.captured(7);
    // The sign applies to hours and minutes together: "-0530" gives -(5 * 60 + 30) = -330.
    t.OffsetMinutes = (m.captured(8) == QLatin1String("-") ? -1 : 1) * (number(9) * 60 + number(10));
    // The pattern checks only digit counts, so "2024-02-30" matches and is refused here.
    if (!t.Date.isValid())
        throw Exception(QStringLiteral("Invalid argument to date encode"));
    if (!t.Time.isValid())
        throw Exception(QStringLiteral("Invalid argument to time encode"));
    return t;
}
