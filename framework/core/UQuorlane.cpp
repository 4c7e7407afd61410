/*
 * Holds the one application object, sets start-up defaults and passes a window run to an installed
 * hook. Instance creates the object on first use; after FreeInstance the next call builds a new
 * one, and pointers from earlier calls are dead. CreateSessionObjectFactory runs the registrations
 * before it builds a factory.
 */
#include "framework/core/UQuorlane.h"

#include "framework/core/UConfigIni.h"
#include "common/src/base/UException.h"
#include "framework/core/UProgressMonitor.h"
#include "framework/dates/UNumberFormatParser.h"
#include "framework/engine/UConvertSessionExecutor.h"
#include "framework/model/UFolderChoiceOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/text/UIniSourceOptions.h"
#include "framework/text/UTxtFormatClasses.h"
#include "formats/rdf/URdfRegistration.h"

namespace {
std::unique_ptr<TQuorlane>& Holder() {
    static std::unique_ptr<TQuorlane> app;
    return app;
}
}  // namespace

TQuorlane* TQuorlane::Instance() {
    if (!Holder()) {
        auto app = std::make_unique<TQuorlane>();
        // Runs before the object is stored: if it throws, the holder stays empty and the next call
        // starts afresh. Nothing it runs may call Instance.
        app->AfterConstruction();
        Holder() = std::move(app);
    }
    return Holder().get();
}

void TQuorlane::FreeInstance() { Holder().reset(); }

void TQuorlane::Init() {
    ProgressStepCap = 10000;
    TNumberFormatParser::SetDefaultImportDecimalSeparator(TConfigIni::Global().ImportDecimalSeparator());
}

int TQuorlane::RunGUI() {
    if (!Hooks().RunGUI)
        throw Exception(QStringLiteral("No window layer is installed"));
    return Hooks().RunGUI();
}

std::unique_ptr<TSessionObjectFactory> TQuorlane::CreateSessionObjectFactory() {
    RegisterConvertEngine();
    RegisterTxtFormatClasses();
    RegisterIniSource();
    RegisterFolderClasses();
    RegisterRdfFormat();

    auto factory = std::make_unique<TQuorlaneSessionObjectFactory>();
    factory->AfterConstruction();
    return factory;
}
