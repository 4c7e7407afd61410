#pragma once
#include "framework/ui/UDataConvertController.h"

class TSourceOptions;

// Base of the destination area's controller.
class TDestController : public TDataConvertController {
    QUORLANE_CLASS(TDestController)
public:
    virtual void SetSourceOptions(TSourceOptions* options) { FSourceOptions = options; }
    virtual void SourceChanged() {}
    // Shows the written output.
    virtual void ViewOutput() = 0;
    TSourceOptions* SourceOptions() const { return FSourceOptions; }

protected:
    TSourceOptions* FSourceOptions = nullptr;
};
