/*
 * Turns a task's triggers and run times into the text the user reads. The schedule texts take
 * their wording from TTaskItem and TTriggers and append a daily trigger's repetition, while the
 * run time texts format a date and time for a locale. The functions keep no state of their own.
 */
#include "tasks/UTaskScheduleText.h"

#include "tasks/UTaskScheduler.h"

namespace {

// Run times on the scale that starts on 30 December 1899 count only above one day.
bool HasRunTime(const QDateTime& time) { return time.isValid() && time > QDateTime(QDate(1899, 12, 31), QTime(0, 0)); }

// The locale's long time format without its time zone ("t"), which a run
// time does not show.
QString LongTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    // A quote switches literal text on or off, so a "t" inside quotes stays. "HH:mm:ss t" becomes
    // "HH:mm:ss", because the blank before the zone goes too; the final trim removes a blank that
    // followed a leading zone.
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        while (!out.isEmpty() && out.back().isSpace())
            out.chop(1);
        while (i + 1 < format.size() && format[i + 1] == u't')
            ++i;
    }
    return out.trimmed();
}

}  // namespace

// The interval counts minutes: 120 divides evenly by 60 and gives " every 2 hours", 90 does not
// and gives " every 90 minutes". The leading blank lets callers append the result as it is.
QString GetTriggerRepeatText(const TTaskTrigger& trigger) {
    const int interval = trigger.Interval;
    if (trigger.TriggerType != ttDaily || interval == 0)
        return {};
    if (interval % 60 == 0) {
        const int hours = interval / 60;
        return QStringLiteral(" every ") + QString::number(hours) + QStringLiteral(" hour") +
               (hours > 1 ? QStringLiteral("s") : QString());
    }
    return QStringLiteral(" every ") + QString::number(interval) + QStringLiteral(" minute") +
           (interval > 1 ? QStringLiteral("s") : QString());
}

QString GetTaskScheduleText(const TTaskItem& task) {
    QString text = task.TriggerString();
    if (task.Triggers().Count() > 0)
        text += GetTriggerRepeatText(task.Triggers().Item(0));
    return text;
}

void GetTaskTriggerTexts(const TTaskItem& task, QStringList& lines) {
    task.Triggers().GetTriggerStrings(lines);
    // Without triggers the list holds one placeholder line but the count is 0, so nothing is
    // appended to it.
    for (int i = 0; i < task.Triggers().Count() && i < lines.size(); ++i)
        lines[i] += GetTriggerRepeatText(task.Triggers().Item(i));
}

QString RunTimeText(const QDateTime& time, const QLocale& locale) {
    if (!HasRunTime(time))
        return QStringLiteral("Never");
    const QString date = locale.toString(time.date(), QLocale::ShortFormat);
    return time.time() == QTime(0, 0) ? date
                                      : date + QLatin1Char(' ') + locale.toString(time.time(), LongTimeFormat(locale));
}

// Unlike RunTimeText, this one shows the time at midnight too.
QString LongRunTimeText(const QDateTime& time, const QLocale& locale) {
    if (!HasRunTime(time))
        return QStringLiteral("Never");
    return locale.toString(time.time(), LongTimeFormat(locale)) + QStringLiteral(", ") +
           locale.toString(time.date(), QLocale::LongFormat);
}
