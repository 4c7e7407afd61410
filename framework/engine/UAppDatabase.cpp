/*
 * Holds the program-wide links between the application and its database layer: a creator, a
 * settings loader and the current source and target. The setters store what Create and
 * LoadSettings call later, so a creator must be set before the first Create. The two side pointers
 * are not owned here, and whoever frees the objects has to clear them.
 */
#include "framework/engine/UAppDatabase.h"

#include "common/src/base/UException.h"

namespace {

TAppDatabase::TCreator& Creator() {
    static TAppDatabase::TCreator creator;
    return creator;
}

TAppDatabase* sourceDBObjectFactory = nullptr;
TAppDatabase* targetDBObjectFactory = nullptr;

TAppDatabase::TSettingsLoader& SettingsLoader() {
    static TAppDatabase::TSettingsLoader loader;
    return loader;
}

}  // namespace

TAppDatabase* SourceDBObjectFactory() { return sourceDBObjectFactory; }
TAppDatabase* TargetDBObjectFactory() { return targetDBObjectFactory; }

void SetDBObjectFactories(TAppDatabase* source, TAppDatabase* target) {
    sourceDBObjectFactory = source;
    targetDBObjectFactory = target;
}

void TAppDatabase::SetCreator(TCreator creator) { Creator() = std::move(creator); }

std::unique_ptr<TAppDatabase> TAppDatabase::Create(const QString& databaseType) {
    if (!Creator())
        throw Exception(QStringLiteral("No database layer is installed for \"") + databaseType + QStringLiteral("\""));
    return Creator()(databaseType);
}

void TAppDatabase::SetSettingsLoader(TSettingsLoader loader) { SettingsLoader() = std::move(loader); }

void TAppDatabase::LoadSettings(const TConfigIni& config) {
    // Unlike Create, a missing loader is no error: the settings are skipped.
    if (SettingsLoader())
        SettingsLoader()(config);
}
