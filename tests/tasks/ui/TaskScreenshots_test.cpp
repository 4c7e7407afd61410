/*
 * Draws the task dialogs in chosen states and saves a picture of each. A single test stores one
 * daily task in a temporary folder, then opens the list, the wizard, the properties and the
 * account dialog in separate blocks over that same store. The store's systemctl is a function with
 * canned answers, so the dialogs show run times without a real timer. The pictures are not
 * compared with anything; the assertions only make sure that there is a task or dialog to draw.
 */
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "tasks/ui/UAccountDetails.h"
#include "tasks/ui/UProps.h"
#include "tasks/ui/UTaskList.h"
#include "tasks/ui/UTaskPropertiesDialog.h"
#include "tasks/ui/UTriggerPanels.h"
#include "tests/tasks/ui/TaskFormsSupport.h"

using namespace taskforms;

namespace {

void Save(QWidget& w, const QString& name) { testsupport::SaveScreenshot(w, name); }

// systemctl as a running user manager answers it: a timer that ran this
// morning and runs again tomorrow.
std::unique_ptr<TSystemdTaskStore> RunningSystemd(const QString& folder) {
    // Each command reports that it started and exited with 0, but only "show" gets any output.
    return std::make_unique<TSystemdTaskStore>(folder, [](const QStringList& args) {
        Process::TRunResult r;
        r.Started = true;
        r.ExitCode = 0;
        if (args.value(0) == "show") {
            const QDate today = QDate::currentDate();
            const qint64 last = QDateTime(today, QTime(6, 0)).toSecsSinceEpoch();
            const qint64 next = QDateTime(today.addDays(1), QTime(6, 0)).toSecsSinceEpoch();
            // The empty line splits the answer into two property blocks: the first has the run
            // times and is active, the second is inactive. Chained arg() calls fill the lowest
            // marker first, so next must come before last.
            r.Output = QStringLiteral(
                           "NextElapseUSecRealtime=@%1\nLastTriggerUSec=@%2\nActiveState=active\n\n"
                           "ActiveState=inactive\n")
                           .arg(next)
                           .arg(last);
        }
        return r;
    });
}

}  // namespace

// Pictures of the task list, each page of the new-task wizard, each tab of a
// task's properties and the account dialog, over systemd user timers; the
// folder is printed. Under Xvfb (scripts/make-screenshots.sh) they are drawn by X.
TEST(ScreenshotsOfTheTaskDialogs, ListWizardPropertiesAccount) {
    Answers answers;
    answers.Admin = false;
    testsupport::TempDir dir;
    const auto store = RunningSystemd(dir.Path());
    TTaskDefinition task;
    task.Name = "Nightly orders";
    task.Actions = {TTaskAction::Program("/home/user/orders.sh", "", "/home/user")};
    task.Creator = "user";
    task.Comment = "Converts the day's orders.";
    TTaskTrigger daily = DailyAt(QTime(6, 0));
    daily.Interval = 120;
    daily.Duration = 1440;
    task.Triggers = {daily};
    // Must come before the blocks below: the list selects its first row without a check, and the
    // properties blocks look the task up by name.
    store->Save(task);
    {
        TTaskListForm list(nullptr, store.get());
        list.ListView->topLevelItem(0)->setSelected(true);
        Save(list, "task-list");
    }
    {
        TTaskScheduler scheduler(store.get());
        scheduler.Refresh();
        TNewTaskWizard wizard(&scheduler);
        wizard.edtApplication->setText("/home/user/weekly.sh");
        Save(wizard, "task-wizard-1-program");
        Next(wizard);
        wizard.edtTaskName->setText("Weekly report");
        wizard.ComboBox1->setCurrentIndex(wizard.ComboBox1->findText("When I log on"));
        Save(wizard, "task-wizard-2-name");
        // The log-on trigger was only for the previous picture. An event trigger has no details
        // page, so Daily must be chosen before Next for the third picture to show one.
        wizard.ComboBox1->setCurrentIndex(wizard.ComboBox1->findText("Daily"));
        Next(wizard);
        Save(wizard, "task-wizard-3-details");
        Next(wizard);
        Save(wizard, "task-wizard-4-account");
        Next(wizard);
        Save(wizard, "task-wizard-5-finish");
        wizard.CancelTask();
    }
    {
        TTaskScheduler scheduler(store.get());
        scheduler.Refresh();
        TTaskItem* item = scheduler.ActivateTask("Nightly orders");
        ASSERT_NE(item, nullptr);
        TPropsDlg props(item);
        // The names follow the order of the tabs, and each tab needs one because the loop runs to
        // the tab count. Index 1, for example, saves "task-properties-schedule".
        const char* const tabs[] = {"task", "schedule", "settings", "custom"};
        for (int i = 0; i < props.Tabs->count(); ++i) {
            props.Tabs->setCurrentIndex(i);
            Save(props, QStringLiteral("task-properties-%1").arg(QLatin1String(tabs[i])));
        }
        item->Deactivate(false);
    }
    {
        // The first interface's face, and the scheduler's own pages it opens.
        TTaskScheduler scheduler(store.get());
        scheduler.UseTaskScheduler1Only = true;
        scheduler.Refresh();
        TTaskItem* item = scheduler.ActivateTask("Nightly orders");
        ASSERT_NE(item, nullptr);
        TPropsDlg props(item);
        const char* const tabs[] = {"task", "schedule", "settings"};
        for (int i = 0; i < 3; ++i) {
            props.Tabs->setCurrentIndex(i);
            Save(props, QStringLiteral("task-properties-xp-%1").arg(QLatin1String(tabs[i])));
        }
        // Queued before the click below, because the click opens a modal dialog and does not
        // return until it closes. The timer fires inside that dialog's event loop, takes both
        // pictures, and reject() then lets the click return.
        QTimer::singleShot(0, [] {
            // Null both when no modal dialog is open and when the open one is of another type.
            auto* pages = dynamic_cast<TTaskPropertiesDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(pages, nullptr);
            pages->Tabs->setCurrentIndex(0);
            Save(*pages, "task-pages-schedule");
            pages->Tabs->setCurrentIndex(1);
            Save(*pages, "task-pages-settings");
            pages->reject();
        });
        props.btnEdit->click();
        item->Deactivate(false);
    }
    {
        TfrmTaskAccount account;
        account.edtUserName->setText(CurrentUserName());
        account.ckbUseSystem->setEnabled(false);
        // This dialog is built without the store, so the disabled box and the reason text are set
        // by hand.
        account.ShowNotHeld(store->AccountNotHeld());
        Save(account, "task-account");
    }
    std::printf("Screenshots: %s\n", qPrintable(testsupport::ScreenshotFolder()));
}
