/*
 * Formats durations, estimates the time left from the progress so far, and fills date and time
 * placeholders in a text. The functions keep no state; only the one-argument ExpandDateMacros
 * reads the clock, once, so all parts of a text come from the same moment.
 */
#include "framework/core/UTimeUtil.h"

#include <cmath>
#include <cstdint>

namespace {
QString TwoDigits(std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

QString ElapsedTimeText(double milliseconds, bool withMilliseconds) {
    if (!(milliseconds > 0))  // also NaN
        milliseconds = 0;
    const std::int64_t unit = withMilliseconds ? 1 : 1000;
    // std::nearbyint rounds halves to even in the default rounding mode.
    const auto units = static_cast<std::int64_t>(std::nearbyint(milliseconds / double(unit)));
    // Back in milliseconds, both forms share one split: 3,723,004 ms gives 1 h, 2 min, 3 s and
    // 004.
    const std::int64_t totalMs = units * unit;
    const std::int64_t hours = totalMs / 3600000;
    const std::int64_t minutes = totalMs % 3600000 / 60000;
    const std::int64_t seconds = totalMs % 60000 / 1000;
    QString text = TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' + TwoDigits(seconds);
    if (withMilliseconds)
        text += u'.' + QStringLiteral("%1").arg(totalMs % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

double EstimateRemainingTime(double elapsedMs, double done, double total) {
    if (done == 0 || total == 0)
        return 0;
    // With 25 of 100 done after 30,000 ms, the whole is put at 120,000 ms, leaving 90,000. The
    // result is negative once done exceeds total.
    return elapsedMs / (done / total) - elapsedMs;
}

QString ExpandDateMacros(const QString& text) {
    if (text.isEmpty() || !text.contains(u'#'))
        return text;
    return ExpandDateMacros(text, QDateTime::currentDateTime());
}

QString ExpandDateMacros(const QString& text, const QDateTime& now) {
    if (text.isEmpty() || !text.contains(u'#'))
        return text;
    const QDate d = now.date();
    const QTime t = now.time();
    QString s = text;
    // A macro needs both of its own # signs: in "#yyyy#mm#" the year consumes the middle one, and
    // "mm#" stays as text.
    s.replace(QLatin1String("#yyyy#"), QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')),
              Qt::CaseInsensitive);
    s.replace(QLatin1String("#mm#"), TwoDigits(d.month()), Qt::CaseInsensitive);
    s.replace(QLatin1String("#dd#"), TwoDigits(d.day()), Qt::CaseInsensitive);
    s.replace(QLatin1String("#hh#"), TwoDigits(t.hour()), Qt::CaseInsensitive);
    s.replace(QLatin1String("#mi#"), TwoDigits(t.minute()), Qt::CaseInsensitive);
    s.replace(QLatin1String("#ss#"), TwoDigits(t.second()), Qt::CaseInsensitive);
    return s;
}
