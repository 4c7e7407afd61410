/*
 * Asks for the account a task runs under. EditTaskAccount fills the dialog's public controls from
 * the caller's strings, lets ShowNotHeld lock what the store cannot keep, runs the dialog and
 * copies the result back only after OK. Whether the name and password fields are usable depends on
 * both the SYSTEM box and FHeld, and ckbUseSystemClick is the one place that combines them.
 */
#include "tasks/ui/UAccountDetails.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/UOsInfo.h"
#include "platform/UTaskStore.h"
#include "tasks/ui/UTaskDialogs.h"

QString CurrentUserName() { return OsInfo::CurrentUserName(); }

TfrmTaskAccount::TfrmTaskAccount(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Task Account Details"));
    setObjectName(QStringLiteral("frmTaskAccount"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    lblUserName = new QLabel(QStringLiteral("&User name:"), this);
    lblUserName->setBuddy(edtUserName);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    lblPassword = new QLabel(QStringLiteral("&Password:"), this);
    lblPassword->setBuddy(edtPassword);
    ckbShowPassword = new QCheckBox(QStringLiteral("&Show password"), this);
    ckbShowPassword->setObjectName(QStringLiteral("ckbShowPassword"));
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(edtUserName, 0, 1, 1, 2);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(edtPassword, 1, 1);
    grid->addWidget(ckbShowPassword, 1, 2);
    layout->addLayout(grid);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    ckbUseSystem = new QCheckBox(QStringLiteral("Use SYSTEM &account (admin rights required!)"), this);
    ckbUseSystem->setObjectName(QStringLiteral("ckbUseSystem"));
    layout->addWidget(ckbUseSystem);
    lblNotHeld = new QLabel(this);
    lblNotHeld->setObjectName(QStringLiteral("lblNotHeld"));
    lblNotHeld->setWordWrap(true);
    lblNotHeld->hide();
    layout->addWidget(lblNotHeld);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The toggled signal also fires when code changes a box, so the setChecked call in
    // EditTaskAccount updates the fields just as a click does.
    connect(ckbShowPassword, &QCheckBox::toggled, this, [this] { ckbShowPasswordClick(); });
    connect(ckbUseSystem, &QCheckBox::toggled, this, [this] { ckbUseSystemClick(); });
    resize(458, 154);
}

void TfrmTaskAccount::ckbShowPasswordClick() {
    edtPassword->setEchoMode(ckbShowPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

// FHeld takes part so that clearing the SYSTEM box cannot enable fields whose values the store
// would not keep.
void TfrmTaskAccount::ckbUseSystemClick() {
    const bool own = !ckbUseSystem->isChecked() && FHeld;
    for (QWidget* w :
         {static_cast<QWidget*>(lblUserName), static_cast<QWidget*>(edtUserName), static_cast<QWidget*>(lblPassword),
          static_cast<QWidget*>(edtPassword), static_cast<QWidget*>(ckbShowPassword)})
        w->setEnabled(own);
}

// With an empty reason the SYSTEM box keeps the enabled state that EditTaskAccount gave it from
// the administrator check. With a reason, the box is disabled and the text appears both as
// tooltips and in the label. The height only grows.
void TfrmTaskAccount::ShowNotHeld(const QString& why) {
    FHeld = why.isEmpty();
    if (!FHeld) {
        ckbUseSystem->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(edtUserName), static_cast<QWidget*>(edtPassword),
                           static_cast<QWidget*>(ckbShowPassword), static_cast<QWidget*>(ckbUseSystem)})
            w->setToolTip(why);
        lblNotHeld->setText(TaskDialogs::NotHeldText(
            {TaskDialogs::NotHeldLine(QStringLiteral("Another user, a password, the SYSTEM account"), why)}));
    }
    lblNotHeld->setVisible(!FHeld);
    // Needed even if the box did not change: setting an unchecked box to unchecked sends no
    // signal, and the fields would not follow the new FHeld.
    ckbUseSystemClick();
    // The wrapped reason takes the room it needs.
    resize(width(), qMax(height(), heightForWidth(width())));
}

bool EditTaskAccount(QWidget* parent, QString& userName, QString& password, const TTaskStore* store) {
    TfrmTaskAccount dialog(parent);
    dialog.ckbUseSystem->setEnabled(TaskDialogs::IsUserAnAdmin());
    dialog.edtUserName->setText(userName);
    dialog.edtPassword->setText(password);
    // Recognises both forms of the SYSTEM account. A task whose account reads "SYSTEM" opens with
    // the box checked, OK returns two empty strings, and SetAccountInformation turns those into
    // "SYSTEM" again.
    dialog.ckbUseSystem->setChecked((userName.isEmpty() && password.isEmpty()) ||
                                    userName.toLower() == QLatin1String("system"));
    dialog.ShowNotHeld(store ? store->AccountNotHeld() : QString());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A disabled box still counts by its check mark, so a user who may not change it keeps the
    // SYSTEM account on OK.
    if (dialog.ckbUseSystem->isChecked()) {
        userName.clear();
        password.clear();
    } else {
        userName = dialog.edtUserName->text();
        password = dialog.edtPassword->text();
    }
    return true;
}
