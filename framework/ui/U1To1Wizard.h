#pragma once
#include <QString>
#include <memory>

class QPlainTextEdit;
class QWidget;
class TConvertPage;
class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TWizardFrame;

// The wizard of a one-to-one conversion: Source, Target (destination and field
// map), Summary (rows, errors, log file) and Convert, on one wizard frame. It
// owns the session, the area bundles and the view configuration.
class T1To1Wizard {
public:
    // Builds every page, binds the bundles and makes the controllers; nothing
    // shows yet. Raises when a type of the options has no pages (see PagesMissing).
    explicit T1To1Wizard(const TConvertTypeOptions& options, QWidget* owner = nullptr);
    ~T1To1Wizard();

    // Shows the first page modally; the result when the wizard has closed.
    int Run();
    // Loads a saved session into the pages and shows its summary page modally.
    int LoadSession(const QString& fileName);

    // Why the options have no wizard here (empty: they have one).
    static QString PagesMissing(const TConvertTypeOptions& options);

    TWizardFrame& Frame() const { return *FFrame; }
    TConvertPage& ConvertPage() const { return *FConvertPage; }
    TConvertSession& Session() const { return *FSession; }
    TConvertSessionViewConfiguration& ViewConfiguration() const { return *FView; }
    QPlainTextEdit* SummaryText() const { return FSummary; }

    // The indices of the pages.
    static constexpr int SourceIndex = 0, TargetIndex = 1, SummaryIndex = 2, ConvertIndex = 3;

private:
    bool SourceNext();
    bool DestPageNext();
    bool SummaryNext();
    void ShowSummary();
    bool CloseQuery();

    // Freed in reverse order: controllers first, the pages last.
    std::unique_ptr<TWizardFrame> FFrame;
    std::unique_ptr<TConvertSession> FSession;
    std::unique_ptr<TConvertUIPackage> FPackage;
    std::unique_ptr<TConvertSessionViewConfiguration> FView;
    TConvertPage* FConvertPage = nullptr;
    QPlainTextEdit* FSummary = nullptr;
};

// The main window's wizard runner: the one-to-one wizard for the options, or a
// message saying why there is none for them.
void RunConvertWizard(QWidget* owner, TConvertTypeOptions& options, const QString& sessionFile);
