/*
 * Keeps the scheduled tasks as objects over a task store. TTaskScheduler fills its list from the
 * store, and each TTaskItem copies its definition into working fields that the forms edit.
 * Deactivate(true) gathers those fields into a definition and stores it; Deactivate(false) on a
 * saved task loads the last definition again. The first interface's flags are not held separately
 * but computed from VistaFlags and the delete delay. A task pointer is valid until Refresh or
 * DeleteTask drops its object.
 */
#include "tasks/UTaskScheduler.h"

#include "common/src/base/UException.h"

const TTaskTrigger& TTriggers::Item(int index) const {
    if (index < 0 || index >= FItems.size())
        throw Exception(QStringLiteral("Trigger index out of bounds (%1)").arg(index));
    return FItems[index];
}

// Shares the range check of the const overload. Casting the const away is allowed because this
// object itself is not const.
TTaskTrigger& TTriggers::Item(int index) {
    return const_cast<TTaskTrigger&>(static_cast<const TTriggers&>(*this).Item(index));
}

// The returned reference points into the list, so a later Add or Clear can invalidate it.
TTaskTrigger& TTriggers::Add(TTriggerType type) {
    TTaskTrigger t;
    t.TriggerType = type;
    t.BeginDate = QDate::currentDate();
    FItems.append(t);
    return FItems.last();
}

void TTriggers::GetTriggerStrings(QStringList& lines) const {
    lines.clear();
    if (FItems.isEmpty()) {
        lines << QStringLiteral("<Task not scheduled>");
        return;
    }
    if (FItems.size() == 1) {
        lines << FItems.first().Description();
        return;
    }
    for (int i = 0; i < FItems.size(); ++i)
        lines << QStringLiteral("%1. %2").arg(i + 1).arg(FItems[i].Description());
}

// The edits already sit in FItems, where TaskDefinition picks them up, so nothing is copied here;
// the call only insists on an open task.
void TTriggers::UpdateTriggers() {
    if (!FOwner->IsActive())
        throw Exception(QStringLiteral("The task is not active."));
}

namespace {
// The TTaskVistaFlag each TTaskFlag stands for; -1 where it stands for none.
constexpr int kVistaFlagOf[kTaskFlagCount] = {-1,
                                              -1,
                                              tfvEnabled,
                                              tfvHidden,
                                              tfvNeedLogon,
                                              tfvRunOnlyIfIdle,
                                              tfvWakeToRun,
                                              tfvStopOnIdleEnd,
                                              tfvRestartOnIdle,
                                              tfvDisallowStartIfOnBatteries,
                                              tfvStopIfGoingOnBatteries,
                                              tfvRunOnlyIfNetworkAvailable};
// A delete delay given by the flag alone: at once, as the properties' delete list writes it.
const QString kDeleteAtOnce = QStringLiteral("Immediately");
}  // namespace

// FTriggers keeps a pointer to this object, so a task must stay at its address; the scheduler
// holds each one through a unique_ptr.
TTaskItem::TTaskItem(TTaskScheduler* scheduler, TTaskDefinition definition, bool saved)
    : FScheduler(scheduler), FDefinition(std::move(definition)), FTriggers(this), FSaved(saved) {
    Load();
}

TTaskStore* TTaskItem::Store() const { return FScheduler->Store(); }

// Also the way Deactivate(false) drops edits. A new editable field has to be copied both here and
// in TaskDefinition.
void TTaskItem::Load() {
    FActions = FDefinition.Actions;
    FCurrentAction = 1;
    Comment = FDefinition.Comment;
    Creator = FDefinition.Creator;
    FAccountName = FDefinition.AccountName;
    FBinaryData = FDefinition.BinaryData;
    RunLevel = FDefinition.RunLevel;
    VistaFlags = FDefinition.VistaFlags;
    Priority = FDefinition.Priority;
    SetTimeProperties(FDefinition.TimeProperties);
    FTriggers.Items() = FDefinition.Triggers;
}

