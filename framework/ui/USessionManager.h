#pragma once
#include "common/src/base/UObject.h"

class TTaskSession;
// Saving sessions and making their batch files.
class TBatchFileCreator;

class TSessionManager : public TObject {
    QUORLANE_CLASS(TSessionManager)
public:
    TSessionManager() = default;
    explicit TSessionManager(TBatchFileCreator* creator) : FBatchFileCreator(creator) {}
    // Takes the application's batch-file creator when none was given.
    void AfterConstruction() override;
    bool NeedSave(TTaskSession* session);
    // True when the session's file exists after the dialog.
    bool SaveAs(TTaskSession* session);
    TBatchFileCreator* BatchFileCreator() const { return FBatchFileCreator; }
    void SetBatchFileCreator(TBatchFileCreator* creator) { FBatchFileCreator = creator; }

    // The application's session manager (a new one when the application has none).
    static TSessionManager& Instance();

private:
    TBatchFileCreator* FBatchFileCreator = nullptr;
};
