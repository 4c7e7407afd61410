#include "formats/excel/ui/UExcelSourceController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>

#include "formats/excel/UExcelReader.h"
#include "formats/excel/UExcelSourceOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UPreviewGrid.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

namespace {

// The wait cursor while a workbook is read, restored in every case.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The item of the box that the name means: the same name without regard to
// case, else the name with "$" added (none in it) or its first "$" removed.
int FindSheetItem(const QComboBox* box, const QString& name) {
    int index = box->findText(name, Qt::MatchFixedString);
    if (index < 0) {
        const qsizetype dollar = name.indexOf(u'$');
        const QString other = dollar >= 0 ? QString(name).remove(dollar, 1) : name + u'$';
        index = box->findText(other, Qt::MatchFixedString);
    }
    return index;
}

}  // namespace

void TExcelSourceUIPackage::Bind(QWidget* form) {
    const bool oneToOne = SetType == QStringLiteral("SetType1To1");
    QLineEdit* edit = oneToOne ? FindRequired<QLineEdit>(form, QStringLiteral("edtDataFile"))
                               : FindOptional<QLineEdit>(form, QStringLiteral("edtDataFile"));
    edtDataFile = dynamic_cast<TFileNameEdit*>(edit);
    if (edit && !edtDataFile)
        ThrowControlClass(edit, "TFileNameEdit");
    lblDataFile = FindOptional<QLabel>(form, QStringLiteral("lblDataFile"));
    if (!oneToOne && edtDataFile)
        edtDataFile->setEnabled(false);
    cbbSheet = FindRequired<QComboBox>(form, QStringLiteral("cbbSheet"));
    lblRows = FindRequired<QLabel>(form, QStringLiteral("lblRows"));
    chkHeader = FindRequired<QCheckBox>(form, QStringLiteral("chkHeader"));
    grdSheet = FindRequired<QTableWidget>(form, QStringLiteral("grdSheet"));
}

TExcelSourceView::TExcelSourceView(TExcelSourceUIPackage& package)
    : FFile(package.edtDataFile),
      FSheet(package.cbbSheet),
      FRows(package.lblRows),
      FHeader(package.chkHeader),
      FGrid(package.grdSheet),
      FReader(std::make_unique<TAdaptiveExcelReader>()) {
    SetEvent(FSheet, QStringLiteral("OnChange"), [this](QObject* s) { SheetChanged(s); });
    RegisterEvent(FSheet, QStringLiteral("OnChange"));
    SetEvent(FHeader, QStringLiteral("OnClick"), [this](QObject* s) {
        HeaderClicked(s);
        DoChange(s);
    });
    RegisterEvent(FHeader, QStringLiteral("OnClick"));
    if (FFile) {
        FFile->Filter = TFileNameEdit::QtFilter(
            QStringLiteral("Excel files (*.xls,*.xlsx,*.xlsb,*.xlsm)|*.xls;*.xlsx;*.xlsb;*.xlsm"));
        SetEvent(FFile, QStringLiteral("OnChange"), [this](QObject*) { FileNameChanged(); });
        RegisterEvent(FFile, QStringLiteral("OnChange"));
    }
}

TExcelSourceView::~TExcelSourceView() = default;

void TExcelSourceView::Warn(QWidget* near, const QString& text) {
    UiServices().ShowMessage(near->window(), TUiServices::TMessageKind::Warning, text);
}

bool TExcelSourceView::Validate() {
    if (!FFile || !FFile->isEnabled())
        return true;
    const QString name = GetFileName();
    if (name.isEmpty()) {
        Warn(FFile, QStringLiteral("Please select data file."));
        SetFocusSafely(FFile);
        return false;
    }
    if (!QFileInfo::exists(name)) {
        Warn(FFile, QStringLiteral("Excel File: \"") + name + QStringLiteral("\" not exists."));
        return false;
    }
    return true;
}

QString TExcelSourceView::GetFileName() const { return FFile ? FFile->FileName().trimmed() : FLoadedFile; }

void TExcelSourceView::SetFileName(const QString& name) {
    ClearView();
    if (FFile)
        Quietly([&] { FFile->SetFileName(name); });
    else
        FLoadedFile = name.trimmed();
    LoadWorkbook();
}

QString TExcelSourceView::GetSheetName() const { return FSheet->currentText(); }

