/*
 * Pure interface through which a run reports each item's source, destination, state and count as
 * well as its own totals; it holds no data itself.
 */
#pragma once
#include <QString>

#include "common/src/base/UObject.h"

// Per-item reporting of a run over many items.
class TBatchOutputer : public TObject {
    QUORLANE_CLASS(TBatchOutputer)
public:
    TBatchOutputer() = default;

    virtual void BeginItem(const QString& sourceName) = 0;
    virtual void SetState(const QString& state) = 0;
    virtual void SetConverted(int count) = 0;
    virtual void SetDest(const QString& destName) = 0;
    virtual void Start() = 0;
    virtual void SetTotal(int itemCount) = 0;
    virtual void Finish(int totalRecords) = 0;
    virtual void SetNotifyText(const QString& text) = 0;
};
