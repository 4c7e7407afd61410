#pragma once
#include <functional>

#include "platform/UTaskStore.h"
#include "platform/UProcess.h"

// Tasks as systemd user units: "quorlane-<escaped name>.service" runs the
// program, "quorlane-<escaped name>.timer" holds the schedule; both in the
// user's unit folder. systemctl is run with an argument list, never a shell.
// What systemd does not keep (creator, comment, binary data, the trigger as entered, whether
// the timer is enabled) is kept in "X-Quorlane-" keys, which systemd ignores.
// The run settings are systemd's own keys: RefuseManualStart=, SendSIGKILL=,
// ConditionACPower=, TimeoutStartSec=, Restart=/RestartSec= with
// StartLimitBurst=, Nice=, Persistent= and WakeSystem=.
class TSystemdTaskStore : public TTaskStore {
public:
    using TSystemctl = std::function<Process::TRunResult(const QStringList& arguments)>;

    // The unit folder and the systemctl runner; defaults: the user's
    // "systemd/user" config folder and "systemctl --user".
    explicit TSystemdTaskStore(QString unitFolder = QString(), TSystemctl systemctl = {});

    QString Unavailable() const override;
    QString TargetComputer() const override;
    QList<TTaskDefinition> List() override;
    void Save(const TTaskDefinition& task) override;
    void Delete(const QString& name) override;
    void Run(const QString& name) override;
    QList<TTriggerType> SupportedTriggers() const override;
    QString FlagNotHeld(TTaskVistaFlag flag) const override;
    QString RunLevelNotHeld() const override;
    QString OtherActionsNotHeld() const override;
    QString TriggerNotHeld(TTriggerType type) const override;
    QString AccountNotHeld() const override;
    QString TimePropertyNotHeld(TTaskTimeProperty property) const override;
    QString PriorityNotHeld(TTaskPriority priority) const override;

    const QString& UnitFolder() const { return FUnitFolder; }

    // The unit name without suffix for a task name, escaped as systemd-escape does.
    static QString UnitBaseName(const QString& taskName);
    static QString EscapeUnitName(const QString& text);
    // The texts of the two unit files.
    static QString ServiceText(const TTaskDefinition& task);
    static QString TimerText(const TTaskDefinition& task);
    // The timer lines of one trigger ("OnCalendar=...", "OnUnitActiveSec=...").
    static QStringList TimerLines(const TTaskTrigger& trigger);
    // A systemd time span ("1h", "15min", "3d", "90") as seconds; -1 when it is not one.
    static qint64 TimeSpanSeconds(const QString& text);
    // One ExecStart argument, quoted for a unit file.
    static QString QuoteExecArgument(const QString& argument);
    // Reads a task back from the two unit files' texts.
    static TTaskDefinition FromUnitTexts(const QString& serviceText, const QString& timerText);

private:
    Process::TRunResult Systemctl(const QStringList& arguments) const;
    void RequireAvailable() const;
    // Raises Exception when the task holds what a user unit cannot.
    void CheckHeld(const TTaskDefinition& task) const;
    void ReadStatus(TTaskDefinition& task, const QString& base) const;

    QString FUnitFolder;
    TSystemctl FSystemctl;
};
