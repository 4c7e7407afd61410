/*
 * Supplies the time stamped on log lines, from a replaceable clock, and unhooks an appender from
 * its loggers when it is destroyed.
 */
#include "framework/core/ULogAppender.h"

#include <algorithm>

#include "framework/core/ULogger.h"

namespace {
std::function<QDateTime()>& Clock() {
    static std::function<QDateTime()> clock;
    return clock;
}
}  // namespace

QDateTime LogNow() { return Clock() ? Clock()() : QDateTime::currentDateTime(); }

void SetLogClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }

// "yyyy-MM-dd HH:mm:ss:zzz", written out by hand for the years 0 to 9999: the
// formatter of QDateTime costs far more than the log line it stamps.
QString LogTimeStamp(const QDateTime& t) {
    const QDate date = t.date();
    const QTime time = t.time();
    if (!date.isValid() || !time.isValid() || date.year() < 0 || date.year() > 9999)
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz"));
    char16_t text[23];
    const auto put = [&text](int at, int value, int width) {
        // Digits are filled from the right, so short values get leading zeros: 7 at width 3
        // becomes "007".
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    put(11, time.hour(), 2);
    put(14, time.minute(), 2);
    put(17, time.second(), 2);
    put(20, time.msec(), 3);
    text[4] = text[7] = u'-';
    text[10] = u' ';
    text[13] = text[16] = text[19] = u':';
    return QString(reinterpret_cast<const QChar*>(text), 23);
}

TLogAppender::~TLogAppender() {
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    // DetachAppender erases from FLoggers, so the loop must walk a list of its own. An appender
    // added twice to a logger is listed twice; sorting and unique leave one call for each logger.
    // DetachAppender takes the lock again, which works because the mutex is recursive.
    std::vector<TLogger*> loggers = std::move(FLoggers);
    std::sort(loggers.begin(), loggers.end());
    loggers.erase(std::unique(loggers.begin(), loggers.end()), loggers.end());
    for (TLogger* logger : loggers)
        logger->DetachAppender(this);
}
