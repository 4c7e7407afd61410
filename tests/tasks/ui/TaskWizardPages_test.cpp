#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tasks/ui/UAccountDetails.h"
#include "tasks/ui/UTriggerPanels.h"
#include "tests/tasks/ui/TaskFormsSupport.h"

using namespace taskforms;

namespace {
QStringList LabelTexts(QWidget* page) {
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}
}  // namespace

// Over systemd user timers the wizard offers every trigger, those a timer
// cannot hold greyed out with the reason, and its account page shows the
// user, with the password box disabled with its reason: the timer runs as
// the user who made it. A task made through it runs as that user.
TEST(NewTaskWizard, SystemdShowsWhatATimerCannotHold) {
    Answers answers;
    testsupport::TempDir dir;
    const auto store = WorkingSystemd(dir.Path());
    TTaskScheduler scheduler(store.get());
    scheduler.Refresh();
    TNewTaskWizard w(&scheduler);
    const QStringList items = {"One time only",
                               "Daily",
                               "Weekly",
                               "Monthly",
                               "Wen my computer starts",
                               "When I log on",
                               "Wnen Idle",
                               "On connection to user session",
                               "On disconnect from user session",
                               "On workstation lock",
                               "On workstation unlock"};
    ASSERT_EQ(w.ComboBox1->count(), items.size());
    const auto* model = qobject_cast<QStandardItemModel*>(w.ComboBox1->model());
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(w.ComboBox1->itemText(i), items[i]);
        EXPECT_EQ(model->item(i)->isEnabled(), i < 6) << i;
        EXPECT_EQ(model->item(i)->toolTip(), i < 6 ? QString() : store->TriggerNotHeld(ttOnIdle)) << i;
    }
    EXPECT_TRUE(w.lblTriggerNotHeld->text().endsWith(store->TriggerNotHeld(ttOnIdle)));
    EXPECT_TRUE(w.btnAdvanced->isHidden());  // the property pages of the first interface

    QWidget* account = w.Pages->widget(3);
    EXPECT_EQ(account->objectName(), "Account Info");
    EXPECT_TRUE(LabelTexts(account).contains("Enter the user n&ame:"));
    EXPECT_TRUE(LabelTexts(account).contains("Enter the &password:"));
    EXPECT_EQ(w.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.edtUserName->text(), CurrentUserName());
    for (QLineEdit* edit : {w.edtUserName, w.edtPassword}) {
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_EQ(edit->toolTip(), store->AccountNotHeld());
    }
    EXPECT_TRUE(w.lblAccountNotHeld->text().endsWith(store->AccountNotHeld()));

    FillToDetails(w, "nightly", "When I log on");
    EXPECT_TRUE(w.RadioButton8->isChecked());  // only the user's own log-on
    EXPECT_FALSE(w.RadioButton7->isEnabled());
    ASSERT_EQ(w.PageIndex(), 3);
    Next(w);
    ASSERT_EQ(w.PageIndex(), 4);
    const TTaskDefinition saved = SavedTask(*store, "nightly");
    EXPECT_EQ(saved.AccountName, CurrentUserName());
    EXPECT_EQ(saved.Triggers.value(0).UserName, CurrentUserName());
}

