/*
 * Lets the user pick an output folder, one of two Excel file types and a records-per-sheet count,
 * and carries these choices to and from the session options. The package finds the controls on a
 * form, the view wires their events and holds the count to what the chosen type allows, and the
 * controller copies values between view and options. Loading and saving do nothing until both the
 * options and the view are set. SetOptions belongs before InitUI, which writes the starting folder
 * only into options it already has.
 */
#include "framework/ui/UExcelFolderContainController.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <QSpinBox>

#include "framework/model/UDestFolderOptions.h"
#include "framework/model/UExcelFolderContainOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFolderContainController.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

namespace {
// These captions are also the values kept in the options' FileType. SetFileType compares with
// XlsxText exactly, so after a change of that text a stored older spelling would select the first
// type.
const QString XlsText = QStringLiteral("Xls (Excel)");
const QString XlsxText = QStringLiteral("Xlsx (Excel 2007)");
}  // namespace

void TExcelFolderContainUIPackage::Bind(QWidget* form) {
    QLineEdit* edit = FindRequired<QLineEdit>(form, QStringLiteral("edtDataFolder"));
    // A plain QLineEdit of this name is found as well; the cast tells it apart from the file name
    // edit whose FileName and SetFileName the view uses.
    edtDataFolder = dynamic_cast<TFileNameEdit*>(edit);
    if (!edtDataFolder)
        ThrowControlClass(edit, "TFileNameEdit");
    cbbEncoding = FindRequired<QComboBox>(form, QStringLiteral("cbbEncoding"));
    rgFileType = FindRequired<QGroupBox>(form, QStringLiteral("rgFileType"));
    edtRecordsPerSheet = FindRequired<QSpinBox>(form, QStringLiteral("edtRecordsPerSheet"));
}

TExcelFolderContainView::TExcelFolderContainView(TExcelFolderContainUIPackage& package)
    : FPackage(package), FButtons(std::make_unique<QButtonGroup>()) {
    // The two file types, in this order, whatever the form held.
    QList<QRadioButton*> radios = package.rgFileType->findChildren<QRadioButton*>();
    // Buttons the form already has are reused and the lacking ones are made here, so the indexes 0
    // and 1 below exist even for an empty group box.
    while (radios.size() < 2) {
        auto* radio = new QRadioButton(package.rgFileType);
        if (package.rgFileType->layout())
            package.rgFileType->layout()->addWidget(radio);
        radios << radio;
    }
    radios[0]->setText(XlsText);
    radios[1]->setText(XlsxText);
    // The ids carry meaning: IsXlsx tests for 1, and SetFileType looks the buttons up by 0 and 1.
    FButtons->addButton(radios[0], 0);
    FButtons->addButton(radios[1], 1);
    // A choice already made on the form is kept; the first type is only the fallback.
    if (!FButtons->checkedButton())
        radios[0]->setChecked(true);
    package.edtRecordsPerSheet->setRange(1, XlsxLimit * 16);

    // The default folder is created and filled in before the handlers below are attached, so this
    // first value does not reach DoChange through them.
    const QString folder = TDestFolderOptions::DefaultFolder();
    QDir().mkpath(folder);
    package.edtDataFolder->SetFileName(folder);
    for (QObject* control :
         {static_cast<QObject*>(package.edtDataFolder), static_cast<QObject*>(package.cbbEncoding)}) {
        SetEvent(control, QStringLiteral("OnChange"), [this](QObject* s) { DoChange(s); });
        RegisterEvent(control, QStringLiteral("OnChange"));
    }
    SetEvent(radios[1], QStringLiteral("OnClick"), [this](QObject* s) { FileTypeClicked(s); });
    RegisterEvent(radios[1], QStringLiteral("OnClick"));
    SetEvent(package.edtRecordsPerSheet, QStringLiteral("OnChange"), [this](QObject* s) { RecordLimitChanged(s); });
    RegisterEvent(package.edtRecordsPerSheet, QStringLiteral("OnChange"));
}

