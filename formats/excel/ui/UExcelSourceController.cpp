/*
 * Runs the Excel source page: it opens the chosen workbook, lists its sheets, guesses whether the
 * sheet has a header row and previews the first rows. A new file name goes through ClearView,
 * TakeSavedPassword and LoadWorkbook, which fills the sheet box and hands over to SheetChanged and
 * from there to RefreshPreview. One reader, owned by the view, serves both the listing and the
 * preview, so each use sets it up again. Changes made by code are wrapped in Quietly to keep the
 * event handlers from running, and the needed follow-up is then called directly. The controller
 * copies values between the view and the options.
 */
#include "formats/excel/ui/UExcelSourceController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "formats/excel/UExcelReader.h"
#include "formats/excel/UWorkbookPasswords.h"
#include "framework/core/UStringUtil.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UInputBox.h"
#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

namespace {

// The item of the box that the name means: the same name without regard to
// case, else the name with "$" added (none in it) or its first "$" removed.
int FindSheetItem(const QComboBox* box, const QString& name) {
    // MatchFixedString compares the whole text without regard to case.
    int index = box->findText(name, Qt::MatchFixedString);
    if (index < 0) {
        const qsizetype dollar = name.indexOf(u'$');
        // "Sheet1" is tried again as "Sheet1$", and "Sheet1$" as "Sheet1"; with several dollar
        // signs just the first goes, so "A$B$" becomes "AB$".
        const QString other = dollar >= 0 ? QString(name).remove(dollar, 1) : name + u'$';
        index = box->findText(other, Qt::MatchFixedString);
    }
    return index;
}

// The page's password, else the one a run would take.
QString ReaderPassword(const QString& typed, const QString& fileName) {
    return typed.isEmpty() ? WorkbookPasswords::ForRun(fileName) : typed;
}

QString NotAWorkbookText(const QString& name) {
    return QStringLiteral("File \"") + name + QStringLiteral("\" is not an Excel workbook (xls, xlsx, xlsb or xlsm).");
}

}  // namespace

TExcelSourceUIPackage* CastToExcelSourceUIPackage(TPartUIPackage* package) {
    return DeclaredCast<TExcelSourceUIPackage>(package, QStringLiteral("TPartUIPackage"));
}

void TExcelSourceUIPackage::Bind(QWidget* form) {
    edtDataFile = BindDataFileEdit(form, SetType);
    lblDataFile = FindOptional<QLabel>(form, QStringLiteral("lblDataFile"));
    cbbSheet = FindRequired<QComboBox>(form, QStringLiteral("cbbSheet"));
    lblRows = FindRequired<QLabel>(form, QStringLiteral("lblRows"));
    chkHeader = FindRequired<QCheckBox>(form, QStringLiteral("chkHeader"));
    grdSheet = FindRequired<QTableWidget>(form, QStringLiteral("grdSheet"));
    // These two may stay null on a page without password controls, so the view tests them before
    // each use.
    edtPassword = FindOptional<QLineEdit>(form, QStringLiteral("edtPassword"));
    chkSavePassword = FindOptional<QCheckBox>(form, QStringLiteral("chkSavePassword"));
}

TSourcePageControls TExcelSourceUIPackage::Controls() const {
    TSourcePageControls controls;
    controls.File = edtDataFile;
    controls.Grid = grdSheet;
    return controls;
}

TExcelSourceView::TExcelSourceView(TExcelSourceUIPackage& package)
    : TSourcePageView(package.Controls(), QStringLiteral("Excel")), FFile(package.edtDataFile),
      FSheet(package.cbbSheet), FRows(package.lblRows), FHeader(package.chkHeader), FPassword(package.edtPassword),
      FSavePassword(package.chkSavePassword), FReader(std::make_unique<TAdaptiveExcelReader>()),
      FContext(std::make_unique<QObject>()) {
    // Called by the reader when it needs a password; the answer is passed back through the
    // reference.
    FReader->OnPassword = [this](const QString& file, QString& password) { return AskPassword(file, password); };
    SetEvent(FSheet, QStringLiteral("OnChange"), [this](QObject* s) { SheetChanged(s); });
    RegisterEvent(FSheet, QStringLiteral("OnChange"));
    SetEvent(FHeader, QStringLiteral("OnClick"), [this](QObject* s) {
        HeaderClicked(s);
        DoChange(s);
    });
    RegisterEvent(FHeader, QStringLiteral("OnClick"));
    if (FPassword) {
        // FContext is the receiver, so the connection ends when the view is destroyed and the
        // lambda cannot run on a dead view. editingFinished fires when the edit is left or Enter
        // is pressed, not at each key, which would reload the workbook for half a password.
        QObject::connect(FPassword, &QLineEdit::editingFinished, FContext.get(), [this] { PasswordEdited(); });
    }
    if (FSavePassword) {
        SetEvent(FSavePassword, QStringLiteral("OnClick"), [this](QObject*) { SavePasswordClicked(); });
        RegisterEvent(FSavePassword, QStringLiteral("OnClick"));
    }
    // The file edit is missing from a page that reads a set of files.
    if (!FFile)
        return;
    FFile->Filter =
        TFileNameEdit::QtFilter(QStringLiteral("Excel files (*.xls,*.xlsx,*.xlsb,*.xlsm)|*.xls;*.xlsx;*.xlsb;*.xlsm"));
    SetEvent(FFile, QStringLiteral("OnChange"), [this](QObject*) { FileNameChanged(); });
    RegisterEvent(FFile, QStringLiteral("OnChange"));
}

