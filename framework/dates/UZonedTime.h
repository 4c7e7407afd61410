#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// A date and time that names its offset from UTC ("Z", "+02:00", "-0530",
// "UTC"), read from a value: the clock as the value wrote it and the offset.
struct TZonedTime {
    QDate Date;
    QTime Time;             // whole seconds
    QString Fraction;       // the digits after the seconds, as written; empty when none
    int OffsetMinutes = 0;  // east of UTC

    // "yyyy-mm-dd hh:mi:ss", then "." and at most maxDigits fraction digits.
    QString ClockText(int maxDigits) const;
    // "+hh:mm" or "-hh:mm"; "+00:00" for UTC.
    QString OffsetText() const;
    // The same instant at offset 0.
    TZonedTime ToUtc() const;
    // Seconds from 1970-01-01 00:00:00 UTC to the instant, the fraction left out.
    qint64 UtcSeconds() const;

    // An ISO 8601 date and time with a zone, in any of its forms the date
    // formats have no row for ("2024-05-01T08:00:00.123456789Z", "...T08:00+0200"):
    // the date, "T" or a blank, hours and minutes, seconds and any fraction
    // when present, then "Z", "UTC", "GMT" or an offset. No result for
    // another text; a date or time out of range raises.
    static std::optional<TZonedTime> FromIso(const QString& text);
};
