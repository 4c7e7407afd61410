#pragma once
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QAction;
class QMenu;
class QToolButton;
class TConvertTypeOptions;
class TDialogFactory;
class TSelectTypeDlg;

// Runs the wizard of a conversion for the window: the type options and, when
// a saved session is opened, its file (empty for a new conversion).
using TWizardRunner = std::function<void(QWidget* owner, TConvertTypeOptions& options, const QString& sessionFile)>;
// The wizard frame installs its runner here; an empty one restores the default
// (a message that the wizard is not available).
void SetWizardRunner(TWizardRunner runner);

// The program's main window: start a new conversion, open a saved or recent
// session, and the menu of tools and help.
class TMainForm : public QMainWindow {
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void actNewConvertExecute();
    void actOpenSessionExecute();
    void actExitExecute();
    void OpenSessionFile(const QString& fileName);
    // A recent session chosen from the list: opens the file the item names.
    void SessionMenuItemClick(QAction* item);
    void ScheduledTasks1Click();
    void Content1Click();
    void ShowLog1Click();
    void OpenExceptionFile1Click();
    void Home1Click();
    void SupportEmail1Click();
    void mniCheckUpdate1Click();
    void About1Click();

    TSelectTypeDlg* SelectTypeDlg() const { return FSelectTypeDlg.get(); }
    QMenu* pmSessions = nullptr;
    QToolButton* btnSessions = nullptr;
    QLabel* alblWizard = nullptr;
    QLabel* alblOpenSession = nullptr;

    // The recent-session key of the settings store.
    static QString SessionListKey();
    // A path as a menu caption: "&" doubled so it shows as written.
    static QString MenuCaption(const QString& path);
    // The help page beside the executable (or under ../share/quorlane).
    static QString HelpFile();

private:
    void LoadRecentSessions();
    std::unique_ptr<TSelectTypeDlg> FSelectTypeDlg;
    std::unique_ptr<TDialogFactory> FDialogFactory;
};

// Sets the application title, shows the main window and runs the event loop
// until it closes; returns the loop's result.
int RunMainForm();
