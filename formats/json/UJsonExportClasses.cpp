/*
 * Makes TJsonExportOptions known to the type registry through one call.
 */
#include "formats/json/UJsonExportClasses.h"

#include "formats/json/UJsonExportOptions.h"
#include "framework/model/URttiUtil.h"

void RegisterJsonExportClasses() { TRttiUtil::RegisterType<TJsonExportOptions>(); }
