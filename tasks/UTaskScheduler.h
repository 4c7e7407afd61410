#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/UTaskStore.h"

class TTaskItem;

// The triggers of a task as the task forms edit them.
class TTriggers {
public:
    explicit TTriggers(TTaskItem* owner) : FOwner(owner) {}
    int Count() const { return int(FItems.size()); }
    TTaskTrigger& Item(int index) { return FItems[index]; }
    const TTaskTrigger& Item(int index) const { return FItems[index]; }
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
    TTaskItem(TTaskStore* store, TTaskDefinition definition, bool saved);

    void Activate();
    // Closes the task; with save, writes it to the store (raises on failure).
    void Deactivate(bool save);
    void Run();

    QString Name() const { return FDefinition.Name; }
    QString ApplicationName;
    QString Parameters;
    QString WorkingDirectory;
    QString Comment;
    QString Creator;
    quint32 VistaFlags = kDefaultTaskFlags;  // TaskFlagBit of each flag set
    TTaskPriority Priority = tpNormal;
    int RunLevel = 0;  // 0 least privilege, 1 highest
    // The six time properties in TTaskTimeProperty order.
    void GetTimeProperties(QStringList& values) const { values = FTimeProperties; }
    void SetTimeProperties(const QStringList& values);
    TTaskStore* Store() const { return FStore; }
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
    TTaskDefinition Definition() const;

private:
    void Load();

    TTaskStore* FStore;
    TTaskDefinition FDefinition;
    TTriggers FTriggers;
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
