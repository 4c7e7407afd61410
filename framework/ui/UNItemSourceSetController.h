#pragma once
#include <memory>

#include "framework/ui/USourceSetController.h"
#include "framework/ui/UUIPackage.h"

class TNItemSourceSetOptions;

// The source area of many items: the folder choice part and, for file source
// types, the format's own source part (the first-file page).
class TNItemSourceSetUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TNItemSourceSetUIPackage)
public:
    TNItemSourceSetUIPackage(const QString& sourceType, const QString& setType)
        : FSourceType(sourceType), FSetType(setType) {}
    ~TNItemSourceSetUIPackage() override;
    void AfterConstruction() override;
    // Both parts on one form (the wizards bind each part on its own page).
    void Bind(QWidget* form) override;
    TPartUIPackage* ChoicePart() const { return FChoice.get(); }
    TPartUIPackage* SourcePart() const { return FSource.get(); }

private:
    QString FSourceType, FSetType;
    std::unique_ptr<TPartUIPackage> FChoice;
    std::unique_ptr<TPartUIPackage> FSource;
};

// The source area's controller of many items: the folder choice, and the
// format's source controller that follows the folder's first file.
class TNItemSourceSetController : public TSourceSetController {
    QUORLANE_CLASS(TNItemSourceSetController)
public:
    TNItemSourceSetController(const QString& sourceType, const QString& setType)
        : TSourceSetController(sourceType), FSetType(setType) {}
    ~TNItemSourceSetController() override;
    void AfterConstruction() override;
    void SetOptions(TDataConvertModel* options) override;
    void InitUIForSubControllers() override;
    // The folder page's values into the options, then the first file to the source part.
    void CommitChoice();
    TDataConvertController* ChoiceController() const { return FChoice.get(); }
    TNItemSourceSetOptions* NItemOptions() const { return FNItemOptions; }

private:
    void ChoiceChanged(QObject* sender);

    QString FSetType;
    TNItemSourceSetOptions* FNItemOptions = nullptr;
    std::unique_ptr<TDataConvertController> FChoice;
    std::unique_ptr<TSourceController> FOwnedSource;
};
