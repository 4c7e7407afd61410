#pragma once
#include <memory>

#include "framework/ui/UDestController.h"

class TDestFileController;
class TFileDestOptions;
class TFileExportController;

// Every file destination: the file name and encoding, the format's export
// settings, a proposed output name whenever the source changes, and the view
// of the output after a run.
class TFileDestController : public TDestController {
    QUORLANE_CLASS(TFileDestController)
public:
    explicit TFileDestController(const QString& destType = QString());
    ~TFileDestController() override;
    // Makes the two sub-controllers (the export one by the destination type).
    void AfterConstruction() override;
    void InitUIForSubControllers() override;
    void SetOptions(TDataConvertModel* options) override;
    void SourceChanged() override;
    void ViewOutput() override;

    static void ShowFileViewer(const QString& fileName);

    TDestFileController& DestFileController() const { return *FDestFile; }
    TFileExportController* ExportController() const { return FExport.get(); }
    TFileDestOptions* FileDestOptions() const { return FFileDestOptions; }

private:
    QString FDestType;
    TFileDestOptions* FFileDestOptions = nullptr;
    std::unique_ptr<TDestFileController> FDestFile;
    std::unique_ptr<TFileExportController> FExport;
};
