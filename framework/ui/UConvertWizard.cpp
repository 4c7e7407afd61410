/*
 * Takes a conversion wizard from its pages to the finished run. AfterConstruction builds pages,
 * package, session and view in an order that later steps rely on, with derived classes supplying
 * the source pages, middle pages, steps and bindings. Next on the destination page validates,
 * saves the field map and fills the summary; Next on the summary page shows the convert page,
 * copies the page values into the session and runs it. Closing goes through CloseQuery, which
 * stops a run before the wizard may close. The free functions at the end tell whether a convert
 * type has its pages registered and start the wizard.
 */
#include "framework/ui/UConvertWizard.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/src/base/UException.h"
#include "framework/model/UConvertSession.h"
#include "framework/core/ULog.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/USourceOptions.h"
#include "framework/model/USourceSetOptions.h"
#include "framework/model/UTaskSession.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/UConvertUIPackage.h"
#include "framework/ui/UDataConvertController.h"
#include "framework/ui/UDestSetController.h"
#include "framework/ui/UFieldMapController.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UItemMapController.h"
#include "framework/ui/UModal.h"
#include "framework/ui/UPageAreas.h"
#include "framework/ui/USummaryDlg.h"
#include "framework/ui/UUiServices.h"
#include "framework/ui/UWizardFrame.h"

namespace {

// A page of stacked areas.
QWidget* Column(std::initializer_list<QWidget*> areas, int stretchIndex) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    // Areas get stretch 0 except the one at stretchIndex: with two areas and index 1 the factors
    // are 0 and 1, so the second takes the spare height.
    for (QWidget* area : areas)
        layout->addWidget(area, i++ == stretchIndex ? 1 : 0);
    return page;
}

}  // namespace

TConvertWizard::TConvertWizard(const TConvertTypeOptions& options)
    : FFrame(std::make_unique<TWizardFrame>()), FTypeHolder(TConvertTypeOptions::CloneFilled(options)),
      FType(FTypeHolder.get()) {
    SetCurrentConvertTypeOptions(FType);
}

TConvertWizard::~TConvertWizard() {
    // Withdraws the current options only when they are still this wizard's, so that options set
    // since by another wizard stay.
    if (CurrentConvertTypeOptions() == FType)
        SetCurrentConvertTypeOptions(nullptr);
    // The view goes first, since it holds plain pointers to the session and the package. The
    // session goes last: it has owned the options behind FType since AfterConstruction, and the
    // package points at them too.
    FView.reset();
    FPackage.reset();
    FFrame.reset();
    FSession.reset();
}

void TConvertWizard::AfterConstruction() {
    AddSourcePages();
    AddDestPage();
    AddMiddlePages();
    AddSummaryPage();
    AddConvertPage();
    WireEvents();

    FPackage = TRttiUtil::CheckedCast<TConvertUIPackage>(ConvertFactory().NewUIPackage(FType));
    BeforeBindParts();
    BindParts();

    // The session takes over the options here. Moving the unique_ptr leaves the object at its
    // address, so FType and the package's pointer stay valid, while FTypeHolder is null from now
    // on.
    FSession = ConvertFactory().NewSession(std::move(FTypeHolder));
    AfterSessionCreated();

    FView = TRttiUtil::CheckedCast<TConvertSessionViewConfiguration>(
        ConvertFactory().NewViewConfiguration(FSession.get(), FPackage.get()));

    FSteps.clear();
    FillSteps();
    PushSteps();
}

void TConvertWizard::SetOwner(QWidget* owner) {
    // The flags are passed along because QWidget::setParent with the parent alone resets them, and
    // the frame would become a child widget instead of a window.
    if (owner)
        FFrame->setParent(owner, FFrame->windowFlags());
}

QWidget* TConvertWizard::NewPage(const QString& itemType, const QString& kind) const {
    return NewDialog(ConvertFactory(), itemType, kind).release();
}

int TConvertWizard::AddPage(QWidget* page, std::function<bool()> next) {
    const int index = FFrame->AddPage(page);
    if (next)
        FFrame->SetNextHandler(index, std::move(next));
    return index;
}

void TConvertWizard::AppendStep(const QString& name, const QString& comment) { FSteps.append({name, comment}); }

