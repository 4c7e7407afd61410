#pragma once
// The pieces of the worksheet settings that their source files share: the
// sheet views, the print settings and the custom views that hold both.
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/sml/SmlDocument.h"

namespace XLSXSheetSettings {

void ReadPane(const TCT_Pane& e, TXc12Pane& p);
// kept: the pane as read, the start of the element.
void WritePane(const TXc12Pane& p, const TCT_Pane* kept, TCT_Pane& e);
bool PaneUsed(const TXc12Pane& p);
void ReadSelection(const TCT_Selection& e, TXc12Selection& s);
void WriteSelection(const TXc12Selection& s, TCT_Selection& e);

// The sheet's views; a sheet read without views gets none added while it has the default view only.
void ReadSheetViews(const TCT_SheetViews& e, TXc12SheetViews& views);
void WriteSheetViews(const TXc12SheetViews& views, bool read, TCT_SheetViews& e);
void ReadCustomView(const TCT_CustomSheetView& e, TXc12CustomSheetView& v);
void WriteCustomView(TXc12CustomSheetView& v, TCT_CustomSheetView& e);

void ReadBreaks(const TCT_PageBreak& e, TXc12PageBreaks& list);
// Breaks as read go back as they were; changed ones are written anew.
void WriteBreaks(const TXc12PageBreaks& list, TCT_PageBreak& e);
void ReadMargins(const TCT_PageMargins& e, TXc12PageMargins& m);
void WriteMargins(const TXc12PageMargins& m, TCT_PageMargins& e);
void ReadPrintOptions(const TCT_PrintOptions& e, TXc12PrintOptions& o);
void WritePrintOptions(const TXc12PrintOptions& o, TCT_PrintOptions& e);
void ReadPageSetup(const TCT_PageSetup& e, TXc12PageSetup& p);
// paperSize: the paper size to write, 0 for none.
void WritePageSetup(const TXc12PageSetup& p, int paperSize, TCT_PageSetup& e);
void ReadHeaderFooter(const TCT_HeaderFooter& e, TXc12HeaderFooter& h);
void WriteHeaderFooter(const TXc12HeaderFooter& h, TCT_HeaderFooter& e);

}  // namespace XLSXSheetSettings
