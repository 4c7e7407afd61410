#pragma once
#include <memory>

#include "formats/excel/UExcelSourceOptions.h"
#include "framework/ui/USourcePageController.h"
#include "framework/ui/USourcePageView.h"
#include "framework/ui/UUIPackage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class TAdaptiveExcelReader;
class TFileNameEdit;

// The controls of the Excel source page. The file edit is required on a
// one-to-one page; on the page of a set's first file it is optional and disabled.
class TExcelSourceUIPackage : public TSourceUIPackage {
    QUORLANE_CLASS(TExcelSourceUIPackage)
public:
    void Bind(QWidget* form) override;
    // The file edit and the preview grid, as the source page's base keeps them.
    TSourcePageControls Controls() const;
    QLabel* lblDataFile = nullptr;
    TFileNameEdit* edtDataFile = nullptr;
    QComboBox* cbbSheet = nullptr;
    QLabel* lblRows = nullptr;
    QCheckBox* chkHeader = nullptr;
    QTableWidget* grdSheet = nullptr;
    // Optional: the password of an encrypted workbook and whether to keep it.
    QLineEdit* edtPassword = nullptr;
    QCheckBox* chkSavePassword = nullptr;
};

// Lists the workbook's sheets ("All" first), guesses the header of the chosen
// sheet and previews its first rows through a reader of its own.
class TExcelSourceView : public TSourcePageView {
    QUORLANE_CLASS(TExcelSourceView)
public:
    static constexpr int PreviewRows = 10;
    explicit TExcelSourceView(TExcelSourceUIPackage& package);
    ~TExcelSourceView() override;
    bool Validate() override;

    // Clears the page, shows the name and loads the workbook.
    void SetFileName(const QString& name);
    QString GetSheetName() const;
    // Selects the item of that name (any case, with or without "$").
    void SetSheetName(const QString& name);
    bool GetHeader() const;
    // Sets the box and shows the preview again.
    void SetHeader(bool header);
    // The workbook's password as typed, or as answered when the workbook
    // asked; kept in the settings store only while "Save password" is ticked.
    QString GetPassword() const;
    void SetPassword(const QString& password);

    void FileNameChanged();
    void ClearView();
    void LoadWorkbook();
    void SheetChanged(QObject* sender);
    void HeaderClicked(QObject* sender);
    void RefreshPreview();

private:
    bool AskPassword(const QString& fileName, QString& password);
    // The password saved for the workbook, when there is one, fills the edit.
    void TakeSavedPassword();
    void KeepPassword();
    void PasswordEdited();
    void SavePasswordClicked();

    TFileNameEdit* FFile;
    QComboBox* FSheet;
    QLabel* FRows;
    QCheckBox* FHeader;
    QLineEdit* FPassword;
    QCheckBox* FSavePassword;
    std::unique_ptr<TAdaptiveExcelReader> FReader;
    std::unique_ptr<QObject> FContext;  // ends the view's own connections with it
};

// The page's bundle as a TExcelSourceUIPackage; any other class raises the
// cast error naming it.
TExcelSourceUIPackage* CastToExcelSourceUIPackage(TPartUIPackage* package);

class TExcelSourceController
    : public TSourcePageController<TExcelSourceOptions, TExcelSourceUIPackage, TExcelSourceView> {
    QUORLANE_CLASS(TExcelSourceController)
public:
    TExcelSourceView* ExcelView() const { return PageView(); }

protected:
    TExcelSourceUIPackage* CastPackage(TPartUIPackage* package) override { return CastToExcelSourceUIPackage(package); }
    void SaveToOptions(TExcelSourceView& view, TExcelSourceOptions& options) override;
    // The file selects its first sheet and guesses; the stored sheet and flag win.
    void LoadFromOptions(TExcelSourceView& view, TExcelSourceOptions& options) override;
};
