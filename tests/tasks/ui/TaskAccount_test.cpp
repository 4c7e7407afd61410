#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tasks/ui/UAccountDetails.h"
#include "tests/tasks/ui/TaskFormsSupport.h"

using namespace taskforms;

namespace {

// Opens the account dialog for the user name and password, lets act look at
// it and close it, and gives back what EditTaskAccount gave.
struct TAccountRun {
    bool Result = false;
    QString User;
    QString Password;
};
TAccountRun RunAccountDialog(const QString& user, const QString& password, const TTaskStore* store,
                             const std::function<void(TfrmTaskAccount&)>& act) {
    TAccountRun run{false, user, password};
    bool seen = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmTaskAccount*>(w); form && form->isVisible()) {
                seen = true;
                act(*form);
            }
    });
    run.Result = EditTaskAccount(nullptr, run.User, run.Password, store);
    EXPECT_TRUE(seen);
    return run;
}

}  // namespace

// The account dialog keeps the account it is given: the SYSTEM box checked
// for "system" in any letter case or two empty texts, changeable only by an
// administrator; OK gives back the edits (nothing for SYSTEM), Cancel leaves
// both as they were.
TEST(TaskAccount, KeepsTheGivenAccount) {
    const struct {
        const char* Case;
        QString User, Password;
        bool Admin, Ok;
        bool SystemChecked, SystemEnabled, FieldsEnabled;
        QString UserBack, PasswordBack;
    } cases[] = {
        {"SYSTEM in capitals", "SYSTEM", "", true, true, true, true, false, "", ""},
        {"two empty texts", "", "", true, true, true, true, false, "", ""},
        {"a user, not an administrator", "alice", "pw", false, true, false, false, true, "alice", "pw"},
        {"system, not an administrator", "system", "", false, true, true, false, false, "", ""},
        {"cancel", "alice", "pw", true, false, false, true, true, "alice", "pw"},
    };
    for (const auto& c : cases) {
        Answers answers;
        answers.Admin = c.Admin;
        const TAccountRun run = RunAccountDialog(c.User, c.Password, nullptr, [&](TfrmTaskAccount& form) {
            EXPECT_EQ(form.windowTitle(), "Task Account Details");
            EXPECT_EQ(form.edtUserName->text(), c.User) << c.Case;
            EXPECT_EQ(form.edtPassword->echoMode(), QLineEdit::Password) << c.Case;
            EXPECT_EQ(form.ckbUseSystem->isChecked(), c.SystemChecked) << c.Case;
            EXPECT_EQ(form.ckbUseSystem->isEnabled(), c.SystemEnabled) << c.Case;
            EXPECT_EQ(form.edtUserName->isEnabled(), c.FieldsEnabled) << c.Case;
            EXPECT_EQ(form.edtPassword->isEnabled(), c.FieldsEnabled) << c.Case;
            EXPECT_EQ(form.ckbShowPassword->isEnabled(), c.FieldsEnabled) << c.Case;
            EXPECT_FALSE(form.lblNotHeld->isVisibleTo(&form)) << c.Case;
            c.Ok ? form.accept() : form.reject();
        });
        EXPECT_EQ(run.Result, c.Ok) << c.Case;
        EXPECT_EQ(run.User, c.UserBack) << c.Case;
        EXPECT_EQ(run.Password, c.PasswordBack) << c.Case;
    }
}

// The two check boxes: "Show password" shows the characters; checking the
// SYSTEM box disables the user's fields and OK then gives two empty texts.
TEST(TaskAccount, ShowPasswordAndSystemBoxes) {
    Answers answers;
    const TAccountRun run = RunAccountDialog("bob", "secret", nullptr, [](TfrmTaskAccount& form) {
        form.ckbShowPassword->click();
        EXPECT_EQ(form.edtPassword->echoMode(), QLineEdit::Normal);
        form.ckbShowPassword->click();
        EXPECT_EQ(form.edtPassword->echoMode(), QLineEdit::Password);
        form.ckbUseSystem->click();
        EXPECT_FALSE(form.edtUserName->isEnabled());
        EXPECT_FALSE(form.lblPassword->isEnabled());
        form.accept();
    });
    EXPECT_TRUE(run.Result);
    EXPECT_EQ(run.User, "");
    EXPECT_EQ(run.Password, "");
}

// Over systemd user timers, which run as the user who made them and need no
// password, the dialog keeps the account it is given and shows the fields
// disabled with the reason.
TEST(TaskAccount, SystemdShowsWhatCannotBeKept) {
    Answers answers;
    testsupport::TempDir dir;
    const auto store = WorkingSystemd(dir.Path());
    const QString me = CurrentUserName();
    const TAccountRun run = RunAccountDialog(me, "", store.get(), [&](TfrmTaskAccount& form) {
        EXPECT_EQ(form.edtUserName->text(), me);
        for (QWidget* w : {static_cast<QWidget*>(form.edtUserName), static_cast<QWidget*>(form.edtPassword),
                           static_cast<QWidget*>(form.ckbShowPassword), static_cast<QWidget*>(form.ckbUseSystem)}) {
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            EXPECT_EQ(w->toolTip(), store->AccountNotHeld()) << w->objectName().toStdString();
        }
        EXPECT_FALSE(form.ckbUseSystem->isChecked());
        EXPECT_TRUE(form.lblNotHeld->isVisibleTo(&form));
        EXPECT_TRUE(form.lblNotHeld->text().endsWith(store->AccountNotHeld()));
        form.accept();
    });
    EXPECT_TRUE(run.Result);
    EXPECT_EQ(run.User, me);
    EXPECT_EQ(run.Password, "");
}