TExcelSourceView::~TExcelSourceView() = default;

bool TExcelSourceView::Validate() {
    if (!ValidateFileName(false))
        return false;
    // A file that is there, is a workbook by its first bytes and lists a sheet
    // passes; the reader tells what else it cannot read.
    const QString name = GetFileName();
    // Without a usable file edit the page does not choose the file, so the checks on the file and
    // its sheets are skipped.
    if (!FFile || !FFile->isEnabled())
        return true;
    // The checks run from the file's existence to its contents, and the first that fails gives the
    // message.
    QString problem;
    if (!QFileInfo::exists(name))
        problem = QStringLiteral("Excel File: \"") + name + QStringLiteral("\" not exists.");
    else if (!IsWorkbookFile(name))
        problem = NotAWorkbookText(name);
    else if (FSheet->count() == 0)
        problem = QStringLiteral("Excel File: \"") + name + QStringLiteral("\" has no sheet to read.");
    if (problem.isEmpty())
        return true;
    Message(problem);
    SetFocusSafely(FFile);
    return false;
}

// The order matters: the old sheets go first, and the saved password must be in the edit before
// LoadWorkbook reads it from there.
void TExcelSourceView::SetFileName(const QString& name) {
    ClearView();
    PutFileName(name);
    TakeSavedPassword();
    LoadWorkbook();
}

QString TExcelSourceView::GetSheetName() const { return FSheet->currentText(); }

void TExcelSourceView::SetSheetName(const QString& name) {
    const int index = FindSheetItem(FSheet, name);
    if (index >= 0) {
        // Done quietly, so SheetChanged does not run: the preview still shows the former sheet
        // until the caller refreshes it, as LoadFromOptions does through SetHeader.
        Quietly([&] { FSheet->setCurrentIndex(index); });
        return;
    }
    Message(QStringLiteral("Sheet: \"") + name + QStringLiteral("\" not exists."));
    SetFocusSafely(FSheet);
}

bool TExcelSourceView::GetHeader() const { return FHeader->isChecked(); }

void TExcelSourceView::SetHeader(bool header) {
    // The click handler is kept quiet here, hence the direct refresh after it.
    Quietly([&] { FHeader->setChecked(header); });
    RefreshPreview();
}

void TExcelSourceView::FileNameChanged() {
    if (GetFileName().isEmpty())
        return;
    ClearView();
    TakeSavedPassword();
    LoadWorkbook();
}

QString TExcelSourceView::GetPassword() const { return FPassword ? FPassword->text() : QString(); }

void TExcelSourceView::SetPassword(const QString& password) {
    if (FPassword)
        Quietly([&] { FPassword->setText(password); });
}

// A cancelled prompt returns false and leaves the password as it was. An answer is also put into
// the edit, so that later previews reuse it without asking and KeepPassword can store it.
bool TExcelSourceView::AskPassword(const QString& fileName, QString& password) {
    QString answer;
    if (!TInputBox::AskPassword(QStringLiteral("Workbook Password"),
                                QStringLiteral("Password of \"") + fileName + QStringLiteral("\":"), answer))
        return false;
    password = answer;
    SetPassword(answer);
    return true;
}

void TExcelSourceView::TakeSavedPassword() {
    const QString saved = WorkbookPasswords::Saved(GetFileName());
    // With nothing saved the edit is left alone, so a password that came from the options
    // survives; a saved one replaces it.
    if (saved.isEmpty() || !FPassword)
        return;
    SetPassword(saved);
    if (FSavePassword)
        Quietly([this] { FSavePassword->setChecked(true); });
}

// Kept in the settings store only while the user asks for it.
void TExcelSourceView::KeepPassword() {
    const QString file = GetFileName();
    if (FSavePassword && FSavePassword->isChecked() && QFileInfo(file).isFile())
        WorkbookPasswords::Save(file, GetPassword());
}

// A workbook that the password missing could not open is loaded again; a
// loaded one tells the change.
void TExcelSourceView::PasswordEdited() {
    // Stored before the reload, so an error raised while loading does not lose it.
    KeepPassword();
    if (FSheet->count() > 0)
        DoChange(FPassword);
    else if (QFileInfo(GetFileName()).isFile())
        LoadWorkbook();
}

