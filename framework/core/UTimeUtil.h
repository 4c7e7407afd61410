#pragma once
#include <QDateTime>
#include <QString>

// "hh:mm:ss" (short) or "hh:mm:ss.zzz" (long) for a duration in milliseconds.
// The value is rounded to the shown unit first (halves to even), so a rounded
// second or millisecond carries into the next unit: 59,600 ms give "00:01:00".
// Hours take more digits when needed; a negative duration counts as 0.
QString ElapsedTimeText(double milliseconds, bool withMilliseconds);
// elapsed / (done / total) - elapsed; 0 when done or total is 0.
double EstimateRemainingTime(double elapsedMs, double done, double total);
// Replaces #yyyy#, #mm#, #dd#, #hh#, #mi# and #ss# (any letter case) by the
// parts of the current local time, read once.
QString ExpandDateMacros(const QString& text);
QString ExpandDateMacros(const QString& text, const QDateTime& now);
