#pragma once
#include <QString>
#include <optional>

#include "framework/ui/UFileExportController.h"

class TJsonExportOptions;
class TJsonExportUIPackage;
class TJsonExportView;

// The page's bundle as a TJsonExportUIPackage; any other class raises the
// cast error naming it.
TJsonExportUIPackage* CastToJsonExportUIPackage(TPartUIPackage* package);

// Moves the JSON settings between the page and the export options.
class TJsonExportController : public TFileExportController {
    QUORLANE_CLASS(TJsonExportController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    // The array is named after the source item; the edit's change carries the
    // name into the options.
    void SourceChanged(TSourceOptions* source) override;
    TJsonExportView* ExportView() const { return FExportView; }

private:
    TJsonExportOptions* FJsonOptions = nullptr;
    TJsonExportView* FExportView = nullptr;
    // The array name last proposed from the source: one the user typed instead
    // stays when the source changes.
    std::optional<QString> FProposedArrayName;
};
