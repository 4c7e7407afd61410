#pragma once
#include <QDialog>
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"
#include "sql/UDBLogon.h"
#include "sql/UFormUseMode.h"

class QLabel;
class QPushButton;
class TDBConnection;
class TDBLogonOption;
class TSSHConnection;
struct TSSHServerKey;

// The base of the database logon dialogs: the use modes, the connect or test
// button with its status label, the SSH tunnel (an unknown server key is shown
// with its SHA-256 fingerprint and stored only when the person accepts it),
// saving a successful logon in the settings store and a help page per type.
// A subclass lays out its fields and owns the controls named "lblConnect",
// "btnConnect" and "btnHelp".
// The tunnel and the option (SSHConnection, DBLogonOption) come from the
// logon that made the form.
class TDBLogonForm : public QDialog, public TObject, public TDBLogonFormLinks {
    QUORLANE_CLASS(TDBLogonForm)
public:
    explicit TDBLogonForm(QWidget* parent = nullptr);
    ~TDBLogonForm() override;

    // Raises "Can not find '<name>' in '<form>'" for a missing control.
    void SetFormUseMode(TFormUseMode mode);
    TFormUseMode FormUseMode() const { return FFormUseMode; }
    void SetConnection(TDBConnection* connection);
    TDBConnection* Connection() const { return FConnection; }

    virtual void ConnectionChanged(TDBConnection* connection) = 0;
    virtual void Connect();
    virtual bool ValidateInput() = 0;
    virtual void BeforeConnect() {}
    virtual QString GetErrorHint() const { return QString(); }
    virtual void WriteToOption(TDBLogonOption& option) = 0;

    void ConnectClick();
    // Raises the connection error followed by GetErrorHint.
    void TestConnection();
    void HelpClick();
    // "Source" or "Dest" when the application has two distinct databases, else empty.
    QString GetLogonRole() const;
    // "<provider in lower case, sql server as mssql>_logon.html".
    QString HelpTopic() const;
    // The question about a server key the known-hosts file lacks; true accepts it.
    bool AskUnknownServerKey(const TSSHServerKey& key);

    QLabel* StatusLabel() const { return FLabel; }
    QPushButton* ConnectButton() const { return FConnectButton; }
    QPushButton* HelpButton() const { return FHelpButton; }

protected:
    void DoConnect();

private:
    void SetStatus(const QString& text, const QString& colour);

    TFormUseMode FFormUseMode = fumConfig;
    TDBConnection* FConnection = nullptr;
    QLabel* FLabel = nullptr;
    QPushButton* FConnectButton = nullptr;
    QPushButton* FHelpButton = nullptr;
};

// The logon form of a database type (TDBObjectFactory::CreateLogonForm), as a form.
std::unique_ptr<TDBLogonForm> CreateLogonForm(const QString& databaseType);
