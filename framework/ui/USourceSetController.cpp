/*
 * Keeps the options in their source set type, raising on a model of another class, and passes a
 * file on once a subclass has set the source controller.
 */
#include "framework/ui/USourceSetController.h"

#include "framework/model/USourceSetOptions.h"
#include "framework/ui/UUIUtil.h"

void TSourceSetController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FSourceSetOptions = DeclaredCast<TSourceSetOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TSourceSetController::SetSourceFile(const QString& fileName) {
    if (FSourceController)
        FSourceController->SetSourceFile(fileName);
}
