/*
 * Hands the Excel source and export option types to TRttiUtil in one call.
 */
#include "formats/excel/URegisterExcel.h"

#include "formats/excel/UExcelExportOptions.h"
#include "formats/excel/UExcelSourceOptions.h"
#include "framework/core/URttiUtil.h"

void RegisterExcel() {
    TRttiUtil::RegisterType<TExcelSourceOptions>();
    TRttiUtil::RegisterType<TExcelExportOptions>();
}
