/*
 * Holds one process-wide in-memory log and one set of keys, both built on first use in a
 * function-local static. The text and key calls share the logger's recursive mutex; DebugLog only
 * hands out the log's address and takes no lock.
 */
#include "framework/core/UDebugHelper.h"

#include <QSet>
#include <QStringList>

#include "framework/core/ULogger.h"
#include "framework/core/UMemoryLogAppender.h"

namespace {
struct TDebugState {
    TMemoryLogAppender Log;
    QSet<QString> Keys;  // folded to lower case: names compared without case
    TDebugState() {
        Log.SetLevelDebug();
        Log.SetMaxSize(524288);
    }
};

TDebugState& State() {
    static TDebugState state;
    return state;
}
}  // namespace

TMemoryLogAppender* TDebugHelper::DebugLog() { return &State().Log; }

QString TDebugHelper::GetLog() {
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    return State().Log.GetText();
}

// Both go under one lock, so HasKey cannot answer from old keys once the text is gone.
void TDebugHelper::ClearLog() {
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    State().Log.Clear();
    State().Keys.clear();
}

void TDebugHelper::AddKey(const QString& key) {
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    State().Keys.insert(key.toLower());
}

bool TDebugHelper::HasKey(const QString& key) {
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    return State().Keys.contains(key.toLower());
}
