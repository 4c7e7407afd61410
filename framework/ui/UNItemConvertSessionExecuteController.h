#pragma once
#include <memory>

#include "framework/ui/UConvertSessionExecuteController.h"

class TBatchOutputer;
class TNItemConvertExecuteUIPackage;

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
    // The grid outputer when the page has the item grid, else the progress outputer.
    void CreateBatchOutputer(TNItemConvertExecuteUIPackage& bundle);

    std::unique_ptr<TBatchOutputer> FBatchOutputer;
};
