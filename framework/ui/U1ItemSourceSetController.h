#pragma once
#include <memory>

#include "framework/ui/USourceSetController.h"

// The source area of a one-item conversion: the format's own source controller
// on the whole area bundle.
class T1ItemSourceSetController : public TSourceSetController {
    QUORLANE_CLASS(T1ItemSourceSetController)
public:
    explicit T1ItemSourceSetController(const QString& sourceType) : TSourceSetController(sourceType) {}
    ~T1ItemSourceSetController() override;
    // Makes the source controller of the type.
    void AfterConstruction() override;
    void SetOptions(TDataConvertModel* options) override;
    void InitUIForSubControllers() override;

private:
    std::unique_ptr<TSourceController> FOwnedSource;
};
