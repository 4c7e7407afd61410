/*
 * Builds a connection, an SSH tunnel and a logon option for one database type and drives a logon
 * through them. Settings go from an INI section or the command line into the option, missing
 * passwords are filled in from the settings store, and the option is then copied into the
 * connection and the tunnel. With SSH on, the tunnel opens next and the connection is redirected
 * to its local end before it connects. Later, EnsureConnected can probe the same connection and
 * reopen it.
 */
#include "sql/UDBLogon.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include "common/src/base/UException.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/URttiUtil.h"
#include "sql/UDBConnection.h"
#include "sql/UDBHelper.h"
#include "sql/UDBLogonOption.h"
#include "sql/UDBObjectFactory.h"
#include "sql/UDBQuery.h"
#include "sql/USSHConnection.h"

// The word ends up in the constructor's error text: the key Mysql gives MySQL, hence
// "MySQLUniProvider.TMySQLUniProvider". A key without a case here comes back unchanged.
QString TDBLogon::ProviderWord(const QString& databaseType) {
    const QString key = ProviderFromText(databaseType);
    if (key == QLatin1String("Postgres"))
        return QStringLiteral("PostgreSQL");
    if (key == QLatin1String("Mysql"))
        return QStringLiteral("MySQL");
    if (key == QLatin1String("MsSql"))
        return QStringLiteral("SQLServer");
    if (key == QLatin1String("Sqlite"))
        return QStringLiteral("SQLite");
    return key;
}

TDBLogon::TDBLogon(const QString& databaseType) : FDatabaseType(databaseType) {
    // The provider: a Qt driver for the type.
    const QString driver = TDBConnection::DriverFor(databaseType);
    // Two separate failures are caught here: no driver name for the type, or a named driver that
    // Qt can not load in this installation.
    if (driver.isEmpty() || !QSqlDatabase::isDriverAvailable(driver)) {
        const QString word = ProviderWord(databaseType) + QStringLiteral("UniProvider");
        const QString message = QStringLiteral("Can not find class type: ") + word + QStringLiteral(".T") + word;
        TLog::Global()->Error(message);
        throw Exception(message);
    }
    FConnection = TDBObjectFactory::CreateConnection(databaseType);
    FSSHConnection = std::make_unique<TSSHConnection>();
    FLogonOption = TDBObjectFactory::CreateDBLogonOption(databaseType);
    // Runs after the tunnel and the option exist, because the form receives raw pointers to both.
    CreateLogonForm();
    FLogonOption->BindConnection(*FConnection);
}

TDBLogon::~TDBLogon() {
    // The form goes first, as it still points at the tunnel and the option.
    FLogonForm.reset();
    FLogonOption.reset();
    if (FConnection)
        FConnection->Close();  // before its tunnel goes
    if (FSSHConnection)
        FSSHConnection->Close();
    FSSHConnection.reset();
    FConnection.reset();
}

void TDBLogon::CreateLogonForm() {
    // Forms are windows: only the window's application object can make them.
    const QCoreApplication* app = QCoreApplication::instance();
    // The class is asked for by name, so no widgets header is needed; under a plain
    // QCoreApplication the form stays null.
    if (!app || !app->inherits("QApplication"))
        return;
    const QString name = ProviderClassName(FDatabaseType, QStringLiteral("LogonForm"));
    if (!TRttiUtil::IsRegistered(name))
        return;  // a type whose logon the window does not offer
    std::unique_ptr<TObject> form = TDBObjectFactory::CreateLogonForm(FDatabaseType);
    // The links class is not derived from TObject, so this casts across the form's base classes
    // and gives null for a form that lacks them.
    auto* links = dynamic_cast<TDBLogonFormLinks*>(form.get());
    if (!links)
        throw Exception(QStringLiteral("Cast Error: TComponent to TDBLogonForm, Real type: ") + form->ClassName());
    links->SSHConnection = FSSHConnection.get();
    links->DBLogonOption = FLogonOption.get();
    FLogonForm = std::move(form);
}

