#pragma once
#include <memory>

#include "framework/ui/UDestController.h"
#include "framework/ui/UDestSetController.h"
#include "framework/ui/UUIPackage.h"

class TDestSetContainController;
class TNItemDestSetOptions;

// The destination area of many-to-many: the container part (the folder page).
class TNItemDestSetUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TNItemDestSetUIPackage)
public:
    explicit TNItemDestSetUIPackage(const QString& destType) : FDestType(destType) {}
    ~TNItemDestSetUIPackage() override;
    void AfterConstruction() override;
    void Bind(QWidget* form) override;
    TPartUIPackage* ContainPart() const { return FContain.get(); }

private:
    QString FDestType;
    std::unique_ptr<TPartUIPackage> FContain;
};

// The destination area's controller of many-to-many: the container controller
// on the page, and a destination controller that only opens the last output.
class TNItemDestSetController : public TDestSetController {
    QUORLANE_CLASS(TNItemDestSetController)
public:
    explicit TNItemDestSetController(const QString& destType);
    ~TNItemDestSetController() override;
    void AfterConstruction() override;
    void SetOptions(TDataConvertModel* options) override;
    void InitUIForSubControllers() override;
    void SourceSetChanged(QObject* sender) override;
    void ViewOutput() override;
    TDestSetContainController* ContainController() const { return FContain.get(); }

private:
    TNItemDestSetOptions* FNItemOptions = nullptr;
    std::unique_ptr<TDestSetContainController> FContain;
    std::unique_ptr<TDestController> FDestController;
};
