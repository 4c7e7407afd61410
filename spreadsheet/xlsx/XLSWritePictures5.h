#pragma once
// The pictures placed on a sheet, written as a drawing part of the sheet whose
// images come from the workbook's image list: an image the package holds
// already (read with the workbook, or of another picture) is named again, not
// stored twice.
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/model/Xc12DataXLinks.h"
#include "spreadsheet/package/XLSOpcXlsx5.h"

#include <QSet>

// Writes the drawing and the image parts not yet written (written holds the
// names of the parts the package has) below the sheet part and returns the
// relationship id the sheet's drawing element names; empty when the sheet has
// no pictures.
QString WriteSheetPictures(TOPC_XLSX& container, TOPCItem* sheetPart, const TXc12DataWorksheet& sheet,
                           TXc12GraphicImages& images, QSet<QString>& written);
