/*
 * Connects the Excel destination page with TExcelExportOptions. Bind finds the widgets, the view
 * reads and sets them, and the controller copies their values to and from the options when a
 * session is saved or loaded. SetFileName is the centre of the view: it resets the record limit,
 * and for an existing file that is to be extended it reads the workbook and lists its sheets. The
 * controller also proposes the source's name as the sheet name, and remembers that proposal in
 * FProposedSheetName to tell it from a name the user chose.
 */
#include "formats/excel/ui/UExcelExportController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <cmath>

#include "formats/excel/UExcelExportOptions.h"
#include "formats/excel/UNativeExcelObject.h"
#include "framework/model/USourceOptions.h"
#include "framework/ui/UInputBox.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

void TExcelExportUIPackage::Bind(QWidget* form) {
    chkNewFile = FindRequired<QCheckBox>(form, QStringLiteral("chkNewFile"));
    cbbSheetName = FindRequired<QComboBox>(form, QStringLiteral("cbbSheetName"));
    btnNewSheet = FindRequired<QPushButton>(form, QStringLiteral("btnNewSheet"));
    edtRecordsPerSheet = FindRequired<QSpinBox>(form, QStringLiteral("edtRecordsPerSheet"));
    // A form may lack this group; the pointer is then null, and each use of it in the view checks
    // for that.
    rgSaveType = FindOptional<QGroupBox>(form, QStringLiteral("rgSaveType"));
}

// The new-file box starts checked, so SetFileName does not open an existing workbook until the box
// is cleared.
TExcelExportView::TExcelExportView(TExcelExportUIPackage& package)
    : FPackage(package), FExcel(std::make_unique<TNativeExcelObject>()) {
    SetEvent(package.chkNewFile, QStringLiteral("OnClick"), [this](QObject* s) { DoChange(s); });
    RegisterEvent(package.chkNewFile, QStringLiteral("OnClick"));
    SetEvent(package.cbbSheetName, QStringLiteral("OnChange"), [this](QObject* s) { DoChange(s); });
    RegisterEvent(package.cbbSheetName, QStringLiteral("OnChange"));
    if (package.rgSaveType)
        for (QRadioButton* button : package.rgSaveType->findChildren<QRadioButton*>()) {
            SetEvent(button, QStringLiteral("OnClick"), [this](QObject* s) { DoChange(s); });
            RegisterEvent(button, QStringLiteral("OnClick"));
        }
    SetEvent(package.btnNewSheet, QStringLiteral("OnClick"), [this](QObject*) { btnNewSheetClick(); });
    SetEvent(package.edtRecordsPerSheet, QStringLiteral("OnChange"), [this](QObject*) { edtRecordsPerSheetChange(); });
    package.chkNewFile->setChecked(true);
}

TExcelExportView::~TExcelExportView() = default;

bool TExcelExportView::Validate() {
    if (!GetSheetName().isEmpty())
        return true;
    UiServices().ShowMessage(FPackage.cbbSheetName->window(), TUiServices::TMessageKind::Warning,
                             QStringLiteral("choice or input sheet name"));
    SetFocusSafely(FPackage.cbbSheetName);
    return false;
}

bool TExcelExportView::GetReplaceExistFile() const { return FPackage.chkNewFile->isChecked(); }
void TExcelExportView::SetReplaceExistFile(bool replace) { FPackage.chkNewFile->setChecked(replace); }

QString TExcelExportView::GetSheetName() const { return FPackage.cbbSheetName->currentText(); }
bool TExcelExportView::ListsSheets() const { return FPackage.cbbSheetName->count() > 0; }

// With sheets listed, the result is always one of them: the match ignores letter case, and an
// unlisted name selects the first sheet. With an empty list the name is simply put in the edit
// field.
void TExcelExportView::SetSheetName(const QString& name) {
    QComboBox* box = FPackage.cbbSheetName;
    if (box->count() > 0) {
        const int index = box->findText(name, Qt::MatchFixedString);
        box->setCurrentIndex(index >= 0 ? index : 0);
    } else {
        box->setEditText(name);
    }
}

