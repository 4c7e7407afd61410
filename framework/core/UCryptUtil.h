#pragma once
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <memory>

// The stored form of passwords (logons, encrypted workbooks): DES-ECB ciphertext as lower-case hex,
// keyed from the upper-case MD5 hex digest of the password key. The key is the
// setting [DBLogon] PasswordKey of config.ini ("09736" when it is not set, which
// reads the passwords stored by earlier versions). A password with a character
// beyond U+00FF is enciphered as its UTF-8 bytes and stored behind "u8:"; any
// other as one byte a character, the form earlier versions read. This hides a
// password from a casual look at a file; it is no protection against anyone
// who can read the file and the program. Passwords are only stored where the
// person chose to save them.

QString PasswordKey();
// Replaces the key for this process (tests); an empty key restores the setting.
void SetPasswordKey(const QString& key);

QString EncryptPassword(const QString& password);
QString DecryptPassword(const QString& stored);

// MD5 (RFC 1321). The digest of a context: MD5Init, MD5Update for each piece
// of the message, MD5Final, which gives the 16 bytes and wipes the context.
// The block step runs inside the digest engine.
struct TMD5Context {
    std::unique_ptr<QCryptographicHash> Hash;
};
void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, QByteArrayView data);
QByteArray MD5Final(TMD5Context& context);
// Two lower-case hex digits a byte, high digit first.
QString MD5DigestToHex(const QByteArray& digest);
// The digest of the first N bytes of the text's UTF-16LE form, N being its
// number of characters (not 2N).
QByteArray MD5OfText(const QString& text);
// MD5OfText as 32 upper-case hex digits.
QString MD5HexOfText(const QString& text);
