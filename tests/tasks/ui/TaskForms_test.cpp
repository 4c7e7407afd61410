/*
 * Drives the new-task wizard, the task list and the properties dialog through their widgets, then
 * compares what reached the task store with what was entered. The properties tests follow one
 * order: Refresh the scheduler, Activate the item, build the dialog on it, save from the dialog,
 * then Deactivate(true) before the store is read. A memory store serves where plain storage is
 * enough, while a systemd store over a temporary folder shows which settings unit files can hold.
 * An Answers object replies to the questions the forms ask, so it is created before them and
 * outlives them.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "platform/UMemoryTaskStore.h"
#include "platform/USystemdTaskStore.h"
#include "support/TestSupport.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UAccountDetails.h"
#include "tasks/ui/UProps.h"
#include "tasks/ui/UTaskDialogs.h"
#include "tasks/ui/UTaskList.h"
#include "tasks/ui/UTaskWizard.h"
#include "tasks/ui/UTriggerPanels.h"
#include "tests/tasks/ui/TaskFormsSupport.h"

using namespace taskforms;

// Each block builds a fresh wizard on the same store and scheduler, so the tasks need different
// names; a repeated name would bring up the replace question instead of the details page.
TEST(NewTaskWizard, TriggerDetailsAsStored) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    {
        TNewTaskWizard w(&scheduler);
        EXPECT_EQ(w.ComboBox1->count(), 11);  // every trigger; this store keeps them all
        // FillToDetails presses Next twice, from page 0 through the name page 1 to the details
        // page 2. The two further presses below pass page 3 and end on the finish page 4.
        FillToDetails(w, "daily", "Daily");
        ASSERT_EQ(w.PageIndex(), 2);
        Next(w);
        Next(w);
        EXPECT_EQ(w.PageIndex(), 4);
        EXPECT_EQ(w.lblSchedule->text().right(15), " every 24 hours");
        w.SaveTask();
        const TTaskTrigger t = SavedTrigger(store, "daily");
        // Interval and duration count minutes. A daily task without a chosen repetition is stored
        // as one repetition a day, 24 * 60 = 1440 for both, which is also why the schedule text
        // ends in "every 24 hours".
        EXPECT_EQ(t.Interval, 1440);
        EXPECT_EQ(t.Duration, 1440);
    }
    {
        TNewTaskWizard w(&scheduler);
        FillToDetails(w, "two-hourly", "Daily");
        w.Panels->chkRepeatTask->setChecked(true);
        w.Panels->RepeatCount->setValue(2);
        // Unit index 1 stands for hours, so the count of 2 becomes 2 * 60 = 120 minutes. The
        // duration stays at the full day of 1440.
        w.Panels->RepeatUnit->setCurrentIndex(1);
        Next(w);
        Next(w);
        // SaveTask is not called in this block: the trigger is already in the store once Next has
        // reached the finish page.
        const TTaskTrigger t = SavedTrigger(store, "two-hourly");
        EXPECT_EQ(t.Interval, 120);
        EXPECT_EQ(t.Duration, 1440);
    }
    {
        TNewTaskWizard w(&scheduler);
        FillToDetails(w, "weekly", "Weekly");
        // A weekly trigger without a weekday would have no day to run on, so Next stays disabled
        // until at least one box is checked.
        EXPECT_FALSE(w.btnNext->isEnabled());     // no weekday yet
        w.Panels->WeekDays[0]->setChecked(true);  // Monday
        w.Panels->WeekDays[4]->setChecked(true);  // Friday
        EXPECT_TRUE(w.btnNext->isEnabled());
        Next(w);
        Next(w);
        // The boxes count from Monday at index 0, but the mask keeps bit 0 for Sunday. Monday is
        // therefore 1 << 1 = 2 and Friday 1 << 5 = 32, together 34.
        EXPECT_EQ(SavedTrigger(store, "weekly").Details.rgfDaysOfTheWeek, 34);
    }
    // Day n of the month is bit n - 1: day 31 gives 1 << 30 = 1073741824 and day 1 gives 1. These
    // are the two ends of the range, where a shift that is off by one would show.
    for (const auto& [day, bits] : {QPair<int, quint32>{31, 1073741824u}, QPair<int, quint32>{1, 1u}}) {
        TNewTaskWizard w(&scheduler);
        const QString name = QStringLiteral("monthly%1").arg(day);
        FillToDetails(w, name, "Monthly");
        w.Panels->MonthDay->setValue(day);
        w.Panels->Months[0]->setChecked(true);
        Next(w);
        Next(w);
        const TTaskTrigger t = SavedTrigger(store, name);
        EXPECT_EQ(t.TriggerType, ttMonthlyDate);
        EXPECT_EQ(t.Details.rgfDays, bits);
        // Months use the same scheme, so the first box, January, is bit 0 and gives 1.
        EXPECT_EQ(t.Details.rgfMonths, 1);
    }
}

// A startup trigger has no time or day to enter, so the details page 2 is left out in both
// directions. Back has to mirror the skip, or the user would land on a page that does not apply to
// the trigger.
TEST(NewTaskWizard, StartupSkipsDetailsAndBackGoesToName) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    TNewTaskWizard w(&scheduler);
    // The text must equal the combo box item letter for letter, because findText gives -1 when
    // nothing matches and the box would then have no selection.
    FillToDetails(w, "boot", "Wen my computer starts");
    EXPECT_EQ(w.PageIndex(), 3);
    w.btnBack->click();
    EXPECT_EQ(w.PageIndex(), 1);
    // Renaming after going back checks that the name is taken from the page as it stands at the
    // end, and that nothing is left under the name typed first.
    w.edtTaskName->setText("boot2");
    Next(w);
    Next(w);
    w.SaveTask();
    QStringList names;
    for (const TTaskDefinition& d : store.List())
        names << d.Name;
    EXPECT_EQ(names, QStringList{"boot2"});
    EXPECT_EQ(SavedTrigger(store, "boot2").TriggerType, ttAtStartup);
    // The comment box was not touched, so its prompt text is stored as the comment.
    EXPECT_EQ(store.List().first().Comment, "Type your comments here...");
}

TEST(NewTaskWizard, ExistingNameAsksToReplace) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskDefinition old;
    old.Name = "job";
    old.Actions = {TTaskAction::Program("/bin/old")};
    old.Triggers = {TTaskTrigger{}};
    // The old task must be in the store before the scheduler refreshes, since the wizard is given
    // the scheduler and not the store.
    store.Save(old);
    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    {
        // Answering No keeps the wizard on the name page, so the second Next inside FillToDetails
        // ends on page 1 instead of 2 and the user can type another name.
        answers.Yes = false;
        TNewTaskWizard w(&scheduler);
        FillToDetails(w, "job", "Daily");
        // value(0) yields an empty string when no question was asked, so a missing question fails
        // the comparison instead of reading past the end of the list.
        EXPECT_EQ(answers.Asked.value(0), "A task with the name job already exists.  Do you want to replace it?");
        EXPECT_EQ(w.PageIndex(), 1);
    }
    {
        answers.Yes = true;
        TNewTaskWizard w(&scheduler);
        FillToDetails(w, "job", "Daily");
        EXPECT_EQ(w.PageIndex(), 2);
        Next(w);
        Next(w);
        w.SaveTask();
        ASSERT_EQ(store.List().size(), 1);
        // One task with one trigger shows that the new definition took the place of the old one
        // and its trigger was not appended to the existing one.
        EXPECT_EQ(store.List().first().Triggers.size(), 1);
        EXPECT_EQ(store.List().first().Triggers.first().TriggerType, ttDaily);
        // Replaced: the old program does not run beside the new one.
        EXPECT_EQ(store.List().first().Actions, QList<TTaskAction>{TTaskAction::Program("/usr/bin/true")});
    }
}

TEST(NewTaskWizard, OwnProgramGetsTheTaskNameAsParameter) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    TNewTaskWizard w(&scheduler);
    EXPECT_EQ(w.edtApplication->text(), QCoreApplication::applicationFilePath());
    // FillToDetails is not used here because it overwrites the application field, and this test
    // needs the default, the path of the running program.
    Next(w);
    w.edtTaskName->setText("self");
    w.ComboBox1->setCurrentIndex(w.ComboBox1->findText("When I log on"));
    Next(w);
    Next(w);
    w.SaveTask();
    // The parameter begins with a blank, so the name stays apart from the program path when the
    // two are put side by side. It is added when the application is the running program itself.
    EXPECT_EQ(store.List().first().Actions.value(0).Parameters, " self");
}

TEST(TaskListForm, ActionsFollowTheSelection) {
    Answers answers;
    TMemoryTaskStore store;
    // These tasks have an action but no trigger, which is what makes the rows read "Task not
    // scheduled" and "Never" below.
    for (const char* name : {"a", "b", "c"}) {
        TTaskDefinition d;
        d.Name = name;
        d.Actions = {TTaskAction::Program("/bin/true")};
        store.Save(d);
    }
    TTaskListForm form(nullptr, &store);
    EXPECT_EQ(form.pnlTarget->text(), " Scheduled tasks on localhost");
    ASSERT_EQ(form.ListView->topLevelItemCount(), 3);
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(1), "Task not scheduled");
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(2), "Never");
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(4), "Not scheduled");
    // Run and Delete work on any number of selected rows from one up, while Properties needs
    // exactly one because the dialog shows a single task.
    struct Case {
        QList<int> Selected;
        bool Run, Delete, Properties;
    } cases[] = {{{}, false, false, false}, {{1}, true, true, true}, {{0, 2}, true, true, false}};
    for (const Case& c : cases) {
        // The selection is cleared first, since setSelected adds to what the previous case left
        // selected.
        form.ListView->clearSelection();
        for (int i : c.Selected)
            form.ListView->topLevelItem(i)->setSelected(true);
        EXPECT_EQ(form.acRun->isEnabled(), c.Run);
        EXPECT_EQ(form.acDelete->isEnabled(), c.Delete);
        EXPECT_EQ(form.acProperties->isEnabled(), c.Properties);
        EXPECT_TRUE(form.acNew->isEnabled());
    }
    // Relies on the selection left by the last case, rows 0 and 2. That is why "a" and "c" run
    // once and "b" does not, and why the same two are deleted further down.
    form.acRunExecute();
    EXPECT_EQ(store.RunCount("a"), 1);
    EXPECT_EQ(store.RunCount("c"), 1);
    EXPECT_EQ(store.RunCount("b"), 0);

    answers.Yes = false;
    form.acDeleteExecute();
    // With the answer No the deletion must leave the store as it was, and the selection must
    // survive for the second attempt.
    EXPECT_EQ(store.List().size(), 3);
    answers.Yes = true;
    form.acDeleteExecute();
    EXPECT_EQ(answers.Asked.last(), "Are you sure you want to delete the selected task(s)?");
    ASSERT_EQ(store.List().size(), 1);
    EXPECT_EQ(store.List().first().Name, "b");
    EXPECT_EQ(form.ListView->topLevelItemCount(), 1);
}

namespace {
// Keeps tasks like the memory store but reports a reason for being unavailable, which the form
// reads to decide what to offer.
class TUnavailableStore : public TMemoryTaskStore {
public:
    QString Unavailable() const override { return "No user service manager is running."; }
};
}  // namespace

TEST(TaskListForm, UnavailableSchedulerOffersNothingThatCannotWork) {
    TUnavailableStore store;
    TTaskListForm form(nullptr, &store);
    // The reason takes the place of the usual heading with the host name. Refresh stays enabled,
    // so the user can try again without reopening the form.
    EXPECT_EQ(form.pnlTarget->text(), " No user service manager is running.");
    EXPECT_FALSE(form.acNew->isEnabled());
    EXPECT_TRUE(form.acRefresh->isEnabled());
}

TEST(TaskProperties, LoadsAndKeepsTriggers) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskDefinition d;
    d.Name = "props";
    d.Actions = {TTaskAction::Program("/bin/true")};
    TTaskTrigger daily;
    daily.TriggerType = ttDaily;
    daily.StartTime = QTime(6, 45);
    daily.BeginDate = QDate(2027, 1, 2);
    daily.Details.DaysInterval = 1;
    // 1440 minutes divide evenly into hours, so the panel is expected to show 24 with the unit
    // "hour(s)" rather than 1440 minutes.
    daily.Interval = 1440;
    daily.Duration = 1440;
    TTaskTrigger lastFriday;
    lastFriday.TriggerType = ttMonthlyDow;
    // Week 5 means the last one of the month, day mask 32 is 1 << 5 for Friday, and 0xFFF sets the
    // twelve month bits.
    lastFriday.Details.wWhichWeek = 5;
    lastFriday.Details.rgfDaysOfTheWeek = 32;
    lastFriday.Details.rgfMonths = 0xFFF;
    d.Triggers = {daily, lastFriday};
    store.Save(d);
    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    TTaskItem* task = scheduler.Item(0);
    task->Activate();
    TPropsDlg dialog(task);
    EXPECT_EQ(dialog.windowTitle(), "props Properties");
    EXPECT_EQ(dialog.cbSchedule->count(), 2);
    EXPECT_TRUE(dialog.cbSchedule->itemText(0).endsWith(" every 24 hours"));
    EXPECT_TRUE(dialog.Panels->chkRepeatTask->isChecked());
    EXPECT_EQ(dialog.Panels->RepeatCount->value(), 24);
    EXPECT_EQ(dialog.Panels->RepeatUnit->currentText(), "hour(s)");
    // Choosing another schedule loads that trigger into the same panels. The first trigger must
    // come through this switch unchanged, which the comparison with daily after saving checks.
    dialog.cbSchedule->setCurrentIndex(1);
    EXPECT_TRUE(dialog.Panels->rbThe->isChecked());
    // The kind of a monthly trigger is not changed here.
    EXPECT_FALSE(dialog.Panels->rbDay->isEnabled());
    EXPECT_TRUE(dialog.Panels->rbThe->isEnabled());
    EXPECT_EQ(dialog.Panels->WhichWeek->currentText(), "Last");
    // In this list the item index equals the bit number, with Sunday at 0, so Friday is item 5.
    // The weekly boxes start at Monday instead.
    EXPECT_EQ(dialog.Panels->MonthWeekDays->item(5)->checkState(), Qt::Checked);
    dialog.memComments->setPlainText("edited");
    // SaveVistaTask takes the values from the widgets into the task, and the store is read only
    // after Deactivate(true) has closed the task with saving.
    dialog.SaveVistaTask();
    task->Deactivate(true);
    const TTaskDefinition saved = store.List().first();
    EXPECT_EQ(saved.Comment, "edited");
    EXPECT_EQ(saved.Triggers[0], daily);
    EXPECT_EQ(saved.Triggers[1].Details.wWhichWeek, 5);
    EXPECT_EQ(saved.Triggers[1].Details.rgfDaysOfTheWeek, 32);
}

// The Settings tab over systemd user units: each setting systemd keeps is
// written into the unit files and shown again when the task is opened; what
// it cannot keep is disabled, with the reason on the tab.
TEST(TaskProperties, SettingsTabWritesUnitsAndShowsWhatCannotBeKept) {
    Answers answers;
    // The folder is declared before the store that writes into it, so it is destroyed after the
    // store.
    testsupport::TempDir dir;
    const auto units = WorkingSystemd(dir.Path());
    TSystemdTaskStore& store = *units;
    TTaskDefinition d;
    d.Name = "nightly";
    d.Actions = {TTaskAction::Program("/bin/true")};
    d.Triggers = {DailyAt(QTime(2, 0))};
    store.Save(d);

    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    TTaskItem* task = scheduler.Item(0);
    task->Activate();
    {
        TPropsDlg dialog(task);
        // The tab is addressed by index 2 further down, so the test stops here if the order of the
        // tabs has changed.
        ASSERT_EQ(dialog.Tabs->tabText(2), "Settings");
        // A new task: run on demand, force stop and enabled; nothing else.
        for (int i = 0; i < kTaskVistaFlagCount; ++i)
            EXPECT_EQ(dialog.clbFlags->item(i)->checkState() == Qt::Checked,
                      i == tfvAllowDemandStart || i == tfvAllowHardTerminate || i == tfvEnabled)
                << i;
        EXPECT_FALSE(dialog.CheckStopRuning->isChecked());
        EXPECT_FALSE(dialog.cbStopAfter->isEnabled());
        EXPECT_EQ(dialog.cbPriority->currentText(), "Normal");

        // What cannot be kept is disabled and says why.
        for (TTaskVistaFlag flag : {tfvStopIfGoingOnBatteries, tfvHidden, tfvRunOnlyIfIdle, tfvStopOnIdleEnd,
                                    tfvRestartOnIdle, tfvRunOnlyIfNetworkAvailable, tfvNeedLogon}) {
            // The flag value is also the row of the list. Each disabled row carries its reason
            // twice, as a tooltip and as a "name: reason" part of the label.
            const QListWidgetItem* item = dialog.clbFlags->item(flag);
            EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled) << item->text().toStdString();
            EXPECT_FALSE(item->toolTip().isEmpty());
            EXPECT_TRUE(dialog.lblNotHeld->text().contains(item->text() + ": " + item->toolTip()))
                << dialog.lblNotHeld->text().toStdString();
        }
        EXPECT_FALSE(dialog.CheckDeleteAfter->isEnabled());
        EXPECT_FALSE(dialog.cbIdleDuration->isEnabled());
        EXPECT_FALSE(dialog.cbIdleWait->isEnabled());
        EXPECT_TRUE(dialog.lblNotHeld->text().contains(
            "Delete after: systemd keeps a timer that will not run again; nothing deletes it after a delay."));
        EXPECT_TRUE(dialog.lblNotHeld->text().contains("Idle times: systemd timers have no idle condition."));
        EXPECT_TRUE(dialog.lblNotHeld->text().contains(
            "Priority High: a user service can lower its priority (Nice=19) but not raise it."));
        // A tab widget hides the pages that are not current, and isVisibleTo takes hidden parents
        // into account, so the Settings tab has to be selected first.
        dialog.Tabs->setCurrentIndex(2);
        EXPECT_TRUE(dialog.lblNotHeld->isVisibleTo(&dialog));

        // Set every setting that is kept.
        dialog.clbFlags->item(tfvAllowDemandStart)->setCheckState(Qt::Unchecked);
        dialog.clbFlags->item(tfvAllowHardTerminate)->setCheckState(Qt::Unchecked);
        dialog.clbFlags->item(tfvDisallowStartIfOnBatteries)->setCheckState(Qt::Checked);
        dialog.clbFlags->item(tfvStartWhenAvailable)->setCheckState(Qt::Checked);
        dialog.clbFlags->item(tfvWakeToRun)->setCheckState(Qt::Checked);
        // click() is used because it emits clicked, as a user's click does, while setChecked would
        // not. Switching the limit on preselects "8 hours" and enables the list.
        dialog.CheckStopRuning->click();
        EXPECT_EQ(dialog.cbStopAfter->currentText(), "8 hours");
        EXPECT_TRUE(dialog.cbStopAfter->isEnabled());
        dialog.cbStopAfter->setCurrentIndex(dialog.cbStopAfter->findText("1 day"));
        dialog.CheckTaskFails->click();
        EXPECT_EQ(dialog.cbRestartEvery->currentText(), "15 minutes");
        EXPECT_TRUE(dialog.spnRestartCount->isEnabled());
        // Three restarts plus the first start make four starts in all, hence StartLimitBurst=4 in
        // the service file.
        dialog.spnRestartCount->setValue(3);
        // The enum value serves as the list index. Idle is written as Nice=19.
        dialog.cbPriority->setCurrentIndex(tpIdle);
        dialog.SaveVistaTask();
    }
    task->Deactivate(true);

    const QString service = QString::fromUtf8(testsupport::ReadBytes(dir.File("quorlane-nightly.service")));
    const QString timer = QString::fromUtf8(testsupport::ReadBytes(dir.File("quorlane-nightly.timer")));
    // The two unchecked flags appear as negative settings: no demand start gives
    // RefuseManualStart=yes, no forced stop gives SendSIGKILL=no. The list texts become systemd
    // time spans, "1 day" as 1d and "15 minutes" as 15min. The appended newline makes the value
    // match to its end, so StartLimitBurst=40 would not pass for 4.
    for (const char* line :
         {"RefuseManualStart=yes", "ConditionACPower=true", "StartLimitBurst=4", "TimeoutStartSec=1d", "SendSIGKILL=no",
          "Restart=on-failure", "RestartSec=15min", "Nice=19"})
        EXPECT_TRUE(service.contains(QString::fromLatin1(line) + "\n")) << line << "\n" << service.toStdString();
    EXPECT_TRUE(timer.contains("\nPersistent=true\n")) << timer.toStdString();
    EXPECT_TRUE(timer.contains("\nWakeSystem=true\n")) << timer.toStdString();

    // Reopened from the files, the dialog shows the same settings.
    TTaskScheduler again(&store);
    again.Refresh();
    TTaskItem* reread = again.Item(0);
    reread->Activate();
    {
        TPropsDlg dialog(reread);
        for (int i = 0; i < kTaskVistaFlagCount; ++i)
            EXPECT_EQ(dialog.clbFlags->item(i)->checkState() == Qt::Checked,
                      i == tfvDisallowStartIfOnBatteries || i == tfvEnabled || i == tfvStartWhenAvailable ||
                          i == tfvWakeToRun)
                << i;
        EXPECT_TRUE(dialog.CheckStopRuning->isChecked());
        EXPECT_EQ(dialog.cbStopAfter->currentText(), "1 day");
        EXPECT_TRUE(dialog.CheckTaskFails->isChecked());
        EXPECT_EQ(dialog.cbRestartEvery->currentText(), "15 minutes");
        EXPECT_EQ(dialog.spnRestartCount->value(), 3);
        EXPECT_EQ(dialog.cbPriority->currentText(), "Idle");
        EXPECT_FALSE(dialog.CheckDeleteAfter->isChecked());
    }
    // Closed without saving, since this dialog was only looked at.
    reread->Deactivate(false);

    // A limit no list item stands for selects nothing, and OK stores none.
    QString edited = service;
    edited.replace("TimeoutStartSec=1d", "TimeoutStartSec=5h");
    testsupport::WriteBytes(dir.File("quorlane-nightly.service"), edited.toUtf8());
    // The unit file was changed behind the scheduler, so it has to read the store again, and the
    // item is fetched anew instead of using the earlier pointer.
    again.Refresh();
    reread = again.Item(0);
    reread->Activate();
    {
        TPropsDlg dialog(reread);
        EXPECT_EQ(dialog.cbStopAfter->currentIndex(), -1);
        EXPECT_FALSE(dialog.CheckStopRuning->isChecked());
        dialog.SaveVistaTask();
    }
    reread->Deactivate(true);
    EXPECT_FALSE(testsupport::ReadBytes(dir.File("quorlane-nightly.service")).contains("TimeoutStartSec="));
}

// The durations of the lists, as the task keeps them.
// "Run with highest privileges": kept where the store can hold a run level,
// else shown disabled and unchecked with the reason, as are the e-mail and
// message actions a systemd timer can not run.
TEST(TaskProperties, HighestPrivilegesWhereTheStoreHoldsThem) {
    Answers answers;
    TTaskDefinition d;
    d.Name = "elevated";
    d.Actions = {TTaskAction::Program("/bin/true")};
    d.Triggers = {DailyAt(QTime(2, 0))};

    TMemoryTaskStore memory;
    memory.Save(d);
    TTaskScheduler scheduler(&memory);
    scheduler.Refresh();
    TTaskItem* task = scheduler.Item(0);
    task->Activate();
    {
        TPropsDlg dialog(task);
        EXPECT_TRUE(dialog.chkHighest->isEnabled());
        EXPECT_FALSE(dialog.chkHighest->isChecked());
        EXPECT_TRUE(dialog.lblTaskNotHeld->text().isEmpty());
        // Setting the box must reach the definition as run level 1, and a second dialog on the
        // refreshed task must show it checked again.
        dialog.chkHighest->setChecked(true);
        dialog.SaveVistaTask();
    }
    task->Deactivate(true);
    EXPECT_EQ(memory.List().first().RunLevel, 1);
    scheduler.Refresh();
    task = scheduler.Item(0);
    task->Activate();
    {
        TPropsDlg dialog(task);
        EXPECT_TRUE(dialog.chkHighest->isChecked());
    }
    task->Deactivate(false);

    testsupport::TempDir dir;
    const auto systemdStore = WorkingSystemd(dir.Path());
    TSystemdTaskStore& systemd = *systemdStore;
    d.RunLevel = 1;
    try {
        // Saving is expected to throw. If it returns, the next statement records the failure; if
        // it throws, the message must name the setting that cannot be kept.
        systemd.Save(d);
        ADD_FAILURE() << "a run level systemd can not hold was saved";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("highest privileges")) << e.Message().toStdString();
    }
    // The refusal has to come before anything is written, or a unit without the requested run
    // level would be left behind.
    EXPECT_FALSE(QFileInfo::exists(dir.File("quorlane-elevated.service")));
    d.RunLevel = 0;
    systemd.Save(d);
    TTaskScheduler units(&systemd);
    units.Refresh();
    TTaskItem* unit = units.Item(0);
    unit->Activate();
    {
        TPropsDlg dialog(unit);
        EXPECT_FALSE(dialog.chkHighest->isEnabled());
        EXPECT_FALSE(dialog.chkHighest->isChecked());
        EXPECT_EQ(dialog.chkHighest->toolTip(), systemd.RunLevelNotHeld());
        EXPECT_TRUE(
            dialog.lblTaskNotHeld->text().contains("Run with highest privileges: " + systemd.RunLevelNotHeld()));
        EXPECT_TRUE(dialog.lblTaskNotHeld->text().contains("Send E-mail, Display message: "));
        // Saving with the box disabled and unchecked must work and leave the run level at 0,
        // otherwise the task could not be stored after a plain OK.
        dialog.SaveVistaTask();
    }
    unit->Deactivate(true);
    EXPECT_EQ(systemd.List().first().RunLevel, 0);

    TNewTaskWizard wizard(&units);
    EXPECT_FALSE(wizard.chkHighest->isEnabled());
    EXPECT_EQ(wizard.chkHighest->toolTip(), systemd.RunLevelNotHeld());
}

TEST(TaskProperties, DurationTextsAndListPositions) {
    // Minutes and hours belong behind the T of an ISO 8601 duration and days in front of it: "1
    // hour" gives PT1H but "30 days" gives P30D. Text that is not a number with a unit comes back
    // unchanged.
    EXPECT_EQ(TPropsDlg::DurationFromText("5 minutes"), "PT5M");
    EXPECT_EQ(TPropsDlg::DurationFromText("1 hour"), "PT1H");
    EXPECT_EQ(TPropsDlg::DurationFromText("30 days"), "P30D");
    EXPECT_EQ(TPropsDlg::DurationFromText("Immediately"), "Immediately");
    EXPECT_EQ(TPropsDlg::DurationFromText("3"), "3");
    EXPECT_EQ(TPropsDlg::DurationFromText(""), "");
    QComboBox list;
    list.addItems({"1 hour", "2 hours", "1 day"});
    EXPECT_EQ(TPropsDlg::GetTimeIndex(&list, "PT2H"), 1);
    EXPECT_EQ(TPropsDlg::GetTimeIndex(&list, "P1D"), 2);
    // PT24H lasts as long as "1 day", yet it is not found: the entries are matched by their
    // written form, P1D, and not by their length. The result -1 leaves a combo box without a
    // selection.
    EXPECT_EQ(TPropsDlg::GetTimeIndex(&list, "PT24H"), -1);
    EXPECT_EQ(TPropsDlg::GetTimeIndex(&list, ""), -1);
}
