#pragma once
#include <QString>

// The current user's settings under a registry-style key path
// ("Software\Velmorra\Quorlane", subkeys below it); see platform/USettingsStore.h.

// The value's text. A missing value is created empty and the empty text returned.
QString ReadRegistryString(const QString& keyPath, const QString& name);
void WriteRegistryString(const QString& keyPath, const QString& name, const QString& value);