void TConvertWizard::HideBackButton(QWidget* page) { FFrame->SetBackVisible(FFrame->IndexOf(page), false); }

void TConvertWizard::AddDestPage() {
    const bool set = Type().IsNToN();
    FTargetArea = NewPage(Type().DestType, set ? QStringLiteral("DestSet") : QStringLiteral("Dest"));
    FFieldMapArea = new TFieldMapPageArea(nullptr, set);
    FTargetIndex = AddPage(Column({FTargetArea, FFieldMapArea}, 1), [this] { return DestPageNext(); });
}

namespace {
// The page as the class the wizard needs; raises when the registered form is another.
template <class T>
T* CheckedPage(QWidget* page, const QString& kind) {
    auto* checked = dynamic_cast<T*>(page);
    if (!checked) {
        // The page is not in the frame yet, so nothing else would free it once the exception
        // leaves.
        delete page;
        throw Exception(QStringLiteral("The page form of the kind \"") + kind + QStringLiteral("\" has a wrong class"));
    }
    return checked;
}
}  // namespace

void TConvertWizard::AddSummaryPage() {
    auto* page =
        CheckedPage<TSummaryDlg>(NewPage(Type().DestType, QStringLiteral("Summary")), QStringLiteral("Summary"));
    FSummaryPage = page;
    FSummary = page->memSummary;
    FSummaryIndex = AddPage(FSummaryPage, [this] { return SummaryNext(); });
}

void TConvertWizard::AddConvertPage() {
    FConvertPage =
        CheckedPage<TConvertDlg>(NewPage(Type().SourceType, QStringLiteral("Convert")), QStringLiteral("Convert"));
    FConvertIndex = AddPage(FConvertPage);
    FFrame->SetOwnButtons(FConvertIndex, true);
}

// FView does not exist yet when this runs. The lambdas read the member when an event comes, so
// events must not arrive before AfterConstruction has made the view.
void TConvertWizard::WireEvents() {
    FFrame->OnBack = [this](QWidget* page) { PageBack(page); };
    FFrame->OnClose = [this](int result) { PageClose(result); };
    FFrame->OnCloseQuery = [this] { return CloseQuery(); };
    FConvertPage->OnBack = [this] { PageBack(FConvertPage); };
    FConvertPage->OnStop = [this] { FView->Stop(); };
    FConvertPage->OnSaveConfig = [this] {
        try {
            FView->Save();
            // Save may have given the session another file, and the session folder has to follow
            // it so that relative paths are taken from there.
            FollowSessionFile();
        } catch (const Exception& e) {
            ShowError(e);
        }
    };
    // Close, Cancel, Esc and the window's own close all take the frame's query.
    FConvertPage->OnCloseQuery = nullptr;
    FConvertPage->OnClose = [this] { PageClose(QDialog::Rejected); };
    FConvertPage->OnView = [this] {
        try {
            FView->ViewOutput();
        } catch (const Exception& e) {
            ShowError(e);
        }
    };
}

void TConvertWizard::BindCommonParts(bool withPreview) {
    auto* summary = static_cast<TSummaryDlg*>(FSummaryPage);
    FPackage->DestPart()->Bind(FTargetArea);
    FPackage->FieldMapPart()->Bind(FFieldMapArea);
    if (withPreview)
        FPackage->PreviewPart()->Bind(FSummaryPage);
    FPackage->RowsSelectPart()->Bind(summary->RowsArea);
    FPackage->MiscPart()->Bind(summary->MiscArea);
    FPackage->ExecutePart()->Bind(FConvertPage);
}

void TConvertWizard::PushSteps() {
    for (int i = 0; i < FFrame->PageCount(); ++i)
        FFrame->SetSteps(FSteps, i);
}

void TConvertWizard::PageBack(QWidget* sender) { FFrame->ShowPage(FFrame->IndexOf(sender) - 1); }

void TConvertWizard::PageClose(int result) {
    // Should the frame's Close raise OnClose again, the nested call returns at once and the first
    // result stands.
    if (FClosing)
        return;
    FClosing = true;
    FFrame->Close(result);
    FClosing = false;
}

int TConvertWizard::Run() { return FFrame->Run(); }

