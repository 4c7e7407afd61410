#pragma once
#include <QDialog>

#include "platform/UTaskStore.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;
class TTaskItem;
class TTaskScheduler;
class TTriggerPanels;

// A five-page wizard that creates one scheduled task: the program, the name
// and kind of trigger, the trigger's details, the account, and a summary.
class TNewTaskWizard : public QDialog {
public:
    TNewTaskWizard(TTaskScheduler* scheduler, QWidget* parent = nullptr);

    // Pages 0 to 4.
    int PageIndex() const;
    void GoNext();
    void GoBack();
    void UpdateButtons();
    void UpdateNextButton();
    TTriggerType GetTriggerType() const;
    void SaveTask();
    void CancelTask();
    TTaskItem* Task() const { return FTask; }

    void btnNextClick();
    void btnBackClick();
    void btnBrowseClick();
    void btnAdvancedClick();
    // The trigger list: shows the user and connection groups of an event trigger.
    void ComboBox1Select();
    // "Any User" and "Specific User".
    void RadioButton7Click();
    void RadioButton8Click();

    QStackedWidget* Pages = nullptr;
    QLineEdit* edtApplication = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLineEdit* edtParameters = nullptr;
    QLineEdit* edtWorkDir = nullptr;
    QLineEdit* edtCreator = nullptr;
    QPlainTextEdit* memComments = nullptr;
    QCheckBox* chkHighest = nullptr;
    QLineEdit* edtTaskName = nullptr;
    QComboBox* ComboBox1 = nullptr;  // the trigger list
    QWidget* grpUser = nullptr;
    QRadioButton* RadioButton7 = nullptr;  // "Any User"
    QRadioButton* RadioButton8 = nullptr;  // "Specific User"
    QLineEdit* edtTriggerUser = nullptr;
    QWidget* grpConnection = nullptr;
    QRadioButton* rbRemote = nullptr;
    QRadioButton* rbLocal = nullptr;
    QLabel* lblTriggerNotHeld = nullptr;
    TTriggerPanels* Panels = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* lblAccountNotHeld = nullptr;
    QLabel* lblTaskName = nullptr;
    QLabel* lblSchedule = nullptr;
    QLabel* lblAdvanced = nullptr;
    QPushButton* btnAdvanced = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void FormCreate();
    void BuildProgramPage();
    void BuildNamePage();
    void BuildTriggerGroups(QWidget* page);
    void BuildAccountAndFinishPages();
    QHBoxLayout* BuildButtons();
    void ConnectEvents();
    bool CreateTaskFromPages();
    void NextFromName();
    void NextFromDetails();
    void NextFromAccount();
    void ShowTaskResult();
    bool IsEventTrigger(TTriggerType type) const;
    TTaskStore* Store() const;

    TTaskScheduler* FScheduler;
    TTaskItem* FTask = nullptr;
    TTriggerType FTriggerType = ttOnce;
};

// Runs the wizard; the preset path, when not empty, is the program to run.
// True when it closed with Finish; task gets the task object (none on cancel).
bool RunNewTaskWizard(TTaskScheduler* scheduler, const QString& presetPath, TTaskItem** task = nullptr,
                      QWidget* parent = nullptr);
