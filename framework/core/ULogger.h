#pragma once
#include <QString>
#include <mutex>
#include <vector>

#include "framework/core/ULogAppender.h"

// A named logger. It hands each message, with its level prefix, to its appenders
// in the order they were added. It does not own its appenders.
class TLogger : public TObject {
    QUORLANE_CLASS(TLogger)
public:
    explicit TLogger(QString name) : FName(std::move(name)) {}
    ~TLogger() override;

    const QString& Name() const { return FName; }

    // The same appender may be added twice and then receives each message twice.
    void AddAppender(TLogAppender* appender);
    // Removes every occurrence of the appender; harmless when it is not there.
    void DetachAppender(TLogAppender* appender);
    int AppenderCount() const;

    void Log(int level, const QString& message);
    void Debug(const QString& message) { Log(llDebug, message); }
    void Info(const QString& message) { Log(llInfo, message); }
    void Error(const QString& message) { Log(llError, message); }

    // "[debug]", "[info]", ... followed by a tab; any other value gets the debug prefix.
    static QString LevelPrefix(int level);

    // One lock for the whole logging system (loggers and appender lists).
    static std::recursive_mutex& Mutex();

private:
    QString FName;
    std::vector<TLogAppender*> FAppenders;
};
