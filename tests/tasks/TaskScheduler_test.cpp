/*
 * Checks the scheduling code at three levels: the texts that describe triggers, durations and run
 * times, the task items a scheduler hands out over an in-memory store, and the store that keeps
 * tasks as systemd service and timer units. Edits made on an item reach the store when it is
 * deactivated with true, so several tests then refresh or list the store to see what was really
 * kept. The systemd tests use the installed systemd-escape and systemd-analyze as the reference
 * for names, calendar lines and unit files. Where they save, a lambda takes the place of
 * systemctl, records or fails the calls, and the files go to a temporary directory.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

#include "platform/UMemoryTaskStore.h"
#include "platform/UOsInfo.h"
#include "platform/USystemdTaskStore.h"
#include "support/TestSupport.h"
#include "tasks/UTaskScheduleText.h"
#include "tasks/UTaskScheduler.h"

using testsupport::ExceptionMessage;
using testsupport::TempDir;

namespace {

// The time and date set here appear word for word in the expected texts and calendar lines below,
// so changing them breaks those tests. The interval is the repeat in minutes, with 0 for no
// repeat. Tests that need another type copy this trigger and overwrite TriggerType and the masks
// that type reads.
TTaskTrigger Daily(int interval) {
    TTaskTrigger t;
    t.TriggerType = ttDaily;
    t.StartTime = QTime(10, 30);
    t.BeginDate = QDate(2026, 12, 13);
    t.Details.DaysInterval = 1;
    t.Interval = interval;
    return t;
}

struct ProcessOutput {
    // Starts at -1 so that a tool that did not run cannot pass a check for exit code 0.
    int ExitCode = -1;
    QString Out;
};

// Waits up to 60 seconds. A program that cannot be started and one that runs too long both end in
// the same recorded failure, after which the caller goes on with exit code -1 and empty output.
// Arguments are passed without a shell, so quotes, $ and % reach the tool unchanged. Standard
// error is appended to standard output, so searches in Out see complaints from either.
ProcessOutput RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not run";
        return {};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

}  // namespace

TEST(TaskScheduleText, RepeatTexts) {
    // Hours are used only when the minutes divide evenly: 120 gives 2 hours, while 90 stays in
    // minutes. A count of 1 takes the singular, and 0 gives no text at all.
    const QPair<int, QString> cases[] = {
        {1440, " every 24 hours"}, {60, " every 1 hour"}, {90, " every 90 minutes"}, {1, " every 1 minute"}, {0, ""},
        {120, " every 2 hours"},
    };
    for (const auto& [interval, text] : cases)
        EXPECT_EQ(GetTriggerRepeatText(Daily(interval)), text) << interval;
    // The same 120 minutes that give " every 2 hours" for a daily trigger give nothing for a
    // weekly one, so the text depends on the type and not on the interval alone.
    TTaskTrigger weekly = Daily(120);
    weekly.TriggerType = ttWeekly;
    EXPECT_EQ(GetTriggerRepeatText(weekly), "");
}

TEST(TaskScheduleText, TaskTextsWithTwoTriggers) {
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    TTaskItem* task = scheduler.CreateNewItem("two");
    task->Triggers().Items() = {Daily(120), Daily(0)};
    // Turns the second trigger into a weekly one with no repeat. The " every 2 hours" in the
    // summary below can therefore come only from the first trigger.
    task->Triggers().Item(1).TriggerType = ttWeekly;
    // One bit stands for each weekday: 2 is Monday and 32 is Friday, which gives "Mon, Fri" in the
    // second line.
    task->Triggers().Item(1).Details.rgfDaysOfTheWeek = 2 | 32;
    EXPECT_EQ(GetTaskScheduleText(*task), "Multiple schedule times every 2 hours");
    QStringList lines;
    GetTaskTriggerTexts(*task, lines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "1. At 10:30 every day, starting 2026-12-13 every 2 hours");
    EXPECT_EQ(lines[1], "2. At 10:30 every Mon, Fri of every week, starting 2026-12-13");
    // A trigger past the last, or before the first, is named by its index.
    EXPECT_EQ(ExceptionMessage([&] { task->Triggers().Item(2); }), "Trigger index out of bounds (2)");
    // std::as_const sends this call through the const access to the triggers, so the bounds check
    // is covered there as well as on the writable path above.
    EXPECT_EQ(ExceptionMessage([&] { std::as_const(*task).Triggers().Item(-1); }), "Trigger index out of bounds (-1)");
    task->Triggers().Clear();
    EXPECT_EQ(GetTaskScheduleText(*task), "Task not scheduled");
    // The list still holds the two lines from the earlier call. Expecting exactly one entry shows
    // that the function replaces the content and does not append to it.
    GetTaskTriggerTexts(*task, lines);
    EXPECT_EQ(lines, QStringList{"<Task not scheduled>"});
}

// Each trigger type's view of the type-specific part keeps the fields that
// type uses and gives 0 for the others.
TEST(TaskTrigger, TypeViewsKeepTheirOwnFields) {
    TTaskTrigger t;
    // All six fields are non-zero, so a field that leaks into the wrong view shows up as a
    // mismatch.
    t.Details = {3, 2, 0x41, 0x80000001u, 0x801, 5};
    struct TCase {
        TTriggerDetails Got;
        TTriggerDetails Expected;
    };
    // Some fields are shared between views: the weekday mask 0x41 stays in the weekly and the
    // monthly day-of-week view, and the month mask 0x801 in both monthly views. The day mask
    // 0x80000001 belongs to the monthly date view alone.
    const TCase cases[] = {
        {t.GetDailyTrigger(), {3, 0, 0, 0, 0, 0}},
        {t.GetWeeklyTrigger(), {0, 2, 0x41, 0, 0, 0}},
        {t.GetMonthlyTrigger(), {0, 0, 0, 0x80000001u, 0x801, 0}},
        {t.GetMonthlyDOWTrigger(), {0, 0, 0x41, 0, 0x801, 5}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(cases[i].Got == cases[i].Expected) << "case " << i;
}

TEST(TaskScheduler, CreateListEditRunDelete) {
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    EXPECT_EQ(scheduler.Count(), 0);
    TTaskItem* task = scheduler.CreateNewItem("nightly");
    task->InsertAction(taExec);
    task->SetApplicationName("/usr/bin/quorlane");
    task->SetParameters("session=/a.qlx");
    task->Triggers().Add(ttDaily).StartTime = QTime(2, 0);
    // The first "nightly" has not been saved yet, so the name check must also cover items that
    // exist only in the scheduler.
    EXPECT_EQ(ExceptionMessage([&] { scheduler.CreateNewItem("nightly"); }),
              "A task with the name \"nightly\" already exists.");
    task->Deactivate(true);
    // Reads the list again from the store. The pointer obtained before this point is not used any
    // more; the test fetches the item by name instead.
    scheduler.Refresh();
    ASSERT_EQ(scheduler.Count(), 1);
    EXPECT_EQ(scheduler.Item(0)->Status(), tsHasNotRun);

    TTaskItem* found = scheduler.ActivateTask("nightly");
    ASSERT_NE(found, nullptr);
    found->Comment = "changed";
    // Running is not part of the edit: the store counts the run even though the changed comment is
    // cancelled on the next line.
    found->Run();
    found->Deactivate(false);  // cancel: the edit is dropped
    EXPECT_EQ(found->Comment, "");
    EXPECT_EQ(store.RunCount("nightly"), 1);

    // A failed save keeps the task as it was.
    found->Activate();
    // The earlier Deactivate(false) ended the edit, so the item is activated again before this
    // change.
    found->Comment = "new";
    // Armed right before the save, so that the save is the store call that fails. The refresh
    // afterwards reads the stored task, whose comment must still be empty.
    store.FailNext("disk full");
    EXPECT_EQ(ExceptionMessage([&] { found->Deactivate(true); }), "disk full");
    scheduler.Refresh();
    EXPECT_EQ(scheduler.Item(0)->Comment, "");
    EXPECT_EQ(scheduler.ActivateTask("missing"), nullptr);

    scheduler.DeleteTask("nightly");
    scheduler.Refresh();
    EXPECT_EQ(scheduler.Count(), 0);
}

TEST(TaskArguments, SplitAndJoinRoundTrip) {
    // The arguments hold the characters that quoting has to protect: spaces, both kinds of quote,
    // $, % and backslash. The empty string must survive as an argument of its own, while an empty
    // list must join to a text that splits into no arguments, not into one empty one.
    const QStringList cases[] = {
        {"session=/my jobs/a.qlx", "logfile=/tmp/it's.log"},
        {"a\"b", "$HOME", "%n", "back\\slash", ""},
        {},
    };
    for (const QStringList& args : cases)
        EXPECT_EQ(SplitArguments(JoinArguments(args)), args) << JoinArguments(args).toStdString();
    // Covers input a user may type that JoinArguments need not produce: single quotes, an escaped
    // quote inside double quotes, and a backslash before a space outside quotes, which keeps "f g"
    // as one argument.
    EXPECT_EQ(SplitArguments("a 'b c' \"d \\\"e\\\"\" f\\ g"), (QStringList{"a", "b c", "d \"e\"", "f g"}));
    EXPECT_EQ(ExceptionMessage([] { SplitArguments("'open"); }), "Unclosed quote in the parameters: 'open");
}

TEST(SystemdTaskStore, UnitNamesAsSystemdEscapes) {
    for (const QString& name : {QStringLiteral("nightly run"), QStringLiteral("a/b"), QStringLiteral(".hidden"),
                                QStringLiteral("50% \"quoted\" 'x'"), QString::fromUtf8("Größe")}) {
        // The tool ends its output with a newline, which trimmed() takes off before the
        // comparison.
        const auto r = RunTool("systemd-escape", {name});
        EXPECT_EQ(TSystemdTaskStore::EscapeUnitName(name), r.Out.trimmed()) << name.toStdString();
    }
}

// The timer lines, read by systemd's own calendar parser, give the runs the
// trigger stands for.
TEST(SystemdTaskStore, CalendarLinesExpandAsExpected) {
    struct Case {
        TTaskTrigger Trigger;
        QString Line;
        QString Normalized;
    };
    TTaskTrigger once;
    once.TriggerType = ttOnce;
    once.StartTime = QTime(9, 15);
    once.BeginDate = QDate(2030, 5, 17);
    TTaskTrigger weekly = Daily(0);
    weekly.TriggerType = ttWeekly;
    weekly.Details.rgfDaysOfTheWeek = 2 | 8;  // Monday, Wednesday
    TTaskTrigger monthly = Daily(0);
    monthly.TriggerType = ttMonthlyDate;
    // Bit n stands for day n + 1, so shifting by 14 gives the 15th. The month mask below works the
    // same way: 4 is bit 2, the third month.
    monthly.Details.rgfDays = 1u | (1u << 14);  // 1st and 15th
    monthly.Details.rgfMonths = 1 | 4;          // January, March
    TTaskTrigger lastFriday = Daily(0);
    lastFriday.TriggerType = ttMonthlyDow;
    // Week 5 means the last one in the month. It becomes "~07/1", which counts from the month's
    // end and covers its last seven days; exactly one of these is a Friday.
    lastFriday.Details.wWhichWeek = 5;
    lastFriday.Details.rgfDaysOfTheWeek = 32;
    // With all twelve month bits set, the month part of the line is written as "*" and not as a
    // list.
    lastFriday.Details.rgfMonths = 0xFFF;
    // Takes over the time and the full month mask. Week 2 covers days 8 to 14, so the line has the
    // range "08..14" together with the weekday.
    TTaskTrigger secondTuesday = lastFriday;
    secondTuesday.Details.wWhichWeek = 2;
    secondTuesday.Details.rgfDaysOfTheWeek = 4;
    const Case cases[] = {
        {once, "OnCalendar=2030-05-17 09:15:00", "2030-05-17 09:15:00"},
        {Daily(0), "OnCalendar=*-*-* 10:30:00", "*-*-* 10:30:00"},
        {weekly, "OnCalendar=Mon,Wed *-*-* 10:30:00", "Mon,Wed *-*-* 10:30:00"},
        {monthly, "OnCalendar=*-01,03-01,15 10:30:00", "*-01,03-01,15 10:30:00"},
        {lastFriday, "OnCalendar=Fri *-*~07/1 10:30:00", "Fri *-*~07/1 10:30:00"},
        {secondTuesday, "OnCalendar=Tue *-*-08..14 10:30:00", "Tue *-*-08..14 10:30:00"},
    };
    for (const Case& c : cases) {
        const QStringList lines = TSystemdTaskStore::TimerLines(c.Trigger);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), c.Line);
        // The first 11 characters are "OnCalendar=", which has to go because the tool expects the
        // bare calendar expression.
        const auto r = RunTool("systemd-analyze", {"calendar", "--iterations=3", lines.first().mid(11)});
        EXPECT_EQ(r.ExitCode, 0) << r.Out.toStdString();
        EXPECT_TRUE(r.Out.contains("Normalized form: " + c.Normalized)) << r.Out.toStdString();
    }
    // Every next run of the "last Friday" line is a Friday in the month's last week.
    const auto r = RunTool("systemd-analyze", {"calendar", "--iterations=12", "Fri *-*~07/1 10:30:00"});
    int fridays = 0;
    for (const QString& line : r.Out.split('\n')) {
        const qsizetype at = line.indexOf(QLatin1String("Fri "));
        // The tool also echoes the expression itself, which begins with "Fri ", so the weekday
        // alone does not mark a run. Lines without one of the two run labels, such as those
        // repeating the time in UTC, are skipped too, or runs would be counted twice.
        if (at < 0 || !(line.contains("Next elapse") || line.contains("Iter.")))
            continue;
        // Skips the four characters of "Fri " and reads the ten of the ISO date.
        const QDate d = QDate::fromString(line.mid(at + 4, 10), Qt::ISODate);
        ASSERT_TRUE(d.isValid()) << line.toStdString();
        // Seven days after a month's last Friday is in the next month: 25 January 2030 leads to 1
        // February, and 2 > 1. From December the result is January, so it is compared with 0,
        // because 1 > 12 would fail.
        EXPECT_GT(d.addDays(7).month(), d.month() % 12 == 0 ? 0 : d.month() - 0) << line.toStdString();
        EXPECT_NE(d.addDays(7).month(), d.month());
        ++fridays;
    }
    // Without this count the loop would pass even if no line of the output had been recognized.
    EXPECT_EQ(fridays, 12);
    // A kind with no calendar form must throw with its display name, not return an empty list of
    // lines.
    TTaskTrigger idle;
    idle.TriggerType = ttOnIdle;
    EXPECT_EQ(ExceptionMessage([&] { TSystemdTaskStore::TimerLines(idle); }),
              "This kind of trigger cannot be scheduled here: Run when idle");
}

// Unit files of a task with a hostile name and arguments pass systemd's own
// check, and read back to the same task.
TEST(SystemdTaskStore, UnitsVerifyAndRoundTrip) {
    TempDir dir;
    TTaskDefinition task;
    task.Name = "50% off \"night\" 'run'/x";
    // The arguments contain characters that mean something in a unit file: the space and quote in
    // the file name, $ for variables, % for specifiers and the backslash for escapes.
    task.Actions = {TTaskAction::Program(
        "/bin/echo", JoinArguments({"session=" + dir.File("my job's.qlx"), "$HOME", "100%", "a\\b"}), dir.Path())};
    task.Creator = "tester";
    // A raw line break would end the key's line in the unit file and %n would be expanded by
    // systemd, so both must be escaped on writing and restored on reading.
    task.Comment = "line1\nline2 %n";
    task.Triggers = {Daily(90)};
    const QString base = TSystemdTaskStore::UnitBaseName(task.Name);
    testsupport::WriteBytes(dir.File(base + ".service"), TSystemdTaskStore::ServiceText(task).toUtf8());
    testsupport::WriteBytes(dir.File(base + ".timer"), TSystemdTaskStore::TimerText(task).toUtf8());
    const auto r =
        RunTool("systemd-analyze", {"verify", "--man=no", dir.File(base + ".service"), dir.File(base + ".timer")});
    // The exit code is not relied on alone: the output is also searched for the unit name, so a
    // mere warning about these files fails the test.
    EXPECT_EQ(r.ExitCode, 0) << r.Out.toStdString();
    EXPECT_FALSE(r.Out.contains(base)) << r.Out.toStdString();  // no complaint about our units

    const TTaskDefinition back =
        TSystemdTaskStore::FromUnitTexts(TSystemdTaskStore::ServiceText(task), TSystemdTaskStore::TimerText(task));
    EXPECT_EQ(back.Name, task.Name);
    ASSERT_EQ(back.Actions.size(), 1);
    EXPECT_EQ(back.Actions[0].ApplicationName, task.Actions[0].ApplicationName);
    // Compares the split arguments, not the text, since the parameters read back may be quoted
    // differently and still mean the same.
    EXPECT_EQ(SplitArguments(back.Actions[0].Parameters), SplitArguments(task.Actions[0].Parameters));
    EXPECT_EQ(back.Actions[0].WorkingDirectory, task.Actions[0].WorkingDirectory);
    EXPECT_EQ(back.Creator, task.Creator);
    EXPECT_EQ(back.Comment, task.Comment);
    EXPECT_EQ(back.Triggers, task.Triggers);
    // Shows the escaping at work: $ and % are doubled, so that the program receives them
    // literally, the backslash is doubled inside the quotes, and each word is quoted by itself.
    EXPECT_TRUE(TSystemdTaskStore::ServiceText(task).contains(
        "ExecStart=\"/bin/echo\" \"session=" + dir.File("my job's.qlx") + "\" \"$$HOME\" \"100%%\" \"a\\\\b\"\n"));
}

// Saving through systemctl: a failure at any step leaves the units as they
// were; without a user service manager nothing is written.
TEST(SystemdTaskStore, FailedSaveRestoresTheOldTask) {
    TempDir dir;
    QStringList calls;
    QString failOn;
    // Captures failOn by reference, so the test can choose before each save which systemctl verb
    // fails. Only the first argument is compared: "enable" fails the enable call and leaves the
    // others working.
    TSystemdTaskStore store(dir.Path(), [&](const QStringList& args) {
        calls << args.join(' ');
        Process::TRunResult r;
        // Must be set, since a result without it stands for a systemctl that could not be started,
        // which leads to a different message.
        r.Started = true;
        r.ExitCode = !failOn.isEmpty() && args.first() == failOn ? 1 : 0;
        r.Output = r.ExitCode ? "Failed to enable unit" : "";
        return r;
    });
    TTaskDefinition task;
    task.Name = "job";
    task.Actions = {TTaskAction::Program("/bin/true")};
    task.Triggers = {Daily(0)};
    store.Save(task);
    EXPECT_TRUE(calls.contains("enable --now quorlane-job.timer"));
    const QByteArray oldTimer = testsupport::ReadBytes(dir.File("quorlane-job.timer"));

    // The new start time would change the timer file, so finding the old bytes after the failure
    // proves that the earlier content was put back.
    task.Triggers.first().StartTime = QTime(23, 0);
    failOn = "enable";
    EXPECT_EQ(ExceptionMessage([&] { store.Save(task); }),
              "systemctl enable --now quorlane-job.timer failed: Failed to enable unit");
    EXPECT_EQ(testsupport::ReadBytes(dir.File("quorlane-job.timer")), oldTimer);

    // A new task that fails leaves no files.
    task.Name = "other";
    // Any error will do here; "(no exception)" is what the helper gives when nothing was thrown.
    EXPECT_NE(ExceptionMessage([&] { store.Save(task); }), "(no exception)");
    EXPECT_FALSE(QFile::exists(dir.File("quorlane-other.timer")));

    failOn = "show-environment";
    task.Name = "third";
    // Only the beginning and the end of the message are compared, which leaves open what follows
    // "enable-linger ".
    const QString why = ExceptionMessage([&] { store.Save(task); });
    EXPECT_TRUE(
        why.startsWith("No user service manager (systemd --user) is running, so tasks cannot be scheduled "
                       "here. Log in to a desktop or console session, which starts one, or run \"loginctl "
                       "enable-linger "))
        << why.toStdString();
    EXPECT_TRUE(why.endsWith("with the command line \"quorlane session=<file>\".")) << why.toStdString();
    EXPECT_FALSE(QFile::exists(dir.File("quorlane-third.timer")));

    // No systemctl call fails from here on, so the refusal below can only come from the check of
    // the program path.
    failOn.clear();
    task.Actions = {TTaskAction::Program("quorlane")};
    EXPECT_EQ(ExceptionMessage([&] { store.Save(task); }),
              "The program of a task must be given with its full path: quorlane");
    // Only the first task is listed, still under its name: none of the failed saves added an entry
    // or removed this one.
    const QList<TTaskDefinition> listed = store.List();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().Name, "job");
    store.Delete("job");
    EXPECT_TRUE(store.List().isEmpty());
}

// Without systemctl at all the reason says so and what to use instead.
TEST(SystemdTaskStore, MissingSystemctlIsNamed) {
    TempDir dir;
    // The default result, without Started set, is what the store gets when systemctl cannot be
    // run.
    TSystemdTaskStore store(dir.Path(), [](const QStringList&) { return Process::TRunResult(); });
    const QString why = store.Unavailable();
    EXPECT_TRUE(
        why.startsWith("The program systemctl was not found, so tasks cannot be scheduled here. Install "
                       "systemd"))
        << why.toStdString();
    EXPECT_TRUE(why.contains("quorlane session=<file>")) << why.toStdString();
}

// Durations as the properties dialog stores them and as unit files write them.
TEST(TaskDurations, IsoAndSystemdSpans) {
    // The parts add up: P1DT2H is 86400 + 7200 = 93600. Text that is not a full duration gives -1:
    // a missing P, no parts, a number without its unit, a unit without its number, or hours
    // without the T before them.
    const struct {
        QString Iso;
        qint64 Seconds;
    } iso[] = {{"PT5M", 300},   {"PT1H", 3600}, {"P30D", 2592000},   {"PT1H30M", 5400}, {"P1DT2H", 93600},
               {"P1W", 604800}, {"PT", -1},     {"P", -1},           {"5M", -1},        {"PT5", -1},
               {"PTM", -1},     {"P5H", -1},    {"Immediately", -1}, {"", -1}};
    for (const auto& c : iso)
        EXPECT_EQ(IsoDurationSeconds(c.Iso), c.Seconds) << c.Iso.toStdString();
    EXPECT_EQ(IsoDurationFromSeconds(300), "PT5M");
    EXPECT_EQ(IsoDurationFromSeconds(7200), "PT2H");
    EXPECT_EQ(IsoDurationFromSeconds(259200), "P3D");
    // The largest unit that divides evenly is used, so 259200 gives three days, but 90 is not a
    // whole number of minutes and stays in seconds.
    EXPECT_EQ(IsoDurationFromSeconds(90), "PT90S");
    // A bare number counts as seconds and several parts are added, so "1h 30min" is 3600 + 1800 =
    // 5400. "infinity" shares -1 with unreadable text.
    const struct {
        QString Span;
        qint64 Seconds;
    } spans[] = {{"15min", 900},    {"1h", 3600},     {"3d", 259200}, {"90", 90}, {"1h 30min", 5400},
                 {"2 hours", 7200}, {"infinity", -1}, {"", -1},       {"5x", -1}, {"h", -1}};
    for (const auto& c : spans)
        EXPECT_EQ(TSystemdTaskStore::TimeSpanSeconds(c.Span), c.Seconds) << c.Span.toStdString();
}

// Each run setting the store keeps is a systemd key in the unit files, which
// systemd's own check accepts; the files read back to the same settings.
TEST(SystemdTaskStore, SettingsAreUnitKeysThatReadBack) {
    TempDir dir;
    TTaskDefinition plain;
    plain.Name = "settings";
    plain.Actions = {TTaskAction::Program("/bin/true")};
    plain.Triggers = {Daily(0)};
    const QString plainService = TSystemdTaskStore::ServiceText(plain);
    const QString plainTimer = TSystemdTaskStore::TimerText(plain);
    // Default settings must write no key at all. The "=" keeps "Restart" from matching a longer
    // key such as RestartSec.
    for (const char* key : {"RefuseManualStart", "SendSIGKILL", "ConditionACPower", "TimeoutStartSec", "Restart",
                            "StartLimitBurst", "Nice", "Persistent", "WakeSystem", "X-Quorlane-Enabled"})
        EXPECT_FALSE((plainService + plainTimer).contains(QString::fromLatin1(key) + "=")) << key;
    const TTaskDefinition plainBack = TSystemdTaskStore::FromUnitTexts(plainService, plainTimer);
    EXPECT_EQ(plainBack.VistaFlags, kDefaultTaskFlags);
    EXPECT_EQ(plainBack.Priority, tpNormal);
    // Unset times are a full-length list of empty texts, not an empty list, so an entry can be
    // addressed by its index at once.
    EXPECT_EQ(plainBack.TimeProperties, QStringList(kTaskTimePropertyCount, QString()));

    const struct {
        QString Name;
        std::function<void(TTaskDefinition&)> Set;
        QStringList ServiceLines;
        QStringList TimerLines;
    } cases[] = {
        {"no demand start",
         [](TTaskDefinition& t) { t.VistaFlags &= ~TaskFlagBit(tfvAllowDemandStart); },
         {"RefuseManualStart=yes"},
         {}},
        {"no hard stop",
         [](TTaskDefinition& t) { t.VistaFlags &= ~TaskFlagBit(tfvAllowHardTerminate); },
         {"SendSIGKILL=no"},
         {}},
        {"AC power",
         [](TTaskDefinition& t) { t.VistaFlags |= TaskFlagBit(tfvDisallowStartIfOnBatteries); },
         {"ConditionACPower=true"},
         {}},
        {"disabled",
         [](TTaskDefinition& t) { t.VistaFlags &= ~TaskFlagBit(tfvEnabled); },
         {},
         {"X-Quorlane-Enabled=no"}},
        {"missed runs",
         [](TTaskDefinition& t) { t.VistaFlags |= TaskFlagBit(tfvStartWhenAvailable); },
         {},
         {"Persistent=true"}},
        {"wake", [](TTaskDefinition& t) { t.VistaFlags |= TaskFlagBit(tfvWakeToRun); }, {}, {"WakeSystem=true"}},
        {"run-time limit",
         [](TTaskDefinition& t) { t.TimeProperties[tpRunTimeLimit] = "PT8H"; },
         {"TimeoutStartSec=8h"},
         {}},
        {"restart without count",
         [](TTaskDefinition& t) { t.TimeProperties[tpRestartInterval] = "PT15M"; },
         {"Restart=on-failure", "RestartSec=15min"},
         {}},
        {"restart three times",
         [](TTaskDefinition& t) {
             t.TimeProperties[tpRestartInterval] = "PT5M";
             // Three restarts and the first start make the burst of 4. The three waits of 300
             // seconds add up to 900, which is below the 1260-second window, so the starts of a
             // quickly failing program are counted together.
             t.TimeProperties[tpRestartCount] = "3";
         },
         {"Restart=on-failure", "RestartSec=5min", "StartLimitBurst=4", "StartLimitIntervalSec=1260"},
         {}},
        {"idle priority", [](TTaskDefinition& t) { t.Priority = tpIdle; }, {"Nice=19"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        // Each case starts from the plain task, so the settings of earlier cases do not pile up.
        TTaskDefinition task = plain;
        c.Set(task);
        const QString service = TSystemdTaskStore::ServiceText(task);
        const QString timer = TSystemdTaskStore::TimerText(task);
        // The line breaks on both sides demand a whole line, so a key with a longer value or a
        // longer name does not count.
        for (const QString& line : c.ServiceLines)
            EXPECT_TRUE(service.contains("\n" + line + "\n")) << service.toStdString();
        for (const QString& line : c.TimerLines)
            EXPECT_TRUE(timer.contains("\n" + line + "\n")) << timer.toStdString();
        const QString base = TSystemdTaskStore::UnitBaseName(task.Name);
        testsupport::WriteBytes(dir.File(base + ".service"), service.toUtf8());
        testsupport::WriteBytes(dir.File(base + ".timer"), timer.toUtf8());
        const auto r =
            RunTool("systemd-analyze", {"verify", "--man=no", dir.File(base + ".service"), dir.File(base + ".timer")});
        EXPECT_EQ(r.ExitCode, 0) << r.Out.toStdString();
        EXPECT_FALSE(r.Out.contains(base)) << r.Out.toStdString();
        const TTaskDefinition back = TSystemdTaskStore::FromUnitTexts(service, timer);
        EXPECT_EQ(back.VistaFlags, task.VistaFlags);
        EXPECT_EQ(back.Priority, task.Priority);
        EXPECT_EQ(back.TimeProperties, task.TimeProperties);
    }

    // A disabled task's timer is disabled, not enabled and started.
    QStringList calls;
    TSystemdTaskStore store(dir.Path(), [&](const QStringList& args) {
        calls << args.join(' ');
        Process::TRunResult r;
        r.Started = true;
        r.ExitCode = 0;
        return r;
    });
    TTaskDefinition off = plain;
    off.VistaFlags &= ~TaskFlagBit(tfvEnabled);
    store.Save(off);
    EXPECT_TRUE(calls.contains("disable --now quorlane-settings.timer")) << calls.join('|').toStdString();
    EXPECT_FALSE(calls.contains("enable --now quorlane-settings.timer"));
}

// A task's actions: each is inserted before the current one and becomes
// current; the action properties address the current action.
TEST(TaskScheduler, ActionsAddressedByTheCurrentAction) {
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    TTaskItem* task = scheduler.CreateNewItem("acts");
    // Setting a property needs an action to write to; without one it throws, naming the current
    // position, 1.
    EXPECT_EQ(ExceptionMessage([&] { task->SetApplicationName("/bin/true"); }), "The task \"acts\" has no action 1.");
    task->InsertAction(taExec);
    task->SetApplicationName("/bin/echo");
    task->SetParameters("hello");
    // Position 2 is one past the single action, so the next insertion goes to the end of the list.
    task->SetCurrentAction(2);
    task->InsertAction(taSendEmail);
    task->SetMailSendTo("ops@example.org");
    task->SetMailSubject("done");
    task->SetCurrentAction(1);
    // Inserted before the program, the message becomes action 1 and moves the program to 2 and the
    // e-mail to 3.
    task->InsertAction(taShowMessage);
    task->SetMessTitle("Starting");
    EXPECT_EQ(task->CurrentAction(), 1);
    QStringList details, kinds;
    task->GetTasksLists(details, kinds);
    EXPECT_EQ(kinds, (QStringList{"Display message", "Start a programm", "Send e-mail"}));
    EXPECT_EQ(details, (QStringList{"Starting", "/bin/echo hello", "ops@example.org"}));
    task->SetCurrentAction(3);
    EXPECT_EQ(task->MailSubject(), "done");
    // Reading a property that the current action's type does not use gives an empty text, not an
    // error.
    EXPECT_EQ(task->ApplicationName(), "");
    task->Triggers().Add(ttDaily);
    task->Deactivate(true);
    ASSERT_EQ(store.List().first().Actions.size(), 3);
    EXPECT_EQ(store.List().first().Actions[2].MailSendTo, "ops@example.org");
}

// What a user unit cannot run is refused before anything is written, with
// the reason the forms show: another account, the system account, an e-mail
// or message action, a second program. The account read back is the user's.
TEST(SystemdTaskStore, RefusesWhatAUserUnitCannotRun) {
    TempDir dir;
    // Every systemctl call succeeds here, so a refusal can only come from the store's own checks.
    TSystemdTaskStore store(dir.Path(), [](const QStringList&) {
        Process::TRunResult r;
        r.Started = true;
        r.ExitCode = 0;
        return r;
    });
    TTaskDefinition base;
    base.Name = "job";
    base.Actions = {TTaskAction::Program("/bin/true")};
    base.Triggers = {Daily(0)};
    TTaskAction mail;
    mail.ActionType = taSendEmail;
    const struct {
        const char* Case;
        std::function<void(TTaskDefinition&)> Change;
        QString Message;
    } cases[] = {
        {"another user", [](TTaskDefinition& d) { d.AccountName = "someone-else"; },
         "The task can not run as \"someone-else\" here: " + store.AccountNotHeld()},
        {"system account", [](TTaskDefinition& d) { d.AccountName = "SYSTEM"; },
         "The task can not run as \"SYSTEM\" here: " + store.AccountNotHeld()},
        {"another user's log-on",
         [](TTaskDefinition& d) {
             // The task's own account stays unset in this case; the user named in the log-on
             // trigger alone is enough for the refusal.
             d.Triggers.first().TriggerType = ttAtLogon;
             d.Triggers.first().UserName = "someone-else";
         },
         "The task can not run as \"someone-else\" here: " + store.AccountNotHeld()},
        {"e-mail", [&](TTaskDefinition& d) { d.Actions = {mail}; },
         "A task here starts one program: " + store.OtherActionsNotHeld()},
        {"two programs", [](TTaskDefinition& d) { d.Actions << TTaskAction::Program("/bin/false"); },
         "A task here starts one program: " + store.OtherActionsNotHeld()},
        {"no program", [](TTaskDefinition& d) { d.Actions.clear(); },
         "A task here starts one program: " + store.OtherActionsNotHeld()},
    };
    for (const auto& c : cases) {
        TTaskDefinition d = base;
        c.Change(d);
        EXPECT_EQ(ExceptionMessage([&] { store.Save(d); }), c.Message) << c.Case;
        EXPECT_FALSE(QFile::exists(dir.File("quorlane-job.timer"))) << c.Case;
    }

    TTaskDefinition own = base;
    own.AccountName = OsInfo::CurrentUserName();
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end. The line break and the 0xFF byte, which is not valid UTF-8, must also survive being
    // kept in a text file.
    own.BinaryData = QByteArray("\x00\x01 line\nnext\xff", 13);
    store.Save(own);
    // value(0) gives a default task if the list is empty, so a lost task shows as failed
    // comparisons and not as an access past the end.
    const TTaskDefinition back = store.List().value(0);
    EXPECT_EQ(back.AccountName, OsInfo::CurrentUserName());
    EXPECT_EQ(back.BinaryData, own.BinaryData);
    EXPECT_EQ(back.Actions, own.Actions);

    // Goes through every kind before ttUnknown: a reason must be given exactly for those missing
    // from the supported list, so the two answers cannot drift apart.
    for (int t = ttOnce; t < ttUnknown; ++t)
        EXPECT_EQ(store.TriggerNotHeld(TTriggerType(t)).isEmpty(), store.SupportedTriggers().contains(TTriggerType(t)))
            << t;
    EXPECT_TRUE(store.TriggerNotHeld(ttOnLock).contains("no idle, session or lock event"));
}

// Run times: the list shows the short date and the long time (no time at
// midnight), the properties the long time, ", " and the long date; "Never"
// for none, in the user's own formats.
TEST(TaskScheduleText, RunTimesInTheUsersFormats) {
    // Fixed locales keep the expected texts independent of the machine's settings.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QDateTime morning(QDate(2027, 1, 2), QTime(6, 45, 30));
    const QDateTime midnight(QDate(2027, 1, 2), QTime(0, 0));
    // The date in 1899 must read as "Never", just like a null time, although it is a valid date.
    const struct {
        QDateTime Time;
        QLocale Locale;
        QString List, Properties;
    } cases[] = {
        {morning, us, "1/2/27 6:45:30 AM", "6:45:30 AM, Saturday, January 2, 2027"},
        {morning, de, "02.01.27 06:45:30", "06:45:30, Samstag, 2. Januar 2027"},
        {midnight, us, "1/2/27", "12:00:00 AM, Saturday, January 2, 2027"},
        {QDateTime(), us, "Never", "Never"},
        {QDateTime(QDate(1899, 12, 31), QTime(0, 0)), us, "Never", "Never"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunTimeText(c.Time, c.Locale), c.List) << c.List.toStdString();
        EXPECT_EQ(LongRunTimeText(c.Time, c.Locale), c.Properties) << c.Properties.toStdString();
    }
}

// Each first-interface flag is one of the task's settings under another name:
// set alone it sets that setting alone (tfDisabled clears "Enabled",
// tfDeleteWhenDone gives a delete delay) and reads back as itself; the
// settings no flag stands for stay. tfInteractive stands for none.
TEST(TaskScheduler, FirstInterfaceFlagsAreTheTasksSettings) {
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    TTaskItem* task = scheduler.CreateNewItem("flags");
    // These three settings have no flag, so they must stay set whatever SetFlags is given.
    constexpr quint32 kept =
        TaskFlagBit(tfvAllowDemandStart) | TaskFlagBit(tfvAllowHardTerminate) | TaskFlagBit(tfvStartWhenAvailable);
    constexpr quint32 enabled = kept | TaskFlagBit(tfvEnabled);
    const struct {
        TTaskFlag Flag;
        quint32 VistaFlags;
        QString DeleteDelay;
        bool ReadsBack;
    } cases[] = {
        {tfInteractive, enabled, "", false},
        {tfDeleteWhenDone, enabled, "Immediately", true},
        {tfDisabled, kept, "", true},
        {tfHidden, enabled | TaskFlagBit(tfvHidden), "", true},
        {tfRunOnlyIfLoggedOn, enabled | TaskFlagBit(tfvNeedLogon), "", true},
        {tfStartOnlyIfIdle, enabled | TaskFlagBit(tfvRunOnlyIfIdle), "", true},
        {tfSystemRequired, enabled | TaskFlagBit(tfvWakeToRun), "", true},
        {tfKillOnIdleEnd, enabled | TaskFlagBit(tfvStopOnIdleEnd), "", true},
        {tfRestartOnIdleResume, enabled | TaskFlagBit(tfvRestartOnIdle), "", true},
        {tfDontStartIfOnBatteries, enabled | TaskFlagBit(tfvDisallowStartIfOnBatteries), "", true},
        {tfKillIfGoingOnBatteries, enabled | TaskFlagBit(tfvStopIfGoingOnBatteries), "", true},
        {tfRunIfConnectedToInternet, enabled | TaskFlagBit(tfvRunOnlyIfNetworkAvailable), "", true},
    };
    for (const auto& c : cases) {
        // Turns on every setting first, so the expected value also proves that SetFlags clears the
        // settings whose flags are absent.
        task->VistaFlags = (1u << kTaskVistaFlagCount) - 1;
        task->SetTimeProperties({"PT1H", "", "", "P30D", "", ""});
        task->SetFlags(TaskFlagBit(c.Flag));
        EXPECT_EQ(task->VistaFlags, c.VistaFlags) << c.Flag;
        QStringList times;
        task->GetTimeProperties(times);
        // A delay the task has is kept while the flag is set.
        EXPECT_EQ(times[tpDeleteDelay], c.Flag == tfDeleteWhenDone ? "P30D" : "") << c.Flag;
        EXPECT_EQ(times[tpRunTimeLimit], "PT1H");
        // Clears the delay left from the first half of the case. Setting the delete flag with no
        // delay present must then produce "Immediately", whereas the existing "P30D" was kept
        // before.
        task->SetTimeProperties({});
        task->SetFlags(TaskFlagBit(c.Flag));
        task->GetTimeProperties(times);
        EXPECT_EQ(times[tpDeleteDelay], c.DeleteDelay) << c.Flag;
        EXPECT_EQ(task->Flags(), c.ReadsBack ? TaskFlagBit(c.Flag) : 0u) << c.Flag;
    }
    task->Triggers().Add(ttDaily);
    task->Deactivate(true);
    // Relies on the last case of the table, which left the network setting on; reordering the
    // table would change what is saved here.
    EXPECT_EQ(store.List().first().VistaFlags & TaskFlagBit(tfvRunOnlyIfNetworkAvailable),
              TaskFlagBit(tfvRunOnlyIfNetworkAvailable));

    // Why a store cannot keep a flag is why it cannot keep the setting behind it.
    TempDir dir;
    TSystemdTaskStore units(dir.Path());
    TTaskScheduler timers(&units);
    // An empty answer means that the store can keep the flag. The scheduler passes the question on
    // to the matching setting, or for tfDeleteWhenDone to the delete delay.
    EXPECT_EQ(timers.FlagNotHeld(tfHidden), units.FlagNotHeld(tfvHidden));
    EXPECT_EQ(timers.FlagNotHeld(tfRunOnlyIfLoggedOn), units.FlagNotHeld(tfvNeedLogon));
    EXPECT_EQ(timers.FlagNotHeld(tfDeleteWhenDone), units.TimePropertyNotHeld(tpDeleteDelay));
    EXPECT_EQ(timers.FlagNotHeld(tfDontStartIfOnBatteries), "");
    EXPECT_EQ(timers.FlagNotHeld(tfDisabled), "");
    // The in-memory store can keep every setting, so only tfInteractive, which has no setting
    // behind it, gets a reason.
    for (int f = 0; f < kTaskFlagCount; ++f)
        EXPECT_EQ(scheduler.FlagNotHeld(TTaskFlag(f)).isEmpty(), f != tfInteractive) << f;
}
