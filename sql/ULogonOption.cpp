/*
 * Loads and saves the logon settings of one server in two places: a settings store key of its own,
 * or a section of an INI file. The store key is the subclass's list key plus the escaped server
 * name. Both loads end with a plain Password in memory, decrypted where the stored flag says so,
 * and the two saves differ in that the store gets the password encrypted and the INI section gets
 * an empty one.
 */
#include "sql/ULogonOption.h"

#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/UMyIniFile.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"
#include "framework/core/UCryptUtil.h"

// A number is true when it is not zero, so "1" and "-1" are true. Other text is true only as
// "true" in any case; empty text is false.
bool StoredTextToBool(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n != 0 : text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The backslash separates key levels, so HOST\INST would open a level of its own; it becomes
// HOST//INST.
QString TLogonOption::EscapeKeyName(const QString& name) { return QString(name).replace(u'\\', QStringLiteral("//")); }

QString TLogonOption::GetServerKey(const QString& serverKeyName) const {
    return GetRegistryKey() + u'\\' + EscapeKeyName(serverKeyName);
}

void TLogonOption::LoadFromRegistry(const QString& serverKeyName) {
    const QString key = GetServerKey(serverKeyName);
    SavePassword =
        StoredTextToBool(SettingsStore::ReadString(key, QStringLiteral("Save Password"), QStringLiteral("0")));
    PasswordEncrypted =
        StoredTextToBool(SettingsStore::ReadString(key, QStringLiteral("PasswordEncrypted"), QStringLiteral("0")));
    Password = SettingsStore::ReadString(key, QStringLiteral("Password"));
    // The flag is read before this point because it decides whether the stored text is decrypted
    // or taken as it is.
    if (PasswordEncrypted && !Password.isEmpty())
        Password = DecryptPassword(Password);
}

QString BoolToStoredText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

void TLogonOption::SaveToRegistry(const QString& serverKeyName) const {
    const QString key = GetServerKey(serverKeyName);
    SettingsStore::WriteString(key, QStringLiteral("Save Password"), BoolToStoredText(SavePassword));
    // The constant 1 describes the text written next, not the member, which may still be false
    // after a load of plain text.
    SettingsStore::WriteString(key, QStringLiteral("PasswordEncrypted"), QStringLiteral("1"));
    // With SavePassword off an empty text is written, which replaces a password stored earlier.
    SettingsStore::WritePrivateString(key, QStringLiteral("Password"),
                                      SavePassword && !Password.isEmpty() ? EncryptPassword(Password) : QString());
}

void TLogonOption::LoadFromIni(const QString& fileName, const QString& section) {
    TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    SavePassword = ini.ReadBool(section, QStringLiteral("SavePassword"), false);
    PasswordEncrypted = ini.ReadBool(section, QStringLiteral("PasswordEncrypted"), false);
    // Files of earlier versions may hold a password; it is read, never written.
    Password = ini.ReadString(section, QStringLiteral("Password"), QString());
    if (PasswordEncrypted && !Password.isEmpty())
        Password = DecryptPassword(Password);
}

void TLogonOption::SaveToIni(const QString& fileName, const QString& section) const {
    TIniFile ini(fileName);
    ini.WriteBool(section, QStringLiteral("SavePassword"), SavePassword);
    ini.WriteBool(section, QStringLiteral("PasswordEncrypted"), true);
    // A saved password lives in the settings store; the logon finds it there.
    ini.WriteString(section, QStringLiteral("Password"), QString());
}

QString TLogonOption::ParamValue(const QStringList& params, const QString& name) {
    for (const QString& p : params) {
        const qsizetype eq = p.indexOf(u'=');
        // The first match wins and the first "=" splits, so "Server=a=b" gives "a=b".
        if (eq > 0 && p.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1).trimmed();
    }
    return QString();
}

void TLogonOption::RefusePasswordParams(const QStringList& params) {
    for (const QString& p : params) {
        const qsizetype eq = p.indexOf(u'=');
        // Any name that contains the word is refused, "SshPassword=x" too; the message repeats the
        // name without the value.
        if (eq > 0 && p.left(eq).contains(QLatin1String("password"), Qt::CaseInsensitive))
            throw Exception(
                QStringLiteral("A password is not taken from the command line (\"") + p.left(eq) +
                QStringLiteral("\"): other users can read it. Save the password in the logon window, "
                               "or set QUORLANE_DB_PASSWORD (and QUORLANE_SSH_PASSWORD) in the environment."));
    }
}

void WriteLastServer(const TLogonOption& option, const QString& serverKeyName, const QString& role) {
    SettingsStore::WriteString(option.GetRegistryKey(), QStringLiteral("Last") + role + QStringLiteral("Server"),
                               serverKeyName);
}
