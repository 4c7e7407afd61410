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
    void Load(const QString& fileName);

private:
    TSessionManager& Manager();
    TConvertSessionFormMapper* FMapper;
    TTaskSession* FSession = nullptr;
    TSessionManager* FManager = nullptr;
};
