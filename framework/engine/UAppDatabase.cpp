#include "framework/engine/UAppDatabase.h"

#include "common/src/base/UException.h"

namespace {

TAppDatabase::TCreator& Creator() {
    static TAppDatabase::TCreator creator;
    return creator;
}

TAppDatabase::TSettingsLoader& SettingsLoader() {
    static TAppDatabase::TSettingsLoader loader;
    return loader;
}

}  // namespace

void TAppDatabase::SetCreator(TCreator creator) { Creator() = std::move(creator); }

std::unique_ptr<TAppDatabase> TAppDatabase::Create(const QString& databaseType) {
    if (!Creator())
        throw Exception(QStringLiteral("No database layer is installed for \"") + databaseType + QStringLiteral("\""));
    return Creator()(databaseType);
}

void TAppDatabase::SetSettingsLoader(TSettingsLoader loader) { SettingsLoader() = std::move(loader); }

void TAppDatabase::LoadSettings(const TConfigIni& config) {
    if (SettingsLoader())
        SettingsLoader()(config);
}
