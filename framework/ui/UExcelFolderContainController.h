#pragma once
#include "framework/ui/UFolderContainController.h"

class QButtonGroup;
class QGroupBox;
class QSpinBox;
class TExcelFolderContainOptions;

// The Excel destination folder: folder, (hidden) encoding, file type and records per sheet.
class TExcelFolderContainUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TExcelFolderContainUIPackage)
public:
    void Bind(QWidget* form) override;
    TFileNameEdit* edtDataFolder = nullptr;
    QComboBox* cbbEncoding = nullptr;
    QGroupBox* rgFileType = nullptr;
    QSpinBox* edtRecordsPerSheet = nullptr;
};

class TExcelFolderContainView : public TDataConvertView {
    QUORLANE_CLASS(TExcelFolderContainView)
public:
    static constexpr int XlsLimit = 65536;
    static constexpr int XlsxLimit = 1048576;
    explicit TExcelFolderContainView(TExcelFolderContainUIPackage& package);
    ~TExcelFolderContainView() override;
    bool Validate() override;
    QString GetFolder() const;
    void SetFolder(const QString& folder);
    QString GetFileType() const;
    // The item of that text, else the first; then the type's records per sheet.
    void SetFileType(const QString& text);
    int GetRecordLimit() const;
    void SetRecordLimit(int limit);

private:
    // A file type chosen: its records per sheet, then the change.
    void FileTypeClicked(QObject* sender);
    // Records per sheet changed: held to the type's limit, then the change.
    void RecordLimitChanged(QObject* sender);
    bool IsXlsx() const;
    void ApplyTypeLimit();
    void ClampLimit();

    TExcelFolderContainUIPackage& FPackage;
    std::unique_ptr<QButtonGroup> FButtons;
};

class TExcelFolderContainController : public TDestSetContainController {
    QUORLANE_CLASS(TExcelFolderContainController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    TExcelFolderContainView* ExcelView() const { return FExcelView; }

private:
    TExcelFolderContainOptions* FExcelOptions = nullptr;
    TExcelFolderContainView* FExcelView = nullptr;
};
