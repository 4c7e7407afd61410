#pragma once
#include <memory>

#include "framework/ui/USourceController.h"
#include "framework/ui/UUIPackage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class TAdaptiveExcelReader;
class TExcelSourceOptions;
class TFileNameEdit;

// The controls of the Excel source page. The file edit is required on a
// one-to-one page; on the page of a set's first file it is optional and disabled.
class TExcelSourceUIPackage : public TSourceUIPackage {
    QUORLANE_CLASS(TExcelSourceUIPackage)
public:
    void Bind(QWidget* form) override;
    QLabel* lblDataFile = nullptr;
    TFileNameEdit* edtDataFile = nullptr;
    QComboBox* cbbSheet = nullptr;
    QLabel* lblRows = nullptr;
    QCheckBox* chkHeader = nullptr;
    QTableWidget* grdSheet = nullptr;
};

// Lists the workbook's sheets ("All" first), guesses the header of the chosen
// sheet and previews its first rows through a reader of its own.
class TExcelSourceView : public TDataConvertView {
    QUORLANE_CLASS(TExcelSourceView)
public:
    static constexpr int PreviewRows = 10;
    explicit TExcelSourceView(TExcelSourceUIPackage& package);
    ~TExcelSourceView() override;
    bool Validate() override;

    QString GetFileName() const;
    // Clears the page, shows the name and loads the workbook.
    void SetFileName(const QString& name);
    QString GetSheetName() const;
    // Selects the item of that name (any case, with or without "$").
    void SetSheetName(const QString& name);
    bool GetHeader() const;
    // Sets the box and shows the preview again.
    void SetHeader(bool header);

    void FileNameChanged();
    void ClearView();
    void LoadWorkbook();
    void SheetChanged(QObject* sender);
    void HeaderClicked(QObject* sender);
    void RefreshPreview();

private:
    void Warn(QWidget* near, const QString& text);

    TFileNameEdit* FFile;
    QComboBox* FSheet;
    QLabel* FRows;
    QCheckBox* FHeader;
    QTableWidget* FGrid;
    QString FLoadedFile;  // the workbook listed when the page has no file edit
    std::unique_ptr<TAdaptiveExcelReader> FReader;
};

class TExcelSourceController : public TSourceController {
    QUORLANE_CLASS(TExcelSourceController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    void SetSourceFile(const QString& fileName) override;
    TExcelSourceView* ExcelView() const { return FExcelView; }

private:
    TExcelSourceOptions* FExcelOptions = nullptr;
    TExcelSourceView* FExcelView = nullptr;
};
