/*
 * Joins file choice and parsing into one source page. A change reported by the file choice names
 * the source and loads the file into the parse part, whose own changes are passed on to the
 * listener of this controller.
 */
#include "formats/txt/ui/UTxtSourceController.h"

#include "framework/core/UFileUtil.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "formats/txt/ui/UTxtFileChoiceController.h"
#include "formats/txt/ui/UTxtParseController.h"
#include "formats/txt/ui/UTxtSourceUIPackage.h"
#include "framework/ui/UUIUtil.h"

TTxtSourceController::TTxtSourceController()
    : FFileChoice(std::make_unique<TTxtFileChoiceController>()), FParse(std::make_unique<TTxtParseController>()) {
    FSubControllers.append(FFileChoice.get());
    FSubControllers.append(FParse.get());
    FFileChoice->OnChange = [this](QObject*) { FileChosen(); };
    FParse->OnChange = [this](QObject* sender) { DoChange(sender); };
}

// The list holds plain pointers to members that are destroyed before the base class, so it is
// emptied first.
TTxtSourceController::~TTxtSourceController() { FSubControllers.clear(); }

void TTxtSourceController::SetOptions(TDataConvertModel* options) {
    TSourceController::SetOptions(options);
    FTxtOptions = DeclaredCast<TTxtSourceOptions>(options, QStringLiteral("TDataConvertModel"));
    // Without options the parts get null too, so none keeps a pointer to earlier ones.
    FFileChoice->SetOptions(FTxtOptions ? &FTxtOptions->FileChoice() : nullptr);
    FParse->SetOptions(FTxtOptions ? &FTxtOptions->Parse() : nullptr);
}

void TTxtSourceController::InitUIForSubControllers() {
    auto* bundle = DeclaredCast<TTxtSourceUIPackage>(Package(), QStringLiteral("TPartUIPackage"));
    FFileChoice->Init(&bundle->FileChoice());
    FParse->Init(&bundle->Parse());
}

void TTxtSourceController::SetSetType(const QString& setType) {
    TSourceController::SetSetType(setType);
    // Only the list entry goes; the controller itself stays alive.
    FSubControllers.removeAll(FFileChoice.get());
}

void TTxtSourceController::SetSourceFile(const QString& fileName) { FFileChoice->SetSourceFile(fileName); }

void TTxtSourceController::FileChosen() {
    if (!FTxtOptions)
        return;
    // Read from the options, so the file choice must have saved its name before it reports the
    // change.
    const QString file = FTxtOptions->FileChoice().SourceFile;
    FTxtOptions->DisplayName = ExtractFileBaseName(file);
    FTxtOptions->ItemName = FTxtOptions->DisplayName;
    FParse->LoadFile(file);
}
