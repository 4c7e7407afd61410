/*
 * Hands the source and the export options type to TRttiUtil, one call each.
 */
#include "formats/txt/URegisterTxt.h"

#include "formats/txt/UTxtExportOptions.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "framework/core/URttiUtil.h"

void RegisterTxt() {
    TRttiUtil::RegisterType<TTxtSourceOptions>();
    TRttiUtil::RegisterType<TTxtExportOptions>();
}