// The user and connection groups of the task-name page follow the trigger
// chosen, and what they hold goes into the trigger of an event.
TEST(NewTaskWizard, EventTriggerGroups) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    const struct {
        const char* Item;
        bool User, Connection;
    } shown[] = {{"Daily", false, false},
                 {"Wen my computer starts", false, false},
                 {"When I log on", true, false},
                 {"Wnen Idle", false, false},
                 {"On connection to user session", true, true},
                 {"On disconnect from user session", true, true},
                 {"On workstation lock", true, false},
                 {"On workstation unlock", true, false}};
    TNewTaskWizard w(&scheduler);
    Next(w);
    EXPECT_FALSE(w.grpUser->isVisibleTo(&w));
    EXPECT_TRUE(w.RadioButton7->isChecked());
    EXPECT_TRUE(w.rbRemote->isChecked());
    for (const auto& c : shown) {
        w.ComboBox1->setCurrentIndex(w.ComboBox1->findText(c.Item));
        EXPECT_EQ(w.grpUser->isVisibleTo(&w), c.User) << c.Item;
        EXPECT_EQ(w.grpConnection->isVisibleTo(&w), c.Connection) << c.Item;
    }
    EXPECT_FALSE(w.edtTriggerUser->isEnabled());
    w.RadioButton8->click();
    EXPECT_TRUE(w.edtTriggerUser->isEnabled());

    const struct {
        const char* Item;
        bool Specific, Local;
        TTriggerType Type;
        QString User;
        int Connection;
    } made[] = {{"On connection to user session", true, true, ttOnConnect, "bob", 1},
                {"When I log on", false, false, ttAtLogon, "", 2}};
    for (const auto& c : made) {
        TNewTaskWizard wizard(&scheduler);
        wizard.edtApplication->setText("/usr/bin/true");
        Next(wizard);
        wizard.edtTaskName->setText(c.Item);
        wizard.ComboBox1->setCurrentIndex(wizard.ComboBox1->findText(c.Item));
        (c.Specific ? wizard.RadioButton8 : wizard.RadioButton7)->click();
        wizard.edtTriggerUser->setText("bob");
        (c.Local ? wizard.rbLocal : wizard.rbRemote)->click();
        Next(wizard);
        ASSERT_EQ(wizard.PageIndex(), 3) << c.Item;  // no details for an event
        Next(wizard);
        const TTaskTrigger t = SavedTrigger(store, c.Item);
        EXPECT_EQ(t.TriggerType, c.Type) << c.Item;
        EXPECT_EQ(t.UserName, c.User) << c.Item;
        EXPECT_EQ(t.ConnectionType, c.Connection) << c.Item;
    }
}

// The account page: the name and password, cleaned of blanks and control
// characters, become the task's account (the password is not kept), the task
// no longer waits for its user to log on, and an empty name keeps the page.
TEST(NewTaskWizard, AccountPageSetsTheAccount) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskDefinition old;
    old.Name = "job";
    old.Actions = {TTaskAction::Program("/bin/old")};
    old.VistaFlags = kDefaultTaskFlags | TaskFlagBit(tfvNeedLogon);
    store.Save(old);
    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    TNewTaskWizard w(&scheduler);
    FillToDetails(w, "job", "Wen my computer starts");
    ASSERT_EQ(w.PageIndex(), 3);
    EXPECT_EQ(w.edtUserName->text(), CurrentUserName());
    EXPECT_TRUE(w.edtPassword->isEnabled());
    w.edtUserName->setText(" \t ");
    Next(w);
    EXPECT_EQ(w.PageIndex(), 3);
    w.edtUserName->setText("");
    EXPECT_FALSE(w.btnNext->isEnabled());
    w.edtUserName->setText(" carol\t");
    w.edtPassword->setText("pw");
    Next(w);
    EXPECT_EQ(w.PageIndex(), 4);
    const TTaskDefinition saved = SavedTask(store, "job");
    EXPECT_EQ(saved.AccountName, "carol");
    EXPECT_FALSE(saved.VistaFlags & TaskFlagBit(tfvNeedLogon));
}

// On the scheduler's first interface the trigger list holds the time
// triggers, start-up and log-on only, and the account page makes the task
// run only while its user is logged on.
TEST(NewTaskWizard, FirstInterfaceListsSixTriggersAndRunsOnlyWhenLoggedOn) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    scheduler.UseTaskScheduler1Only = true;
    scheduler.Refresh();
    TNewTaskWizard w(&scheduler);
    QStringList items;
    for (int i = 0; i < w.ComboBox1->count(); ++i)
        items << w.ComboBox1->itemText(i);
    EXPECT_EQ(items,
              QStringList({"One time only", "Daily", "Weekly", "Monthly", "Wen my computer starts", "When I log on"}));
    FillToDetails(w, "job", "Wen my computer starts");
    ASSERT_EQ(w.PageIndex(), 3);
    w.edtUserName->setText("carol");
    w.edtPassword->setText("pw");
    Next(w);
    EXPECT_EQ(w.PageIndex(), 4);
    const TTaskDefinition saved = SavedTask(store, "job");
    EXPECT_EQ(saved.AccountName, "carol");
    EXPECT_TRUE(saved.VistaFlags & TaskFlagBit(tfvNeedLogon));
    EXPECT_EQ(saved.Triggers.value(0).TriggerType, ttAtStartup);
}

