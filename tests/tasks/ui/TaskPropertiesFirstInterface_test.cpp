/*
 * Tests the task forms with the scheduler switched to its first interface, where the properties
 * dialog shows other panels and "&Edit..." or the wizard's "&Advanced..." opens a second, modal
 * dialog. UseTaskScheduler1Only is set on the scheduler before a task is opened, and SaveXPTask
 * followed by Deactivate(true) brings the edits into the store. Since a modal dialog blocks the
 * click that opens it, its steps are queued beforehand with OnNextDialog and run inside its event
 * loop. Old flags are compared with the newer flag bits in which the definition keeps them.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QDialogButtonBox>
#include <gtest/gtest.h>

#include "framework/core/UMakerServer.h"
#include "platform/USettingsStore.h"
#include "support/TestSupport.h"
#include "tasks/ui/UProps.h"
#include "tasks/ui/UTaskList.h"
#include "tasks/ui/UTaskPropertiesDialog.h"
#include "tasks/ui/UTriggerPanels.h"
#include "tasks/ui/UXPSettings.h"
#include "tests/tasks/ui/TaskFormsSupport.h"

using namespace taskforms;

namespace {
bool Checked(const QListWidget* list, int item) { return list->item(item)->checkState() == Qt::Checked; }

// Builds the expected picture through the same lookup, style and size the dialog uses, so the
// comparison holds under any desktop theme. Images are compared because QPixmap has no comparison
// of its contents.
QImage IconOf(const QString& file, const QWidget& dialog, const QSize& size) {
    return TaskDialogs::ApplicationIcon(file, dialog.style()).pixmap(size).toImage();
}

// Runs the action on the modal dialog that opens next, then presses its button.
void OnNextDialog(std::function<void(TTaskPropertiesDialog&)> action, QDialogButtonBox::StandardButton button) {
    // The zero timer fires once an event loop runs, which is the one of the modal dialog opened by
    // the following click. The call must therefore come before that click; after it, the test
    // would hang in the open dialog. The action is captured by copy because this function has
    // returned by then.
    QTimer::singleShot(0, [action, button] {
        auto* pages = dynamic_cast<TTaskPropertiesDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test that queued it.
        ASSERT_NE(pages, nullptr);
        action(*pages);
        pages->findChild<QDialogButtonBox*>()->button(button)->click();
    });
}
}  // namespace

// On the scheduler's first interface the dialog shows the task's first
// program, creator and comment, its flags, idle times and priority; OK writes
// them back, keeps the task's other actions, and keeps an idle time that was
// not changed as the task has it.
TEST(TaskPropertiesFirstInterface, LoadsAndSavesTheTask) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskAction message;
    message.ActionType = taShowMessage;
    message.MessTitle = "Starting";
    TTaskDefinition d;
    d.Name = "xp";
    // The message comes first on purpose: the dialog must pick the program at index 1 and leave
    // the action at index 0 alone when it saves.
    d.Actions = {message, TTaskAction::Program("/usr/bin/printf", "a b", "/tmp")};
    d.Creator = "ann";
    d.Comment = "nightly";
    d.VistaFlags = kDefaultTaskFlags | TaskFlagBit(tfvRunOnlyIfIdle) | TaskFlagBit(tfvHidden);
    d.Priority = tpIdle;
    // The last two entries are the idle wait of 30 seconds and the idle duration of 10 minutes.
    // The fields show whole minutes, so the wait appears as 0 and the duration as 10.
    d.TimeProperties = {"", "", "", "", "PT30S", "PT10M"};
    d.Triggers = {DailyAt(QTime(2, 0))};
    store.Save(d);
    TTaskScheduler scheduler(&store);
    scheduler.UseTaskScheduler1Only = true;
    TTaskItem* task = OpenOnly(scheduler);
    {
        TPropsDlg dialog(task);
        EXPECT_TRUE(dialog.PanelXPTask->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.PanelVistaTasks->isVisibleTo(&dialog));
        // On the other tabs:
        EXPECT_FALSE(dialog.PanelXPSettings->isHidden());
        EXPECT_TRUE(dialog.PanelVistaSettings->isHidden());
        EXPECT_FALSE(dialog.btnEdit->isHidden());
        EXPECT_TRUE(dialog.Panels->isHidden());  // the schedule is text only
        EXPECT_EQ(dialog.windowTitle(), "xp Properties");
        EXPECT_EQ(dialog.edtTaskName->text(), "xp");
        EXPECT_EQ(dialog.edtApplication->text(), "/usr/bin/printf");
        EXPECT_TRUE(dialog.edtApplication->isReadOnly());
        EXPECT_EQ(dialog.edtParameters->text(), "a b");
        EXPECT_EQ(dialog.edtWorkDir->text(), "/tmp");
        EXPECT_EQ(dialog.edtCreator->text(), "ann");
        EXPECT_EQ(dialog.memComments->toPlainText(), "nightly");
        EXPECT_EQ(dialog.cbSchedule->itemText(0), d.Triggers.first().Description());

        const TXPSettingsPanel& settings = *dialog.PanelXPSettings;
        // The default flags check nothing here: enabled is the absence of tfDisabled, and the
        // other two defaults have no checked item in this list. Only the two flags added above
        // show up.
        for (int f = 0; f < kTaskFlagCount; ++f)
            EXPECT_EQ(Checked(settings.clbFlags, f), f == tfHidden || f == tfStartOnlyIfIdle) << f;
        EXPECT_EQ(settings.clbFlags->item(tfRunIfConnectedToInternet)->text(), "Run If Connected To Internet");
        EXPECT_EQ(settings.spnIdleMinutes->value(), 10);
        EXPECT_EQ(settings.spnDeadlineMinutes->value(), 0);
        EXPECT_TRUE(settings.spnIdleMinutes->isEnabled());
        EXPECT_EQ(settings.cbPriority->currentText(), "Idle");

        // Both idle times depend on this flag, so clearing it disables their fields.
        settings.clbFlags->item(tfStartOnlyIfIdle)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(settings.spnIdleMinutes->isEnabled());
        EXPECT_FALSE(settings.spnDeadlineMinutes->isEnabled());
        settings.clbFlags->item(tfDisabled)->setCheckState(Qt::Checked);
        // A disabled spin box still accepts a value from code, and the changed value is saved as
        // PT90M below although the field is disabled.
        settings.spnIdleMinutes->setValue(90);
        settings.cbPriority->setCurrentIndex(tpNormal);
        dialog.edtParameters->setText("c");
        dialog.edtCreator->setText("bob");
        dialog.SaveXPTask();
    }
    task->Deactivate(true);
    const TTaskDefinition saved = SavedTask(store, "xp");
    ASSERT_EQ(saved.Actions.size(), 2);
    EXPECT_EQ(saved.Actions[0], message);
    EXPECT_EQ(saved.Actions[1], TTaskAction::Program("/usr/bin/printf", "c", "/tmp"));
    EXPECT_EQ(saved.Creator, "bob");
    // Checking tfDisabled removed the enabled bit and clearing the idle flag removed its bit.
    // Hidden was not touched and stays, as do the two default bits the list does not show.
    EXPECT_EQ(saved.VistaFlags,
              TaskFlagBit(tfvAllowDemandStart) | TaskFlagBit(tfvAllowHardTerminate) | TaskFlagBit(tfvHidden));
    EXPECT_EQ(saved.Priority, tpNormal);
    EXPECT_EQ(saved.TimeProperties[tpIdleDuration], "PT90M");
    // The field shows 0, but as it was not edited the 30 seconds are kept instead of being rounded
    // away to no wait.
    EXPECT_EQ(saved.TimeProperties[tpIdleWait], "PT30S");
}

// A systemd timer: the flags it cannot keep are disabled with the reason,
// "Interactive" among them, and so are the idle times; what the timer keeps
// reaches the unit. The icon is the desktop's for the application's type,
// again after "&Browse..." picks another file.
TEST(TaskPropertiesFirstInterface, SystemdTimerAndTheApplicationIcon) {
    Answers answers;
    // Must follow the creation of Answers, whose constructor sets handlers of its own. The second
    // handler plays the file dialog and returns the same path whatever it is asked; the question
    // handler is left empty.
    TaskDialogs::SetHandlers({}, [](QWidget*, const QString&, const QString&) { return QString("/opt/run.sh"); });
    testsupport::TempDir dir;
    const auto store = WorkingSystemd(dir.Path());
    TTaskDefinition d;
    d.Name = "unit";
    d.Actions = {TTaskAction::Program("/bin/echo", "one")};
    d.Triggers = {DailyAt(QTime(2, 0))};
    store->Save(d);
    TTaskScheduler scheduler(store.get());
    scheduler.UseTaskScheduler1Only = true;
    TTaskItem* task = OpenOnly(scheduler);
    {
        TPropsDlg dialog(task);
        const TXPSettingsPanel& settings = *dialog.PanelXPSettings;
        for (TTaskFlag flag :
             {tfInteractive, tfDeleteWhenDone, tfHidden, tfRunOnlyIfLoggedOn, tfStartOnlyIfIdle, tfKillOnIdleEnd,
              tfRestartOnIdleResume, tfKillIfGoingOnBatteries, tfRunIfConnectedToInternet}) {
            const QListWidgetItem* item = settings.clbFlags->item(flag);
            EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled) << item->text().toStdString();
            // The tooltip must be the scheduler's own reason for the flag, so the dialog and the
            // scheduler cannot tell different stories.
            EXPECT_EQ(item->toolTip(), scheduler.FlagNotHeld(flag));
            EXPECT_TRUE(settings.lblNotHeld->text().contains(item->text() + ": " + item->toolTip()));
        }
        // The battery flag stays available because a unit can express it; the end of the test
        // reads it back from the store.
        EXPECT_TRUE(settings.clbFlags->item(tfDontStartIfOnBatteries)->flags() & Qt::ItemIsEnabled);
        EXPECT_FALSE(settings.spnIdleMinutes->isEnabled());
        EXPECT_TRUE(settings.lblNotHeld->text().contains("Idle Time: systemd timers have no idle condition."));

        EXPECT_EQ(dialog.imgIcon->pixmap().toImage(), IconOf("/bin/echo", dialog, dialog.imgIcon->size()));
        dialog.btnBrowse->click();
        EXPECT_EQ(dialog.edtApplication->text(), "/opt/run.sh");
        EXPECT_EQ(dialog.imgIcon->pixmap().toImage(), IconOf("/opt/run.sh", dialog, dialog.imgIcon->size()));
        settings.clbFlags->item(tfDontStartIfOnBatteries)->setCheckState(Qt::Checked);
        settings.cbPriority->setCurrentIndex(tpIdle);
        dialog.SaveXPTask();
    }
    task->Deactivate(true);
    const QByteArray unit = testsupport::ReadBytes(dir.File("quorlane-unit.service"));
    // Program and argument are quoted separately. Browsing replaced the program only, so the
    // argument "one" is still there.
    EXPECT_TRUE(unit.contains("ExecStart=\"/opt/run.sh\" \"one\"\n")) << unit.toStdString();
    EXPECT_TRUE(unit.contains("Nice=19")) << unit.toStdString();
    EXPECT_TRUE(SavedTask(*store, "unit").VistaFlags & TaskFlagBit(tfvDisallowStartIfOnBatteries));
}

// "&Edit..." opens the scheduler's own pages of the task: Apply writes the
// edited schedule into the task and the dialog shows it at once; Cancel then
// drops what was not applied; OK writes the settings page, which the dialog's
// own settings then show.
TEST(TaskPropertiesFirstInterface, EditOpensTheSchedulersPages) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskDefinition d;
    d.Name = "pages";
    d.Actions = {TTaskAction::Program("/bin/true")};
    d.Triggers = {DailyAt(QTime(2, 0))};
    store.Save(d);
    TTaskScheduler scheduler(&store);
    scheduler.UseTaskScheduler1Only = true;
    TTaskItem* task = OpenOnly(scheduler);
    // Built from the stored trigger so that only the expected differences, the new start time and
    // the daily 1440 minutes, are spelled out.
    TTaskTrigger later = d.Triggers.first();
    later.StartTime = QTime(3, 15);
    later.Interval = 1440;  // "Every day" without a repetition, as the panel writes it
    later.Duration = 1440;
    {
        TPropsDlg dialog(task);
        // Filled from inside the modal dialog. Its size of 1 afterwards proves that the queued
        // steps really ran as far as Apply.
        QStringList shownOnApply;
        OnNextDialog(
            [&](TTaskPropertiesDialog& pages) {
                EXPECT_EQ(pages.windowTitle(), "pages Properties");
                EXPECT_TRUE(pages.imgIcon->isVisibleTo(&pages));
                ASSERT_EQ(pages.Tabs->count(), 2);
                EXPECT_EQ(pages.Tabs->tabText(0), "Schedule");
                EXPECT_EQ(pages.Tabs->tabText(1), "Settings");
                pages.Panels->DailyTime->setTime(QTime(3, 15));
                // Apply comes between the two edits: the new time is written to the task at once,
                // while the hidden flag set after it is lost with Cancel.
                pages.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
                shownOnApply << dialog.cbSchedule->itemText(0);
                pages.Settings->clbFlags->item(tfHidden)->setCheckState(Qt::Checked);
            },
            QDialogButtonBox::Cancel);
        // The click returns only when the pages are closed, so the locals the queued steps hold by
        // reference are still alive.
        dialog.btnEdit->click();
        ASSERT_EQ(shownOnApply.size(), 1);
        EXPECT_TRUE(shownOnApply.first().startsWith("At 03:15 every day")) << shownOnApply.first().toStdString();
        EXPECT_EQ(task->Triggers().Item(0), later);
        EXPECT_FALSE(Checked(dialog.PanelXPSettings->clbFlags, tfHidden));

        // This choice is not saved yet. The pages must take it from the open dialog, or their OK
        // would overwrite it with the older state of the task.
        dialog.PanelXPSettings->clbFlags->item(tfSystemRequired)->setCheckState(Qt::Checked);
        OnNextDialog(
            [](TTaskPropertiesDialog& pages) {
                EXPECT_TRUE(Checked(pages.Settings->clbFlags, tfSystemRequired));  // the dialog's own choice
                pages.Settings->clbFlags->item(tfHidden)->setCheckState(Qt::Checked);
            },
            QDialogButtonBox::Ok);
        dialog.btnEdit->click();
        EXPECT_TRUE(Checked(dialog.PanelXPSettings->clbFlags, tfHidden));
        EXPECT_TRUE(Checked(dialog.PanelXPSettings->clbFlags, tfSystemRequired));
        dialog.SaveXPTask();
    }
    task->Deactivate(true);
    const TTaskDefinition saved = SavedTask(store, "pages");
    EXPECT_EQ(saved.Triggers.first(), later);
    // tfSystemRequired is kept as the wake-to-run bit, added to the defaults together with hidden.
    EXPECT_EQ(saved.VistaFlags, kDefaultTaskFlags | TaskFlagBit(tfvHidden) | TaskFlagBit(tfvWakeToRun));
}

// The setting "UseTaskScheduler1Only" gives the task forms the first
// interface's face.
TEST(TaskPropertiesFirstInterface, ChosenBySetting) {
    testsupport::TempDir dir;
    // The setting goes to a file in the temporary folder, so the user's own settings are neither
    // read nor changed.
    SettingsStore::SetFileName(dir.File("settings.ini"));
    TMemoryTaskStore store;
    // The round without the setting has to come first, because the value written in the second
    // round stays in the file.
    for (const char* value : {"", "1"}) {
        if (*value)
            SettingsStore::WriteString(MakerServer::ProductKey(), "UseTaskScheduler1Only", value);
        TTaskListForm form(nullptr, &store);
        EXPECT_EQ(form.Scheduler()->RunningVistaOrLater(), !*value) << value;
    }
    // The file name is shared by the whole process, so it is reset for the tests that run later.
    SettingsStore::SetFileName(QString());
}

// The wizard's "&Advanced..." on the first interface: the scheduler's pages of
// the new task, whose changed schedule the finish page shows and Finish saves.
TEST(TaskPropertiesFirstInterface, WizardAdvancedOpensTheSchedulersPages) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    scheduler.UseTaskScheduler1Only = true;
    scheduler.Refresh();
    TNewTaskWizard w(&scheduler);
    FillToDetails(w, "advanced", "Daily");
    // The time chosen on the details page differs from the one set in the pages, so the last check
    // can tell which of them was saved.
    w.Panels->DailyTime->setTime(QTime(2, 0));
    Next(w);
    Next(w);
    ASSERT_EQ(w.PageIndex(), 4);
    ASSERT_TRUE(w.btnAdvanced->isVisibleTo(&w));
    OnNextDialog(
        [](TTaskPropertiesDialog& pages) {
            EXPECT_EQ(pages.windowTitle(), "advanced Properties");
            pages.Panels->DailyTime->setTime(QTime(4, 45));
        },
        QDialogButtonBox::Ok);
    // Blocks until the queued steps have pressed OK. The finish page must then show the new time,
    // and SaveTask must store it instead of the 2:00 from the details page.
    w.btnAdvanced->click();
    EXPECT_TRUE(w.lblSchedule->text().contains("4:45") || w.lblSchedule->text().contains("04:45"))
        << w.lblSchedule->text().toStdString();
    w.SaveTask();
    EXPECT_EQ(SavedTrigger(store, "advanced").StartTime, QTime(4, 45));
}
