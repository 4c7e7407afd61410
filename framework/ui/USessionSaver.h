#pragma once
#include "common/src/base/UObject.h"

class TTaskSession;
class QWidget;

// Asks whether a changed session should be saved and saves it through the
// save dialog.
class TSessionSaver : public TObject {
    QUORLANE_CLASS(TSessionSaver)
public:
    explicit TSessionSaver(TTaskSession* session) : FSession(session) {}
    // Not blank, modified, and the person says yes.
    bool QueryShouldSave();
    bool ConfirmSave();
    void SaveWithDialog();
    bool MakeBatch() const { return FMakeBatch; }

private:
    TTaskSession* FSession;
    bool FMakeBatch = false;
};
