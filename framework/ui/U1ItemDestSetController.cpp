/*
 * Runs the destination area of a single-item conversion by handing its calls to one destination
 * controller. AfterConstruction makes that controller, so it has to run before the other methods,
 * which use the controller unchecked.
 */
#include "framework/ui/U1ItemDestSetController.h"

#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UDestSetOptions.h"
#include "framework/model/USourceSetOptions.h"

// FDestController is freed before the base class is destroyed, so the list is emptied first and
// keeps no pointer to it.
T1ItemDestSetController::~T1ItemDestSetController() { FSubControllers.clear(); }

void T1ItemDestSetController::AfterConstruction() {
    FDestController = TRttiUtil::CheckedCast<TDestController>(ConvertFactory().NewDestController(FDestType));
    FSubControllers.append(DestController());
    DestController()->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void T1ItemDestSetController::SetSourceSetOptions(TSourceSetOptions* options) {
    TDestSetController::SetSourceSetOptions(options);
    DestController()->SetSourceOptions(options ? options->SourceOptions() : nullptr);
}

void T1ItemDestSetController::SetOptions(TDataConvertModel* options) {
    TDestSetController::SetOptions(options);
    // Without set options the controller gets null, so it doesn't hold on to the previous
    // destination options.
    DestController()->SetOptions(FDestSetOptions ? FDestSetOptions->DestOptions() : nullptr);
}

void T1ItemDestSetController::InitUIForSubControllers() { DestController()->Init(Package()); }

void T1ItemDestSetController::SourceSetChanged(QObject*) { DestController()->SourceChanged(); }

void T1ItemDestSetController::ViewOutput() { DestController()->ViewOutput(); }
