#pragma once
#include <memory>

#include "framework/ui/UDataConvertController.h"
#include "framework/ui/UDestController.h"
#include "framework/ui/UUIPackage.h"

class QComboBox;
class TDestFolderOptions;
class TFileExportController;
class TFileNameEdit;
class TFolderContainOptions;
class TSourceOptions;

// Leaving a folder destination's page: the folder must be named, exist and
// take new files; else a message names it and the edit gets the focus.
bool ValidateOutputFolder(TFileNameEdit* edit);

// Base of the destination-set containers of many-to-many pages.
class TDestSetContainController : public TDataConvertController {
    QUORLANE_CLASS(TDestSetContainController)
public:
    // The conversion's source changed; ignored here.
    virtual void SourceChanged(TSourceOptions* source) { (void)source; }
};

// The output folder and the encoding.
class TDestFolderUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TDestFolderUIPackage)
public:
    void Bind(QWidget* form) override;
    TFileNameEdit* edtDataFolder = nullptr;
    QComboBox* cbbEncoding = nullptr;
};

class TDestFolderView : public TDataConvertView {
    QUORLANE_CLASS(TDestFolderView)
public:
    // Shows "export_tables" in the documents folder, made at once when missing.
    explicit TDestFolderView(TDestFolderUIPackage& package);
    bool Validate() override;
    QString GetFolder() const;
    void SetFolder(const QString& folder);
    QString GetEncoding() const;
    void SetEncoding(const QString& name);

private:
    TDestFolderUIPackage& FPackage;
};

class TDestFolderController : public TDestController {
    QUORLANE_CLASS(TDestFolderController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    void ViewOutput() override {}
    TDestFolderView* FolderView() const { return FFolderView; }

private:
    TDestFolderOptions* FFolderOptions = nullptr;
    TDestFolderView* FFolderView = nullptr;
};

// The folder part and the format's export part, bound on the same page.
class TFolderContainUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TFolderContainUIPackage)
public:
    explicit TFolderContainUIPackage(const QString& destType);
    ~TFolderContainUIPackage() override;
    // Asks the session object factory for the export bundle of the type.
    void AfterConstruction() override;
    void Bind(QWidget* form) override;
    TDestFolderUIPackage& Folder() const { return *FFolder; }
    TPartUIPackage* Export() const { return FExport.get(); }

private:
    QString FDestType;
    std::unique_ptr<TDestFolderUIPackage> FFolder;
    std::unique_ptr<TPartUIPackage> FExport;
};

// The folder destination of every format but Excel: the folder controller and
// the format's export controller over the container's two parts.
class TFolderContainController : public TDestSetContainController {
    QUORLANE_CLASS(TFolderContainController)
public:
    explicit TFolderContainController(const QString& destType);
    ~TFolderContainController() override;
    void AfterConstruction() override;
    void SetOptions(TDataConvertModel* options) override;
    void InitUIForSubControllers() override;
    void SourceChanged(TSourceOptions* source) override;
    TDestFolderController& FolderController() const { return *FFolder; }
    TFileExportController* ExportController() const { return FExport.get(); }

private:
    QString FDestType;
    std::unique_ptr<TDestFolderController> FFolder;
    std::unique_ptr<TFileExportController> FExport;
};
