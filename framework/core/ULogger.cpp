/*
 * Delivers prefixed messages to a list of appenders and keeps the links between loggers and
 * appenders in step. Each link is stored on both sides, and both are changed under the one lock,
 * so whichever side dies first can remove itself from the other.
 */
#include "framework/core/ULogger.h"

#include <algorithm>

std::recursive_mutex& TLogger::Mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

TLogger::~TLogger() {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    for (TLogAppender* a : FAppenders) {
        // An appender that outlives this logger would otherwise call DetachAppender on a destroyed
        // object from its own destructor.
        auto& list = a->FLoggers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TLogger::AddAppender(TLogAppender* appender) {
    if (!appender)
        return;
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    FAppenders.push_back(appender);
    appender->FLoggers.push_back(this);
}

void TLogger::DetachAppender(TLogAppender* appender) {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    FAppenders.erase(std::remove(FAppenders.begin(), FAppenders.end(), appender), FAppenders.end());
    auto& list = appender->FLoggers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int TLogger::AppenderCount() const {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    return int(FAppenders.size());
}

QString TLogger::LevelPrefix(int level) {
    switch (level) {
    case llInfo: return QStringLiteral("[info]\t");
    case llWarn: return QStringLiteral("[warn]\t");
    case llError: return QStringLiteral("[error]\t");
    case llFatal: return QStringLiteral("[fatal]\t");
    default: return QStringLiteral("[debug]\t");
    }
}

void TLogger::Log(int level, const QString& message) {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    if (FAppenders.empty())
        return;
    const QString line = LevelPrefix(level) + message;
    // Copy: an appender may detach itself (or be freed) while we deliver.
    const std::vector<TLogAppender*> appenders = FAppenders;
    for (TLogAppender* a : appenders) {
        // Only the pointer is compared, so an appender freed earlier in this delivery is skipped
        // without being touched. One added during delivery is not in the copy and first sees the
        // next message.
        if (std::find(FAppenders.begin(), FAppenders.end(), a) == FAppenders.end())
            continue;
        if (level >= int(a->Level()))
            a->Append(line);
    }
}
