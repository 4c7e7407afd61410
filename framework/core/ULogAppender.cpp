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

QString LogTimeStamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz")); }

TLogAppender::~TLogAppender() {
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    std::vector<TLogger*> loggers = std::move(FLoggers);
    std::sort(loggers.begin(), loggers.end());
    loggers.erase(std::unique(loggers.begin(), loggers.end()), loggers.end());
    for (TLogger* logger : loggers)
        logger->DetachAppender(this);
}
