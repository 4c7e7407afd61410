/*
 * Keeps the single application object behind a function-local static pointer. Instance builds it
 * on demand, and FreeInstance drops it, after which Instance would build a new one. Init loads the
 * database settings from the global configuration, and RunGUI runs the installed hook or throws
 * when there is none.
 */
#include "framework/app/UQuorlane.h"

#include "common/src/base/UException.h"
#include "framework/core/UConfigIni.h"
#include "framework/core/UProgressMonitor.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/engine/UAppDatabase.h"

namespace {
std::unique_ptr<TQuorlane>& Holder() {
    static std::unique_ptr<TQuorlane> app;
    return app;
}
}  // namespace

TQuorlane* TQuorlane::Instance() {
    if (!Holder()) {
        auto app = std::make_unique<TQuorlane>();
        app->AfterConstruction();
        // Stored after AfterConstruction has returned, so an exception there leaves the holder
        // empty.
        Holder() = std::move(app);
    }
    return Holder().get();
}

void TQuorlane::FreeInstance() { Holder().reset(); }

void TQuorlane::Init() {
    ProgressStepCap = 10000;
    const TConfigIni config = TConfigIni::Global();
    TAppDatabase::LoadSettings(config);
}

int TQuorlane::RunGUI() {
    if (!Hooks().RunGUI)
        throw Exception(QStringLiteral("No window layer is installed"));
    return Hooks().RunGUI();
}

std::unique_ptr<TSessionObjectFactory> TQuorlane::CreateSessionObjectFactory() {
    auto factory = std::make_unique<TQuorlaneSessionObjectFactory>();
    factory->AfterConstruction();
    return factory;
}
