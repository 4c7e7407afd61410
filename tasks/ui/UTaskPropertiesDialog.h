#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

#include "platform/UTaskStore.h"

class QComboBox;
class QLabel;
class QTabWidget;
class TTaskItem;
class TTaskScheduler;
class TTriggerPanels;
class TXPSettingsPanel;

// The scheduler's own property pages of one task, as its first interface
// shows them: the schedule, whose triggers can be edited, and the settings.
// Apply and OK write the pages into the task object; saving the task is its
// opener's part.
class TTaskPropertiesDialog : public QDialog {
public:
    enum TPage { ppSchedule = 1, ppSettings = 2 };
    explicit TTaskPropertiesDialog(QWidget* parent = nullptr);

    TTaskScheduler* TaskScheduler = nullptr;
    QString TaskName;
    int Pages = ppSchedule | ppSettings;
    bool ShowIcon = true;  // the application's icon beside the task's name
    std::function<void()> OnApply;
    // Shows the pages of the task named; true when the user confirmed with OK.
    // Raises Exception when the scheduler has no task of that name.
    bool Execute();

    // Made by Execute; a page not asked for is not made.
    QTabWidget* Tabs = nullptr;
    QLabel* imgIcon = nullptr;
    QComboBox* cbSchedule = nullptr;
    TTriggerPanels* Panels = nullptr;
    TXPSettingsPanel* Settings = nullptr;

private:
    void BuildSchedulePage();
    void LoadSchedule();
    void ShowTrigger();
    void Apply();

    TTaskItem* FTask = nullptr;
    QList<TTaskTrigger> FTriggers;  // edited here until applied
    int FShown = -1;
};
