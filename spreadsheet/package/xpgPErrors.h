#pragma once
#include <QString>
#include <functional>

#include "common/src/base/UObject.h"

// Error collector of a generated document.
class TXpgPErrors : public TObject {
    QUORLANE_CLASS(TXpgPErrors)
public:
    // kind 0: unknown attribute, 1: unknown element.
    void Error(int kind, const QString& name, int row);
    void SetOnError(std::function<void(TXpgPErrors&)> handler) { OnError = std::move(handler); }
    QString LastMessage;
    int Count = 0;
    std::function<void(TXpgPErrors&)> OnError;
};
