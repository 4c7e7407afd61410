#pragma once
#include "sql/ui/UDBLogonForm.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

// The logon dialog of a database on a server: server, port, user, password,
// database, the save-password choice and the SSH tunnel settings.
class TServerLogonForm : public TDBLogonForm {
    QUORLANE_CLASS(TServerLogonForm)
public:
    explicit TServerLogonForm(QWidget* parent = nullptr);

    void ConnectionChanged(TDBConnection* connection) override;
    bool ValidateInput() override;
    void WriteToOption(TDBLogonOption& option) override;

protected:
    // Hides what a database file does not have (server, port, user, SSH).
    void ShowFileOnly();

    QLineEdit* FServer;
    QSpinBox* FPort;
    QLineEdit* FUserName;
    QLineEdit* FPassword;
    QLineEdit* FDatabase;
    QCheckBox* FSavePassword;
    QGroupBox* FUseSSH;
    QLineEdit* FSSHHost;
    QSpinBox* FSSHPort;
    QLineEdit* FSSHUserName;
    QLineEdit* FSSHPassword;
    QLineEdit* FSSHKeyFile;
    QCheckBox* FSSHSavePassword;
};

class TPostgresLogonForm : public TServerLogonForm {
    QUORLANE_CLASS(TPostgresLogonForm)
};

class TMysqlLogonForm : public TServerLogonForm {
    QUORLANE_CLASS(TMysqlLogonForm)
};

class TSqliteLogonForm : public TServerLogonForm {
    QUORLANE_CLASS(TSqliteLogonForm)
public:
    explicit TSqliteLogonForm(QWidget* parent = nullptr);
};
