/*
 * Ties the source folder page to the folder options. The package finds the controls by name, the
 * view wires their events and reads or writes their values, and the controller copies those values
 * to and from the options. The view also keeps its own scanner, shared by the preview and
 * Validate: a change of folder, filter or recursion clears it, and either of the two fills it
 * again. The package has to be bound before the view is built, and the controller's load and save
 * do nothing until it has both options and a view.
 */
#include "framework/ui/UFolderChoiceController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "framework/model/UFolderChoiceOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

namespace {

// Looks the control up as a QLineEdit and narrows it afterwards, so an edit of another class is
// reported through ThrowControlClass together with the class that was expected.
TFileNameEdit* FolderEditOf(QWidget* form, const QString& name) {
    QLineEdit* edit = FindRequired<QLineEdit>(form, name);
    auto* folder = dynamic_cast<TFileNameEdit*>(edit);
    if (!folder)
        ThrowControlClass(edit, "TFileNameEdit");
    return folder;
}

// The same folder, also when written differently (a trailing "/", a link).
bool SameFolder(const QString& a, const QString& b) {
    // Equal text counts as the same folder even when nothing exists at that path.
    if (a == b)
        return true;
    // The canonical path is empty for a path that does not exist. Without the empty check, two
    // different missing folders would compare as equal. With it, /data/in and /data/in/ match when
    // the folder exists, as both resolve to /data/in.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

void TFolderChoiceUIPackage::Bind(QWidget* form) {
    edtDataFolder = FolderEditOf(form, QStringLiteral("edtDataFolder"));
    cbbFilter = FindRequired<QComboBox>(form, QStringLiteral("cbbFilter"));
    chkRecursive = FindRequired<QCheckBox>(form, QStringLiteral("chkRecursive"));
    lblFileCount = FindRequired<QLabel>(form, QStringLiteral("lblFileCount"));
    btnPreview = FindRequired<QPushButton>(form, QStringLiteral("btnPreview"));
    hintPreview = FindRequired<QLabel>(form, QStringLiteral("hintPreview"));
    chkMoveFiles = FindRequired<QCheckBox>(form, QStringLiteral("chkMoveFiles"));
    edtMoveToFolder = FolderEditOf(form, QStringLiteral("edtMoveToFolder"));
    lblMoveToFolder = FindRequired<QLabel>(form, QStringLiteral("lblMoveToFolder"));
    // The one lookup that may come back null, which is why SetFirstFileText tests the pointer.
    lblFirstFile = FindOptional<QLabel>(form, QStringLiteral("lblFirstFile"));
    chkFileNameAsColumn = FindRequired<QCheckBox>(form, QStringLiteral("chkFileNameAsColumn"));
    chkWithoutExt = FindRequired<QCheckBox>(form, QStringLiteral("chkWithoutExt"));
}

// Folder, filter and recursion share one handler because these three decide what a scan finds. The
// other two check boxes just enable the control that depends on them and leave the scan alone.
TFolderChoiceView::TFolderChoiceView(TFolderChoiceUIPackage& package)
    : FPackage(package), FHintTimer(std::make_unique<QTimer>()) {
    FHintTimer->setSingleShot(true);
    // The timer belongs to the view, so this connection ends when the view is destroyed and the
    // captured pointer is not used after that.
    QObject::connect(FHintTimer.get(), &QTimer::timeout, [this] { HideHint(); });
    const auto changed = [this](QObject*) { OptionsChanged(); };
    SetEvent(package.edtDataFolder, QStringLiteral("OnChange"), changed);
    RegisterEvent(package.edtDataFolder, QStringLiteral("OnChange"));
    SetEvent(package.cbbFilter, QStringLiteral("OnChange"), changed);
    RegisterEvent(package.cbbFilter, QStringLiteral("OnChange"));
    SetEvent(package.chkRecursive, QStringLiteral("OnClick"), changed);
    RegisterEvent(package.chkRecursive, QStringLiteral("OnClick"));
    SetEvent(package.btnPreview, QStringLiteral("OnClick"), [this](QObject*) { PreviewClick(); });
    SetEvent(package.chkFileNameAsColumn, QStringLiteral("OnClick"),
             [this](QObject*) { FPackage.chkWithoutExt->setEnabled(FPackage.chkFileNameAsColumn->isChecked()); });
    SetEvent(package.chkMoveFiles, QStringLiteral("OnClick"),
             [this](QObject*) { FPackage.edtMoveToFolder->setEnabled(FPackage.chkMoveFiles->isChecked()); });
}

TFolderChoiceView::~TFolderChoiceView() = default;

QString TFolderChoiceView::GetFolder() const { return FPackage.edtDataFolder->FileName().trimmed(); }

// A refused empty value leaves the edit's former text in place. Other text is stored untrimmed,
// and GetFolder trims it on reading.
void TFolderChoiceView::SetFolder(const QString& folder) {
    if (folder.trimmed().isEmpty()) {
        WarnAbout(FPackage.edtDataFolder, QStringLiteral("Please select a data folder."));
        SetFocusSafely(FPackage.edtDataFolder);
        return;
    }
    FPackage.edtDataFolder->SetFileName(folder);
}

QString TFolderChoiceView::GetFilter() const { return FPackage.cbbFilter->currentText(); }
void TFolderChoiceView::SetFilter(const QString& filter) { FPackage.cbbFilter->setCurrentText(filter); }
bool TFolderChoiceView::GetRecursive() const { return FPackage.chkRecursive->isChecked(); }
void TFolderChoiceView::SetRecursive(bool value) { FPackage.chkRecursive->setChecked(value); }
bool TFolderChoiceView::GetFileNameAsColumn() const { return FPackage.chkFileNameAsColumn->isChecked(); }

// Sets the dependent box's enabled state here too, so a value loaded from the options leaves the
// page in the same state as a user's click. SetMoveFiles does the same for its folder edit.
void TFolderChoiceView::SetFileNameAsColumn(bool value) {
    FPackage.chkFileNameAsColumn->setChecked(value);
    FPackage.chkWithoutExt->setEnabled(value);
}

bool TFolderChoiceView::GetWithoutExt() const { return FPackage.chkWithoutExt->isChecked(); }
void TFolderChoiceView::SetWithoutExt(bool value) { FPackage.chkWithoutExt->setChecked(value); }
bool TFolderChoiceView::GetMoveFiles() const { return FPackage.chkMoveFiles->isChecked(); }

void TFolderChoiceView::SetMoveFiles(bool value) {
    FPackage.chkMoveFiles->setChecked(value);
    FPackage.edtMoveToFolder->setEnabled(value);
}

QString TFolderChoiceView::GetMoveToFolder() const { return FPackage.edtMoveToFolder->FileName().trimmed(); }
void TFolderChoiceView::SetMoveToFolder(const QString& folder) { FPackage.edtMoveToFolder->SetFileName(folder); }

void TFolderChoiceView::SetFileCount(int count) {
    FPackage.lblFileCount->setText(QStringLiteral("Files : ") + QString::number(count));
}

void TFolderChoiceView::SetFirstFileText(const QString& text) {
    if (FPackage.lblFirstFile)
        FPackage.lblFirstFile->setText(text);
}

void TFolderChoiceView::ShowHint(const QString& text) {
    FPackage.hintPreview->setText(text);
    FPackage.hintPreview->show();
    // Starting a running timer restarts it, so after several quick changes the hint stays for 5
    // seconds after the last one.
    FHintTimer->start(5000);
}

void TFolderChoiceView::HideHint() {
    FHintTimer->stop();
    FPackage.hintPreview->hide();
}

// The labels and the scan are reset together, so the page does not show a count found with older
// settings. Validate rescans when the count is zero and so picks up the new ones.
void TFolderChoiceView::OptionsChanged() {
    FScanner.Clear();
    FPackage.lblFileCount->setText(QStringLiteral("Files :"));
    SetFirstFileText(QStringLiteral("First File :"));
    ShowHint(QStringLiteral("Click \"Preview\" button to see the chanage"));
}

void TFolderChoiceView::Rescan() {
    FScanner.Clear();
    QString folder = GetFolder();
    // The folder is handed over with a closing slash: /data/in becomes /data/in/. An empty folder
    // stays empty, since adding the slash would turn it into the root folder.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    FScanner.SetFolder(folder);
    FScanner.SetFilter(GetFilter());
    FScanner.SetRecursive(GetRecursive());
    FScanner.Scan();
}

// Takes the hint away first, as this click does what it asks for, then scans again even if a
// result is at hand. DoChange is called just when files were found. A folder error is tested
// before the general message, so an unreadable folder is not reported as one without matching
// files.
void TFolderChoiceView::PreviewClick() {
    HideHint();
    Rescan();
    SetFileCount(FScanner.Count);
    SetFirstFileText(QStringLiteral("First File : ") + FScanner.FirstFile);
    if (FScanner.Count > 0)
        DoChange(FPackage.btnPreview);
    else if (!FScanner.FolderError.isEmpty())
        WarnAbout(FPackage.btnPreview, QStringLiteral("The folder \"") + GetFolder() +
                                           QStringLiteral("\" cannot be read: ") + FScanner.FolderError +
                                           QLatin1Char('.'));
    else
        WarnAbout(FPackage.btnPreview, QStringLiteral("No ") + GetFilter() + QStringLiteral(" file in this folder."));
}

// Tests run from cheap to costly: the folder name, then the move target, then the scan. The first
// failure returns false and puts the focus on the edit concerned.
bool TFolderChoiceView::Validate() {
    if (GetFolder().isEmpty()) {
        WarnAbout(FPackage.edtDataFolder, QStringLiteral("Please select data folder."));
        SetFocusSafely(FPackage.edtDataFolder);
        return false;
    }
    if (GetMoveFiles()) {
        const QString moveTo = GetMoveToFolder();
        // Holds the first failing test's message; empty means the target passed. The move target
        // is looked at just when moving is switched on, so a stale path does not block the page
        // otherwise.
        QString problem;
        if (moveTo.isEmpty())
            problem = QStringLiteral("Please select Move To Folder.");
        else if (!QFileInfo(moveTo).isDir())
            problem = QStringLiteral("The Move To Folder \"") + moveTo + QStringLiteral("\" not exists.");
        else if (SameFolder(moveTo, GetFolder()))
            problem = QStringLiteral("The Move To Folder can not same to Data Folder.");
        if (!problem.isEmpty()) {
            WarnAbout(FPackage.edtMoveToFolder, problem);
            SetFocusSafely(FPackage.edtMoveToFolder);
            return false;
        }
    }
    // A scan that found files is reused: after a preview that counted 12, no second scan is made.
    // Zero can mean cleared, not yet run or nothing found, so the folder is scanned again.
    if (FScanner.Count == 0)
        Rescan();
    if (FScanner.Count > 0)
        return true;
    SetFocusSafely(FPackage.edtDataFolder);
    return false;
}

// Keeps a typed pointer next to the one given to the base class. While it is null, saving and
// loading return at once.
void TFolderChoiceController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FFolderOptions = DeclaredCast<TFolderChoiceOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TFolderChoiceController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TFolderChoiceUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TFolderChoiceView>(*bundle);
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    FFolderView = view.get();
    SetView(std::move(view));
}

// Saves what the controls hold, including the extension setting and the move folder while their
// controls are disabled, so these come back when the user enables them again.
void TFolderChoiceController::DoSaveSessionOptions() {
    if (!FFolderView || !FFolderOptions)
        return;
    FFolderOptions->DataFolder = FFolderView->GetFolder();
    FFolderOptions->Filter = FFolderView->GetFilter();
    FFolderOptions->Recursive = FFolderView->GetRecursive();
    FFolderOptions->FileNameAsColumn = FFolderView->GetFileNameAsColumn();
    FFolderOptions->WithoutExt = FFolderView->GetWithoutExt();
    FFolderOptions->MoveFiles = FFolderView->GetMoveFiles();
    FFolderOptions->MoveToFolder = FFolderView->GetMoveToFolder();
}

void TFolderChoiceController::DoLoadSessionOptions() {
    if (!FFolderView || !FFolderOptions)
        return;
    // Several of these setters touch controls wired to OptionsChanged, which resets both labels.
    // They run inside Quietly, and the labels are filled last.
    FFolderView->Quietly([this] {
        FFolderView->SetFolder(FFolderOptions->DataFolder);
        FFolderView->SetFilter(FFolderOptions->Filter);
        FFolderView->SetRecursive(FFolderOptions->Recursive);
        FFolderView->SetFileNameAsColumn(FFolderOptions->FileNameAsColumn);
        FFolderView->SetWithoutExt(FFolderOptions->WithoutExt);
        FFolderView->SetMoveFiles(FFolderOptions->MoveFiles);
        FFolderView->SetMoveToFolder(FFolderOptions->MoveToFolder);
        // Count and first file come from the options, not from the view's scanner, so Validate may
        // still need a scan after a load.
        FFolderView->SetFileCount(FFolderOptions->GetFileCount());
        FFolderView->SetFirstFileText(FFolderOptions->GetFirstFile());
    });
}
