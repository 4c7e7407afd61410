/*
 * Builds the source area of a conversion over many items: a choice part for every source type and,
 * for file source types, the format's own source part. The controller passes options and UI parts
 * to both, and hands the choice's first file to the source controller. AfterConstruction decides
 * whether the source half exists, so the later methods test for it before using it.
 */
#include "framework/ui/UNItemSourceSetController.h"

#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UNItemSourceSetOptions.h"
#include "framework/model/USourceSetChoiceOptions.h"
#include "framework/ui/UUIUtil.h"

TNItemSourceSetUIPackage::~TNItemSourceSetUIPackage() = default;

void TNItemSourceSetUIPackage::AfterConstruction() {
    TConvertSessionObjectFactory& factory = ConvertFactory();
    FChoice = TRttiUtil::CheckedCast<TPartUIPackage>(factory.NewSourceSetChoiceUIPackage(FSourceType));
    // For other source types FSource stays null, and SourcePart() then returns null to its
    // callers.
    if (!TConvertSessionObjectFactory::IsFileSourceType(FSourceType))
        return;
    auto source = TRttiUtil::CheckedCast<TSourceUIPackage>(factory.NewSourceUIPackage(FSourceType));
    source->SetType = FSetType;
    FSource = std::move(source);
}

void TNItemSourceSetUIPackage::Bind(QWidget* form) {
    FChoice->Bind(form);
    if (FSource)
        FSource->Bind(form);
}

// Emptied before the unique_ptr members free the controllers, because the base class that holds
// the list is destroyed after them.
TNItemSourceSetController::~TNItemSourceSetController() { FSubControllers.clear(); }

void TNItemSourceSetController::AfterConstruction() {
    TConvertSessionObjectFactory& factory = ConvertFactory();
    FChoice = TRttiUtil::CheckedCast<TDataConvertController>(factory.NewSourceSetChoiceController(FSourceType));
    FSubControllers.append(ChoiceController());
    ChoiceController()->OnChange = [this](QObject* sender) { ViewChanged(sender); };
    if (!TConvertSessionObjectFactory::IsFileSourceType(FSourceType))
        return;
    // Replaces the handler set above: with a source controller present, a new choice first goes to
    // ChoiceChanged, and ViewChanged is called from the source controller's handler below.
    ChoiceController()->OnChange = [this](QObject* sender) { ChoiceChanged(sender); };
    FOwnedSource = TRttiUtil::CheckedCast<TSourceController>(factory.NewSourceController(FSourceType));
    // The base class works through this plain pointer, while FOwnedSource keeps the ownership.
    FSourceController = FOwnedSource.get();
    SourceController()->SetSetType(FSetType);
    FSubControllers.append(SourceController());
    SourceController()->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TNItemSourceSetController::SetOptions(TDataConvertModel* options) {
    TSourceSetController::SetOptions(options);
    FNItemOptions = DeclaredCast<TNItemSourceSetOptions>(options, QStringLiteral("TDataConvertModel"));
    // The choice and the source controller get separate sub-models of the same options, or null
    // when there are none.
    ChoiceController()->SetOptions(FNItemOptions ? FNItemOptions->ChoiceOptions() : nullptr);
    if (SourceController())
        SourceController()->SetOptions(FNItemOptions ? FNItemOptions->SourceOptions() : nullptr);
}

void TNItemSourceSetController::InitUIForSubControllers() {
    auto* bundle = DeclaredCast<TNItemSourceSetUIPackage>(Package(), QStringLiteral("TPartUIPackage"));
    ChoiceController()->Init(bundle->ChoicePart());
    if (SourceController())
        SourceController()->Init(bundle->SourcePart());
}

void TNItemSourceSetController::ChoiceChanged(QObject*) {
    if (!SourceController() || !FNItemOptions || !FNItemOptions->ChoiceOptions())
        return;
    // A folder without a usable file leaves the page as it is.
    const QString first = FNItemOptions->ChoiceOptions()->GetFirstFile();
    if (!first.isEmpty())
        SourceController()->SetSourceFile(first);
}

void TNItemSourceSetController::CommitChoice() { ChoiceController()->SaveAndNotify(); }
