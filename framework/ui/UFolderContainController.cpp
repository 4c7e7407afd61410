/*
 * Runs a destination page made of two parts: the output folder with its encoding, and the export
 * settings of one format. The container package and the container controller each create the
 * folder part themselves and ask the session object factory for the export part by destination
 * type. Options and initialisation are then split between the two parts, and changes in either are
 * passed up through ViewChanged. AfterConstruction has to run before the container controller is
 * given options or a package, since it creates the export part that those calls use.
 */
#include "framework/ui/UFolderContainController.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

#include "framework/core/UFileUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UDestFolderOptions.h"
#include "framework/model/UFolderContainOptions.h"
#include "framework/ui/UFileExportController.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

// Each test runs just when the one before it passed, so the writability check gets a folder name
// that exists. An empty problem text means success, and CheckFolderWritable answers in the same
// way.
bool ValidateOutputFolder(TFileNameEdit* edit) {
    const QString folder = edit->FileName().trimmed();
    QString problem;
    if (folder.isEmpty())
        problem = QStringLiteral("Please choice data file folder.");
    else if (!QFileInfo::exists(folder))
        problem = QStringLiteral("Directory \"") + folder + QStringLiteral("\" not exists.");
    else
        problem = CheckFolderWritable(folder);
    if (problem.isEmpty())
        return true;
    UiServices().ShowMessage(edit->window(), TUiServices::TMessageKind::Warning, problem);
    SetFocusSafely(edit);
    return false;
}

void TDestFolderUIPackage::Bind(QWidget* form) {
    QLineEdit* edit = FindRequired<QLineEdit>(form, QStringLiteral("edtDataFolder"));
    edtDataFolder = dynamic_cast<TFileNameEdit*>(edit);
    if (!edtDataFolder)
        ThrowControlClass(edit, "TFileNameEdit");
    cbbEncoding = FindRequired<QComboBox>(form, QStringLiteral("cbbEncoding"));
}

TDestFolderView::TDestFolderView(TDestFolderUIPackage& package) : FPackage(package) {
    // The default folder is created before it is shown, so an untouched page can pass the
    // existence test in ValidateOutputFolder. mkpath also creates missing parents and accepts a
    // folder that is already there.
    const QString folder = TDestFolderOptions::DefaultFolder();
    QDir().mkpath(folder);
    package.edtDataFolder->SetFileName(folder);
    // Wired after the default folder is filled in, so that step does not reach DoChange through
    // these handlers. The casts give the braced list a single element type, which it needs because
    // the two controls differ in class.
    for (QObject* control :
         {static_cast<QObject*>(package.edtDataFolder), static_cast<QObject*>(package.cbbEncoding)}) {
        SetEvent(control, QStringLiteral("OnChange"), [this](QObject* s) { DoChange(s); });
        RegisterEvent(control, QStringLiteral("OnChange"));
    }
}

bool TDestFolderView::Validate() { return ValidateOutputFolder(FPackage.edtDataFolder); }

QString TDestFolderView::GetFolder() const { return FPackage.edtDataFolder->FileName().trimmed(); }
void TDestFolderView::SetFolder(const QString& folder) { FPackage.edtDataFolder->SetFileName(folder); }
QString TDestFolderView::GetEncoding() const { return FPackage.cbbEncoding->currentText(); }

void TDestFolderView::SetEncoding(const QString& name) {
    // Options that name no encoding keep the page's default.
    if (name.isEmpty())
        return;
    // The match is exact and case-sensitive: utf-8 does not find an entry UTF-8. An unlisted name
    // yields index -1, which leaves the combo box without a selection.
    FPackage.cbbEncoding->setCurrentIndex(
        FPackage.cbbEncoding->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TDestFolderController::SetOptions(TDataConvertModel* options) {
    TDestController::SetOptions(options);
    FFolderOptions = DeclaredCast<TDestFolderOptions>(options, QStringLiteral("TDataConvertModel"));
}

// The package has to be bound already, as the view's constructor writes to its controls.
// FFolderView stays a plain pointer to a view that SetView takes over.
void TDestFolderController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TDestFolderUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TDestFolderView>(*bundle);
    FFolderView = view.get();
    SetView(std::move(view));
}

void TDestFolderController::DoLoadSessionOptions() {
    if (!FFolderView || !FFolderOptions)
        return;
    FFolderView->Quietly([this] {
        // Replaces the default folder that the view's constructor had shown, even when the options
        // hold an empty one.
        FFolderView->SetFolder(FFolderOptions->DestFolder);
        FFolderView->SetEncoding(FFolderOptions->Encoding);
    });
}

void TDestFolderController::DoSaveSessionOptions() {
    if (!FFolderView || !FFolderOptions)
        return;
    FFolderOptions->DestFolder = FFolderView->GetFolder();
    FFolderOptions->Encoding = FFolderView->GetEncoding();
}

// Only the folder part exists after the constructor; the export part stays null until
// AfterConstruction.
TFolderContainUIPackage::TFolderContainUIPackage(const QString& destType)
    : FDestType(destType), FFolder(std::make_unique<TDestFolderUIPackage>()) {}

TFolderContainUIPackage::~TFolderContainUIPackage() = default;

void TFolderContainUIPackage::AfterConstruction() {
    FExport = TRttiUtil::CheckedCast<TPartUIPackage>(ConvertFactory().NewFileExportUIPackage(FDestType));
}

// Both parts look for their controls on the same form. A type without an export bundle binds the
// folder part alone.
void TFolderContainUIPackage::Bind(QWidget* form) {
    FFolder->Bind(form);
    if (FExport)
        FExport->Bind(form);
}

TFolderContainController::TFolderContainController(const QString& destType)
    : FDestType(destType), FFolder(std::make_unique<TDestFolderController>()) {}

// The list holds plain pointers to controllers owned by this class's members. Those members are
// destroyed before the base class, so the list is emptied first and the base's destructor finds no
// dangling entries.
TFolderContainController::~TFolderContainController() { FSubControllers.clear(); }

// Registers the folder part before the export part and routes both OnChange callbacks to
// ViewChanged, so a change in either counts as a change of the container.
void TFolderContainController::AfterConstruction() {
    FSubControllers.append(FFolder.get());
    FFolder->OnChange = [this](QObject* sender) { ViewChanged(sender); };
    FExport = TRttiUtil::CheckedCast<TFileExportController>(ConvertFactory().NewFileExportController(FDestType));
    FSubControllers.append(ExportController());
    ExportController()->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

// The parts receive their own halves of the container options. Null is passed on to both, so
// neither keeps pointing at the previous options.
void TFolderContainController::SetOptions(TDataConvertModel* options) {
    TDestSetContainController::SetOptions(options);
    auto* contain = DeclaredCast<TFolderContainOptions>(options, QStringLiteral("TDataConvertModel"));
    FFolder->SetOptions(contain ? contain->FolderOptions() : nullptr);
    ExportController()->SetOptions(contain ? contain->ExportOptions() : nullptr);
}

// Gives each controller its half of the container's package, which therefore has to be a
// TFolderContainUIPackage by this time.
void TFolderContainController::InitUIForSubControllers() {
    auto* bundle = DeclaredCast<TFolderContainUIPackage>(Package(), QStringLiteral("TPartUIPackage"));
    FFolder->Init(&bundle->Folder());
    ExportController()->Init(bundle->Export());
}

// Just the export settings are told of a new source; the folder and the encoding do not depend on
// it.
void TFolderContainController::SourceChanged(TSourceOptions* source) { ExportController()->SourceChanged(source); }
