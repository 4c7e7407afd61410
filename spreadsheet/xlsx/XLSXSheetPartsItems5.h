#pragma once
// The pieces of the sheet parts that their source files share.
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/package/XLSKeptParts5.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"

#include <memory>
#include <vector>

namespace XLSXSheetParts {

inline constexpr const char* MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

void ReadConditionalFormats(const TCT_Worksheet& ws, TXc12ConditionalFormattings& cfs);
void WriteConditionalFormats(const TXc12ConditionalFormattings& cfs, TCT_Worksheet& ws);
void ReadValidations(const TCT_DataValidations& e, TXc12DataValidations& list);
void WriteValidations(const TXc12DataValidations& list, TCT_DataValidations& e);
// The table parts element: one entry per table written to a part of its
// own; the count goes out when the sheet was read with it.
void WriteTableParts(const TXc12Tables& tables, TCT_TableParts& parts);
// A part made from the model, related from the sheet under a free id and
// added to the package by add (which names and types it).
TXLSKeptRel AddMadePart(std::vector<TXLSKeptRel>& out, std::vector<std::unique_ptr<TXLSKeptPart>>& made,
                        const char* relType, QByteArray data,
                        std::function<TOPCItem*(TOPCItem* parent, const QString& id)> add);
// A kept part written anew: a copy of the part of rel with the data, related
// under rel's id.
void ReplaceKeptPart(std::vector<TXLSKeptRel>& out, std::vector<std::unique_ptr<TXLSKeptPart>>& made,
                     const TXLSKeptRel& rel, QByteArray data);

}  // namespace XLSXSheetParts