void TTaskItem::InsertAction(TTaskActionType type) {
    TTaskAction action;
    action.ActionType = type;
    // The bounds allow a position one past the end: with two actions and current action 3, the new
    // one goes to index 2 and stays number 3. With current action 1 it goes in front of the
    // others.
    const int at = qBound(0, FCurrentAction - 1, int(FActions.size()));
    FActions.insert(at, action);
    FCurrentAction = at + 1;
}

void TTaskItem::GetTasksLists(QStringList& details, QStringList& kinds) const {
    details.clear();
    kinds.clear();
    for (const TTaskAction& a : FActions) {
        switch (a.ActionType) {
        case taExec:
            // LoadXPTask of the properties dialog searches for this exact text, so the two
            // spellings must stay equal.
            kinds << QStringLiteral("Start a programm");
            details << (a.Parameters.isEmpty() ? a.ApplicationName
                                               : a.ApplicationName + QLatin1Char(' ') + a.Parameters);
            break;
        case taSendEmail:
            kinds << QStringLiteral("Send e-mail");
            details << a.MailSendTo;
            break;
        case taShowMessage:
            kinds << QStringLiteral("Display message");
            details << a.MessTitle;
            break;
        }
    }
}

QString TTaskItem::ActionField(QString TTaskAction::*field) const {
    const int i = FCurrentAction - 1;
    return i >= 0 && i < FActions.size() ? FActions[i].*field : QString();
}

void TTaskItem::SetActionField(QString TTaskAction::*field, const QString& value) {
    const int i = FCurrentAction - 1;
    if (i < 0 || i >= FActions.size())
        throw Exception(QStringLiteral("The task \"%1\" has no action %2.").arg(Name()).arg(FCurrentAction));
    FActions[i].*field = value;
}

void TTaskItem::SetAccountInformation(const QString& userName, const QString& password) {
    FAccountName = userName.isEmpty() && password.isEmpty() ? QStringLiteral("SYSTEM") : userName;
}

// Cuts or pads the list to exactly the fixed count, so that SetFlags can index the delete delay
// even if fewer values came in.
void TTaskItem::SetTimeProperties(const QStringList& values) {
    FTimeProperties = values.mid(0, kTaskTimePropertyCount);
    while (FTimeProperties.size() < kTaskTimePropertyCount)
        FTimeProperties.append(QString());
}

quint32 TTaskItem::Flags() const {
    quint32 flags = 0;
    // Starts at tfDisabled because the two flags before it map to -1, which is no valid shift.
    // tfDisabled is inverted: with no Vista flag set and no delete delay the result is 1 << 2 = 4.
    for (int f = tfDisabled; f < kTaskFlagCount; ++f) {
        const bool on = VistaFlags & TaskFlagBit(TTaskVistaFlag(kVistaFlagOf[f]));
        if (f == tfDisabled ? !on : on)
            flags |= TaskFlagBit(TTaskFlag(f));
    }
    if (!FTimeProperties.value(tpDeleteDelay).isEmpty())
        flags |= TaskFlagBit(tfDeleteWhenDone);
    return flags;
}

// Bits of VistaFlags that no first-interface flag maps to stay as they are, and tfInteractive has
// no effect.
void TTaskItem::SetFlags(quint32 flags) {
    for (int f = tfDisabled; f < kTaskFlagCount; ++f) {
        const quint32 bit = TaskFlagBit(TTaskVistaFlag(kVistaFlagOf[f]));
        const bool on = flags & TaskFlagBit(TTaskFlag(f));
        VistaFlags = (f == tfDisabled ? !on : on) ? VistaFlags | bit : VistaFlags & ~bit;
    }
    // A delay the task has is kept while the flag stays set.
    QString& deleteDelay = FTimeProperties[tpDeleteDelay];
    if (!(flags & TaskFlagBit(tfDeleteWhenDone)))
        deleteDelay.clear();
    else if (deleteDelay.isEmpty())
        deleteDelay = kDeleteAtOnce;
}

