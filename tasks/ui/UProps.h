#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;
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
    void LoadSettings();
    void SaveSettings();
    // Enables the settings' controls by the selections and by what the store holds.
    void RefreshStates();

    // "5 minutes" PT5M, "1 hour" PT1H, "30 days" P30D; a text without a blank unchanged.
    static QString DurationFromText(const QString& text);
    // The first item of the list whose duration is the value; -1 for none.
    static int GetTimeIndex(const QComboBox* list, const QString& value);

    QTabWidget* Tabs = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtApplication = nullptr;
    QLineEdit* edtParameters = nullptr;
    QLineEdit* edtWorkDir = nullptr;
    QLineEdit* edtCreator = nullptr;
    QCheckBox* chkHighest = nullptr;
    QLabel* lblTaskNotHeld = nullptr;
    QLabel* lblLastRun = nullptr;
    QLabel* lblNextRun = nullptr;
    QListWidget* lstSchedule = nullptr;
    TTriggerPanels* Panels = nullptr;
    QPlainTextEdit* memComments = nullptr;

    // "Settings" tab.
    QListWidget* clbFlags = nullptr;
    QGroupBox* grpIdle = nullptr;
    QComboBox* cbIdleDuration = nullptr;  // "Start if the computer is idle for"
    QComboBox* cbIdleWait = nullptr;      // "Wait idle for"
    QCheckBox* CheckTaskFails = nullptr;
    QComboBox* cbRestartEvery = nullptr;
    QSpinBox* spnRestartCount = nullptr;
    QCheckBox* CheckStopRuning = nullptr;
    QComboBox* cbStopAfter = nullptr;
    QCheckBox* CheckDeleteAfter = nullptr;
    QComboBox* cbDeleteAfter = nullptr;
    QComboBox* cbPriority = nullptr;
    // What the scheduler here cannot keep, and why.
    QLabel* lblNotHeld = nullptr;

private:
    void BuildSettingsTab();

    TTaskItem* FTask;
    int FShownTrigger = -1;
    bool FRefreshing = false;
};

// Shows the dialog for the task (activated for the time it is open); true when
// the user saved with OK.
bool ShowTaskProperties(TTaskItem* task, QWidget* parent = nullptr);

// A run time as the task forms show it, or "Never" for none.
QString RunTimeText(const QDateTime& time);
