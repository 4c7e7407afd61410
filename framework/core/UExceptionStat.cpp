/*
 * Tells whether errors were logged by keeping a small error-level appender on the global logger
 * from Start to Stop. ReportIfAny passes its message to the hook when that log holds text, then
 * empties it, so further calls do nothing until another error arrives.
 */
#include "framework/core/UExceptionStat.h"

#include <memory>

#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"

namespace {
std::unique_ptr<TMemoryLogAppender>& ErrorLog() {
    static std::unique_ptr<TMemoryLogAppender> log;
    return log;
}
std::function<void(const QString&)>& ReportHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
}  // namespace

void TExceptionStat::Start() {
    auto log = std::make_unique<TMemoryLogAppender>();
    log->SetLevelError();
    log->SetMaxSize(1024);
    TLog::Global()->AddAppender(log.get());
    ErrorLog() = std::move(log);  // a previous one detaches itself when freed
}

void TExceptionStat::Stop() { ErrorLog().reset(); }

bool TExceptionStat::HasErrors() {
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    return ErrorLog() && !ErrorLog()->GetText().isEmpty();
}

void TExceptionStat::Clear() {
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    if (ErrorLog())
        ErrorLog()->Clear();
}

void TExceptionStat::ReportIfAny(const QString& message) {
    if (!HasErrors())
        return;
    // HasErrors has released its lock before the hook runs. Without a hook the log is still
    // cleared.
    if (ReportHook())
        ReportHook()(message);
    Clear();
}

void TExceptionStat::SetReportHook(std::function<void(const QString&)> hook) { ReportHook() = std::move(hook); }