// Unlike SetSheetName, keeps a name that is not in the list, as the name of a sheet still to be
// made.
void TExcelExportView::SetNewOrListedSheetName(const QString& name) {
    QComboBox* box = FPackage.cbbSheetName;
    if (box->findText(name, Qt::MatchFixedString) >= 0) {
        SetSheetName(name);
        return;
    }
    // Deselects the listed sheet first, so that the typed name does not stand beside another
    // sheet's index.
    box->setCurrentIndex(-1);
    box->setEditText(name);
}

int TExcelExportView::GetRecordLimit() const { return FPackage.edtRecordsPerSheet->value(); }
void TExcelExportView::SetRecordLimit(int limit) { FPackage.edtRecordsPerSheet->setValue(limit); }

// The caption of the checked button is itself the stored value, so changing a caption keeps
// SetSaveType from finding the button for sessions saved earlier. Without the group the answer is
// "Replace"; with no button checked it is empty.
QString TExcelExportView::GetSaveType() const {
    if (!FPackage.rgSaveType)
        return QStringLiteral("Replace");
    for (QRadioButton* button : FPackage.rgSaveType->findChildren<QRadioButton*>())
        if (button->isChecked())
            return button->text();
    return QString();
}

void TExcelExportView::SetSaveType(const QString& saveType) {
    if (!FPackage.rgSaveType)
        return;
    // The caption must match exactly, letter case included; with no match the present choice
    // stays.
    for (QRadioButton* button : FPackage.rgSaveType->findChildren<QRadioButton*>())
        if (button->text() == saveType) {
            button->setChecked(true);
            return;
        }
}

// The file type goes by the extension as written: ".XLSX" counts as a 65536-row file.
bool TExcelExportView::IsXlsxName() const {
    return FFileName.endsWith(QStringLiteral(".xlsx")) || FFileName.endsWith(QStringLiteral(".xlsb"));
}

void TExcelExportView::SetFileName(const QString& name) {
    FFileName = name;
    // Each new file name puts the limit back to the format's maximum, so a caller with its own
    // limit must set it afterwards.
    FPackage.edtRecordsPerSheet->setValue(IsXlsxName() ? XlsxMaxRecords : XlsMaxRecords);
    const bool exists = !name.trimmed().isEmpty() && QFileInfo(name).isFile();
    FPackage.chkNewFile->setEnabled(exists);
    QComboBox* box = FPackage.cbbSheetName;
    // A new file keeps the sheet name typed or proposed so far, whatever its
    // extension; a name picked from a listed workbook goes with the list.
    const QString typed = box->count() == 0 ? box->currentText() : QString();
    box->clear();
    box->setEditText(QString());
    if (!exists || FPackage.chkNewFile->isChecked()) {
        Quietly([&] { box->setEditText(typed); });
        return;
    }
    FExcel->OpenFile(name);
    const QStringList sheets = FExcel->SheetNames();
    Quietly([&] {
        box->addItems(sheets);
        box->setCurrentIndex(-1);
    });
    if (!box->currentText().isEmpty())
        return;
    // For a workbook listing "Sheet1" and "Sheet2" and no source name, "Data" is not found and
    // "Sheet1" is selected. With the source name "orders", "orders" is entered as a new sheet's
    // name instead.
    if (FSourceItemName.isEmpty())
        SetSheetName(QStringLiteral("Data"));
    else
        SetNewOrListedSheetName(FSourceItemName);
}

void TExcelExportView::btnNewSheetClick() {
    QString name;
    if (!TInputBox::AskText(QStringLiteral("New Sheet"), QStringLiteral("Sheet Name"), name) || name.isEmpty())
        return;
    QComboBox* box = FPackage.cbbSheetName;
    // The name is added to the box alone; the workbook itself is not touched here.
    box->addItem(name);
    box->setCurrentIndex(box->count() - 1);
}