QString TDBLogon::ServerKeyName() const {
    // The settings pass through a scratch connection, so the key gets the same port defaulting as
    // a real logon and does not pick up the tunnel's local address from FConnection.
    TDBConnection probe;
    FLogonOption->DoSaveToConnection(probe);
    return FLogonOption->GetServerKeyName(probe);
}

void TDBLogon::FillSavedPasswords() {
    const bool needDb = FLogonOption->Password.isEmpty();
    // A key file counts as SSH credentials, so no stored SSH password is looked up when one is
    // given.
    const bool needSsh = FLogonOption->UseSSH && FLogonOption->SSHOption().SSHPassword.isEmpty() &&
                         FLogonOption->SSHOption().SSHKeyFile.isEmpty();
    if (!needDb && !needSsh)
        return;
    // Loaded into a separate option, so the stored entry can not overwrite the other settings of
    // this logon.
    std::unique_ptr<TDBLogonOption> saved = TDBObjectFactory::CreateDBLogonOption(FDatabaseType);
    saved->LoadFromRegistry(ServerKeyName());
    if (needDb && saved->SavePassword)
        FLogonOption->Password = saved->Password;
    if (needSsh && saved->UseSSH && saved->SSHOption().SSHSavePassword)
        FLogonOption->SSHOption().SSHPassword = saved->SSHOption().SSHPassword;
}

void TDBLogon::OpenTunnel() {
    // The real database port must be taken before Port is replaced below: with port 5432 and local
    // port 40000, the tunnel leads to 5432 and the connection then dials 40000.
    FSSHConnection->DestPort = FConnection->Port;
    FSSHConnection->Open();
    FConnection->Server = QStringLiteral("127.0.0.1");
    FConnection->Port = FSSHConnection->LocalPort;
}

bool TDBLogon::Connect(const QString& context) {
    FillSavedPasswords();
    // Rewrites server and port from the option, which also undoes the redirection an earlier
    // tunnelled logon left in the connection.
    FLogonOption->SaveToConnection(*FConnection, *FSSHConnection);
    if (FLogonOption->UseSSH) {
        try {
            OpenTunnel();
        } catch (const Exception& e) {
            throw Exception(context + FConnection->Database + QStringLiteral(". At SSH connect: ") + e.Message());
        }
    }
    try {
        FConnection->Connect();
    } catch (const Exception& e) {
        throw Exception(context + FConnection->Database + QStringLiteral(". ") + e.Message());
    }
    // Read before ConnectionOpened runs, so the result tells the state right after connecting.
    const bool connected = FConnection->Connected();
    FLogonOption->ConnectionOpened(*FConnection);
    return connected;
}

bool TDBLogon::LogonFromIni(const QString& fileName, const QString& section) {
    FLogonOption->LoadFromIni(fileName, section);
    return Connect(QStringLiteral("Can not via ini login database "));
}

bool TDBLogon::LogonFromCmdLine(const QStringList& params) {
    FLogonOption->LoadFromCmdLine(params);
    return Connect(QStringLiteral("Can not via cmd login database "));
}

bool TDBLogon::EnsureConnected() {
    QString sql;
    try {
        // A helper that can not be made leaves sql empty, just like a dialect without such a
        // query; both fall back to Connected() below.
        sql = TDBObjectFactory::CreateDBHelper(FConnection->ProviderName)->GetCurrentTimeSql();
    } catch (const Exception&) {
    }
    bool alive;
    if (!sql.isEmpty()) {
        try {
            // Running a statement makes the database answer, which shows a lost link that a stored
            // connection state could miss.
            TDBQuery query(FConnection.get());
            query.SQL = sql;
            query.Execute();
            alive = true;
        } catch (const Exception&) {
            alive = false;
        }
    } else {
        alive = FConnection->Connected();
    }
    if (!alive) {
        try {
            FConnection->Open();
        } catch (const Exception& e) {
            if (OnError)
                OnError(e.Message());
            else
                TLog::Global()->Error(e.Message());
        }
    }
    // Asked again rather than returning alive, so a successful reopen counts as connected.
    return FConnection->Connected();
}
