/*
 * Builds the destination area of a many-to-many conversion from parts that the session object
 * factory makes for the destination type. The package wraps one container part. The controller
 * drives a container controller on the page and a destination controller that just serves
 * ViewOutput. AfterConstruction creates these parts, so it has to run before binding, options or
 * source changes reach them.
 */
#include "framework/ui/UNItemDestSetController.h"

#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UNItemDestSetOptions.h"
#include "framework/model/USourceSetOptions.h"
#include "framework/ui/UFolderContainController.h"
#include "framework/ui/UUIUtil.h"

TNItemDestSetUIPackage::~TNItemDestSetUIPackage() = default;

void TNItemDestSetUIPackage::AfterConstruction() {
    FContain = TRttiUtil::CheckedCast<TPartUIPackage>(ConvertFactory().NewDestSetContainUIPackage(FDestType));
}

void TNItemDestSetUIPackage::Bind(QWidget* form) { FContain->Bind(form); }

TNItemDestSetController::TNItemDestSetController(const QString& destType) : TDestSetController(destType) {}

// The unique_ptr members are destroyed before the base class destructor runs, so the base's list
// is emptied first and keeps no pointers to dead controllers.
TNItemDestSetController::~TNItemDestSetController() { FSubControllers.clear(); }

void TNItemDestSetController::AfterConstruction() {
    TConvertSessionObjectFactory& factory = ConvertFactory();
    FContain = TRttiUtil::CheckedCast<TDestSetContainController>(factory.NewDestSetContainController(FDestType));
    FSubControllers.append(ContainController());
    ContainController()->OnChange = [this](QObject* sender) { ViewChanged(sender); };
    // Stays out of FSubControllers and gets no part in InitUIForSubControllers; SetOptions feeds
    // it directly.
    FDestController = TRttiUtil::CheckedCast<TDestController>(factory.NewDestController(FDestType));
}

void TNItemDestSetController::SetOptions(TDataConvertModel* options) {
    TDestSetController::SetOptions(options);
    FNItemOptions = DeclaredCast<TNItemDestSetOptions>(options, QStringLiteral("TDataConvertModel"));
    // Without options both controllers get null, so neither keeps working on the previous
    // session's model.
    ContainController()->SetOptions(FNItemOptions ? FNItemOptions->ContainOptions() : nullptr);
    FDestController->SetOptions(FNItemOptions ? FNItemOptions->DestOptions() : nullptr);
}

void TNItemDestSetController::InitUIForSubControllers() {
    auto* bundle = DeclaredCast<TNItemDestSetUIPackage>(Package(), QStringLiteral("TPartUIPackage"));
    ContainController()->Init(bundle->ContainPart());
}

void TNItemDestSetController::SourceSetChanged(QObject*) {
    ContainController()->SourceChanged(FSourceSetOptions ? FSourceSetOptions->SourceOptions() : nullptr);
}

void TNItemDestSetController::ViewOutput() { FDestController->ViewOutput(); }
