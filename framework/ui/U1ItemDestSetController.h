#pragma once
#include <memory>

#include "framework/ui/UDestController.h"
#include "framework/ui/UDestSetController.h"

// The destination area of a conversion into one item: the destination type's
// controller on the whole area bundle.
class T1ItemDestSetController : public TDestSetController {
    QUORLANE_CLASS(T1ItemDestSetController)
public:
    explicit T1ItemDestSetController(const QString& destType) : TDestSetController(destType) {}
    ~T1ItemDestSetController() override;
    void AfterConstruction() override;
    void SetSourceSetOptions(TSourceSetOptions* options) override;
    void SetOptions(TDataConvertModel* options) override;
    void InitUIForSubControllers() override;
    void SourceSetChanged(QObject* sender) override;
    void ViewOutput() override;
    TDestController* DestController() const { return FDestController.get(); }

private:
    std::unique_ptr<TDestController> FDestController;
};
