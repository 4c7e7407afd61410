/*
 * Moves option values between the page controllers and the task session, and puts validation,
 * saving and the closing question on top of that walk. The mapper calls the controllers in turn;
 * the agent decides when to call the mapper. FPagesHoldSession links Load, ShowSession and
 * CloseQuery: pages that wait for their source must not be written over the loaded session.
 */
#include "framework/ui/UConvertSessionFormMapper.h"

#include "framework/core/ULog.h"
#include "framework/model/UTaskSession.h"
#include "framework/ui/UDataConvertController.h"
#include "framework/ui/USessionManager.h"
#include "framework/ui/UUIUtil.h"

void TConvertSessionFormMapper::LoadFromSession() {
    for (TDataConvertController* controller : FControllers)
        controller->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveToSession() {
    for (TDataConvertController* controller : FControllers)
        controller->SaveSessionOptions();
}

bool TConvertSessionFormMapper::ValidateAll() {
    for (TDataConvertController* controller : FControllers)
        if (!controller->Validate())
            return false;
    return true;
}

TSessionManager& TConvertSessionSaveLoadAgent::Manager() { return FManager ? *FManager : TSessionManager::Instance(); }

bool TConvertSessionSaveLoadAgent::CloseQuery() {
    try {
        // Page edits go into the session first, as NeedSave is given the session alone.
        if (FPagesHoldSession)
            FMapper->SaveToSession();
        if (!Manager().NeedSave(FSession))
            return true;
        // Reached only with something to save, so an unchanged session closes even when a page is
        // invalid.
        if (!FMapper->ValidateAll())
            return false;
        Manager().SaveAs(FSession);
        return true;
    } catch (const std::exception& e) {
        // The wizard may always close; the failure goes to the log.
        TLog::Global()->Error(QStringLiteral("CloseQuery: ") + ExceptionText(e));
        return true;
    }
}

bool TConvertSessionSaveLoadAgent::Save() {
    if (!FMapper->ValidateAll())
        return false;
    FMapper->SaveToSession();
    return Manager().SaveAs(FSession);
}

void TConvertSessionSaveLoadAgent::Load(const QString& fileName, bool pages) {
    FSession->LoadFromFile(fileName);
    FPagesHoldSession = false;
    if (pages)
        ShowSession();
}

void TConvertSessionSaveLoadAgent::ShowSession() {
    FMapper->LoadFromSession();
    FPagesHoldSession = true;
}
