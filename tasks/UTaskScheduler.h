#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/UTaskStore.h"

class TTaskItem;
class TTaskScheduler;

// The run settings of the scheduler's first interface, in the order of the
// properties dialog's "&Flags:" list. Each stands for one of the task's
// settings: a TTaskVistaFlag (tfDisabled for tfvEnabled unset), the delete
// delay for tfDeleteWhenDone; tfInteractive for none.
enum TTaskFlag {
    tfInteractive,
    tfDeleteWhenDone,
    tfDisabled,
    tfHidden,
    tfRunOnlyIfLoggedOn,
    tfStartOnlyIfIdle,
    tfSystemRequired,
    tfKillOnIdleEnd,
    tfRestartOnIdleResume,
    tfDontStartIfOnBatteries,
    tfKillIfGoingOnBatteries,
    tfRunIfConnectedToInternet
};
constexpr int kTaskFlagCount = tfRunIfConnectedToInternet + 1;
constexpr quint32 TaskFlagBit(TTaskFlag flag) { return 1u << flag; }

// The triggers of a task as the task forms edit them.
class TTriggers {
public:
    explicit TTriggers(TTaskItem* owner) : FOwner(owner) {}
    int Count() const { return int(FItems.size()); }
    // The trigger at the index; an index out of range raises.
    TTaskTrigger& Item(int index);
    const TTaskTrigger& Item(int index) const;
    void Clear() { FItems.clear(); }
    TTaskTrigger& Add(TTriggerType type);
    // "<Task not scheduled>" without triggers; the description with one; with
    // several one line "%d. %s" per trigger, counted from 1.
    void GetTriggerStrings(QStringList& lines) const;
    // Writes the triggers' changes into the task.
    void UpdateTriggers();
    QList<TTaskTrigger>& Items() { return FItems; }
    const QList<TTaskTrigger>& Items() const { return FItems; }

private:
    TTaskItem* FOwner;
    QList<TTaskTrigger> FItems;
};

// One scheduled task. Changes are made between Activate and Deactivate and
// reach the store only through Deactivate(true).
class TTaskItem {
public:
    TTaskItem(TTaskScheduler* scheduler, TTaskDefinition definition, bool saved);

    void Activate();
    // Closes the task; with save, writes it to the store (raises on failure).
    void Deactivate(bool save);
    void Run();

    QString Name() const { return FDefinition.Name; }
    QString Comment;
    QString Creator;
    quint32 VistaFlags = kDefaultTaskFlags;  // TaskFlagBit of each flag set
    // The same settings as the first interface's flags (TaskFlagBit of each
    // TTaskFlag). Setting them changes only the settings that the flags stand for.
    quint32 Flags() const;
    void SetFlags(quint32 flags);
    TTaskPriority Priority = tpNormal;
    int RunLevel = 0;  // 0 least privilege, 1 highest

    // The action (counted from 1) that the action properties below address.
    int CurrentAction() const { return FCurrentAction; }
    void SetCurrentAction(int number) { FCurrentAction = number; }
    int ActionCount() const { return int(FActions.size()); }
    // Inserts an action of the type before the current one; it becomes current.
    void InsertAction(TTaskActionType type);
    void ClearActions() {
        FActions.clear();
        FCurrentAction = 1;
    }
    // Each action's details and its kind ("Start a programm", "Send e-mail",
    // "Display message"), in action order.
    void GetTasksLists(QStringList& details, QStringList& kinds) const;
    // The current action's fields; empty without one. Setting one raises
    // Exception when the task has no action of that number.
    QString ActionField(QString TTaskAction::*field) const;
    void SetActionField(QString TTaskAction::*field, const QString& value);
    QString ApplicationName() const { return ActionField(&TTaskAction::ApplicationName); }
    QString Parameters() const { return ActionField(&TTaskAction::Parameters); }
    QString WorkingDirectory() const { return ActionField(&TTaskAction::WorkingDirectory); }
    QString MailSendFrom() const { return ActionField(&TTaskAction::MailSendFrom); }
    QString MailSendTo() const { return ActionField(&TTaskAction::MailSendTo); }
    QString MailSubject() const { return ActionField(&TTaskAction::MailSubject); }
    QString MailContent() const { return ActionField(&TTaskAction::MailContent); }
    QString MailServer() const { return ActionField(&TTaskAction::MailServer); }
    QString MessTitle() const { return ActionField(&TTaskAction::MessTitle); }
    QString MessText() const { return ActionField(&TTaskAction::MessText); }
    void SetApplicationName(const QString& v) { SetActionField(&TTaskAction::ApplicationName, v); }
    void SetParameters(const QString& v) { SetActionField(&TTaskAction::Parameters, v); }
    void SetWorkingDirectory(const QString& v) { SetActionField(&TTaskAction::WorkingDirectory, v); }
    void SetMailSendFrom(const QString& v) { SetActionField(&TTaskAction::MailSendFrom, v); }
    void SetMailSendTo(const QString& v) { SetActionField(&TTaskAction::MailSendTo, v); }
    void SetMailSubject(const QString& v) { SetActionField(&TTaskAction::MailSubject, v); }
    void SetMailContent(const QString& v) { SetActionField(&TTaskAction::MailContent, v); }
    void SetMailServer(const QString& v) { SetActionField(&TTaskAction::MailServer, v); }
    void SetMessTitle(const QString& v) { SetActionField(&TTaskAction::MessTitle, v); }
    void SetMessText(const QString& v) { SetActionField(&TTaskAction::MessText, v); }

