/*
 * Keeps handlers in the order they were put: Put compares keys exactly, while Get ignores case and
 * returns the earliest match.
 */
#include "framework/ui/UNotifyEventMap.h"

void TNotifyEventMap::Put(const QString& key, TNotifyEvent handler) {
    for (const auto& entry : FEntries)
        if (entry.first == key)
            return;
    FEntries.append({key, std::make_shared<TNotifyEventWrapper>(std::move(handler))});
}

TNotifyEvent TNotifyEventMap::Get(const QString& key) const {
    for (const auto& entry : FEntries)
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            return entry.second->Handler;
    // An empty function, to be tested before calling.
    return {};
}
