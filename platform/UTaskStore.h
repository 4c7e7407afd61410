#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <memory>

// The operating system's task scheduler as the program sees it: named tasks
// that start a program with arguments on a schedule. Two stores implement it:
// systemd user timers and an in-memory one for tests.

enum TTriggerType {
    ttOnce,
    ttDaily,
    ttWeekly,
    ttMonthlyDate,
    ttMonthlyDow,
    ttOnIdle,
    ttAtStartup,
    ttAtLogon,
    ttOnConnect,
    ttOnDisconnect,
    ttOnLock,
    ttOnUnlock,
    ttUnknown
};

// The type-specific part of a trigger; fields a type does not use are 0.
// Weekdays: Sunday 1, Monday 2, ... Saturday 64. Months: January 1 ... December
// 2048. Days of the month: bit n - 1 for day n. Which week: 1 to 4, 5 the last.
struct TTriggerDetails {
    int DaysInterval = 0;
    int WeeksInterval = 0;
    int rgfDaysOfTheWeek = 0;
    quint32 rgfDays = 0;
    int rgfMonths = 0;
    int wWhichWeek = 0;
    bool operator==(const TTriggerDetails&) const = default;
};

struct TTaskTrigger {
    TTriggerType TriggerType = ttOnce;
    QTime StartTime = QTime(0, 0);
    QDate BeginDate;
    int Interval = 0;  // minutes between repetitions; 0: none
    int Duration = 0;  // minutes the repetition lasts
    TTriggerDetails Details;
    QString UserName;
    int ConnectionType = 0;
    bool operator==(const TTaskTrigger&) const = default;

    // One line that describes the trigger, e.g. "At 10:30 every day, starting 2026-12-13".
    QString Description() const;
    // The type-specific part as a trigger of each type holds it: the fields
    // that type uses, the others 0.
    TTriggerDetails GetDailyTrigger() const {
        TTriggerDetails d;
        d.DaysInterval = Details.DaysInterval;
        return d;
    }
    TTriggerDetails GetWeeklyTrigger() const {
        TTriggerDetails d;
        d.WeeksInterval = Details.WeeksInterval;
        d.rgfDaysOfTheWeek = Details.rgfDaysOfTheWeek;
        return d;
    }
    TTriggerDetails GetMonthlyTrigger() const {
        TTriggerDetails d;
        d.rgfDays = Details.rgfDays;
        d.rgfMonths = Details.rgfMonths;
        return d;
    }
    TTriggerDetails GetMonthlyDOWTrigger() const {
        TTriggerDetails d;
        d.wWhichWeek = Details.wWhichWeek;
        d.rgfDaysOfTheWeek = Details.rgfDaysOfTheWeek;
        d.rgfMonths = Details.rgfMonths;
        return d;
    }
    // The start as one date and time; today when the trigger has no begin date.
    QDateTime GetStartVistaDateTime() const {
        return QDateTime(BeginDate.isValid() ? BeginDate : QDate::currentDate(), StartTime);
    }
};
// The scheduler component's name for a trigger.
using TTrigger = TTaskTrigger;

enum TTaskStatus {
    tsReady,
    tsRunning,
    tsDisabled,
    tsHasNotRun,
    tsNoMoreRuns,
    tsNotScheduled,
    tsTerminated,
    tsNoValidTriggers,
    ts2Unknown,
    ts2Disabled,
    ts2Queued,
    ts2Ready,
    ts2Running
};

// The run settings of a task, in the order of the properties dialog's "Flags" list.
enum TTaskVistaFlag {
    tfvAllowDemandStart,
    tfvAllowHardTerminate,
    tfvDisallowStartIfOnBatteries,
    tfvStopIfGoingOnBatteries,
    tfvEnabled,
    tfvHidden,
    tfvRunOnlyIfIdle,
    tfvStopOnIdleEnd,
    tfvRestartOnIdle,
    tfvRunOnlyIfNetworkAvailable,
    tfvStartWhenAvailable,
    tfvWakeToRun,
    tfvNeedLogon
};
constexpr int kTaskVistaFlagCount = tfvNeedLogon + 1;
constexpr quint32 TaskFlagBit(TTaskVistaFlag flag) { return 1u << flag; }
constexpr quint32 kDefaultTaskFlags =
    TaskFlagBit(tfvAllowDemandStart) | TaskFlagBit(tfvAllowHardTerminate) | TaskFlagBit(tfvEnabled);

enum TTaskPriority { tpIdle, tpNormal, tpHigh, tpRealTime };