    // "SYSTEM" for the system account.
    QString AccountName() const { return FAccountName; }
    // Both empty: the system account. The password is handed on, never kept.
    void SetAccountInformation(const QString& userName, const QString& password);
    void GetBinaryData(QByteArray& data) const { data = FBinaryData; }
    void SetBinaryData(const QByteArray& data) { FBinaryData = data; }

    // The six time properties in TTaskTimeProperty order.
    void GetTimeProperties(QStringList& values) const { values = FTimeProperties; }
    void SetTimeProperties(const QStringList& values);
    TTaskScheduler* TaskScheduler() const { return FScheduler; }
    TTaskStore* Store() const;
    TTriggers& Triggers() { return FTriggers; }
    const TTriggers& Triggers() const { return FTriggers; }
    TTaskStatus Status() const { return FDefinition.Status; }
    QDateTime NextRunTime() const { return FDefinition.NextRunTime; }
    QDateTime MostRecentRunTime() const { return FDefinition.MostRecentRunTime; }
    bool IsActive() const { return FActive; }
    bool IsSaved() const { return FSaved; }
    // "Task not scheduled" without triggers, the trigger's description with
    // one, "Multiple schedule times" with several.
    QString TriggerString() const;
    // The task as the store keeps it, with the edited fields.
    TTaskDefinition TaskDefinition() const;

private:
    void Load();

    TTaskScheduler* FScheduler;
    TTaskDefinition FDefinition;
    TTriggers FTriggers;
    QList<TTaskAction> FActions;
    int FCurrentAction = 1;
    QString FAccountName;
    QByteArray FBinaryData;
    QStringList FTimeProperties;
    bool FActive = false;
    bool FSaved = false;
};

// The scheduled tasks of the user over a task store. It owns the task objects;
// Refresh replaces them.
class TTaskScheduler {
public:
    explicit TTaskScheduler(TTaskStore* store = nullptr);
    ~TTaskScheduler();

    TTaskStore* Store() const { return FStore; }
    // Empty when tasks can be scheduled; else why not.
    QString Unavailable() const { return FStore->Unavailable(); }
    QString TargetComputer() const { return FStore->TargetComputer(); }
    QList<TTriggerType> SupportedTriggers() const { return FStore->SupportedTriggers(); }
    // The forms' face for the scheduler's second interface: actions, editable
    // schedule panels and its settings; the first interface's face (one
    // program, the schedule as text, its flags) when limited to it.
    bool RunningVistaOrLater() const { return !UseTaskScheduler1Only; }
    bool UseTaskScheduler1Only = false;
    // Why the store cannot keep the setting that a first-interface flag stands
    // for; empty when it keeps it.
    QString FlagNotHeld(TTaskFlag flag) const;

    // Re-reads the tasks; task objects created but not saved are dropped.
    void Refresh();
    int Count() const { return int(FItems.size()); }
    TTaskItem* Item(int index) const { return FItems[index].get(); }
    // The active task of that name, or none.
    TTaskItem* ActivateTask(const QString& name);
    // A new, unsaved and active task. A second task of an existing name is an error.
    TTaskItem* CreateNewItem(const QString& name);
    void DeleteTask(const QString& name);

private:
    TTaskStore* FStore;
    std::vector<std::unique_ptr<TTaskItem>> FItems;
};
