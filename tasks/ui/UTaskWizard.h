#pragma once
#include <QDialog>

#include "platform/UTaskStore.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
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
    TTriggerPanels* Panels = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLabel* lblTaskName = nullptr;
    QLabel* lblSchedule = nullptr;
    QPushButton* btnAdvanced = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void BuildProgramPage();
    void BuildTriggerPages();
    void BuildAccountAndFinishPages();
    QHBoxLayout* BuildButtons();
    void ConnectEvents();
    bool CreateTaskFromPages();
    void ShowTaskResult();
    bool IsEventTrigger(TTriggerType type) const;

    TTaskScheduler* FScheduler;
    TTaskItem* FTask = nullptr;
    TTriggerType FTriggerType = ttOnce;
    QList<TTriggerType> FListTypes;  // the trigger type of each list position
};

// Runs the wizard; the preset path, when not empty, is the program to run.
// True when it closed with Finish; task gets the task object (none on cancel).
bool RunNewTaskWizard(TTaskScheduler* scheduler, const QString& presetPath, TTaskItem** task = nullptr,
                      QWidget* parent = nullptr);