void TExcelFolderContainView::FileTypeClicked(QObject* sender) {
    // The new count is in place before DoChange, so whoever reacts to the change reads a count
    // that fits the type.
    ApplyTypeLimit();
    DoChange(sender);
}

void TExcelFolderContainView::RecordLimitChanged(QObject* sender) {
    // Clamping comes first, so DoChange reports a count within the type's limit.
    ClampLimit();
    DoChange(sender);
}

TExcelFolderContainView::~TExcelFolderContainView() = default;

bool TExcelFolderContainView::IsXlsx() const { return FButtons->checkedId() == 1; }

// Replaces whatever count was there with the type's maximum, including one the user typed.
void TExcelFolderContainView::ApplyTypeLimit() {
    FPackage.edtRecordsPerSheet->setValue(IsXlsx() ? XlsxLimit : XlsLimit);
}

// The spin box itself accepts up to sixteen times XlsxLimit, so too large a number arrives here
// and gets a warning instead of being cut silently. For example, 100000 stays as it is for Xlsx,
// but becomes 65536 for Xls.
void TExcelFolderContainView::ClampLimit() {
    QSpinBox* spin = FPackage.edtRecordsPerSheet;
    if (IsXlsx() && spin->value() > XlsxLimit) {
        WarnAbout(spin, QStringLiteral("xlsx file sheet max records 1048576."));
        spin->setValue(XlsxLimit);
    } else if (!IsXlsx() && spin->value() > XlsLimit) {
        WarnAbout(spin, QStringLiteral("xls file sheet max records 65536."));
        spin->setValue(XlsLimit);
    }
}

bool TExcelFolderContainView::Validate() { return ValidateOutputFolder(FPackage.edtDataFolder); }

QString TExcelFolderContainView::GetFolder() const { return FPackage.edtDataFolder->FileName().trimmed(); }
void TExcelFolderContainView::SetFolder(const QString& folder) { FPackage.edtDataFolder->SetFileName(folder); }
QString TExcelFolderContainView::GetFileType() const { return IsXlsx() ? XlsxText : XlsText; }

void TExcelFolderContainView::SetFileType(const QString& text) {
    FButtons->button(text == XlsxText ? 1 : 0)->setChecked(true);
    ApplyTypeLimit();
}

int TExcelFolderContainView::GetRecordLimit() const { return FPackage.edtRecordsPerSheet->value(); }

void TExcelFolderContainView::SetRecordLimit(int limit) {
    FPackage.edtRecordsPerSheet->setValue(limit);
    ClampLimit();
}

void TExcelFolderContainController::SetOptions(TDataConvertModel* options) {
    TDestSetContainController::SetOptions(options);
    FExcelOptions = DeclaredCast<TExcelFolderContainOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TExcelFolderContainController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TExcelFolderContainUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TExcelFolderContainView>(*bundle);
    // The plain pointer is taken before the move, which leaves the local unique_ptr empty.
    FExcelView = view.get();
    SetView(std::move(view));
    if (FExcelOptions)
        FExcelOptions->DestFolder = FExcelView->GetFolder();
}

void TExcelFolderContainController::DoLoadSessionOptions() {
    if (!FExcelView || !FExcelOptions)
        return;
    FExcelView->Quietly([this] {
        // The type must be set before the count: SetFileType resets the count to the type's
        // maximum, and SetRecordLimit clamps against the type then chosen. Xlsx with 200000 passes
        // through 1048576 and ends at 200000; in the reverse order it would end at 1048576.
        FExcelView->SetFolder(FExcelOptions->DestFolder);
        FExcelView->SetFileType(FExcelOptions->FileType);
        FExcelView->SetRecordLimit(FExcelOptions->RecordLimit);
    });
}

void TExcelFolderContainController::DoSaveSessionOptions() {
    if (!FExcelView || !FExcelOptions)
        return;
    FExcelOptions->DestFolder = FExcelView->GetFolder();
    FExcelOptions->FileType = FExcelView->GetFileType();
    FExcelOptions->RecordLimit = FExcelView->GetRecordLimit();
}
