/*
 * Builds the objects that belong to one database type, either directly or through a class name
 * made from the type's text and looked up at run time. An instance creates its logon first,
 * because the dictionary and the script runner are set up on the connection the logon provides.
 * Logon requests are forwarded to that logon, while the connection's state and version are read
 * from its connection.
 */
#include "sql/UDBObjectFactory.h"

#include "framework/core/UDBUtil.h"
#include "framework/core/URttiUtil.h"
#include "sql/UDBConnection.h"
#include "sql/UDBDictionary.h"
#include "sql/UDBLogon.h"
#include "sql/UDBLogonOption.h"
#include "sql/UUniSqlExecutor.h"

// The order matters: CreateDBDictionary chooses its class by the ProviderName of the logon's
// connection. If a later step raises, the members already made are released by their unique_ptr.
TDBObjectFactory::TDBObjectFactory(const QString& databaseType) : FDBType(databaseType) {
    FLogon = CreateDBLogon(databaseType);
    FDictionary = CreateDBDictionary(FLogon->Connection());
    FSqlExecutor = CreateSqlExecutor(FLogon->Connection());
}

// The runner and the dictionary were given the logon's connection, so they go before the logon.
TDBObjectFactory::~TDBObjectFactory() {
    FSqlExecutor.reset();
    FDictionary.reset();
    FLogon.reset();
}

TDBConnection* TDBObjectFactory::GetConnection() const { return GetDBLogon() ? GetDBLogon()->Connection() : nullptr; }

TDBLogonOption* TDBObjectFactory::GetLogonOption() const { return GetDBLogon()->GetLogonOption(); }

bool TDBObjectFactory::Connected() const { return GetConnection() && GetConnection()->Connected(); }

QString TDBObjectFactory::ServerVersion() const {
    return GetConnection() ? GetConnection()->ServerVersion() : QString();
}

bool TDBObjectFactory::LogonFromCmdLine(const QStringList& params) { return GetDBLogon()->LogonFromCmdLine(params); }

bool TDBObjectFactory::LogonFromIni(const QString& fileName, const QString& section) {
    return GetDBLogon()->LogonFromIni(fileName, section);
}

bool TDBObjectFactory::EnsureConnected() { return GetDBLogon()->EnsureConnected(); }

// Runs on a fresh runner, so settings made on the one from GetSqlExecutor do not apply here.
void TDBObjectFactory::ExecuteScript(const QString& text) { CreateSqlExecutor(GetConnection())->ExecuteScript(text); }

QString TDBObjectFactory::DBHelperClassName(const QString& databaseType) {
    return ProviderClassName(databaseType, QStringLiteral("DBHelper"));
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const QString& databaseType) {
    return TRttiUtil::CreateObjectAs<TDBHelper>(DBHelperClassName(databaseType));
}

// Passing the text through ProviderFromText gives different spellings of one provider the same
// ProviderName. The connection is returned unopened.
std::unique_ptr<TDBConnection> TDBObjectFactory::CreateConnection(const QString& databaseType) {
    auto connection = std::make_unique<TDBConnection>();
    connection->LoginPrompt = false;
    connection->ProviderName = ProviderDisplayName(ProviderFromText(databaseType));
    return connection;
}

std::unique_ptr<TObject> TDBObjectFactory::CreateLogonForm(const QString& databaseType) {
    return TRttiUtil::CreateComponent(ProviderClassName(databaseType, QStringLiteral("LogonForm")), nullptr);
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateDBLogonOption(const QString& databaseType) {
    return TRttiUtil::CreateObjectAs<TDBLogonOption>(ProviderClassName(databaseType, QStringLiteral("DBLogonOption")));
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateDBLogon(const QString& databaseType) {
    return std::make_unique<TDBLogon>(databaseType);
}

// Needs a non-null connection whose ProviderName is already set, since the name decides the class.
std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDBDictionary(TDBConnection* connection) {
    auto dictionary = TRttiUtil::CreateObjectAs<TDBDictionary>(
        ProviderClassName(connection->ProviderName, QStringLiteral("DBDictionary")));
    dictionary->SetConnection(connection);
    return dictionary;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TDBConnection* connection) {
    auto executor = std::make_unique<TUniSqlExecutor>();
    executor->SetConnection(connection);
    return executor;
}
