#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tasks/UTaskScheduleText.h"
#include "tasks/ui/UProps.h"
#include "tests/tasks/ui/TaskFormsSupport.h"

using namespace taskforms;

namespace {
TTaskAction Mail() {
    TTaskAction a;
    a.ActionType = taSendEmail;
    a.MailSendFrom = "jobs@example.org";
    a.MailSendTo = "ops@example.org";
    a.MailSubject = "Converted";
    a.MailContent = "All rows.";
    a.MailServer = "smtp.example.org";
    return a;
}

TTaskAction Message() {
    TTaskAction a;
    a.ActionType = taShowMessage;
    a.MessTitle = "Done";
    a.MessText = "The conversion ran.";
    return a;
}

// Replaces the box's text as typing does.
void Type(QPlainTextEdit* box, const QString& text) {
    QTextCursor cursor = box->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

}  // namespace

// The actions grid lists every action with its kind; the panel under it is
// the chosen action's, filled from it (an e-mail's also under the kind's
// other spelling), and OK keeps what was edited in each.
TEST(TaskProperties, ActionsGridShowsThePanelOfEachKind) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskDefinition d;
    d.Name = "acts";
    d.Actions = {TTaskAction::Program("/bin/echo", "hi", "/tmp"), Mail(), Message()};
    d.Triggers = {DailyAt(QTime(6, 0))};
    store.Save(d);
    TTaskScheduler scheduler(&store);
    TTaskItem* task = OpenOnly(scheduler);
    {
        TPropsDlg dialog(task);
        ASSERT_EQ(dialog.StringGrid1->rowCount(), 3);
        EXPECT_EQ(dialog.StringGrid1->horizontalHeaderItem(0)->text(), "Action");
        EXPECT_EQ(dialog.StringGrid1->horizontalHeaderItem(1)->text(), "Details");
        EXPECT_EQ(dialog.StringGrid1->item(0, 0)->text(), "Start a programm");
        EXPECT_EQ(dialog.StringGrid1->item(0, 1)->text(), "/bin/echo hi");
        EXPECT_EQ(dialog.StringGrid1->item(1, 0)->text(), "Send e-mail");
        const struct {
            int Row;
            QWidget* Panel;
        } panels[] = {{1, dialog.PanelExec}, {2, dialog.PanelEMail}, {3, dialog.PanelMessageBox}};
        for (const auto& p : panels) {
            dialog.StringGrid1->setCurrentCell(p.Row - 1, 0);
            EXPECT_EQ(task->CurrentAction(), p.Row);
            for (QWidget* panel : {dialog.PanelExec, dialog.PanelEMail, dialog.PanelMessageBox})
                EXPECT_EQ(panel->isVisibleTo(&dialog), panel == p.Panel) << p.Row;
        }
        dialog.StringGrid1->setCurrentCell(0, 0);
        EXPECT_EQ(dialog.edtExecName->text(), "/bin/echo");
        EXPECT_EQ(dialog.edtExecParameters->text(), "hi");
        EXPECT_EQ(dialog.edtExecStartIn->text(), "/tmp");
        dialog.edtExecParameters->setText("hello");
        dialog.StringGrid1->setCurrentCell(1, 0);
        EXPECT_EQ(dialog.edtMailFrom->text(), "jobs@example.org");
        EXPECT_EQ(dialog.edtMailTo->text(), "ops@example.org");
        EXPECT_EQ(dialog.edtMailSubject->text(), "Converted");
        EXPECT_EQ(dialog.memMailMessage->toPlainText(), "All rows.");
        EXPECT_EQ(dialog.edtMailServer->text(), "smtp.example.org");
        dialog.edtMailSubject->setText("Converted again");
        dialog.StringGrid1->setCurrentCell(2, 0);
        EXPECT_EQ(dialog.edtMessTitle->text(), "Done");
        EXPECT_EQ(dialog.memMessText->toPlainText(), "The conversion ran.");
        dialog.memMessText->setPlainText("Finished.");
        dialog.SaveVistaTask();
        EXPECT_EQ(task->CurrentAction(), 1);
    }
    task->Deactivate(true);
    const QList<TTaskAction> saved = SavedTask(store, "acts").Actions;
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved[0], TTaskAction::Program("/bin/echo", "hello", "/tmp"));
    TTaskAction mail = Mail();
    mail.MailSubject = "Converted again";
    EXPECT_EQ(saved[1], mail);
    EXPECT_EQ(saved[2].MessText, "Finished.");
}

