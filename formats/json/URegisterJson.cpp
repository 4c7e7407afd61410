/*
 * Hands the JSON source options class and the export options class to TRttiUtil's type
 * registration.
 */
#include "formats/json/URegisterJson.h"

#include "formats/json/UJsonExportOptions.h"
#include "formats/json/UJsonSourceOptions.h"
#include "framework/core/URttiUtil.h"

void RegisterJson() {
    TRttiUtil::RegisterType<TJsonSourceOptions>();
    TRttiUtil::RegisterType<TJsonExportOptions>();
}
