/*
 * Carries the SSH logon settings between a tunnel object, a settings-store key and a section of an
 * INI file. In memory the password is held decrypted: both loaders decrypt it when the stored flag
 * says so, and AssignTo hands it to the tunnel as it is. Both savers write that flag as true, but
 * only the settings store can receive a password, and then in encrypted form.
 */
#include "sql/USSHConnectionOption.h"

#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/UMyIniFile.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"
#include "framework/core/UCryptUtil.h"
#include "sql/ULogonOption.h"
#include "sql/USSHConnection.h"

namespace {
// A missing value raises here, so it cannot be mistaken for an empty one, which is returned as it
// is.
QString ReadRequired(const QString& key, const QString& name) {
    if (!SettingsStore::ValueExists(key, name))
        throw Exception(QStringLiteral("Failed to get data for '") + name + u'\'');
    return SettingsStore::ReadString(key, name);
}
}  // namespace

// SSHSavePassword and SSHPasswordEncrypted keep their values, since a tunnel has no fields for
// them.
void TSSHConnectionOption::AssignFrom(const TSSHConnection& tunnel) {
    SSHHost = tunnel.Host;
    SSHPort = tunnel.Port;
    SSHUserName = tunnel.UserName;
    SSHPassword = tunnel.Password;
    SSHKeyFile = tunnel.KeyFile;
}

void TSSHConnectionOption::AssignTo(TSSHConnection& tunnel) const {
    tunnel.Host = SSHHost;
    tunnel.Port = SSHPort;
    tunnel.UserName = SSHUserName;
    tunnel.Password = SSHPassword;
    tunnel.KeyFile = SSHKeyFile;
}

void TSSHConnectionOption::LoadFromRegistry(const QString& key) {
    SSHHost = SettingsStore::ReadString(key, QStringLiteral("SSHHost"));
    // The fields are set one by one, so when this value or SSHSavePassword is missing, the
    // exception leaves the fields read before it with their new values.
    SSHPort = ReadRequired(key, QStringLiteral("SSHPort")).toInt();
    SSHUserName = SettingsStore::ReadString(key, QStringLiteral("SSHUserName"));
    SSHSavePassword = StoredTextToBool(ReadRequired(key, QStringLiteral("SSHSavePassword")));
    SSHKeyFile = SettingsStore::ReadString(key, QStringLiteral("SSHKeyFile"));
    // Without this flag the password is taken as it is stored, so a key that lacks the flag still
    // loads.
    SSHPasswordEncrypted = SettingsStore::ValueExists(key, QStringLiteral("SSHPasswordEncrypted")) &&
                           StoredTextToBool(SettingsStore::ReadString(key, QStringLiteral("SSHPasswordEncrypted")));
    SSHPassword = SettingsStore::ReadString(key, QStringLiteral("SSHPassword"));
    if (SSHPasswordEncrypted && !SSHPassword.isEmpty())
        SSHPassword = DecryptPassword(SSHPassword);
}

void TSSHConnectionOption::SaveToRegistry(const QString& key) const {
    SettingsStore::WriteString(key, QStringLiteral("SSHHost"), SSHHost);
    SettingsStore::WriteString(key, QStringLiteral("SSHPort"), QString::number(SSHPort));
    SettingsStore::WriteString(key, QStringLiteral("SSHUserName"), SSHUserName);
    SettingsStore::WriteString(key, QStringLiteral("SSHSavePassword"), BoolToStoredText(SSHSavePassword));
    SettingsStore::WriteString(key, QStringLiteral("SSHKeyFile"), SSHKeyFile);
    SettingsStore::WriteString(key, QStringLiteral("SSHPasswordEncrypted"), BoolToStoredText(true));
    // An empty text is written when the password is not to be saved, which replaces one stored
    // earlier. The flag above stays true even then, because LoadFromRegistry decrypts only a
    // password that is not empty.
    SettingsStore::WritePrivateString(
        key, QStringLiteral("SSHPassword"),
        SSHSavePassword && !SSHPassword.isEmpty() ? EncryptPassword(SSHPassword) : QString());
}

void TSSHConnectionOption::LoadFromIni(const QString& fileName, const QString& section) {
    TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    SSHHost = ini.ReadString(section, QStringLiteral("SSHHost"), QString());
    // A missing value has a default here instead of raising as in LoadFromRegistry: 22 for the
    // port, false for the flags.
    SSHPort = ini.ReadInteger(section, QStringLiteral("SSHPort"), 22);
    SSHUserName = ini.ReadString(section, QStringLiteral("SSHUserName"), QString());
    SSHSavePassword = ini.ReadBool(section, QStringLiteral("SSHSavePassword"), false);
    SSHKeyFile = ini.ReadString(section, QStringLiteral("SSHKeyFile"), QString());
    SSHPasswordEncrypted = ini.ReadBool(section, QStringLiteral("SSHPasswordEncrypted"), false);
    // Files of earlier versions may hold a password; it is read, never written.
    SSHPassword = ini.ReadString(section, QStringLiteral("SSHPassword"), QString());
    if (SSHPasswordEncrypted && !SSHPassword.isEmpty())
        SSHPassword = DecryptPassword(SSHPassword);
}

void TSSHConnectionOption::SaveToIni(const QString& fileName, const QString& section) const {
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("SSHHost"), SSHHost);
    ini.WriteInteger(section, QStringLiteral("SSHPort"), SSHPort);
    ini.WriteString(section, QStringLiteral("SSHUserName"), SSHUserName);
    ini.WriteBool(section, QStringLiteral("SSHSavePassword"), SSHSavePassword);
    ini.WriteString(section, QStringLiteral("SSHKeyFile"), SSHKeyFile);
    ini.WriteBool(section, QStringLiteral("SSHPasswordEncrypted"), true);
    // A session file is no place for a password: a saved one lives in the settings store.
    ini.WriteString(section, QStringLiteral("SSHPassword"), QString());
}
