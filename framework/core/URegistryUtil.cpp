/*
 * Reads and writes text settings through SettingsStore, creating a value that is missing when
 * read.
 */
#include "framework/core/URegistryUtil.h"

#include "common/src/base/UException.h"
#include "platform/USettingsStore.h"

QString ReadRegistryString(const QString& keyPath, const QString& name) {
    // Asking for existence first keeps a value that is present but empty from being written again.
    if (SettingsStore::ValueExists(keyPath, name))
        return SettingsStore::ReadString(keyPath, name);
    try {
        SettingsStore::WriteString(keyPath, name, QString());
    } catch (const Exception&) {
        // a store that cannot be written reads as empty
    }
    return QString();
}

void WriteRegistryString(const QString& keyPath, const QString& name, const QString& value) {
    SettingsStore::WriteString(keyPath, name, value);
}