void TExcelSourceView::SetSheetName(const QString& name) {
    const int index = FindSheetItem(FSheet, name);
    if (index >= 0) {
        Quietly([&] { FSheet->setCurrentIndex(index); });
        return;
    }
    Warn(FSheet, QStringLiteral("Sheet: \"") + name + QStringLiteral("\" not exists."));
    SetFocusSafely(FSheet);
}

bool TExcelSourceView::GetHeader() const { return FHeader->isChecked(); }

void TExcelSourceView::SetHeader(bool header) {
    Quietly([&] { FHeader->setChecked(header); });
    RefreshPreview();
}

void TExcelSourceView::FileNameChanged() {
    if (GetFileName().isEmpty())
        return;
    ClearView();
    LoadWorkbook();
}

void TExcelSourceView::ClearView() {
    Quietly([this] {
        FSheet->clear();
        FHeader->setChecked(false);
    });
    FRows->clear();
    FGrid->setRowCount(0);
    FGrid->setColumnCount(0);
}

void TExcelSourceView::LoadWorkbook() {
    const QString name = GetFileName();
    if (name.isEmpty())
        return;
    if (!QFileInfo::exists(name)) {
        Warn(FSheet, QStringLiteral("Excel File: \"") + name + QStringLiteral("\" not exists."));
        return;
    }
    QStringList sheets;
    {
        TWaitCursor wait;
        FReader->InitFile(name);
        FReader->OpenWorkbook(name);
        sheets = FReader->GetSheetNames();
    }
    if (sheets.isEmpty())
        return;
    Quietly([&] {
        FSheet->addItems(sheets);
        FSheet->insertItem(0, QStringLiteral("All"));
        FSheet->setCurrentIndex(1);
    });
    SheetChanged(FSheet);
}

void TExcelSourceView::SheetChanged(QObject* sender) {
    FRows->clear();
    FGrid->setRowCount(0);
    FGrid->setColumnCount(0);
    // Half-typed text in the editable box names no sheet yet.
    if (FSheet->count() == 0 || FindSheetItem(FSheet, GetSheetName()) < 0)
        return;
    bool guess = false;
    {
        TWaitCursor wait;
        FReader->SelectSheetByName(GetSheetName());
        guess = FReader->GuessHasHeader();
    }
    if (guess == FHeader->isChecked()) {
        RefreshPreview();
        DoChange(sender);
    } else if (EventsDisabled()) {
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
    FGrid->setRowCount(0);
    FGrid->setColumnCount(0);
    if (FindSheetItem(FSheet, GetSheetName()) < 0)
        return;
    TWaitCursor wait;
    FReader->InitFile(GetFileName());
    FReader->SetSheetName(GetSheetName());
    FReader->SetHeader(FHeader->isChecked());
    FReader->Open();
    try {
        FRows->setText(QString::number(FReader->GetTotalRows()) + QStringLiteral(" Rows"));
        PreviewGrid::FillGridFromReader(FGrid, *FReader, PreviewRows);
    } catch (...) {
        FReader->Close();
        throw;
    }
    FReader->Close();
}

void TExcelSourceController::SetOptions(TDataConvertModel* options) {
    TSourceController::SetOptions(options);
    FExcelOptions = DeclaredCast<TExcelSourceOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TExcelSourceController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TExcelSourceUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TExcelSourceView>(*bundle);
    FExcelView = view.get();
    SetView(std::move(view));
}

void TExcelSourceController::DoSaveSessionOptions() {
    if (!FExcelView || !FExcelOptions)
        return;
    FExcelOptions->SetFileName(FExcelView->GetFileName());
    FExcelOptions->SetSheet(FExcelView->GetSheetName());
    FExcelOptions->Header = FExcelView->GetHeader();
}

void TExcelSourceController::DoLoadSessionOptions() {
    if (!FExcelView || !FExcelOptions)
        return;
    // The file selects its first sheet and guesses; the stored sheet and flag win.
    const QString file = FExcelOptions->GetFileName();
    const QString sheet = FExcelOptions->Sheet();
    const bool header = FExcelOptions->Header;
    FExcelView->DisableEvents();
    try {
        FExcelView->SetFileName(file);
        if (!sheet.isEmpty())
            FExcelView->SetSheetName(sheet);
        FExcelView->SetHeader(header);
    } catch (...) {
        FExcelView->EnableEvents();
        throw;
    }
    FExcelView->EnableEvents();
}

void TExcelSourceController::SetSourceFile(const QString& fileName) {
    if (FExcelView)
        FExcelView->SetFileName(fileName);
}
