/*
 * Passes each string read on to TIniFile and returns its result unchanged.
 */
#include "framework/core/UMyIniFile.h"

QString TMyIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
    return TIniFile::ReadString(section, key, defaultValue);
}
