#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "common/src/base/UObject.h"

// A handler of a control event; the sender is the control (or null).
using TNotifyEvent = std::function<void(QObject* sender)>;

// One saved event handler.
class TNotifyEventWrapper : public TObject {
    QUORLANE_CLASS(TNotifyEventWrapper)
public:
    explicit TNotifyEventWrapper(TNotifyEvent handler) : Handler(std::move(handler)) {}
    TNotifyEvent Handler;
};

// Saved handlers by key ("<component>.<event>"); the first one put for a key wins.
class TNotifyEventMap : public TObject {
    QUORLANE_CLASS(TNotifyEventMap)
public:
    void Put(const QString& key, TNotifyEvent handler);
    // The handler of the first entry whose key matches without regard to case.
    TNotifyEvent Get(const QString& key) const;
    int Count() const { return static_cast<int>(FEntries.size()); }

private:
    QList<QPair<QString, std::shared_ptr<TNotifyEventWrapper>>> FEntries;
};
