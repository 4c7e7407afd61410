#pragma once
#include "framework/ui/UFileExportController.h"

class TSqlExportOptions;
class TSqlExportView;

// Moves the SQL settings between the page and the export options.
class TSqlExportController : public TFileExportController {
    QUORLANE_CLASS(TSqlExportController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    // The table is named after the source item.
    void SourceChanged(TSourceOptions* source) override;
    TSqlExportView* ExportView() const { return FExportView; }

private:
    TSqlExportOptions* FSqlOptions = nullptr;
    TSqlExportView* FExportView = nullptr;
};
