#pragma once
#include "framework/core/UConvertStatus.h"
#include "framework/core/UOutputer.h"

// An outputer that listens to the events of a conversion status.
class TConvertOutputer : public TOutputer {
    QUORLANE_CLASS(TConvertOutputer)
public:
    TConvertOutputer() = default;

    void SetStatus(TConvertStatus* status) { FStatus = status; }
    TConvertStatus* Status() const { return FStatus; }
    // Binds the five status events to this outputer's handlers.
    void BindStatusEvents() override;

    virtual void OnError() = 0;
    virtual void OnErrorLimit() = 0;
    virtual void OnStart() = 0;
    virtual void OnEnd() = 0;
    virtual void OnProgress() = 0;
    // A long step after the records; nothing by default.
    virtual void OnStepProgress() {}

protected:
    TConvertStatus* FStatus = nullptr;  // not owned
};