int TConvertWizard::LoadSession(const QString& fileName) {
    // The name is made absolute before the session folder is set, since a relative one would be
    // resolved against the new current folder afterwards.
    const QString file = QFileInfo(fileName).absoluteFilePath();
    FSessionFolder = std::make_unique<TSessionFolder>(file);
    TLog::Global()->Debug(QStringLiteral("Load session file: ") + file);
    FView->LoadSession(file, !PagesWaitForSource());
    return ShowAfterLoad();
}

void TConvertWizard::FollowSessionFile() {
    const QString file = FSession->FileName();
    if (file.isEmpty())
        return;
    if (FSessionFolder)
        FSessionFolder->MoveTo(file);
    else
        FSessionFolder = std::make_unique<TSessionFolder>(file);
}

int TConvertWizard::ShowAfterLoad() {
    ShowSummary();
    FFrame->ShowPage(FSummaryIndex);
    return ExecModal(*FFrame);
}

bool TConvertWizard::DestPageValid() {
    // A failing destination ends the check at once, and the field map is not asked. SaveAndNotify
    // runs only when both are valid, so the summary that DestPageNext fills next sees the saved
    // map.
    if (!FView->DestSetController()->Validate() || !FView->FieldMapController()->Validate())
        return false;
    FView->FieldMapController()->SaveAndNotify();
    return true;
}

bool TConvertWizard::DestPageNext() {
    if (!DestPageValid())
        return false;
    ShowSummary();
    return true;
}

void TConvertWizard::ShowSummary() { static_cast<TSummaryDlg*>(FSummaryPage)->ShowSummary(*FSession); }

void TConvertWizard::TellResets() const {
    const QStringList notes =
        FView->FieldMapController()->TakeResetNotes() + FView->ItemMapController()->TakeResetNotes();
    if (!notes.isEmpty())
        UiServices().ShowMessage(FFrame.get(), TUiServices::TMessageKind::Information, notes.join(QLatin1Char('\n')));
}

bool TConvertWizard::SummaryNext() {
    // The page is shown before the run because RunConversion returns only when the run has ended,
    // and Stop sits on that page.
    FFrame->ShowPage(FConvertIndex);
    try {
        RunConversion();
    } catch (const Exception& e) {
        ShowError(e);
    }
    return false;  // the convert page shows already
}

void TConvertWizard::RunConversion() {
    FView->SaveToSession();
    EnterRunningState();
    bool ok = false;
    try {
        ok = FView->Run();
    } catch (...) {
        // Every kind of exception has to bring the page back from its running state; the rethrow
        // leaves the handling to the caller and skips the source refresh below.
        LeaveRunningState();
        throw;
    }
    LeaveRunningState();
    // The run fetched its source anew, as every run does: the pages show the
    // fetched file's columns.
    if (ok && FSession->SourceSetOptions()->SourceOptions()->AwaitsDownload())
        FView->SourceFetched(QString());
}

void TConvertWizard::EnterRunningState() { FConvertPage->EnterRunningState(); }

void TConvertWizard::LeaveRunningState() {
    FConvertPage->LeaveRunningState();
    FView->ItemMapController()->AfterRun();
}

bool TConvertWizard::CloseQuery() {
    // Closing while a run goes stops it; the wizard stays until the run has ended.
    if (FView->IsRunning()) {
        // RunConversion is still on the call stack here, as the conversion loop handles window
        // events, so the wizard must not be closed and freed yet.
        FConvertPage->btnStopClick();
        return false;
    }
    // Asks to save only a session changed since it was last saved.
    return FView->CloseQuery();
}

void TConvertWizard::ShowError(const Exception& e) const {
    UiServices().ShowMessage(FFrame.get(), TUiServices::TMessageKind::Error, e.Message());
}

