/*
 * Keeps one logger per name, creating it on first request and holding it for the rest of the run.
 * Lookup and creation happen under the logging system's one lock, so two threads asking for the
 * same new name get the same object.
 */
#include "framework/core/ULog.h"

#include <memory>
#include <vector>

#include "framework/core/UDebugHelper.h"
#include "framework/core/UMemoryLogAppender.h"

namespace {
struct TLoggerRegistry {
    std::vector<std::unique_ptr<TLogger>> Loggers;  // creation order
    TLogger* Find(const QString& name) const {
        for (const auto& l : Loggers)
            if (l->Name().compare(name, Qt::CaseInsensitive) == 0)
                return l.get();
        return nullptr;
    }
};

TLoggerRegistry& Registry() {
    static TLoggerRegistry registry;
    return registry;
}
}  // namespace

TLogger* TLog::GetLogger(const QString& name) {
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    TLoggerRegistry& reg = Registry();
    if (TLogger* l = reg.Find(name))
        return l;
    // Each logger sits in its own heap block, so pointers handed out earlier stay valid when the
    // vector grows.
    reg.Loggers.push_back(std::make_unique<TLogger>(name));
    TLogger* logger = reg.Loggers.back().get();
    if (name.compare(QLatin1String("Global"), Qt::CaseInsensitive) == 0)
        logger->AddAppender(TDebugHelper::DebugLog());
    return logger;
}

TLogger* TLog::Global() {
    static TLogger* global = GetLogger(QStringLiteral("Global"));
    return global;
}