void TExcelExportView::edtRecordsPerSheetChange() {
    QSpinBox* spin = FPackage.edtRecordsPerSheet;
    const bool xlsx = IsXlsxName();
    const int cap = xlsx ? XlsxMaxRecords : XlsMaxRecords;
    if (spin->value() <= cap)
        return;
    UiServices().ShowMessage(spin->window(), TUiServices::TMessageKind::Warning,
                             xlsx ? QStringLiteral("xlsx file sheet max records 1048576.")
                                  : QStringLiteral("xls file sheet max records 65536."));
    // If this raises the change event again, the value is within the cap by then and the handler
    // returns at once.
    spin->setValue(cap);
}

void TExcelExportController::SetOptions(TDataConvertModel* options) {
    TFileExportController::SetOptions(options);
    FExcelOptions = DeclaredCast<TExcelExportOptions>(options, QStringLiteral("TDataConvertModel"));
}

TExcelExportUIPackage* CastToExcelExportUIPackage(TPartUIPackage* package) {
    return DeclaredCast<TExcelExportUIPackage>(package, QStringLiteral("TPartUIPackage"));
}

void TExcelExportController::InitUI(TPartUIPackage* package) {
    auto* bundle = CastToExcelExportUIPackage(package);
    auto view = std::make_unique<TExcelExportView>(*bundle);
    // The plain pointer is taken before the view is moved away: SetView receives the ownership,
    // and FExportView just refers to it.
    FExportView = view.get();
    SetView(std::move(view));
}

void TExcelExportController::DoSaveSessionOptions() {
    // Both the page and the options must be in place, whichever of InitUI and SetOptions ran
    // first.
    if (!FExportView || !FExcelOptions)
        return;
    FExcelOptions->ReplaceExistFile = FExportView->GetReplaceExistFile();
    FExcelOptions->SheetName = FExportView->GetSheetName();
    FExcelOptions->RecordLimit = FExportView->GetRecordLimit();
    FExcelOptions->SaveType = FExportView->GetSaveType();
}

void TExcelExportController::DoLoadSessionOptions() {
    if (!FExportView || !FExcelOptions)
        return;
    FExportView->Quietly([this] {
        FExportView->SetFileName(FExcelOptions->FileName);
        FExportView->SetReplaceExistFile(FExcelOptions->ReplaceExistFile);
        // The stored name is the user's choice: never a listed sheet of another name.
        if (!FExcelOptions->SheetName.isEmpty())
            FExportView->SetNewOrListedSheetName(FExcelOptions->SheetName);
        else if (!FExportView->ListsSheets())
            FExportView->SetSheetName(QString());
        // Comes after SetFileName, which would otherwise overwrite the stored limit with the
        // format's maximum.
        FExportView->SetRecordLimit(FExcelOptions->RecordLimit);
        FExportView->SetSaveType(FExcelOptions->SaveType);
    });
}

void TExcelExportController::DestFileChanged(const QString& fileName) {
    if (!FExportView)
        return;
    FExportView->SetFileName(fileName);
    // The sheet the new file's list starts with is the page's choice, not the
    // user's: the source's name may still replace it.
    if (FProposedSheetName)
        FProposedSheetName = FExportView->GetSheetName();
}

// Proposes the source's name unless the user has chosen another. If "orders" was proposed and
// still stands, a change to "customers" replaces it; if the box now says "Report", that stays. An
// empty box, or no proposal so far, takes the new name.
void TExcelExportController::SourceChanged(TSourceOptions* source) {
    if (!FExportView || !source)
        return;
    // Stored even when the present sheet name is kept, since SetFileName uses it when it next
    // lists a workbook.
    FExportView->SetSourceItemName(source->ItemName);
    const QString current = FExportView->GetSheetName();
    if (FProposedSheetName && !current.isEmpty() && current != *FProposedSheetName)
        return;
    FExportView->SetNewOrListedSheetName(source->ItemName);
    // Read back from the box because a listed sheet may differ in letter case: for the source
    // "orders" the box may show "Orders", and the comparison above is case-sensitive.
    FProposedSheetName = FExportView->GetSheetName();
}
