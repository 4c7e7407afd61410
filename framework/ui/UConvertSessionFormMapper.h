#pragma once
#include <QList>

#include "common/src/base/UObject.h"

class TDataConvertController;
class TTaskSession;
class TSessionManager;

// Walks the page controllers in the order they were added.
class TConvertSessionFormMapper : public TObject {
    QUORLANE_CLASS(TConvertSessionFormMapper)
public:
    void AddController(TDataConvertController* controller) { FControllers.append(controller); }
    void LoadFromSession();
    void SaveToSession();
    // The first invalid page ends the walk.
    bool ValidateAll();
    const QList<TDataConvertController*>& Controllers() const { return FControllers; }

private:
    QList<TDataConvertController*> FControllers;
};

// Joins the controllers' walk with the session file and the save dialog.
class TConvertSessionSaveLoadAgent : public TObject {
    QUORLANE_CLASS(TConvertSessionSaveLoadAgent)
public:
    TConvertSessionSaveLoadAgent(TConvertSessionFormMapper* mapper) : FMapper(mapper) {}
    void SetSession(TTaskSession* session) { FSession = session; }
    // The session manager to ask (the application's when none is set).
    void SetSessionManager(TSessionManager* manager) { FManager = manager; }
    // Whether the wizard may close; never raises.
    bool CloseQuery();
    bool Save();
    // Loads the session file, and the pages from it unless they wait for
    // the source (a file that a download brings).
    void Load(const QString& fileName, bool pages = true);
    // The pages show the session (once its source is there).
    void ShowSession();
    // False while the pages wait for the source: they hold nothing of the
    // session then, and nothing of them goes into it.
    bool PagesHoldSession() const { return FPagesHoldSession; }

private:
    TSessionManager& Manager();
    TConvertSessionFormMapper* FMapper;
    TTaskSession* FSession = nullptr;
    TSessionManager* FManager = nullptr;
    bool FPagesHoldSession = true;
};