// The positions of the time properties: ISO 8601 durations, the count a
// decimal number, empty for none.
enum TTaskTimeProperty { tpRunTimeLimit, tpRestartInterval, tpRestartCount, tpDeleteDelay, tpIdleWait, tpIdleDuration };
constexpr int kTaskTimePropertyCount = tpIdleDuration + 1;

// The kinds of action, numbered as the scheduler's action types.
enum TTaskActionType { taExec = 0, taSendEmail = 6, taShowMessage = 7 };

// One thing a task does when it runs; the fields of the other kinds stay empty.
struct TTaskAction {
    TTaskActionType ActionType = taExec;
    // taExec
    QString ApplicationName;
    QString Parameters;  // the arguments, split as a POSIX shell would split them (no expansion)
    QString WorkingDirectory;
    // taSendEmail
    QString MailSendFrom;
    QString MailSendTo;
    QString MailSubject;
    QString MailContent;
    QString MailServer;
    // taShowMessage
    QString MessTitle;
    QString MessText;
    bool operator==(const TTaskAction&) const = default;

    static TTaskAction Program(const QString& application, const QString& parameters = QString(),
                               const QString& workingDirectory = QString());
};

// What the store keeps of a task.
struct TTaskDefinition {
    QString Name;
    // In the order they run; a task made here starts one program.
    QList<TTaskAction> Actions;
    QString Comment;
    QString Creator;
    // The user the task runs as; "SYSTEM" for the system account, empty for
    // the store's own choice. No password is kept.
    QString AccountName;
    QByteArray BinaryData;  // kept for the task's program, not read by the store
    QList<TTaskTrigger> Triggers;
    quint32 VistaFlags = kDefaultTaskFlags;  // TaskFlagBit of each flag set
    TTaskPriority Priority = tpNormal;
    int RunLevel = 0;  // 0 least privilege, 1 highest
    QStringList TimeProperties = QStringList(kTaskTimePropertyCount, QString());
    // Read from the store, not written.
    TTaskStatus Status = tsNotScheduled;
    QDateTime NextRunTime;        // invalid: none
    QDateTime MostRecentRunTime;  // invalid: never ran
};

class TTaskStore {
public:
    virtual ~TTaskStore() = default;
    // Empty when the store can be used; else the reason, for the task list to show.
    virtual QString Unavailable() const = 0;
    virtual QString TargetComputer() const = 0;
    virtual QList<TTaskDefinition> List() = 0;
    // Writes the task; an existing task of that name is replaced only when its
    // new form was written whole. Raises Exception with the reason.
    virtual void Save(const TTaskDefinition& task) = 0;
    virtual void Delete(const QString& name) = 0;
    virtual void Run(const QString& name) = 0;
    // Trigger types this store can schedule.
    virtual QList<TTriggerType> SupportedTriggers() const = 0;
    // Why the store cannot schedule a trigger type; empty when it can.
    virtual QString TriggerNotHeld(TTriggerType type) const;
    // Why the store cannot keep a setting, for the properties dialog to show
    // beside the disabled control; empty when it keeps it.
    virtual QString FlagNotHeld(TTaskVistaFlag) const { return {}; }
    virtual QString TimePropertyNotHeld(TTaskTimeProperty) const { return {}; }
    virtual QString PriorityNotHeld(TTaskPriority) const { return {}; }
    // "Run with highest privileges" (run level 1).
    virtual QString RunLevelNotHeld() const { return {}; }
    // Actions other than starting a program (sending e-mail, showing a message).
    virtual QString OtherActionsNotHeld() const { return {}; }
    // Accounts other than the current user's, the system account and passwords.
    virtual QString AccountNotHeld() const { return {}; }
};

// Seconds of an ISO 8601 duration ("PT5M", "P30D", "PT1H30M"); -1 when the
// text is not one.
qint64 IsoDurationSeconds(const QString& text);
// The shortest ISO 8601 duration of whole days, hours, minutes or seconds.
QString IsoDurationFromSeconds(qint64 seconds);

// The store the program uses: the one set for tests, else systemd user timers.
TTaskStore* DefaultTaskStore();
void SetDefaultTaskStore(std::unique_ptr<TTaskStore> store);

// Splits an argument text as a POSIX shell does ('…', "…", \ escapes, blanks),
// without any expansion. Raises Exception for an unclosed quote.
QStringList SplitArguments(const QString& text);
// The arguments as one text that SplitArguments gives back.
QString JoinArguments(const QStringList& arguments);