void TExcelSourceView::SavePasswordClicked() {
    // Ticking stores the typed password at once; unticking removes the stored one but leaves the
    // edit's text.
    if (FSavePassword->isChecked())
        KeepPassword();
    else if (!GetFileName().isEmpty())
        WorkbookPasswords::Forget(GetFileName());
}

void TExcelSourceView::ClearView() {
    // Emptying the box and unticking the header would otherwise set off SheetChanged and the
    // header's handler halfway through the clearing.
    Quietly([this] {
        FSheet->clear();
        FHeader->setChecked(false);
    });
    FRows->clear();
    ClearGrid();
}

void TExcelSourceView::LoadWorkbook() {
    const QString name = GetFileName();
    if (name.isEmpty())
        return;
    if (!QFileInfo::exists(name)) {
        Message(QStringLiteral("Excel File: \"") + name + QStringLiteral("\" not exists."));
        return;
    }
    // A file of another kind is the user's slip, not a fault: say so and read nothing.
    if (!IsWorkbookFile(name)) {
        Message(NotAWorkbookText(name));
        return;
    }
    QStringList sheets;
    {
        // The block ends the wait cursor as soon as the sheet names are read.
        TWaitCursor wait;
        FReader->InitFile(name);
        // Must precede OpenWorkbook, which needs the password to read an encrypted file.
        FReader->SetPassword(ReaderPassword(GetPassword(), name));
        FReader->OpenWorkbook(name);
        sheets = FReader->GetSheetNames();
    }
    // Reached only when opening raised no error, so a password just answered in the prompt is
    // stored after it has worked.
    KeepPassword();
    if (sheets.isEmpty())
        return;
    Quietly([&] {
        FSheet->addItems(sheets);
        // Sheets "A1" and "B1" give the items "All", "A1", "B1"; index 1 is then the first real
        // sheet, which exists because an empty list has returned above.
        FSheet->insertItem(0, QStringLiteral("All"));
        FSheet->setCurrentIndex(1);
    });
    // The selection was made quietly, so its handler is called by hand.
    SheetChanged(FSheet);
}

void TExcelSourceView::SheetChanged(QObject* sender) {
    FRows->clear();
    ClearGrid();
    // Half-typed text in the editable box names no sheet yet.
    if (FSheet->count() == 0 || FindSheetItem(FSheet, GetSheetName()) < 0)
        return;
    bool guess = false;
    {
        TWaitCursor wait;
        FReader->SelectSheetByName(GetSheetName());
        guess = FReader->GuessHasHeader();
    }
    // Setting the box to the state it already has would fire no event, so the preview and the
    // change are handled here.
    if (guess == FHeader->isChecked()) {
        RefreshPreview();
        DoChange(sender);
    } else if (EventsDisabled()) {
        // With events off the click handler stays silent, so the preview is refreshed directly and
        // no change is reported.
        FHeader->setChecked(guess);
        RefreshPreview();
    } else {
        FHeader->setChecked(guess);  // its click handler shows the preview and tells the change
    }
}

void TExcelSourceView::HeaderClicked(QObject*) { RefreshPreview(); }

void TExcelSourceView::RefreshPreview() {
    if (FSheet->count() == 0)
        return;
    FRows->clear();
    ClearGrid();
    if (FindSheetItem(FSheet, GetSheetName()) < 0)
        return;
    TWaitCursor wait;
    // The listing and the header guess used the same reader, so file, password, sheet and header
    // are all set again before Open.
    FReader->InitFile(GetFileName());
    FReader->SetPassword(ReaderPassword(GetPassword(), GetFileName()));
    FReader->SetSheetName(GetSheetName());
    FReader->SetHeader(FHeader->isChecked());
    FReader->Open();
    try {
        FRows->setText(QString::number(FReader->GetTotalRows()) + QStringLiteral(" Rows"));
        FillGrid(*FReader, PreviewRows);
    } catch (...) {
        // The reader outlives this call, so it is closed on an error too before the error goes on
        // to the caller.
        FReader->Close();
        throw;
    }
    FReader->Close();
}

void TExcelSourceController::SaveToOptions(TExcelSourceView& view, TExcelSourceOptions& options) {
    options.SetFileName(view.GetFileName());
    options.SetSheet(view.GetSheetName());
    options.Header = view.GetHeader();
    options.Password = view.GetPassword();
}

void TExcelSourceController::LoadFromOptions(TExcelSourceView& view, TExcelSourceOptions& options) {
    // Copied before the view is touched, because loading the file runs handlers that report
    // changes and guess the header.
    const QString file = options.GetFileName();
    const QString sheet = options.Sheet();
    const bool header = options.Header;
    // Goes first, since SetFileName opens the workbook and may need it.
    view.SetPassword(options.Password);
    view.SetFileName(file);
    // An empty name keeps the first sheet, which loading has selected.
    if (!sheet.isEmpty())
        view.SetSheetName(sheet);
    // Comes last: it overrides the guessed header and refreshes the preview for the sheet that was
    // chosen quietly.
    view.SetHeader(header);
}
