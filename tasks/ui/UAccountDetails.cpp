#include "tasks/ui/UAccountDetails.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/UOsInfo.h"

QString CurrentUserName() { return OsInfo::CurrentUserName(); }

TfrmTaskAccount::TfrmTaskAccount(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Task Account Details"));
    setObjectName(QStringLiteral("frmTaskAccount"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setReadOnly(true);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setEnabled(false);
    ckbShowPassword = new QCheckBox(QStringLiteral("&Show password"), this);
    ckbShowPassword->setObjectName(QStringLiteral("ckbShowPassword"));
    ckbShowPassword->setEnabled(false);
    form->addRow(QStringLiteral("&User name:"), edtUserName);
    form->addRow(QStringLiteral("&Password:"), edtPassword);
    form->addRow(QString(), ckbShowPassword);
    layout->addLayout(form);
    lblNote =
        new QLabel(QStringLiteral("Tasks run as the user who schedules them; no password is needed or stored."), this);
    lblNote->setWordWrap(true);
    layout->addWidget(lblNote);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    ckbUseSystem = new QCheckBox(QStringLiteral("Use SYSTEM &account (admin rights required!)"), this);
    ckbUseSystem->setObjectName(QStringLiteral("ckbUseSystem"));
    ckbUseSystem->setEnabled(false);  // system-wide tasks are not scheduled from here
    layout->addWidget(ckbUseSystem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ckbShowPassword, &QCheckBox::toggled, this, [this] { ckbShowPasswordClick(); });
    connect(ckbUseSystem, &QCheckBox::toggled, this, [this] { ckbUseSystemClick(); });
    resize(458, 154);
}

void TfrmTaskAccount::ckbShowPasswordClick() {
    edtPassword->setEchoMode(ckbShowPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TfrmTaskAccount::ckbUseSystemClick() {
    const bool own = !ckbUseSystem->isChecked();
    edtUserName->setEnabled(own);
}

bool EditTaskAccount(QWidget* parent, QString& userName, QString& password) {
    TfrmTaskAccount dialog(parent);
    dialog.edtUserName->setText(CurrentUserName());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    userName = dialog.edtUserName->text();
    password.clear();
    return true;
}
