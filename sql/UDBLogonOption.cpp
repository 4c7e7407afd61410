/*
 * Moves logon settings between the option objects and four places: the settings store, INI files,
 * the command line and live connections. Loading and saving are layered: each override first calls
 * its base class, then handles its own fields, so the server options add server, port, user and
 * database to the Unicode and SSH switches handled below them. SSH details are read or written in
 * the store and in INI files just when UseSSH is on. LoadFromConnection and SaveToConnection treat
 * the tunnel themselves and leave the database fields to the DoLoad and DoSave methods of the
 * concrete option.
 */
#include "sql/UDBLogonOption.h"

#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/UMyIniFile.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"
#include "sql/UDBConnection.h"
#include "sql/USSHConnection.h"

namespace {
// UseUnicode is held as text, not as a bool; this gives the two spellings used after loading a
// stored value.
QString UnicodeText(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
QString Quoted(const QString& name, const QString& value) { return name + QStringLiteral("=\"") + value + u'"'; }
}  // namespace

// The SSH option is made up front, so its fields can be set or copied even while UseSSH is off.
TDBLogonOption::TDBLogonOption() : FSSHOption(std::make_unique<TSSHConnectionOption>()) {}
TDBLogonOption::~TDBLogonOption() = default;

// Two type names are respelled for the key: "SQL Server" gives a key ending in "SqlServerList".
// Other names go in as they are, so changing what GetDBTypeName returns would move the place where
// saved logons are looked up.
QString TDBLogonOption::GetRegistryKey() const {
    QString name = GetDBTypeName();
    if (name == QLatin1String("PostgreSQL"))
        name = QStringLiteral("Postgres");
    else if (name == QLatin1String("SQL Server"))
        name = QStringLiteral("SqlServer");
    return QStringLiteral("Software\\Velmorra\\") + name + QStringLiteral("List");
}

void TDBLogonOption::LoadFromRegistry(const QString& serverKeyName) {
    TLogonOption::LoadFromRegistry(serverKeyName);
    const QString key = GetServerKey(serverKeyName);
    // An entry without the value leaves "0" here, whereas a stored one becomes "True" or "False";
    // code that compares the text must expect all three.
    UseUnicode = SettingsStore::ValueExists(key, QStringLiteral("UseUnicode"))
                     ? UnicodeText(StoredTextToBool(SettingsStore::ReadString(key, QStringLiteral("UseUnicode"))))
                     : QStringLiteral("0");
    UseSSH = StoredTextToBool(SettingsStore::ReadString(key, QStringLiteral("UseSSH"), QStringLiteral("0")));
    // With SSH off, FSSHOption keeps whatever it held before the load.
    if (UseSSH)
        FSSHOption->LoadFromRegistry(key);
}

void TDBLogonOption::SaveToRegistry(const QString& serverKeyName) const {
    TLogonOption::SaveToRegistry(serverKeyName);
    const QString key = GetServerKey(serverKeyName);
    // The text is turned into a bool and back, so the store gets one spelling whichever form
    // UseUnicode had in memory.
    SettingsStore::WriteString(key, QStringLiteral("UseUnicode"), BoolToStoredText(StoredTextToBool(UseUnicode)));
    SettingsStore::WriteString(key, QStringLiteral("UseSSH"), BoolToStoredText(UseSSH));
    if (UseSSH)
        FSSHOption->SaveToRegistry(key);
}

void TDBLogonOption::LoadFromIni(const QString& fileName, const QString& section) {
    TLogonOption::LoadFromIni(fileName, section);
    // A relative file name is resolved against the current directory.
    TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    // A missing entry reads as false and gives "False" here, not the "0" that loading from the
    // settings store leaves.
    UseUnicode = UnicodeText(ini.ReadBool(section, QStringLiteral("UseUnicode"), false));
    UseSSH = ini.ReadBool(section, QStringLiteral("UseSSH"), false);
    if (UseSSH)
        FSSHOption->LoadFromIni(fileName, section);
}

void TDBLogonOption::SaveToIni(const QString& fileName, const QString& section) const {
    TLogonOption::SaveToIni(fileName, section);
    TIniFile ini(fileName);
    ini.WriteBool(section, QStringLiteral("UseUnicode"), StoredTextToBool(UseUnicode));
    ini.WriteBool(section, QStringLiteral("UseSSH"), UseSSH);
    // The type is written for whoever reads the section later; LoadFromIni in this class does not
    // read it back, since the option's class already fixes the type.
    ini.WriteString(section, QStringLiteral("DBType"), GetDBTypeName());
    // With SSH off, SSH entries already in the section are left untouched by this class.
    if (UseSSH)
        FSSHOption->SaveToIni(fileName, section);
}

QString TDBLogonOption::GetDescription() const {
    // A true UseSSH shows as -1, for example "DBType: PostgreSQL, UseSSH: -1, UseUnicode: True".
    // The three texts go into one arg call, so a percent sign inside one of them is not taken for
    // a placeholder.
    return QStringLiteral("DBType: %1, UseSSH: %2, UseUnicode: %3")
        .arg(GetDBTypeName(), UseSSH ? QStringLiteral("-1") : QStringLiteral("0"), UseUnicode);
}

void TDBLogonOption::LoadFromConnection(const TDBConnection& connection, const TSSHConnection& tunnel) {
    // The switch follows the tunnel's actual state: a tunnel that is set up but not open gives
    // false, though its settings are still copied.
    UseSSH = tunnel.Connected();
    FSSHOption->AssignFrom(tunnel);
    DoLoadFromConnection(connection);
}

void TDBLogonOption::SaveToConnection(TDBConnection& connection, TSSHConnection& tunnel) const {
    // The SSH settings are handed over even when UseSSH is off; nothing is opened here, and the
    // caller decides by UseSSH whether to open the tunnel.
    FSSHOption->AssignTo(tunnel);
    DoSaveToConnection(connection);
}

QString TDBLogonOption::GetServerKeyName(const TDBConnection& connection) const {
    // User, server, port and database together name the saved entry, so a change to one of them
    // leads to another entry. The password plays no part.
    return ConnectionDescription(connection.UserName, connection.Server, connection.Port, connection.Database);
}

// ---------------------------------------------------------------- server logons

bool TServerDBLogonOption::Validate() {
    // Clearing first matters because the result is judged by ErrorText alone. The checks stop at
    // the first problem, and a field of blanks counts as empty, though the field itself is not
    // trimmed.
    ErrorText.clear();
    if (Server.trimmed().isEmpty())
        ErrorText = QStringLiteral("Please enter the server.");
    else if (Database.trimmed().isEmpty())
        ErrorText = QStringLiteral("Please enter the database.");
    else if (UseSSH && SSHOption().SSHHost.trimmed().isEmpty())
        ErrorText = QStringLiteral("Please enter the SSH server.");
    return ErrorText.isEmpty();
}

void TServerDBLogonOption::LoadFromRegistry(const QString& serverKeyName) {
    TDBLogonOption::LoadFromRegistry(serverKeyName);
    const QString key = GetServerKey(serverKeyName);
    Server = SettingsStore::ReadString(key, QStringLiteral("Server"));
    // A missing port gives the default; text that is not a number becomes 0, which
    // DoSaveToConnection later replaces with the default port.
    Port = SettingsStore::ReadString(key, QStringLiteral("Port"), QString::number(DefaultPort())).toInt();
    UserName = SettingsStore::ReadString(key, QStringLiteral("UserName"));
    Database = SettingsStore::ReadString(key, QStringLiteral("Database"));
}

void TServerDBLogonOption::SaveToRegistry(const QString& serverKeyName) const {
    TDBLogonOption::SaveToRegistry(serverKeyName);
    const QString key = GetServerKey(serverKeyName);
    SettingsStore::WriteString(key, QStringLiteral("Server"), Server);
    SettingsStore::WriteString(key, QStringLiteral("Port"), QString::number(Port));
    SettingsStore::WriteString(key, QStringLiteral("UserName"), UserName);
    SettingsStore::WriteString(key, QStringLiteral("Database"), Database);
}

void TServerDBLogonOption::LoadFromIni(const QString& fileName, const QString& section) {
    TDBLogonOption::LoadFromIni(fileName, section);
    TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    Server = ini.ReadString(section, QStringLiteral("Server"), QString());
    Port = ini.ReadInteger(section, QStringLiteral("Port"), DefaultPort());
    UserName = ini.ReadString(section, QStringLiteral("UserName"), QString());
    Database = ini.ReadString(section, QStringLiteral("Database"), QString());
}

void TServerDBLogonOption::SaveToIni(const QString& fileName, const QString& section) const {
    TDBLogonOption::SaveToIni(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("Server"), Server);
    ini.WriteInteger(section, QStringLiteral("Port"), Port);
    ini.WriteString(section, QStringLiteral("UserName"), UserName);
    ini.WriteString(section, QStringLiteral("Database"), Database);
}

void TServerDBLogonOption::LoadFromCmdLine(const QStringList& params) {
    // Runs before any field is assigned, so if it raises, the option keeps its earlier settings.
    RefusePasswordParams(params);
    Server = ParamValue(params, QStringLiteral("server"));
    const QString port = ParamValue(params, QStringLiteral("port"));
    // An absent or empty port means the type's default, while a non-numeric one becomes 0 and is
    // replaced when the settings reach a connection.
    Port = port.isEmpty() ? DefaultPort() : port.toInt();
    UserName = ParamValue(params, QStringLiteral("username"));
    Database = ParamValue(params, QStringLiteral("database"));
    UseSSH = StoredTextToBool(ParamValue(params, QStringLiteral("usessh")));
    // The SSH parameters are looked at just when usessh is on; otherwise the host, port, user and
    // key file keep their earlier values.
    if (UseSSH) {
        TSSHConnectionOption& ssh = SSHOption();
        ssh.SSHHost = ParamValue(params, QStringLiteral("ssh_server"));
        const QString sshPort = ParamValue(params, QStringLiteral("ssh_port"));
        // 22 is the standard SSH port.
        ssh.SSHPort = sshPort.isEmpty() ? 22 : sshPort.toInt();
        ssh.SSHUserName = ParamValue(params, QStringLiteral("ssh_username"));
        ssh.SSHKeyFile = ParamValue(params, QStringLiteral("ssh_keyfile"));
    }
    // Passwords come from the environment, which other users cannot read.
    Password = qEnvironmentVariable("QUORLANE_DB_PASSWORD");
    // An unset variable gives an empty text, which lets TDBLogon::FillSavedPasswords look for a
    // stored password instead.
    SSHOption().SSHPassword = qEnvironmentVariable("QUORLANE_SSH_PASSWORD");
}

// Builds the pairs under the names that LoadFromCmdLine reads, such as server="db1" port="5432".
// Passwords are left out, so whoever starts a program with this line must supply them through the
// environment.
QString TServerDBLogonOption::GetCmdLineParams() const {
    QStringList pairs{Quoted(QStringLiteral("server"), Server), Quoted(QStringLiteral("port"), QString::number(Port)),
                      Quoted(QStringLiteral("username"), UserName), Quoted(QStringLiteral("database"), Database)};
    if (UseSSH) {
        const TSSHConnectionOption& ssh = SSHOption();
        pairs << Quoted(QStringLiteral("usessh"), QStringLiteral("1"))
              << Quoted(QStringLiteral("ssh_server"), ssh.SSHHost)
              << Quoted(QStringLiteral("ssh_port"), QString::number(ssh.SSHPort))
              << Quoted(QStringLiteral("ssh_username"), ssh.SSHUserName);
        // Left out when empty, so the line then carries no key file parameter at all.
        if (!ssh.SSHKeyFile.isEmpty())
            pairs << Quoted(QStringLiteral("ssh_keyfile"), ssh.SSHKeyFile);
    }
    return pairs.join(u' ');
}

void TServerDBLogonOption::DoLoadFromConnection(const TDBConnection& connection) {
    Server = connection.Server;
    Port = connection.Port;
    UserName = connection.UserName;
    Database = connection.Database;
    Password = connection.Password;
}

// TDBLogon also calls this on a scratch connection to form the server key, so it should do no more
// than copy fields.
void TServerDBLogonOption::DoSaveToConnection(TDBConnection& connection) const {
    connection.Server = Server;
    // Zero or a negative port stands for "not given": with a default of 5432, both 0 and -1 reach
    // the connection as 5432.
    connection.Port = Port > 0 ? Port : DefaultPort();
    connection.UserName = UserName;
    connection.Database = Database;
    connection.Password = Password;
}

// Just the file is required, as there is no server to name. UseSSH is refused because SQLite opens
// the database as a file and has no network port that a tunnel could lead to.
bool TSqliteDBLogonOption::Validate() {
    ErrorText.clear();
    if (Database.trimmed().isEmpty())
        ErrorText = QStringLiteral("Please enter the database file.");
    else if (UseSSH)
        ErrorText = QStringLiteral("An SQLite database file is not reached through SSH.");
    return ErrorText.isEmpty();
}
