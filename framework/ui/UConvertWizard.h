#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "common/src/base/UObject.h"
#include "framework/ui/UWizardFrame.h"

class Exception;
class QPlainTextEdit;
class QWidget;
class TConvertPage;
class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TSessionFolder;

// What the wizards of the three shapes share: the pages in one frame, the
// session, the UI package bound to the pages and the view configuration over
// them. The session object factory's NewWizard makes the wizard of the
// options' shape; AfterConstruction builds it, in this order:
//  1. the pages: AddSourcePages, the destination page, AddMiddlePages, the
//     summary and the convert page, and their events;
//  2. the UI package; BeforeBindParts; BindParts;
//  3. the session; AfterSessionCreated;
//  4. the view configuration (its controllers read the bound controls);
//  5. FillSteps, one step per page in page order; PushSteps.
class TConvertWizard : public TObject {
    QUORLANE_CLASS(TConvertWizard)
public:
    ~TConvertWizard() override;
    void AfterConstruction() override;

    // Shows the first page modally; the result when the wizard has closed.
    int Run();
    // Logs "Load session file: " and the name, loads the session into the
    // pages and shows them (ShowAfterLoad). The session's folder is the
    // current one while the wizard shows it, as while the command line runs
    // it: its relative paths name the same files on both.
    int LoadSession(const QString& fileName);
    // The window the wizard shows over.
    void SetOwner(QWidget* owner);

    TWizardFrame& Frame() const { return *FFrame; }
    TConvertPage& ConvertPage() const { return *FConvertPage; }
    TConvertSession& Session() const { return *FSession; }
    TConvertSessionViewConfiguration& ViewConfiguration() const { return *FView; }
    TConvertUIPackage& Package() const { return *FPackage; }
    const TWizardSteps& Steps() const { return FSteps; }
    QPlainTextEdit* SummaryText() const { return FSummary; }
    int TargetIndex() const { return FTargetIndex; }
    int SummaryIndex() const { return FSummaryIndex; }
    int ConvertIndex() const { return FConvertIndex; }

protected:
    // The convert type is copied; the session made later takes the copy.
    explicit TConvertWizard(const TConvertTypeOptions& options);

    // The pages before the destination page, appended in order.
    virtual void AddSourcePages() = 0;
    // The pages between the destination and the summary page.
    virtual void AddMiddlePages() = 0;
    // One step per page, in page order (AppendStep).
    virtual void FillSteps() = 0;
    // Binds each part of the UI package to the page that shows it.
    virtual void BindParts() = 0;
    virtual void AfterSessionCreated() {}
    virtual void BeforeBindParts() {}
    // Next on the destination page: both the destination and the field map
    // must validate; the field map then saves and notifies, and the summary is filled.
    virtual bool DestPageNext();
    // Shows the wizard after LoadSession: the summary page, filled, modally.
    virtual int ShowAfterLoad();
    // True when the pages of an opened session wait until its source file is
    // fetched (LoadSession then loads the session without them).
    virtual bool PagesWaitForSource() const { return false; }

    TConvertTypeOptions& Type() const { return *FType; }
    // The page the factory's NewDialog gives for the item type and the page kind.
    QWidget* NewPage(const QString& itemType, const QString& kind) const;
    // Appends a page with what Next does on it (unset: go on); the page's index.
    int AddPage(QWidget* page, std::function<bool()> next = {});
    void AppendStep(const QString& name, const QString& comment);
    // The page has no Back button.
    void HideBackButton(QWidget* page);
    // Binds the parts every shape binds alike (destination, field map, rows, misc, execute).
    void BindCommonParts(bool withPreview);

    // The destination set controller and then the field map controller validate;
    // the field map saves and notifies.
    bool DestPageValid();
    void ShowSummary();
    // Tells what a change of the source reset on the later pages, if anything.
    void TellResets() const;
    void ShowError(const Exception& e) const;

    // Freed in reverse order: controllers first, the pages last.
    std::unique_ptr<TWizardFrame> FFrame;
    std::unique_ptr<TConvertSession> FSession;
    std::unique_ptr<TConvertUIPackage> FPackage;
    std::unique_ptr<TConvertSessionViewConfiguration> FView;
    QWidget* FTargetArea = nullptr;
    QWidget* FFieldMapArea = nullptr;
    QWidget* FSummaryPage = nullptr;
    TConvertPage* FConvertPage = nullptr;
    QPlainTextEdit* FSummary = nullptr;
    int FTargetIndex = -1, FSummaryIndex = -1, FConvertIndex = -1;

private:
    void AddDestPage();
    void AddSummaryPage();
    void AddConvertPage();
    void WireEvents();
    // Shows the page before the sender; nothing is validated or saved.
    void PageBack(QWidget* sender);
    // Closing any page closes the whole wizard; a close asked for while it
    // closes is ignored.
    void PageClose(int result);
    void PushSteps();
    // After a save: the folder of the session's file is the current one.
    void FollowSessionFile();
    // Next on the summary page: the convert page, then RunConversion.
    bool SummaryNext();
    // The page controllers' values into the session, then the run between
    // EnterRunningState and LeaveRunningState; an exception of the run leaves
    // the convert page idle and goes on to the caller.
    void RunConversion();
    void EnterRunningState();
    void LeaveRunningState();
    bool CloseQuery();

    std::unique_ptr<TConvertTypeOptions> FTypeHolder;  // until the session takes it
    TConvertTypeOptions* FType;
    TWizardSteps FSteps;
    bool FClosing = false;
    std::unique_ptr<TSessionFolder> FSessionFolder;
};

// Why the options have no wizard here (empty: they have one): a shape, a
// source or a destination type whose page forms or area bundles nobody registered.
QString WizardPagesMissing(const TConvertTypeOptions& options);

// The wizard the session object factory makes for the options, over the owner.
std::unique_ptr<TConvertWizard> NewConvertWizard(const TConvertTypeOptions& options, QWidget* owner = nullptr);

// The main window's wizard runner: the wizard for the options, or a message
// saying why there is none for them.
void RunConvertWizard(QWidget* owner, TConvertTypeOptions& options, const QString& sessionFile);
