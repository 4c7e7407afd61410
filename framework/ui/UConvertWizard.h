#pragma once
#include <QString>
#include <memory>

class Exception;
class QPlainTextEdit;
class QWidget;
class TConvertPage;
class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TWizardFrame;

// What the wizards of the three shapes share: the session, the wizard frame,
// the area bundles and the view configuration, the destination, summary and
// convert pages and their handlers. A shape's constructor adds its pages in
// order through the helpers here and binds the parts.
class TConvertWizard {
public:
    virtual ~TConvertWizard();

    // Shows the first page modally; the result when the wizard has closed.
    int Run();
    // Logs "Load session file: " and the name, loads the session into the
    // pages and shows them (ShowAfterLoad).
    int LoadSession(const QString& fileName);

    TWizardFrame& Frame() const { return *FFrame; }
    TConvertPage& ConvertPage() const { return *FConvertPage; }
    TConvertSession& Session() const { return *FSession; }
    TConvertSessionViewConfiguration& ViewConfiguration() const { return *FView; }
    TConvertUIPackage& Package() const { return *FPackage; }
    QPlainTextEdit* SummaryText() const { return FSummary; }
    int TargetIndex() const { return FTargetIndex; }
    int SummaryIndex() const { return FSummaryIndex; }
    int ConvertIndex() const { return FConvertIndex; }

protected:
    // A session of the options; the frame, nothing on it yet.
    TConvertWizard(const TConvertTypeOptions& options, QWidget* owner);

    TConvertTypeOptions& Type() const;
    // The page a form registered for the item type and the page kind.
    QWidget* NewPage(const QString& itemType, const QString& kind) const;
    // The destination page: the type's form with the field-map area below it.
    void AddTargetPage(const QString& step, const QString& comment, const QString& kind, bool withMapColumns);
    // The summary page of the destination type and the convert page of the
    // source type, as the factory chooses them.
    void AddSummaryPage();
    void AddConvertPage();
    // The bundles for the convert type (the factory's choice); bound by the shape.
    void MakePackage();
    // Binds the parts every shape binds alike (destination, field map, rows, misc, execute).
    void BindCommonParts(bool withPreview);
    // The controllers, and the handlers of the summary and convert pages.
    void MakeViewConfiguration();

    // Next on the destination page: both the destination and the field map
    // must validate; the field map then saves and notifies.
    bool DestPageValid();
    // Validates the destination page, fills the summary and goes on to it.
    virtual bool DestPageNext();
    void ShowSummary();
    // After a load: the summary page, filled, shown modally.
    virtual int ShowAfterLoad();
    // Tells what a change of the source reset on the later pages, if anything.
    void TellResets() const;
    bool SummaryNext();
    bool CloseQuery();
    void ShowError(const Exception& e) const;

    // Freed in reverse order: controllers first, the pages last.
    std::unique_ptr<TWizardFrame> FFrame;
    std::unique_ptr<TConvertSession> FSession;
    std::unique_ptr<TConvertUIPackage> FPackage;
    std::unique_ptr<TConvertSessionViewConfiguration> FView;
    QWidget* FTargetArea = nullptr;
    QWidget* FFieldMapArea = nullptr;
    QWidget* FSummaryPage = nullptr;
    QWidget* FRowsArea = nullptr;
    QWidget* FMiscArea = nullptr;
    TConvertPage* FConvertPage = nullptr;
    QPlainTextEdit* FSummary = nullptr;
    int FTargetIndex = -1, FSummaryIndex = -1, FConvertIndex = -1;
};

// Why the options have no wizard here (empty: they have one): a shape, a
// source or a destination type whose page forms or area bundles nobody registered.
QString WizardPagesMissing(const TConvertTypeOptions& options);

// The wizard of the options' shape (one-to-one, many-to-one, many-to-many).
std::unique_ptr<TConvertWizard> NewConvertWizard(const TConvertTypeOptions& options, QWidget* owner = nullptr);

// The main window's wizard runner: the wizard for the options, or a message
// saying why there is none for them.
void RunConvertWizard(QWidget* owner, TConvertTypeOptions& options, const QString& sessionFile);
