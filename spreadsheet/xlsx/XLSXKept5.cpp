/*
 * Starts the kept workbook and sheet holders with empty documents and sorts relationships by their
 * type.
 */
#include "spreadsheet/xlsx/XLSXKept5.h"

bool XLSXKeptTypes::IsMacro(const QString& relType) {
    // Only the end of the type is compared, so the namespace in front of it may differ.
    return relType.endsWith(QLatin1String("/vbaProject")) || relType.endsWith(QLatin1String("/vbaProjectSignature"));
}

TXLSXKeptSheet::TXLSXKeptSheet() : Doc(std::make_unique<TXPGDocXLSX>()) {}

TXLSXKeptSheet::~TXLSXKeptSheet() = default;

TXLSXKeptWorkbook::TXLSXKeptWorkbook()
    : Doc(std::make_unique<TXPGDocXLSX>()), Styles(std::make_unique<TXPGDocXLSX>()) {}

TXLSXKeptWorkbook::~TXLSXKeptWorkbook() = default;

bool TXLSXKeptWorkbook::HasTheme() const {
    for (const TXLSKeptRel& r : WorkbookRels)
        if (OPCTypes::SameType(r.Type, OPCTypes::Office("theme")))
            return true;
    return false;
}
