#pragma once
#include <QString>

#include "framework/ui/UDataConvertController.h"

class TConvertMiscOptions;
class TFileNameEdit;
class QSpinBox;

// Errors to allow and the run's log file; works on the two controls directly.
class TConvertMiscController : public TDataConvertController {
    QUORLANE_CLASS(TConvertMiscController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    // A name that cannot be written is refused with a message and cleared.
    void LogFileChanged();

    // The day's run log in the product's data folder: "<yyyymmdd>.log".
    static QString DefaultLogFile();

private:
    TConvertMiscOptions* FMiscOptions = nullptr;
    QSpinBox* FErrorsToAllow = nullptr;
    TFileNameEdit* FLogFile = nullptr;
};
