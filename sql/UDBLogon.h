#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/src/base/UObject.h"

class TDBConnection;
class TDBLogonOption;
class TSSHConnection;

// What a logon hands its logon form: the tunnel and the logon option. The
// window's logon forms (TDBLogonForm) carry them.
class TDBLogonFormLinks {
public:
    virtual ~TDBLogonFormLinks() = default;
    TSSHConnection* SSHConnection = nullptr;
    TDBLogonOption* DBLogonOption = nullptr;
};

// Opens the connection to one database: holds the connection, the SSH tunnel
// and the logon option of one database type, and logs on with the settings of
// an INI section or of the command line, through the tunnel when the option
// asks for it. A password that the settings lack is taken from the settings
// store when the person saved it there for this server. Where the window runs,
// the logon also holds the logon form of its type, given the tunnel and the
// option (its Connection is set by whoever shows it).
class TDBLogon : public TObject {
    QUORLANE_CLASS(TDBLogon)
public:
    // Raises "Can not find class type: <Word>UniProvider.T<Word>UniProvider"
    // (also logged) for a type that no database driver serves.
    explicit TDBLogon(const QString& databaseType);
    ~TDBLogon() override;

    const QString& DatabaseType() const { return FDatabaseType; }
    TDBLogonOption* GetLogonOption() const { return FLogonOption.get(); }
    TDBConnection* Connection() const { return FConnection.get(); }
    TSSHConnection* SSHConnection() const { return FSSHConnection.get(); }
    // The logon form; null on the command line, where no window runs.
    TObject* LogonForm() const { return FLogonForm.get(); }

    bool LogonFromIni(const QString& fileName, const QString& section);
    bool LogonFromCmdLine(const QStringList& params);
    // Tests the connection and reopens it when lost; never raises. A failed
    // reopen goes to OnError (the error log when it is not set).
    bool EnsureConnected();
    std::function<void(const QString& message)> OnError;

    // Points the connection at the tunnel after opening it to the connection's port.
    void OpenTunnel();
    // The server key name of the option's own settings (before any tunnel).
    QString ServerKeyName() const;
    // Takes a saved password (and SSH password) from the settings store when missing.
    void FillSavedPasswords();

    // "PostgreSQL", "MySQL", "SQLServer", "SQLite", "DBF", or the key itself.
    static QString ProviderWord(const QString& databaseType);

private:
    // The logon form of the type (TDBObjectFactory::CreateLogonForm) with the
    // tunnel and the option, where the window runs; else none.
    void CreateLogonForm();
    // Connects; a failure raises context + the database name + the reason.
    bool Connect(const QString& context);

    QString FDatabaseType;
    std::unique_ptr<TDBConnection> FConnection;
    std::unique_ptr<TSSHConnection> FSSHConnection;
    std::unique_ptr<TObject> FLogonForm;
    std::unique_ptr<TDBLogonOption> FLogonOption;
};
