#pragma once
// The worksheet elements around the cells that the model holds: sheet
// properties, views and custom views, the format and calculation properties,
// protection and protected ranges, scenarios, data consolidation, phonetic
// properties, print settings and page breaks, and the smaller lists (custom
// properties, cell watches, ignored errors, smart tags, OLE objects, controls,
// web publishing items). Moved from the worksheet element read into the
// sheet's holders, and written from them; each holder keeps a copy of the
// element it was read from for what it cannot represent.
class TCT_Chartsheet;
class TCT_Worksheet;
class TXc12DataWorksheet;

namespace XLSXSheetSettings {
// Fills the sheet's holders and clears those elements from the worksheet element.
void Read(TCT_Worksheet& ws, TXc12DataWorksheet& sheet);
// Fills the worksheet element's elements from the holders. A sheet that was
// read from a file (read) writes its paper size only when the file gave one
// or it differs from defaultPaperSize; a new sheet writes it when set.
void Write(const TXc12DataWorksheet& sheet, TCT_Worksheet& ws, bool read, int defaultPaperSize);
// A chart sheet's views into the sheet's views, and back.
void ReadChartsheetViews(const TCT_Chartsheet& cs, TXc12DataWorksheet& sheet);
void WriteChartsheetViews(TXc12DataWorksheet& sheet, TCT_Chartsheet& cs);
}  // namespace XLSXSheetSettings
