/*
 * Runs the source area of a single-item conversion through one source controller, made in
 * AfterConstruction, which has to come before SetOptions and InitUIForSubControllers.
 */
#include "framework/ui/U1ItemSourceSetController.h"

#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/USourceSetOptions.h"

T1ItemSourceSetController::~T1ItemSourceSetController() { FSubControllers.clear(); }

void T1ItemSourceSetController::AfterConstruction() {
    FOwnedSource = TRttiUtil::CheckedCast<TSourceController>(ConvertFactory().NewSourceController(FSourceType));
    // FOwnedSource owns the controller; this pointer and the list entry only refer to it, which is
    // why the destructor empties the list.
    FSourceController = FOwnedSource.get();
    FSubControllers.append(SourceController());
    SourceController()->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void T1ItemSourceSetController::SetOptions(TDataConvertModel* options) {
    TSourceSetController::SetOptions(options);
    SourceController()->SetOptions(FSourceSetOptions ? FSourceSetOptions->SourceOptions() : nullptr);
}

void T1ItemSourceSetController::InitUIForSubControllers() { SourceController()->Init(Package()); }
