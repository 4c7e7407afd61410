#pragma once
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

// The per-user settings store that stands in for the registry of the original
// platform: one INI file (QSettings) in the XDG config folder,
// "<config>/Velmorra/Quorlane.ini". A key path such as
// "Software\Velmorra\Quorlane\SessionList" names a group: the product key
// "Software\Velmorra\Quorlane" (matched without case, like registry keys) is the
// file's top level and its subkeys are groups; any other path is a group of its
// own. Every call opens the file and writes its changes back before it returns.
namespace SettingsStore {

QString FileName();
// Redirects the store (tests); an empty name restores the default location.
void SetFileName(const QString& fileName);

bool ValueExists(const QString& keyPath, const QString& name);
QString ReadString(const QString& keyPath, const QString& name, const QString& defaultValue = QString());
// Raises Exception "Failed to set data for '<name>'" when the file cannot be
// written. Every write first makes the file readable by its owner alone (the
// file at the end of the links that name it, where the system would follow
// them; a link it would not follow raises, naming it).
void WriteString(const QString& keyPath, const QString& name, const QString& value);
// WriteString for a saved password: a value that is not empty is saved only
// where the file is, or is made, readable by the user alone; otherwise it
// raises "The password is not saved: ..." saying why, and nothing is written.
void WritePrivateString(const QString& keyPath, const QString& name, const QString& value);
// Sets the values and deletes the names in removed with one write of the file;
// raises as WriteString does.
void WriteStrings(const QString& keyPath, const QList<QPair<QString, QString>>& values,
                  const QStringList& removed = QStringList());
// The values of the names (empty for a missing one), read with one open.
QStringList ReadStrings(const QString& keyPath, const QStringList& names);
QStringList ValueNames(const QString& keyPath);
void DeleteValue(const QString& keyPath, const QString& name);
void DeleteKey(const QString& keyPath);  // the key's values and subkeys

}  // namespace SettingsStore
