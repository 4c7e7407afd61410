#pragma once
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"
#include "framework/engine/UAppDatabase.h"

// The settings of one logon to a server, kept in the per-user settings store
// (one key per server under a list key per kind of server) or in an INI
// section. The password is plain in memory only. It is stored, encrypted,
// in the settings store when the save-password flag is set, and nowhere
// else: INI sections (session files) never receive it.
class TLogonOption : public TObject, public TAppLogonOption {
    QUORLANE_CLASS(TLogonOption)
public:
    QString Password;
    bool SavePassword = false;
    bool PasswordEncrypted = false;
    QString ErrorText;

    virtual QString GetRegistryKey() const = 0;
    bool Validate() override = 0;
    QString GetErrorText() const override { return ErrorText; }
    virtual void LoadFromRegistry(const QString& serverKeyName);
    virtual void SaveToRegistry(const QString& serverKeyName) const;
    virtual void LoadFromIni(const QString& fileName, const QString& section);
    void SaveToIni(const QString& fileName, const QString& section) const override;
    QString GetTypeName() const override = 0;
    // Raises for a "password" parameter: argv is readable by every user.
    virtual void LoadFromCmdLine(const QStringList& params) = 0;
    // The logon as name="value" pairs, never with the password.
    QString GetCmdLineParams() const override = 0;
    virtual QString GetDescription() const { return QString(); }

    QString GetServerKey(const QString& serverKeyName) const;
    static QString EscapeKeyName(const QString& name);

    // The value of a name=value parameter (name without case); empty when missing.
    static QString ParamValue(const QStringList& params, const QString& name);
    // Raises when a parameter name holds "password".
    static void RefusePasswordParams(const QStringList& params);
};

// Writes "Last<role>Server" = the server key name into the option's list key.
void WriteLastServer(const TLogonOption& option, const QString& serverKeyName, const QString& role);

// Flags in the settings store and INI files: "1"/"0" (also "true"/"false" read).
bool StoredTextToBool(const QString& text);
QString BoolToStoredText(bool value);
