/*
 * Runs the INI source page: the package finds the widgets, the view shows a file, its sections and
 * a preview, and the controller moves file and section to and from the options. A new file name
 * leads through LoadFile, which fills the section list and the text box, to SectionChanged, which
 * fills the preview and reports the change. The view has its own reader, apart from the one the
 * options create. Bind must run before the view is built, since the view copies the package's
 * pointers.
 */
#include "formats/ini/ui/UIniSourceController.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "framework/core/UFileUtil.h"
#include "formats/ini/UIniReader.h"
#include "formats/ini/UIniSourceOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UPreviewGrid.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

namespace {

// The wait cursor while a file is read, restored in every case.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each object must take off exactly the one it put
    // on; this also holds when reading raises.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void TIniSourceUIPackage::Bind(QWidget* form) {
    const bool oneToOne = SetType == QStringLiteral("SetType1To1");
    // Only the "SetType1To1" page must have a file edit. On other pages it may be missing, and if
    // present it is disabled below, which also makes Validate skip it.
    QLineEdit* edit = oneToOne ? FindRequired<QLineEdit>(form, QStringLiteral("edtDataFile"))
                               : FindOptional<QLineEdit>(form, QStringLiteral("edtDataFile"));
    edtDataFile = dynamic_cast<TFileNameEdit*>(edit);
    // A line edit of the right name but another class is an error, not a missing edit.
    if (edit && !edtDataFile)
        ThrowControlClass(edit, "TFileNameEdit");
    lblDataFile = FindOptional<QLabel>(form, QStringLiteral("lblDataFile"));
    if (!oneToOne && edtDataFile)
        edtDataFile->setEnabled(false);
    cbbSection = FindRequired<QComboBox>(form, QStringLiteral("cbbSection"));
    edtFileData = FindRequired<QPlainTextEdit>(form, QStringLiteral("edtFileData"));
    grdData = FindRequired<QTableWidget>(form, QStringLiteral("grdData"));
}

TIniSourceView::TIniSourceView(TIniSourceUIPackage& package)
    : FFile(package.edtDataFile), FSection(package.cbbSection), FText(package.edtFileData), FGrid(package.grdData),
      FReader(std::make_unique<TIniReader>()) {
    SetEvent(FSection, QStringLiteral("OnChange"), [this](QObject* s) { SectionChanged(s); });
    RegisterEvent(FSection, QStringLiteral("OnChange"));
    // Without a file edit there is nothing to listen to; the file then arrives through SetFileName
    // alone.
    if (FFile) {
        FFile->Filter = TFileNameEdit::QtFilter(
            QStringLiteral("Ini files (*.ini,*.cfg,*.conf,*.txt,*.properties)|*.ini;*.cfg;*.conf;*.txt;*.properties|"
                           "All files (*.*)|*"));
        SetEvent(FFile, QStringLiteral("OnChange"), [this](QObject*) { FileChanged(); });
        RegisterEvent(FFile, QStringLiteral("OnChange"));
    }
}

TIniSourceView::~TIniSourceView() = default;

bool TIniSourceView::Validate() {
    // Without an enabled file edit the user cannot choose a file here, so there is nothing to
    // check.
    if (!FFile || !FFile->isEnabled())
        return true;
    const QString name = GetFileName();
    if (name.isEmpty()) {
        UiServices().ShowMessage(FFile->window(), TUiServices::TMessageKind::Warning,
                                 QStringLiteral("Please select data file."));
        SetFocusSafely(FFile);
        return false;
    }
    if (!QFileInfo::exists(name)) {
        UiServices().ShowMessage(FFile->window(), TUiServices::TMessageKind::Warning,
                                 QStringLiteral("Ini File: \"") + name + QStringLiteral("\" not exists."));
        return false;
    }
    return true;
}

// Without a file edit the reader holds the file name, put there by SetFileName.
QString TIniSourceView::GetFileName() const { return FFile ? FFile->FileName().trimmed() : FReader->FileName(); }

void TIniSourceView::SetFileName(const QString& name) {
    ClearView();
    // The name is set inside Quietly because LoadFile is called directly below; the edit's own
    // OnChange would load the file a second time.
    if (FFile)
        Quietly([&] { FFile->SetFileName(name); });
    else
        FReader->InitFile(name);
    LoadFile();
}

QString TIniSourceView::GetSection() const { return FSection->currentText(); }