// "Run with highest privileges" is an administrator's choice.
TEST(NewTaskWizard, HighestPrivilegesForAnAdministrator) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskScheduler scheduler(&store);
    scheduler.Refresh();
    for (const bool admin : {false, true}) {
        answers.Admin = admin;
        TNewTaskWizard w(&scheduler);
        EXPECT_FALSE(w.chkHighest->isHidden());
        EXPECT_EQ(w.chkHighest->isEnabled(), admin);
        w.chkHighest->setChecked(true);
        w.UpdateButtons();
        EXPECT_EQ(w.chkHighest->isChecked(), admin);
        const QString name = admin ? "admin" : "user";
        FillToDetails(w, name, "When I log on");
        Next(w);
        EXPECT_EQ(SavedTask(store, name).RunLevel, admin ? 1 : 0);
    }
}

// Names and folders a user can type reach the units and come back unchanged:
// the task's name is one argument of the program, and a folder ending in a
// backslash, holding a line break or blanks at its ends keeps the unit's
// lines whole (systemd-analyze reads them).
TEST(NewTaskWizard, NamesAndFoldersReachTheUnitsUnchanged) {
    struct TCase {
        const char* Name;
        const char* Folder;
    } cases[] = {
        {"Bob's export", "work"},
        {"night  run \"x\"", "dir\\"},
        {"ends with\\", "two\nlines"},
        {"50% $HOME", " blank at the ends "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Answers answers;
        testsupport::TempDir dir;
        const QString folder = dir.File(QString::fromUtf8(c.Folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        const auto store = WorkingSystemd(dir.Path());
        TTaskScheduler scheduler(store.get());
        scheduler.Refresh();
        TNewTaskWizard w(&scheduler);
        EXPECT_EQ(w.edtApplication->text(), QCoreApplication::applicationFilePath());
        w.edtParameters->setText("session='my job.qlx'");
        w.edtWorkDir->setText(folder);
        Next(w);
        w.edtTaskName->setText(QString::fromUtf8(c.Name));
        w.ComboBox1->setCurrentIndex(w.ComboBox1->findText("When I log on"));
        Next(w);
        Next(w);
        ASSERT_EQ(w.PageIndex(), 4) << answers.Asked.join(u'\n').toStdString();
        const TTaskDefinition saved = SavedTask(*store, QString::fromUtf8(c.Name));
        ASSERT_EQ(saved.Actions.size(), 1);
        EXPECT_EQ(saved.Actions[0].ApplicationName, QCoreApplication::applicationFilePath());
        EXPECT_EQ(SplitArguments(saved.Actions[0].Parameters), (QStringList{"session=my job.qlx", c.Name}));
        EXPECT_EQ(saved.Actions[0].WorkingDirectory, folder);

        const QString base = dir.File(TSystemdTaskStore::UnitBaseName(QString::fromUtf8(c.Name)));
        QProcess verify;
        verify.start("systemd-analyze", {"verify", "--man=no", base + ".service", base + ".timer"});
        ASSERT_TRUE(verify.waitForFinished(60000));
        const QString out = QString::fromUtf8(verify.readAllStandardOutput() + verify.readAllStandardError());
        EXPECT_EQ(verify.exitCode(), 0) << out.toStdString();
        EXPECT_FALSE(out.contains(QFileInfo(base).fileName())) << out.toStdString();  // no complaint about our units
    }
}
