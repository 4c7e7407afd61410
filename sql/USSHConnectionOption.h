#pragma once
#include <QString>

#include "common/src/base/UObject.h"

class TSSHConnection;

// The SSH settings of one logon. The password is held in memory; it is stored
// (encrypted) in the settings store only when the person chose to save it,
// and never in an INI file.
class TSSHConnectionOption : public TObject {
    QUORLANE_CLASS(TSSHConnectionOption)
public:
    QString SSHHost;
    int SSHPort = 22;
    QString SSHUserName;
    bool SSHSavePassword = false;
    QString SSHPassword;
    bool SSHPasswordEncrypted = false;
    QString SSHKeyFile;  // a private key file: public-key logon, the password its passphrase

    void AssignFrom(const TSSHConnection& tunnel);
    void AssignTo(TSSHConnection& tunnel) const;

    // Raises "Failed to get data for '<name>'" when the key lacks SSHPort or SSHSavePassword.
    void LoadFromRegistry(const QString& keyPath);
    void SaveToRegistry(const QString& keyPath) const;
    void LoadFromIni(const QString& fileName, const QString& section);
    void SaveToIni(const QString& fileName, const QString& section) const;
};
