#pragma once
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

#include "common/src/base/UObject.h"

class QSqlDatabase;

// One database connection over Qt SQL. The provider name ("PostgreSQL",
// "MySQL", "SQLite", "SQL Server", ...) selects the Qt driver; for SQLite the
// database is the file name. The password is held in memory only.
class TDBConnection : public TObject {
    QUORLANE_CLASS(TDBConnection)
public:
    TDBConnection();
    ~TDBConnection() override;

    QString ProviderName;
    QString Server;
    int Port = 0;
    QString UserName;
    QString Password;
    QString Database;
    bool LoginPrompt = false;  // never prompts; kept for the logon settings
    int ConnectTimeoutSeconds = 15;
    // Options of one provider by name ("Direct" for Oracle's bulk loader, ...).
    QMap<QString, QString> SpecificOptions;

    // Opens the connection with the settings above; raises Exception with the
    // driver's message when it fails. Opening an open connection reopens it.
    void Connect();
    void Open() { Connect(); }
    void Close();
    bool Connected() const;
    // The server's full version text; empty when not connected.
    QString ServerVersion() const;

    // The Qt connection; only valid while this object lives.
    QSqlDatabase Handle() const;

    // "QPSQL", "QMYSQL", "QSQLITE" for a provider name or type key; empty when none.
    static QString DriverFor(const QString& providerName);

    // Runs closing (once) before the connection closes, or ends: an object
    // that keeps a statement on the driver's handle ends it there. Removed by
    // its owner.
    void AddClosingHook(const void* owner, std::function<void()> closing);
    void RemoveClosingHook(const void* owner);

private:
    QString FConnectionName;
    std::vector<std::pair<const void*, std::function<void()>>> FClosingHooks;
};

// Closes and reopens a connection whose provider is "DBF"; others are left as they are.
void ReconnectIfDbf(TDBConnection& connection);
