#pragma once
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "common/src/base/UObject.h"

class TLogger;

enum TLogLevel : unsigned char { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

// Current local time for log lines; tests replace the clock.
QDateTime LogNow();
void SetLogClock(std::function<QDateTime()> clock);  // empty function: the real clock
// "yyyy-mm-dd hh:mm:ss:zzz"
QString LogTimeStamp(const QDateTime& t);

// An appender keeps messages of at least its own level. It detaches itself from
// every logger it was added to when it is freed, so no logger reaches a freed one.
class TLogAppender : public TObject {
    QUORLANE_CLASS(TLogAppender)
public:
    TLogAppender() = default;
    ~TLogAppender() override;

    virtual void Append(const QString& text) = 0;

    unsigned char Level() const { return FLevel; }
    void SetLevel(unsigned char level) { FLevel = level; }
    void SetLevelDebug() { FLevel = llDebug; }
    void SetLevelInfo() { FLevel = llInfo; }
    void SetLevelError() { FLevel = llError; }

private:
    friend class TLogger;
    unsigned char FLevel = llDebug;
    std::vector<TLogger*> FLoggers;  // loggers this appender is in (with repeats)
};
