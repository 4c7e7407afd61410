#pragma once
#include <memory>

#include "framework/ui/UConvertSessionExecuteController.h"

class TBatchOutputer;

// Runs a session of many items: besides the item in hand, the progress over the
// items goes to the page's item grid when it has one, else to its batch bar.
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
    QUORLANE_CLASS(TNItemConvertSessionExecuteController)
public:
    TNItemConvertSessionExecuteController();
    ~TNItemConvertSessionExecuteController() override;
    void InitUI(TPartUIPackage* package) override;
    TBatchOutputer* BatchOutputer() const { return FBatchOutputer.get(); }

private:
    std::unique_ptr<TBatchOutputer> FBatchOutputer;
};
