#pragma once
#include <QString>
#include <memory>
#include <optional>

#include "framework/ui/UFileExportController.h"
#include "framework/ui/UUIPackage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class TExcelExportOptions;
class TNativeExcelObject;

// The controls of the Excel destination's own settings; the save-type group is optional.
class TExcelExportUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TExcelExportUIPackage)
public:
    void Bind(QWidget* form) override;
    QCheckBox* chkNewFile = nullptr;
    QComboBox* cbbSheetName = nullptr;
    QPushButton* btnNewSheet = nullptr;
    QSpinBox* edtRecordsPerSheet = nullptr;
    QGroupBox* rgSaveType = nullptr;  // optional: radio buttons named by their texts
};

// Lists the sheets of an existing destination, adds sheet names and caps the
// rows per sheet by the file type.
class TExcelExportView : public TDataConvertView {
    QUORLANE_CLASS(TExcelExportView)
public:
    static constexpr int XlsMaxRecords = 65536;
    static constexpr int XlsxMaxRecords = 1048576;

    explicit TExcelExportView(TExcelExportUIPackage& package);
    ~TExcelExportView() override;
    bool Validate() override;

    bool GetReplaceExistFile() const;
    void SetReplaceExistFile(bool replace);
    QString GetSheetName() const;
    bool ListsSheets() const;
    // Selects the item of that name (any case) or else the first item; with
    // no items the name becomes the box's text.
    void SetSheetName(const QString& name);
    // A listed sheet of the name (in any case) is chosen; without one the
    // name is typed in as a new sheet, so no listed sheet is replaced unasked.
    void SetNewOrListedSheetName(const QString& name);
    int GetRecordLimit() const;
    void SetRecordLimit(int limit);
    QString GetSaveType() const;
    void SetSaveType(const QString& saveType);
    // Keeps the destination's name, sets the rows per sheet by its type and
    // lists the sheets of an existing file that is not to be replaced; the
    // source's item name then chooses among them as SetNewOrListedSheetName
    // does, "Data" (or the first sheet) only when the source gives no name.
    void SetFileName(const QString& name);
    void SetSourceItemName(const QString& name) { FSourceItemName = name; }
    const QString& FileName() const { return FFileName; }

    void btnNewSheetClick();
    void edtRecordsPerSheetChange();

private:
    bool IsXlsxName() const;

    TExcelExportUIPackage& FPackage;
    QString FFileName;
    QString FSourceItemName;
    std::unique_ptr<TNativeExcelObject> FExcel;
};

// The page's bundle as a TExcelExportUIPackage; any other class raises the
// cast error naming it.
TExcelExportUIPackage* CastToExcelExportUIPackage(TPartUIPackage* package);

class TExcelExportController : public TFileExportController {
    QUORLANE_CLASS(TExcelExportController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    void DestFileChanged(const QString& fileName) override;
    void SourceChanged(TSourceOptions* source) override;
    TExcelExportView* ExportView() const { return FExportView; }

private:
    TExcelExportOptions* FExcelOptions = nullptr;
    TExcelExportView* FExportView = nullptr;
    // The sheet name last proposed from the source (or loaded): a name the
    // user chose instead stays when the source changes.
    std::optional<QString> FProposedSheetName;
};