namespace {

QString NoPages(const QString& side, const QString& type) {
    return QStringLiteral("The ") + side + QStringLiteral(" type ") + type +
           QStringLiteral(" has no wizard pages yet; its sessions run from the command line.");
}

// Cuts a trailing "Set", three characters long: AbcSet becomes Abc, and Abc stays as it is.
QString BaseType(const QString& type) { return type.endsWith(QStringLiteral("Set")) ? type.chopped(3) : type; }

bool SourceRoles(const QString& type, std::initializer_list<const char*> roles) {
    for (const char* role : roles)
        if (!ConvertFactory().HasSourceRoleObject(type, QString::fromLatin1(role)))
            return false;
    return true;
}

bool DestRoles(const QString& type, std::initializer_list<const char*> roles) {
    for (const char* role : roles)
        if (!ConvertFactory().HasDestRoleObject(type, QString::fromLatin1(role)))
            return false;
    return true;
}

// The file destination of the type: its bundle, controller and export part.
bool FileDestReady(const QString& type) {
    return DestRoles(type, {"DestUIPackage", "DestController", "FileExportUIPackage", "FileExportController"});
}

}  // namespace

// Checks the source side before the destination, so when both lack pages the text names the
// source. Dialogs are looked up under the full type, but the roles of a set type under its base
// type: for AbcSet the dialog SourceSet is asked of AbcSet and the role SourceSetChoiceController
// of Abc.
QString WizardPagesMissing(const TConvertTypeOptions& options) {
    const TConvertSessionObjectFactory& factory = ConvertFactory();
    if (options.Is1To1()) {
        if (!HasDialog(factory, options.SourceType, QStringLiteral("Source")) ||
            !SourceRoles(options.SourceType, {"SourceUIPackage", "SourceController"}))
            return NoPages(QStringLiteral("source"), options.SourceType);
        if (!HasDialog(factory, options.DestType, QStringLiteral("Dest")) || !FileDestReady(options.DestType))
            return NoPages(QStringLiteral("destination"), options.DestType);
        return {};
    }
    if (!options.IsNTo1() && !options.IsNToN())
        return TConvertSessionObjectFactory::ShapeErrorText(QStringLiteral("NewSourceAreaUIPackage"), options);
    const QString sourceBase = BaseType(options.SourceType);
    if (!HasDialog(factory, options.SourceType, QStringLiteral("SourceSet")) ||
        !SourceRoles(sourceBase, {"SourceSetChoiceUIPackage", "SourceSetChoiceController"}))
        return NoPages(QStringLiteral("source"), options.SourceType);
    // File sources need one more page, SourceFirst, with the bundle and controller of a single
    // source; other sources skip this test.
    if (TConvertSessionObjectFactory::IsFileSourceType(sourceBase) &&
        (!HasDialog(factory, options.SourceType, QStringLiteral("SourceFirst")) ||
         !SourceRoles(sourceBase, {"SourceUIPackage", "SourceController"})))
        return NoPages(QStringLiteral("source"), options.SourceType);
    // From here the source side is complete. An n-to-1 type is checked for its destination like a
    // 1-to-1 type, while n-to-n needs the DestSet page and roles as well as the file destination
    // of the base type.
    if (options.IsNTo1()) {
        if (!HasDialog(factory, options.DestType, QStringLiteral("Dest")) || !FileDestReady(options.DestType))
            return NoPages(QStringLiteral("destination"), options.DestType);
        return {};
    }
    const QString destBase = BaseType(options.DestType);
    if (!HasDialog(factory, options.DestType, QStringLiteral("DestSet")) ||
        !DestRoles(destBase, {"DestSetContainUIPackage", "DestSetContainController"}) || !FileDestReady(destBase))
        return NoPages(QStringLiteral("destination"), options.DestType);
    return {};
}

std::unique_ptr<TConvertWizard> NewConvertWizard(const TConvertTypeOptions& options, QWidget* owner) {
    std::unique_ptr<TConvertWizard> wizard =
        TRttiUtil::CheckedCast<TConvertWizard>(ConvertFactory().NewWizard(options));
    wizard->SetOwner(owner);
    return wizard;
}

void RunConvertWizard(QWidget* owner, TConvertTypeOptions& options, const QString& sessionFile) {
    std::unique_ptr<TConvertWizard> wizard;
    // Only the making of the wizard is caught here, so a type without a wizard gives a message and
    // no window. Run and LoadSession are modal and return when the wizard has closed, after which
    // it is freed.
    try {
        wizard = NewConvertWizard(options, owner);
    } catch (const Exception& e) {
        UiServices().ShowMessage(owner, TUiServices::TMessageKind::Information, e.Message());
        return;
    }
    if (sessionFile.isEmpty())
        wizard->Run();
    else
        wizard->LoadSession(sessionFile);
}