void TIniSourceView::SetSection(const QString& name) {
    // Qt's MatchFixedString ignores case unless told otherwise, so "main" finds "Main".
    int index = FSection->findText(name, Qt::MatchFixedString);
    if (index < 0) {
        // The second try differs by one "$": "Main" looks for "Main$", and "Main$" for "Main". Of
        // several "$" only the first is removed.
        const QString other = name.contains(u'$') ? QString(name).remove(name.indexOf(u'$'), 1) : name + u'$';
        index = FSection->findText(other, Qt::MatchFixedString);
    }
    if (index >= 0) {
        // Selects the entry without refreshing the preview; the caller follows with ShowSection,
        // as DoLoadSessionOptions does. When nothing matches, the current section stays selected.
        Quietly([&] { FSection->setCurrentIndex(index); });
        return;
    }
    UiServices().ShowMessage(FSection->window(), TUiServices::TMessageKind::Warning,
                             QStringLiteral("Section: \"") + name + QStringLiteral("\" not exists."));
    SetFocusSafely(FSection);
}

void TIniSourceView::FileChanged() {
    if (GetFileName().isEmpty())
        return;
    ClearView();
    LoadFile();
}

void TIniSourceView::ClearView() {
    Quietly([this] { FSection->clear(); });
    FGrid->setRowCount(0);
    FGrid->setColumnCount(0);
}

void TIniSourceView::LoadFile() {
    const QString name = GetFileName();
    if (name.isEmpty())
        return;
    if (!QFileInfo::exists(name)) {
        UiServices().ShowMessage(FSection->window(), TUiServices::TMessageKind::Warning,
                                 QStringLiteral("Ini File: \"") + name + QStringLiteral("\" not exists."));
        return;
    }
    // Kept outside the block so that the wait cursor is gone before the list is filled;
    // ShowSection sets its own.
    QStringList sections;
    {
        TWaitCursor wait;
        FReader->InitFile(name);
        sections = FReader->ReadSectionNames();
        ShowFileText(name);
    }
    // Filling the list and choosing the first section are kept quiet, so that the one call of
    // SectionChanged below does the work once. It also runs for an empty list, to clear the grid
    // and report the change.
    Quietly([&] {
        FSection->addItems(sections);
        if (!sections.isEmpty())
            FSection->setCurrentIndex(0);
    });
    SectionChanged(FSection);
}

void TIniSourceView::ShowFileText(const QString& fileName) { FText->setPlainText(LoadTextFile(fileName)); }

void TIniSourceView::SectionChanged(QObject* sender) {
    ShowSection();
    DoChange(sender);
}

void TIniSourceView::ShowSection() {
    FGrid->setRowCount(0);
    FGrid->setColumnCount(0);
    TWaitCursor wait;
    // Reads the file again, so the preview shows what the file holds now.
    FReader->SwitchSection(GetSection());
    FillPreview();
}

void TIniSourceView::FillPreview() {
    // With no section listed there is no record to show, and the grid stays empty as ShowSection
    // left it.
    if (FSection->count() == 0)
        return;
    // File and section must both be set before Open, which raises when the file has no such
    // section.
    FReader->InitFile(GetFileName());
    FReader->SetSection(GetSection());
    FReader->Open();
    PreviewGrid::FillGridFromReader(FGrid, *FReader, PreviewRows);
    FReader->Close();
}

void TIniSourceController::SetOptions(TDataConvertModel* options) {
    TSourceController::SetOptions(options);
    FIniOptions = DeclaredCast<TIniSourceOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TIniSourceController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TIniSourceUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TIniSourceView>(*bundle);
    // The plain pointer is taken before the move, which leaves the local one null. FIniView does
    // not own the view.
    FIniView = view.get();
    SetView(std::move(view));
}

void TIniSourceController::DoSaveSessionOptions() {
    // Both InitUI and SetOptions must have run; until then there is nothing to save or load.
    if (!FIniView || !FIniOptions)
        return;
    FIniOptions->SetFileName(FIniView->GetFileName());
    FIniOptions->SetDataSection(FIniView->GetSection());
}

void TIniSourceController::DoLoadSessionOptions() {
    if (!FIniView || !FIniOptions)
        return;
    // Showing the file selects its first section; the stored one is shown and kept.
    const QString file = FIniOptions->GetFileName();
    // File and section are copied before the view is touched, so that the values written back at
    // the end are the stored ones whatever loading does to the options.
    const QString section = FIniOptions->DataSection();
    FIniView->DisableEvents();
    try {
        FIniView->SetFileName(file);
        // LoadFile has already shown the first section, so only a different stored one needs a
        // second read.
        if (!section.isEmpty() && section != FIniView->GetSection()) {
            FIniView->SetSection(section);
            FIniView->ShowSection();
        }
    } catch (...) {
        // Events are switched on again before the error goes on, else the page would stay deaf to
        // the user's changes.
        FIniView->EnableEvents();
        throw;
    }
    FIniView->EnableEvents();
    FIniOptions->SetFileName(file);
    // The stored section is written back even if the file no longer has it and the view shows
    // another.
    FIniOptions->SetDataSection(section);
}

void TIniSourceController::SetSourceFile(const QString& fileName) {
    if (FIniView)
        FIniView->SetFileName(fileName);
}
