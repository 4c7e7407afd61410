/*
 * Keeps workbook passwords encrypted in the settings store, one value per workbook, and picks the
 * password for a run. Save, Saved and Forget all derive the value's name through ValueName, so
 * they meet on the same entry.
 */
#include "formats/excel/UWorkbookPasswords.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "framework/core/UCryptUtil.h"
#include "platform/USettingsStore.h"

namespace {

QString StoreKey() { return QStringLiteral("Software\\Velmorra\\Quorlane\\Workbook Passwords"); }

// The store's value name of a workbook: a digest of its absolute path, which
// holds characters the store's names cannot.
QString ValueName(const QString& fileName) {
    // Moving or renaming a workbook changes this path, so a password saved before is no longer
    // found.
    const QByteArray path = QFileInfo(fileName).absoluteFilePath().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex());
}

}  // namespace

namespace WorkbookPasswords {

QString EnvironmentName() { return QStringLiteral("QUORLANE_XLS_PASSWORD"); }

QString Saved(const QString& fileName) {
    if (fileName.trimmed().isEmpty())
        return QString();
    const QString stored = SettingsStore::ReadString(StoreKey(), ValueName(fileName));
    return stored.isEmpty() ? QString() : DecryptPassword(stored);
}

void Save(const QString& fileName, const QString& password) {
    // Saving an empty password removes the entry, so no encrypted empty text is stored.
    if (password.isEmpty())
        Forget(fileName);
    else
        SettingsStore::WritePrivateString(StoreKey(), ValueName(fileName), EncryptPassword(password));
}

void Forget(const QString& fileName) {
    if (SettingsStore::ValueExists(StoreKey(), ValueName(fileName)))
        SettingsStore::DeleteValue(StoreKey(), ValueName(fileName));
}

QString ForRun(const QString& fileName) {
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentName().toLatin1().constData());
    // A password in the environment wins over a saved one, whichever workbook is asked for.
    return fromEnvironment.isEmpty() ? Saved(fileName) : fromEnvironment;
}

}  // namespace WorkbookPasswords