// A systemd task starts one program: its grid row and panel; the e-mail and
// message panels, which a timer's service cannot run, are disabled with the
// reason. The edited program is what the unit runs.
TEST(TaskProperties, SystemdTaskShowsItsProgram) {
    Answers answers;
    testsupport::TempDir dir;
    const auto store = WorkingSystemd(dir.Path());
    TTaskDefinition d;
    d.Name = "unit";
    d.Actions = {TTaskAction::Program("/bin/echo", "one", dir.Path())};
    d.Triggers = {DailyAt(QTime(2, 0))};
    store->Save(d);
    TTaskScheduler scheduler(store.get());
    TTaskItem* task = OpenOnly(scheduler);
    {
        TPropsDlg dialog(task);
        ASSERT_EQ(dialog.StringGrid1->rowCount(), 1);
        EXPECT_EQ(dialog.StringGrid1->item(0, 1)->text(), "/bin/echo one");
        EXPECT_TRUE(dialog.PanelExec->isVisibleTo(&dialog));
        for (QWidget* panel : {dialog.PanelEMail, dialog.PanelMessageBox}) {
            EXPECT_FALSE(panel->isEnabled());
            EXPECT_EQ(panel->toolTip(), store->OtherActionsNotHeld());
        }
        dialog.edtExecName->setText("/bin/printf");
        dialog.SaveVistaTask();
    }
    task->Deactivate(true);
    EXPECT_TRUE(
        testsupport::ReadBytes(dir.File("quorlane-unit.service")).contains("ExecStart=\"/bin/printf\" \"one\"\n"));
}

// "Binary Data:" shows the task's data as lines of text; the data is written
// back only when the box was edited, so bytes that are no text stay as they
// are, and an emptied box keeps the data.
TEST(TaskProperties, BinaryDataKeptAsItIs) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskDefinition d;
    d.Name = "data";
    d.Actions = {TTaskAction::Program("/bin/true")};
    d.BinaryData = QByteArray("line one\nline two\xff", 18);
    store.Save(d);
    TTaskScheduler scheduler(&store);
    const struct {
        const char* Case;
        std::function<void(TPropsDlg&)> Edit;
        QByteArray Saved;
    } cases[] = {
        {"unedited", [](TPropsDlg&) {}, d.BinaryData},
        {"emptied", [](TPropsDlg& dialog) { Type(dialog.memBinaryData, ""); }, d.BinaryData},
        {"edited", [](TPropsDlg& dialog) { Type(dialog.memBinaryData, "first\nsecond"); }, "first\nsecond"},
    };
    for (const auto& c : cases) {
        TTaskItem* task = OpenOnly(scheduler);
        {
            TPropsDlg dialog(task);
            EXPECT_TRUE(dialog.memBinaryData->toPlainText().startsWith("line one\nline two")) << c.Case;
            c.Edit(dialog);
            dialog.SaveVistaTask();
        }
        task->Deactivate(true);
        EXPECT_EQ(SavedTask(store, "data").BinaryData, c.Saved) << c.Case;
        if (c.Saved != d.BinaryData)
            store.Save(d);
    }
}

// OK asks for the account when the task is to run whether or not its user is
// logged on; a cancelled question keeps the account and saves the rest.
TEST(TaskProperties, AccountAskedOnOk) {
    const struct {
        const char* Case;
        bool NeedLogon, AccountYes;
        QStringList Asked;
        QString Account;
    } cases[] = {
        {"logged on only", true, true, {}, "erin"},
        {"confirmed", false, true, {"erin"}, "dave"},
        {"cancelled", false, false, {"erin"}, "erin"},
    };
    for (const auto& c : cases) {
        Answers answers;
        answers.AccountYes = c.AccountYes;
        answers.AccountUser = "dave";
        TMemoryTaskStore store;
        TTaskDefinition d;
        d.Name = "acct";
        d.Actions = {TTaskAction::Program("/bin/true")};
        d.AccountName = "erin";
        if (c.NeedLogon)
            d.VistaFlags |= TaskFlagBit(tfvNeedLogon);
        store.Save(d);
        TTaskScheduler scheduler(&store);
        TTaskItem* task = OpenOnly(scheduler);
        {
            TPropsDlg dialog(task);
            EXPECT_EQ(dialog.clbFlags->item(tfvNeedLogon)->checkState() == Qt::Checked, c.NeedLogon) << c.Case;
            dialog.memComments->setPlainText("saved");
            dialog.SaveVistaTask();
        }
        task->Deactivate(true);
        EXPECT_EQ(answers.AccountsAsked, c.Asked) << c.Case;
        EXPECT_EQ(SavedTask(store, "acct").AccountName, c.Account) << c.Case;
        EXPECT_EQ(SavedTask(store, "acct").Comment, "saved") << c.Case;
    }
}

// The run times on the "Schedule" tab: the long time, ", " and the long date.
TEST(TaskProperties, RunTimesInTheLongFormat) {
    Answers answers;
    TMemoryTaskStore store;
    TTaskDefinition d;
    d.Name = "ran";
    d.Actions = {TTaskAction::Program("/bin/true")};
    d.Triggers = {DailyAt(QTime(6, 0))};
    store.Save(d);
    store.Run("ran");
    TTaskScheduler scheduler(&store);
    TTaskItem* task = OpenOnly(scheduler);
    {
        TPropsDlg dialog(task);
        EXPECT_EQ(dialog.lblLastRun->text(), LongRunTimeText(task->MostRecentRunTime()));
        EXPECT_TRUE(dialog.lblLastRun->text().contains(", ")) << dialog.lblLastRun->text().toStdString();
        EXPECT_EQ(dialog.lblNextRun->text(), "Never");
    }
    task->Deactivate(false);
}
