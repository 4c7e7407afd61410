#pragma once
#include "framework/ui/UDataConvertController.h"

class TConvertRowsSelectOptions;
class TConvertRowsSelectView;

// All rows, or a window of rows with a skip count.
class TConvertRowsSelectController : public TDataConvertController {
    QUORLANE_CLASS(TConvertRowsSelectController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TConvertRowsSelectOptions* FRowsOptions = nullptr;
    TConvertRowsSelectView* FRowsView = nullptr;
};