void TTaskItem::Activate() { FActive = true; }

TTaskDefinition TTaskItem::TaskDefinition() const {
    // Starting from the loaded definition carries along what is not edited here, such as the name
    // and the run times.
    TTaskDefinition d = FDefinition;
    d.Actions = FActions;
    d.Comment = Comment;
    d.Creator = Creator;
    d.AccountName = FAccountName;
    d.BinaryData = FBinaryData;
    d.RunLevel = RunLevel;
    d.VistaFlags = VistaFlags;
    d.Priority = Priority;
    d.TimeProperties = FTimeProperties;
    d.Triggers = FTriggers.Items();
    return d;
}

void TTaskItem::Deactivate(bool save) {
    if (save) {
        const TTaskDefinition d = TaskDefinition();
        // Saving comes first: if the store raises, the definition, FSaved and the active state are
        // still unchanged, and the caller can close the task without saving.
        Store()->Save(d);
        const TTaskStatus status = FDefinition.Status;
        FDefinition = d;
        // FSaved must not be set before this line, since it tells a first save (tsHasNotRun) from
        // a later one, which keeps the status.
        FDefinition.Status = d.Triggers.isEmpty() ? tsNotScheduled : FSaved ? status : tsHasNotRun;
        FSaved = true;
    } else if (!FSaved) {
        // nothing was written: the object keeps its edits until a refresh drops it
    } else {
        Load();
    }
    FActive = false;
}

void TTaskItem::Run() {
    if (!FSaved)
        throw Exception(QStringLiteral("The task \"") + Name() + QStringLiteral("\" has not been saved yet."));
    Store()->Run(Name());
}

QString TTaskItem::TriggerString() const {
    const int n = FTriggers.Count();
    if (n == 0)
        return QStringLiteral("Task not scheduled");
    if (n == 1)
        return FTriggers.Item(0).Description();
    return QStringLiteral("Multiple schedule times");
}

TTaskScheduler::TTaskScheduler(TTaskStore* store) : FStore(store ? store : DefaultTaskStore()) {}

TTaskScheduler::~TTaskScheduler() = default;

QString TTaskScheduler::FlagNotHeld(TTaskFlag flag) const {
    // This flag and tfDeleteWhenDone have -1 in kVistaFlagOf, so they are answered before the
    // lookup.
    if (flag == tfInteractive)
        return QStringLiteral("a scheduled task here runs without a desktop session of its own; no task keeps it.");
    if (flag == tfDeleteWhenDone)
        return FStore->TimePropertyNotHeld(tpDeleteDelay);
    return FStore->FlagNotHeld(TTaskVistaFlag(kVistaFlagOf[flag]));
}

void TTaskScheduler::Refresh() {
    FItems.clear();
    for (const TTaskDefinition& d : FStore->List())
        FItems.push_back(std::make_unique<TTaskItem>(this, d, true));
}

TTaskItem* TTaskScheduler::ActivateTask(const QString& name) {
    for (const auto& item : FItems)
        if (item->IsSaved() && item->Name() == name) {
            item->Activate();
            return item.get();
        }
    return nullptr;
}

TTaskItem* TTaskScheduler::CreateNewItem(const QString& name) {
    // The name is compared with all tasks in the list, unsaved ones included. The store is not
    // written until Deactivate(true).
    for (const auto& item : FItems)
        if (item->Name() == name)
            throw Exception(QStringLiteral("A task with the name \"") + name + QStringLiteral("\" already exists."));
    TTaskDefinition d;
    d.Name = name;
    FItems.push_back(std::make_unique<TTaskItem>(this, d, false));
    FItems.back()->Activate();
    return FItems.back().get();
}

void TTaskScheduler::DeleteTask(const QString& name) {
    // The store goes first: if it raises, the object stays in the list.
    FStore->Delete(name);
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if ((*it)->Name() == name) {
            FItems.erase(it);
            break;
        }
}
