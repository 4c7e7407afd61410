#pragma once
#include <QString>

// The stored form of passwords (logons, encrypted workbooks): DES-ECB ciphertext as lower-case hex,
// keyed from the upper-case MD5 hex digest of the password key. The key is the
// setting [DBLogon] PasswordKey of config.ini ("09736" when it is not set, which
// reads the passwords stored by earlier versions). This hides a password from a
// casual look at a file; it is no protection against anyone who can read the
// program. Passwords are only stored where the person chose to save them.

QString PasswordKey();
// Replaces the key for this process (tests); an empty key restores the setting.
void SetPasswordKey(const QString& key);

QString EncryptPassword(const QString& password);
QString DecryptPassword(const QString& stored);

// MD5 of the first N bytes of the text's UTF-16LE form, N being its number of
// characters; 32 upper-case hex digits.
QString MD5HexOfText(const QString& text);
