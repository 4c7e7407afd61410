#pragma once
#include <memory>

#include "sql/ULogonOption.h"
#include "sql/USSHConnectionOption.h"

class TDBConnection;
class TSSHConnection;

// What every database logon has beyond the password: the Unicode flag, the
// use-SSH flag with the SSH settings, and the transfer into and out of a
// connection and its tunnel.
class TDBLogonOption : public TLogonOption {
    QUORLANE_CLASS(TDBLogonOption)
public:
    TDBLogonOption();
    ~TDBLogonOption() override;

    QString UseUnicode = QStringLiteral("0");  // "True"/"False" as loaded
    bool UseSSH = false;
    TSSHConnectionOption& SSHOption() { return *FSSHOption; }
    const TSSHConnectionOption& SSHOption() const { return *FSSHOption; }

    QString GetRegistryKey() const override;
    void LoadFromRegistry(const QString& serverKeyName) override;
    void SaveToRegistry(const QString& serverKeyName) const override;
    void LoadFromIni(const QString& fileName, const QString& section) override;
    void SaveToIni(const QString& fileName, const QString& section) const override;
    QString GetTypeName() const override { return GetDBTypeName(); }
    QString GetDescription() const override;

    virtual void DoLoadFromConnection(const TDBConnection& connection) = 0;
    virtual void DoSaveToConnection(TDBConnection& connection) const = 0;
    virtual QString GetDBTypeName() const = 0;

    void LoadFromConnection(const TDBConnection& connection, const TSSHConnection& tunnel);
    void SaveToConnection(TDBConnection& connection, TSSHConnection& tunnel) const;
    virtual void BindConnection(TDBConnection& connection) { Q_UNUSED(connection); }
    virtual void ConnectionOpened(TDBConnection& connection) { Q_UNUSED(connection); }
    // "user@server:port:database" of the connection.
    virtual QString GetServerKeyName(const TDBConnection& connection) const;

private:
    std::unique_ptr<TSSHConnectionOption> FSSHOption;
};

// A database on a server: host, port, user and database. Command-line names:
// "server", "port", "username", "database", and for a tunnel "usessh",
// "ssh_server", "ssh_port", "ssh_username", "ssh_keyfile".
class TServerDBLogonOption : public TDBLogonOption {
    QUORLANE_CLASS(TServerDBLogonOption)
public:
    QString Server;
    int Port = 0;
    QString UserName;
    QString Database;

    bool Validate() override;
    void LoadFromRegistry(const QString& serverKeyName) override;
    void SaveToRegistry(const QString& serverKeyName) const override;
    void LoadFromIni(const QString& fileName, const QString& section) override;
    void SaveToIni(const QString& fileName, const QString& section) const override;
    void LoadFromCmdLine(const QStringList& params) override;
    QString GetCmdLineParams() const override;
    void DoLoadFromConnection(const TDBConnection& connection) override;
    void DoSaveToConnection(TDBConnection& connection) const override;
    virtual int DefaultPort() const { return 0; }
};

class TPostgresDBLogonOption : public TServerDBLogonOption {
    QUORLANE_CLASS(TPostgresDBLogonOption)
public:
    QString GetDBTypeName() const override { return QStringLiteral("PostgreSQL"); }
    int DefaultPort() const override { return 5432; }
};

class TMysqlDBLogonOption : public TServerDBLogonOption {
    QUORLANE_CLASS(TMysqlDBLogonOption)
public:
    QString GetDBTypeName() const override { return QStringLiteral("MySQL"); }
    int DefaultPort() const override { return 3306; }
};

// An SQLite database file: only "database" counts; it has no server and no tunnel.
class TSqliteDBLogonOption : public TServerDBLogonOption {
    QUORLANE_CLASS(TSqliteDBLogonOption)
public:
    QString GetDBTypeName() const override { return QStringLiteral("SQLite"); }
    bool Validate() override;
};
