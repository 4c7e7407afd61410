/*
 * Takes a conversion controller through its life: Init builds the view, hooks its change event and
 * then starts the sub-controllers. A change in the view is written to the options before a
 * listener hears of it, while loading, saving and validating walk down the tree.
 */
#include "framework/ui/UDataConvertController.h"

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/model/UDataConvertModel.h"
#include "framework/ui/UUIUtil.h"

TDataConvertController::TDataConvertController() = default;

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::InitUIForSubControllers() {
    // The base cannot set up children: a class that fills FSubControllers must override this, or
    // Init throws.
    if (!FSubControllers.isEmpty())
        throw Exception(QStringLiteral("Should inherited InitUIForSubControllers for ") + ClassName());
}

void TDataConvertController::Init(TPartUIPackage* package) {
    FPackage = package;
    InitUI(package);
    // InitUI has to run first, since SetView may be called there; changes made while the view is
    // being built do not reach ViewChanged.
    if (FView)
        FView->OnChange = [this](QObject* sender) { ViewChanged(sender); };
    InitUIForSubControllers();
}

void TDataConvertController::ViewChanged(QObject* sender) {
    DoSaveSessionOptions();
    DoChange(sender);
}

void TDataConvertController::DoChange(QObject* sender) {
    if (!OnChange)
        return;
    // AfterLoad comes before the call, so a listener reads a model that has already had it.
    if (FOptions)
        FOptions->AfterLoad();
    OnChange(sender);
}

void TDataConvertController::SaveAndNotify() {
    SaveSessionOptions();
    // No control caused this change, so a listener must accept a null sender.
    DoChange(nullptr);
}

void TDataConvertController::LoadSessionOptions() {
    try {
        DoLoadSessionOptions();
        for (TDataConvertController* sub : FSubControllers)
            sub->LoadSessionOptions();
    } catch (const std::exception& e) {
        TLog::Global()->Error(QStringLiteral("Class: ") + ClassName() + QStringLiteral(".LoadSessionOptions, ") +
                              ExceptionText(e));
        throw Exception(QStringLiteral("Can not load session"));
    }
}

void TDataConvertController::SaveSessionOptions() {
    try {
        // A failure in a sub-controller ends the walk before this controller's own values are
        // written.
        for (TDataConvertController* sub : FSubControllers)
            sub->SaveSessionOptions();
        DoSaveSessionOptions();
    } catch (const std::exception& e) {
        TLog::Global()->Error(QStringLiteral("Class: ") + ClassName() + QStringLiteral(".SaveSessionOptions, ") +
                              ExceptionText(e));
        throw Exception(QStringLiteral("Can not save session"));
    }
}

bool TDataConvertController::Validate() {
    if (FView && !FView->Validate())
        return false;
    if (!DoValidate())
        return false;
    for (TDataConvertController* sub : FSubControllers)
        if (!sub->Validate())
            return false;
    return true;
}
