/*
 * Decides whether a session needs saving, runs the save through TSessionSaver and then has the
 * batch file made from the saved file. A creator passed in at construction wins over the
 * application's.
 */
#include "framework/ui/USessionManager.h"

#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/app/UConvertApp.h"
#include "framework/model/UTaskSession.h"
#include "framework/ui/UBatchFileCreator.h"
#include "framework/ui/USessionSaver.h"

void TSessionManager::AfterConstruction() {
    if (FBatchFileCreator)
        return;
    try {
        FBatchFileCreator = dynamic_cast<TBatchFileCreator*>(TConvertApp::Instance()->BatchFileCreator());
    } catch (const Exception&) {
        // no application object: the creator is given later
    }
}

bool TSessionManager::NeedSave(TTaskSession* session) { return TSessionSaver(session).QueryShouldSave(); }

// The result tells of the file, not of the dialog: after a cancel it is still true if the
// session's earlier file exists.
bool TSessionManager::SaveAs(TTaskSession* session) {
    TSessionSaver saver(session);
    saver.SaveWithDialog();
    const bool exists = !session->FileName().isEmpty() && QFileInfo::exists(session->FileName());
    if (exists && saver.MakeBatch() && FBatchFileCreator)
        FBatchFileCreator->Execute(session->FileName());
    return exists;
}

TSessionManager& TSessionManager::Instance() {
    try {
        if (auto* manager = dynamic_cast<TSessionManager*>(TConvertApp::Instance()->SessionManager()))
            return *manager;
    } catch (const Exception&) {
    }
    // Declared before the manager that points to it, so it is destroyed after it.
    static TLogonBatchFileCreator creator;
    static TSessionManager fallback(&creator);
    return fallback;
}
