/*
 * Stores the options in the base and keeps a second, typed pointer for set-specific code.
 */
#include "framework/ui/UDestSetController.h"

#include "framework/model/UDestSetOptions.h"
#include "framework/ui/UUIUtil.h"

void TDestSetController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FDestSetOptions = DeclaredCast<TDestSetOptions>(options, QStringLiteral("TDataConvertModel"));
}
