#pragma once
// The pictures placed on a sheet, written as a drawing part of the sheet with
// one image part per picture.
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/package/XLSOpcXlsx5.h"

// Writes the drawing and image parts below the sheet part and returns the
// relationship id the sheet's drawing element names; empty when the sheet
// has no pictures.
QString WriteSheetPictures(TOPC_XLSX& container, TOPCItem* sheetPart, const TXc12DataWorksheet& sheet);
