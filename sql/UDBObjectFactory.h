#pragma once
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"
#include "framework/engine/UAppDatabase.h"
#include "sql/UDBHelper.h"

class TDBConnection;
class TDBDictionary;
class TDBLogon;
class TDBLogonOption;
class TUniSqlExecutor;

// Creates the objects that are particular to one database type by the
// qualified class name built from the type ("SQL Server" and "MsSql" both give
// "UMsSqlDBHelper.TMsSqlDBHelper"). An instance serves one database: its
// logon, and the dictionary and script runner on the logon's connection.
// The logon forms live in the window's layer, which registers them by name.
class TDBObjectFactory : public TObject, public TAppDatabase {
    QUORLANE_CLASS(TDBObjectFactory)
public:
    // Raises when the type has no logon (see TDBLogon); nothing is left behind.
    explicit TDBObjectFactory(const QString& databaseType);
    ~TDBObjectFactory() override;

    virtual QString GetDBType() const { return FDBType; }
    virtual TDBDictionary* GetDBDictionary() const { return FDictionary.get(); }
    virtual TDBLogon* GetDBLogon() const { return FLogon.get(); }
    virtual TUniSqlExecutor* GetSqlExecutor() const { return FSqlExecutor.get(); }
    TDBConnection* GetConnection() const;

    // The side of the application: the logon's option, its connection, and a
    // script runner made on the connection for each script.
    TDBLogonOption* GetLogonOption() const override;
    bool Connected() const override;
    QString ServerVersion() const override;
    bool LogonFromCmdLine(const QStringList& params) override;
    bool LogonFromIni(const QString& fileName, const QString& section) override;
    void ExecuteScript(const QString& text) override;
    bool EnsureConnected() override;

    // Raises "Can not find class type: <name>" (also logged) for a type that
    // names no dialect, and the cast error for an object of another class.
    static std::unique_ptr<TDBHelper> CreateDBHelper(const QString& databaseType);
    static QString DBHelperClassName(const QString& databaseType);
    // A connection with its login prompt off and the provider's display name.
    static std::unique_ptr<TDBConnection> CreateConnection(const QString& databaseType);
    // The logon form of the type ("UPostgresLogonForm.TPostgresLogonForm"), with
    // no owner; raises "Can not find class type: <name>" for a type without one.
    static std::unique_ptr<TObject> CreateLogonForm(const QString& databaseType);
    static std::unique_ptr<TDBLogonOption> CreateDBLogonOption(const QString& databaseType);
    static std::unique_ptr<TDBLogon> CreateDBLogon(const QString& databaseType);
    static std::unique_ptr<TDBDictionary> CreateDBDictionary(TDBConnection* connection);
    static std::unique_ptr<TUniSqlExecutor> CreateSqlExecutor(TDBConnection* connection);

private:
    QString FDBType;
    std::unique_ptr<TDBLogon> FLogon;
    std::unique_ptr<TDBDictionary> FDictionary;
    std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
};
