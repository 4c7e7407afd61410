#pragma once
#include <QDialog>
#include <QList>
#include <QPair>

#include "platform/UTaskStore.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QWidget;
class TTaskItem;
class TTriggerPanels;
class TXPSettingsPanel;

// The properties of one scheduled task: its actions, when it runs, its
// settings, its comment and binary data. Changes reach the scheduler only on OK.
// On the scheduler's first interface it shows the one program of the task,
// the schedule as text with "&Edit..." to the scheduler's own pages, and the
// first interface's settings.
class TPropsDlg : public QDialog {
public:
    TPropsDlg(TTaskItem* task, QWidget* parent = nullptr);

    void LoadVistaTask();
    // OK: the dialog's values into the task; asks for the account when the
    // task is to run whether or not its user is logged on.
    void SaveVistaTask();
    void LoadXPTask();
    // OK on the first interface.
    void SaveXPTask();
    // The icon of the file named in "&Application:".
    void ShowApplicationIcon();
    // "&Browse..." for the application.
    void btnBrowseClick();
    // "&Edit...": the scheduler's own property pages of the task.
    void btnEditClick();
    void TaskPropertiesDialog1Apply();
    void LoadScheduleTab();
    // Shows the panel of the trigger chosen in the schedule list, with its values.
    void ShowSchedulePanel();
    void SaveSchedule();

    // Actions; rows are counted from 1, as the task counts its actions.
    void ShowActionPanel(int row);
    void LoadActionFields(int row);
    void SaveActionFields(int row);
    void SaveAllActions();
    // The user moves from one row of the actions grid to another.
    void StringGrid1SelectCell(int row);
    // The program panel's "Browse...".
    void Button1Click();
    void cbScheduleChange();

    // "Settings" tab.
    void LoadSettings();
    void SaveSettings();
    // Enables the settings' controls by the selections and by what the store holds.
    void RefreshStates();
    void clbFlagsClickCheck();
    void CheckTaskFailsClick();
    void CheckStopRuningClick();
    void CheckDeleteAfterClick();

    // "5 minutes" PT5M, "1 hour" PT1H, "30 days" P30D; a text without a blank unchanged.
    static QString DurationFromText(const QString& text);
    // The first item of the list whose duration is the value; -1 for none.
    static int GetTimeIndex(const QComboBox* list, const QString& value);

    QTabWidget* Tabs = nullptr;
    // "Task" tab.
    QWidget* PanelVistaTasks = nullptr;
    QTableWidget* StringGrid1 = nullptr;  // the actions: kind and details
    QWidget* PanelExec = nullptr;
    QLineEdit* edtExecName = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* edtExecParameters = nullptr;
    QLineEdit* edtExecStartIn = nullptr;
    QWidget* PanelEMail = nullptr;
    QLineEdit* edtMailFrom = nullptr;
    QLineEdit* edtMailTo = nullptr;
    QLineEdit* edtMailSubject = nullptr;
    QTextEdit* memMailMessage = nullptr;
    QLineEdit* edtMailServer = nullptr;
    QWidget* PanelMessageBox = nullptr;
    QLineEdit* edtMessTitle = nullptr;
    QTextEdit* memMessText = nullptr;
    QCheckBox* chkHighest = nullptr;
    QLabel* lblTaskNotHeld = nullptr;
    QWidget* PanelXPTask = nullptr;
    QLabel* imgIcon = nullptr;
    QLineEdit* edtTaskName = nullptr;
    QLineEdit* edtApplication = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLineEdit* edtParameters = nullptr;
    QLineEdit* edtWorkDir = nullptr;
    QLineEdit* edtCreator = nullptr;
    // "Schedule" tab.
    QLabel* lblLastRun = nullptr;
    QLabel* lblNextRun = nullptr;
    QComboBox* cbSchedule = nullptr;
    QPushButton* btnEdit = nullptr;
    TTriggerPanels* Panels = nullptr;
    // "Settings" tab.
    QWidget* PanelVistaSettings = nullptr;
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
    TXPSettingsPanel* PanelXPSettings = nullptr;
    // What the scheduler here cannot keep, and why.
    QLabel* lblNotHeld = nullptr;
    // "Custom" tab.
    QPlainTextEdit* memComments = nullptr;
    QPlainTextEdit* memBinaryData = nullptr;

private:
    // The edits of the panel of a row's action kind and the action field each shows.
    using TActionEdits = QList<QPair<QWidget*, QString TTaskAction::*>>;
    TActionEdits ActionEdits(int row) const;
    void FormCreate();
    void BuildTaskTab();
    void BuildActionPanels(QWidget* tab);
    void BuildXPTask(QWidget* tab);
    void BuildScheduleTab();
    void BuildSettingsTab();
    void BuildSettingsTimes(QWidget* tab);
    void FitSettingsTab();
    void ShowSettingsNotHeld();
    void BuildCustomTab();
    void LoadActions();
    void LoadBinaryData();
    void SaveBinaryData();
    void CheckClick(QCheckBox* check, QComboBox* list);

    TTaskItem* FTask;
    bool FVista;  // the second interface's face
    QScrollArea* FSettingsScroll = nullptr;
    int FActionRows = 0;  // rows of the actions grid that hold an action
    int FActionRow = 0;   // the row whose fields the panel shows; 0 for none
    int FShownTrigger = -1;
    int FXPAction =
        0;  // the action the first interface's program fields show; 0 for none  // the trigger whose values the schedule panel shows
    bool FRefreshing = false;
};

// Shows the dialog for the task (activated for the time it is open); true when
// the user saved with OK.
bool ShowTaskProperties(TTaskItem* task, QWidget* parent = nullptr);
