/*
 * Turns passwords into their stored text and back, with a cipher key derived from the configured
 * password key. Both directions compute that cipher key afresh through PasswordKey and
 * MD5HexOfText, so the same password key must be in force for both. The MD5 functions wrap Qt's
 * hash object, which lives from MD5Init to MD5Final.
 */
#include "framework/core/UCryptUtil.h"

#include <QMutex>
#include <algorithm>

#include "framework/core/UConfigIni.h"
#include "framework/core/UDesCipher.h"

namespace {
QMutex keyMutex;
QString keyOverride;
}  // namespace

QString PasswordKey() {
    {
        // The inner scope releases this mutex before TConfigIni::Global takes its own.
        QMutexLocker lock(&keyMutex);
        if (!keyOverride.isEmpty())
            return keyOverride;
    }
    const QString key = TConfigIni::Global().Value(QStringLiteral("DBLogon"), QStringLiteral("PasswordKey"));
    return key.isEmpty() ? QStringLiteral("09736") : key;
}

void SetPasswordKey(const QString& key) {
    QMutexLocker lock(&keyMutex);
    keyOverride = key;
}

void MD5Init(TMD5Context& context) { context.Hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5); }

void MD5Update(TMD5Context& context, QByteArrayView data) { context.Hash->addData(data); }

QByteArray MD5Final(TMD5Context& context) {
    const QByteArray digest = context.Hash->result();
    context.Hash->reset();  // nothing of the message stays behind
    // MD5Update dereferences this pointer, so a finished context needs MD5Init before it is used
    // again.
    context.Hash.reset();
    return digest;
}

QString MD5DigestToHex(const QByteArray& digest) { return QString::fromLatin1(digest.toHex()); }

QByteArray MD5OfText(const QString& text) {
    QByteArray le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Swapped on big-endian hosts so that the digest does not depend on the platform.
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        for (qsizetype i = 0; i + 1 < le.size(); i += 2)
            std::swap(le[i], le[i + 1]);
    TMD5Context context;
    MD5Init(context);
    // The text "ab" is the bytes 61 00 62 00, of which the first two, 61 00, are hashed.
    MD5Update(context, QByteArrayView(le).first(text.size()));
    return MD5Final(context);
}

QString MD5HexOfText(const QString& text) { return MD5DigestToHex(MD5OfText(text)).toUpper(); }

namespace {
const QString WideMark = QStringLiteral("u8:");
}  // namespace

QString EncryptPassword(const QString& password) {
    const QString key = MD5HexOfText(PasswordKey());
    // One character above U+00FF switches the whole password to UTF-8: U+20AC is then enciphered
    // as the three characters E2, 82 and AC.
    const bool wide = std::any_of(password.begin(), password.end(), [](QChar c) { return c.unicode() > 0xFF; });
    if (!wide)
        return DESEncryptToHex(password, key);
    // One character a byte of the UTF-8 form.
    return WideMark + DESEncryptToHex(QString::fromLatin1(password.toUtf8()), key);
}

QString DecryptPassword(const QString& stored) {
    const QString key = MD5HexOfText(PasswordKey());
    // Hex digits include neither "u" nor ":", so the mark tells the two forms apart.
    if (stored.startsWith(WideMark))
        return QString::fromUtf8(DESDecryptFromHex(stored.mid(WideMark.size()), key).toLatin1());
    return DESDecryptFromHex(stored, key);
}
