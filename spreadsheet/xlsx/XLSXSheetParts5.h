#pragma once
// The worksheet elements the model holds apart from cells: the autofilter and
// sort state, conditional formats and data validations, moved from the
// worksheet element read into the sheet's holders, and written back from them.
// Each holder keeps a copy of the element it was read from, so that what it
// cannot represent (extensions, attributes of other vocabularies, attributes
// written with their default value) goes back unchanged.
class TCT_Worksheet;
class TCT_Table;
class TXc12DataWorksheet;
class TXc12Table;

namespace XLSXSheetParts {
// Fills the sheet's holders and clears those elements from the worksheet element.
void Read(TCT_Worksheet& ws, TXc12DataWorksheet& sheet);
// Fills the worksheet element's filter, sort, rule and validation elements from the holders.
void Write(TXc12DataWorksheet& sheet, TCT_Worksheet& ws);
void ReadTable(const TCT_Table& e, TXc12Table& table);
void WriteTable(const TXc12Table& table, TCT_Table& e);
}  // namespace XLSXSheetParts
