/*
 * Keeps task definitions in a map by name and works out run time and status itself instead of
 * taking the caller's. Save and Delete first raise an armed failure, once, so the map stays
 * untouched. Run does not look at it.
 */
#include "platform/UMemoryTaskStore.h"

#include "common/src/base/UException.h"

void TMemoryTaskStore::CheckFailure() {
    if (FFailure.isEmpty())
        return;
    const QString message = FFailure;
    FFailure.clear();
    throw Exception(message);
}

void TMemoryTaskStore::Save(const TTaskDefinition& task) {
    CheckFailure();
    TTaskDefinition stored = task;
    const auto old = FTasks.constFind(task.Name);
    // A replaced task keeps its stored run time; a new one starts with none and so cannot be
    // tsReady.
    stored.MostRecentRunTime = old == FTasks.constEnd() ? QDateTime() : old->MostRecentRunTime;
    stored.Status = task.Triggers.isEmpty()              ? tsNotScheduled
                    : stored.MostRecentRunTime.isValid() ? tsReady
                                                         : tsHasNotRun;
    FTasks.insert(task.Name, stored);
}

void TMemoryTaskStore::Delete(const QString& name) {
    CheckFailure();
    if (!FTasks.remove(name))
        throw Exception(QStringLiteral("The task \"") + name + QStringLiteral("\" does not exist."));
}

void TMemoryTaskStore::Run(const QString& name) {
    auto it = FTasks.find(name);
    if (it == FTasks.end())
        throw Exception(QStringLiteral("The task \"") + name + QStringLiteral("\" does not exist."));
    it->MostRecentRunTime = QDateTime::currentDateTime();
    it->Status = tsReady;
    ++FRuns[name];
}

QList<TTriggerType> TMemoryTaskStore::SupportedTriggers() const {
    QList<TTriggerType> types;
    // Relies on the trigger values running without gaps from ttOnce up to ttUnknown.
    for (int t = ttOnce; t < ttUnknown; ++t)
        types << TTriggerType(t);
    return types;
}
