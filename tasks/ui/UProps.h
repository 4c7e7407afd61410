#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class TTaskItem;
class TTriggerPanels;

// The properties of one scheduled task: what it runs, when it runs and its
// comment. Changes reach the scheduler only on OK.
class TPropsDlg : public QDialog {
public:
    TPropsDlg(TTaskItem* task, QWidget* parent = nullptr);

    void LoadTask();
    void LoadScheduleTab();
    void SaveTask();
    // Loads the trigger selected in the schedule list into its panel.
    void ShowSelectedTrigger();
    void SaveSchedule();

    QTabWidget* Tabs = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtApplication = nullptr;
    QLineEdit* edtParameters = nullptr;
    QLineEdit* edtWorkDir = nullptr;
    QLineEdit* edtCreator = nullptr;
    QLabel* lblLastRun = nullptr;
    QLabel* lblNextRun = nullptr;
    QListWidget* lstSchedule = nullptr;
    TTriggerPanels* Panels = nullptr;
    QPlainTextEdit* memComments = nullptr;

private:
    TTaskItem* FTask;
    int FShownTrigger = -1;
};

// Shows the dialog for the task (activated for the time it is open); true when
// the user saved with OK.
bool ShowTaskProperties(TTaskItem* task, QWidget* parent = nullptr);

// A run time as the task forms show it, or "Never" for none.
QString RunTimeText(const QDateTime& time);
