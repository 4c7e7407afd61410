#include "framework/core/UCryptUtil.h"

#include <QCryptographicHash>
#include <QMutex>

#include "framework/core/UConfigIni.h"
#include "framework/core/UDesCipher.h"

namespace {
QMutex keyMutex;
QString keyOverride;
}  // namespace

QString PasswordKey() {
    {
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

QString MD5HexOfText(const QString& text) {
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray le = utf16;
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        for (qsizetype i = 0; i + 1 < le.size(); i += 2)
            std::swap(le[i], le[i + 1]);
    return QString::fromLatin1(QCryptographicHash::hash(le.left(text.size()), QCryptographicHash::Md5).toHex())
        .toUpper();
}

QString EncryptPassword(const QString& password) {
    return DesCipher::EncryptToHex(password, MD5HexOfText(PasswordKey()));
}

QString DecryptPassword(const QString& stored) {
    return DesCipher::DecryptFromHex(stored, MD5HexOfText(PasswordKey()));
}
