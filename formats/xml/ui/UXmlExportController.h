#pragma once
#include <QString>
#include <optional>
#include <utility>

#include "framework/ui/UFileExportController.h"

class TXmlExportOptions;
class TXmlExportUIPackage;
class TXmlExportView;

// The page's bundle as a TXmlExportUIPackage; any other class raises the
// cast error naming it.
TXmlExportUIPackage* CastToXmlExportUIPackage(TPartUIPackage* package);

// Moves the XML settings between the page and the export options.
class TXmlExportController : public TFileExportController {
    QUORLANE_CLASS(TXmlExportController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    // Root and record names follow the source item's name.
    void SourceChanged(TSourceOptions* source) override;
    TXmlExportView* ExportView() const { return FExportView; }

private:
    TXmlExportOptions* FXmlOptions = nullptr;
    TXmlExportView* FExportView = nullptr;
    // The root and record names last proposed from the source: names the
    // user typed instead stay when the source changes.
    std::optional<std::pair<QString, QString>> FProposedNames;
};
