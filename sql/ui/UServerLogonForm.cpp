/*
 * Builds the logon dialog and moves values between its fields, the connection and the logon
 * option. ConnectionChanged fills the fields, preferring a connection that already names a server
 * over the stored option. On the way back ValidateInput writes the fields to the option and lets
 * the option judge them, and the base form writes them once more just before it connects. The file
 * variant reuses all of this and only hides the fields it has no use for.
 */
#include "sql/ui/UServerLogonForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "framework/ui/UUiServices.h"
#include "sql/UDBConnection.h"
#include "sql/UDBLogonOption.h"

namespace {
// Returns the control with its own type, so creating, naming and storing it fit in one expression.
// The names are more than labels: the base form looks its controls up by them.
template <class T>
T* Named(T* control, const char* name) {
    control->setObjectName(QLatin1String(name));
    return control;
}
// Covers the full range of TCP port numbers; QSpinBox moves a value outside it to the nearest end.
QSpinBox* PortBox(const char* name) {
    auto* box = Named(new QSpinBox, name);
    box->setRange(0, 65535);
    return box;
}
}  // namespace

TServerLogonForm::TServerLogonForm(QWidget* parent) : TDBLogonForm(parent) {
    setObjectName(QStringLiteral("DBLogonForm"));
    setWindowTitle(QStringLiteral("Database Logon"));
    // The controls are created without a parent. Adding the layouts to the dialog and the group
    // box gives them one, and that parent deletes them.
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    FServer = Named(new QLineEdit, "edtServer");
    FPort = PortBox("edtPort");
    FUserName = Named(new QLineEdit, "edtUserName");
    FPassword = Named(new QLineEdit, "edtPassword");
    FPassword->setEchoMode(QLineEdit::Password);
    FDatabase = Named(new QLineEdit, "edtDatabase");
    FSavePassword = Named(new QCheckBox(QStringLiteral("Save password")), "chkSavePassword");
    form->addRow(QStringLiteral("Server:"), FServer);
    form->addRow(QStringLiteral("Port:"), FPort);
    form->addRow(QStringLiteral("User name:"), FUserName);
    form->addRow(QStringLiteral("Password:"), FPassword);
    form->addRow(QString(), FSavePassword);
    form->addRow(QStringLiteral("Database:"), FDatabase);
    layout->addLayout(form);

    // The group's check box is itself the SSH switch: while it is off, Qt disables the fields
    // inside, but their text is kept.
    FUseSSH = Named(new QGroupBox(QStringLiteral("Connect through an SSH tunnel")), "chkUseSSH");
    FUseSSH->setCheckable(true);
    FUseSSH->setChecked(false);
    auto* ssh = new QFormLayout(FUseSSH);
    FSSHHost = Named(new QLineEdit, "edtSSHHost");
    FSSHPort = PortBox("edtSSHPort");
    FSSHPort->setValue(22);
    FSSHUserName = Named(new QLineEdit, "edtSSHUserName");
    FSSHPassword = Named(new QLineEdit, "edtSSHPassword");
    FSSHPassword->setEchoMode(QLineEdit::Password);
    FSSHKeyFile = Named(new QLineEdit, "edtSSHKeyFile");
    FSSHSavePassword = Named(new QCheckBox(QStringLiteral("Save SSH password")), "chkSSHSavePassword");
    ssh->addRow(QStringLiteral("SSH server:"), FSSHHost);
    ssh->addRow(QStringLiteral("SSH port:"), FSSHPort);
    ssh->addRow(QStringLiteral("SSH user:"), FSSHUserName);
    ssh->addRow(QStringLiteral("SSH password:"), FSSHPassword);
    ssh->addRow(QStringLiteral("Key file:"), FSSHKeyFile);
    ssh->addRow(QString(), FSSHSavePassword);
    layout->addWidget(FUseSSH);

    auto* buttons = new QHBoxLayout;
    // SetFormUseMode of the base form raises an exception if it does not find the label and the
    // two buttons under these exact names. It also connects their clicks, so only the close button
    // is connected here.
    auto* label = Named(new QLabel, "lblConnect");
    auto* connectButton = Named(new QPushButton(QStringLiteral("Connect")), "btnConnect");
    auto* helpButton = Named(new QPushButton(QStringLiteral("Help")), "btnHelp");
    auto* close = Named(new QPushButton(QStringLiteral("Close")), "btnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(label, 1);
    buttons->addWidget(connectButton);
    buttons->addWidget(helpButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

// Hidden controls still exist and still take part in ConnectionChanged and WriteToOption.
void TServerLogonForm::ShowFileOnly() {
    for (QWidget* w : std::initializer_list<QWidget*>{FServer, FPort, FUserName, FPassword, FSavePassword}) {
        w->hide();
        // This finds the main form layout, which sits under the dialog's outer layout, and not the
        // one in the SSH group. A row can be without a label, hence the null check.
        if (auto* form = findChild<QFormLayout*>())
            if (QWidget* label = form->labelForField(w))
                label->hide();
    }
    FUseSSH->hide();
}

// Passwords and SSH settings come from the option in every case, while server, port, user and
// database come from the connection if it names a server.
void TServerLogonForm::ConnectionChanged(TDBConnection* connection) {
    if (connection) {
        FServer->setText(connection->Server);
        FPort->setValue(connection->Port);
        FUserName->setText(connection->UserName);
        FDatabase->setText(connection->Database);
    }
    if (auto* option = dynamic_cast<TServerDBLogonOption*>(DBLogonOption)) {
        // An empty server name means the connection has not been set up yet, so the stored values
        // replace what was copied above. A stored port of 0 gives the default port, while a stored
        // 3307 is shown as it is.
        if (!connection || connection->Server.isEmpty()) {
            FServer->setText(option->Server);
            FPort->setValue(option->Port > 0 ? option->Port : option->DefaultPort());
            FUserName->setText(option->UserName);
            FDatabase->setText(option->Database);
        }
        FPassword->setText(option->Password);
        FSavePassword->setChecked(option->SavePassword);
        FUseSSH->setChecked(option->UseSSH);
        const TSSHConnectionOption& ssh = option->SSHOption();
        FSSHHost->setText(ssh.SSHHost);
        FSSHPort->setValue(ssh.SSHPort);
        FSSHUserName->setText(ssh.SSHUserName);
        FSSHPassword->setText(ssh.SSHPassword);
        FSSHKeyFile->setText(ssh.SSHKeyFile);
        FSSHSavePassword->setChecked(ssh.SSHSavePassword);
    }
}

bool TServerLogonForm::ValidateInput() {
    if (!DBLogonOption)
        return false;
    // Validate looks at the option and not at the controls, so the fields have to be written
    // first. The option keeps the entered values even when they are refused.
    WriteToOption(*DBLogonOption);
    if (DBLogonOption->Validate())
        return true;
    UiServices().ShowMessage(this, TUiServices::TMessageKind::Warning, DBLogonOption->ErrorText);
    return false;
}

// Names, hosts and paths lose blanks at their ends, which are easily pasted in by mistake; the
// passwords are taken exactly as typed, since a blank can be part of them.
void TServerLogonForm::WriteToOption(TDBLogonOption& option) {
    option.Password = FPassword->text();
    option.SavePassword = FSavePassword->isChecked();
    option.UseSSH = FUseSSH->isChecked();
    TSSHConnectionOption& ssh = option.SSHOption();
    ssh.SSHHost = FSSHHost->text().trimmed();
    ssh.SSHPort = FSSHPort->value();
    ssh.SSHUserName = FSSHUserName->text().trimmed();
    ssh.SSHPassword = FSSHPassword->text();
    ssh.SSHKeyFile = FSSHKeyFile->text().trimmed();
    ssh.SSHSavePassword = FSSHSavePassword->isChecked();
    // The common fields above are written for every option, the server fields only for an option
    // that has them.
    if (auto* server = dynamic_cast<TServerDBLogonOption*>(&option)) {
        server->Server = FServer->text().trimmed();
        server->Port = FPort->value();
        server->UserName = FUserName->text().trimmed();
        server->Database = FDatabase->text().trimmed();
    }
}

// The base constructor has already created every control, so they can be hidden here; the database
// field and the buttons remain.
TSqliteLogonForm::TSqliteLogonForm(QWidget* parent) : TServerLogonForm(parent) {
    ShowFileOnly();
    FUseSSH->setChecked(false);
}
