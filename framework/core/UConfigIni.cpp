/*
 * Loads an ini file into a hash with lower-cased keys and keeps one process-wide copy of the
 * settings. Load builds a complete object from a file name; Global and Reload store such an object
 * in a shared optional, both under the same mutex. Callers receive copies, so a later Reload does
 * not change settings they already hold.
 */
#include "framework/core/UConfigIni.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <optional>

#include "platform/UIniFile.h"
#include "platform/USpecialFolders.h"

namespace {

std::mutex& GlobalMutex() {
    static std::mutex m;
    return m;
}

std::optional<TConfigIni>& GlobalSettings() {
    static std::optional<TConfigIni> settings;
    return settings;
}

}  // namespace

// The line feed keeps the two names apart: section "ab" with key "c" and section "a" with key "bc"
// give different keys. Value and HasValue build their lookup key here too, so they match what Load
// stored.
QString TConfigIni::KeyOf(const QString& section, const QString& key) {
    return section.trimmed().toLower() + u'\n' + key.trimmed().toLower();
}

QString TConfigIni::DefaultFileName() {
    // The product's folder under the application-data folder (as ProductFolder),
    // found without creating either: reading the settings leaves no trace.
    const QString appData = SpecialFolders::AppDataLocation();
    // An empty folder would otherwise give "/Quorlane/config.ini", a path at the root.
    if (appData.isEmpty())
        return QString();
    return QDir::cleanPath(appData) + QStringLiteral("/Quorlane/") + QLatin1String(DefaultName);
}

TConfigIni TConfigIni::Load(const QString& fileName) {
    TConfigIni config;
    config.FFileName = fileName;
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return config;
    config.FExists = true;
    TIniFile ini(fileName);
    for (const QString& section : ini.ReadSections())
        for (const QString& key : ini.ReadSection(section)) {
            const QString k = KeyOf(section, key);
            if (!config.FValues.contains(k))  // the first of two equal names wins
                config.FValues.insert(k, ini.ReadString(section, key, QString()));
        }
    config.FNotCreateEmptyExportFile =
        ini.ReadInteger(QStringLiteral("DBExport"), QStringLiteral("NotCreateEmptyExportFile"), 0) != 0;
    const QString separator = config.Value(QStringLiteral("DBImport"), QStringLiteral("DecimalSeparator"));
    // at(0) needs a non-empty string; without a value the null character stays.
    if (!separator.isEmpty())
        config.FImportDecimalSeparator = separator.at(0);
    return config;
}

QString TConfigIni::Value(const QString& section, const QString& key, const QString& defaultValue) const {
    return FValues.value(KeyOf(section, key), defaultValue);
}

bool TConfigIni::HasValue(const QString& section, const QString& key) const {
    return FValues.contains(KeyOf(section, key));
}

TConfigIni TConfigIni::Global() {
    // Held across the load, so threads that arrive together at the first call read the file once.
    std::lock_guard<std::mutex> lock(GlobalMutex());
    if (!GlobalSettings())
        GlobalSettings() = Load(DefaultFileName());
    return *GlobalSettings();
}

void TConfigIni::Reload(const QString& fileName) {
    std::lock_guard<std::mutex> lock(GlobalMutex());
    GlobalSettings() = Load(fileName.isEmpty() ? DefaultFileName() : fileName);
}
