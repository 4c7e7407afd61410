/*
 * Registers the source and export options of delimited text with the type registry.
 */
#include "framework/text/UTxtFormatClasses.h"

#include "framework/model/URttiUtil.h"
#include "framework/text/UTxtExportOptions.h"
#include "framework/text/UTxtSourceOptions.h"

void RegisterTxtFormatClasses() {
    TRttiUtil::RegisterType<TTxtSourceOptions>();
    TRttiUtil::RegisterType<TTxtExportOptions>();
}
