#pragma once
#include <QMap>

#include "platform/UTaskStore.h"

// A task store in memory, for tests: every trigger type is supported, Run
// records the run time and counts runs.
class TMemoryTaskStore : public TTaskStore {
public:
    QString Unavailable() const override { return {}; }
    QString TargetComputer() const override { return QStringLiteral("localhost"); }
    QList<TTaskDefinition> List() override { return FTasks.values(); }
    void Save(const TTaskDefinition& task) override;
    void Delete(const QString& name) override;
    void Run(const QString& name) override;
    QList<TTriggerType> SupportedTriggers() const override;

    int RunCount(const QString& name) const { return FRuns.value(name); }
    // Makes the next Save or Delete raise, for failure tests.
    void FailNext(const QString& message) { FFailure = message; }

private:
    void CheckFailure();
    QMap<QString, TTaskDefinition> FTasks;
    QMap<QString, int> FRuns;
    QString FFailure;
};
