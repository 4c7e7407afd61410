#pragma once
// What the XLSX reader keeps of a workbook and of each sheet for the writer:
// the elements it does not turn into the model, and the parts their
// relationships name. Bound to the workbook and sheet objects of the model.
#include "spreadsheet/model/Xc12KeptContent.h"
#include "spreadsheet/package/XLSKeptParts5.h"
#include "spreadsheet/sml/SmlDocument.h"

#include <memory>
#include <vector>

// Relationship types the kept content treats apart.
namespace XLSXKeptTypes {
bool IsMacro(const QString& relType);
}

class TXLSXKeptSheet : public TXc12KeptContent {
public:
    TXLSXKeptSheet();
    ~TXLSXKeptSheet() override;
    std::shared_ptr<TXLSKeptParts> Parts;
    // The sheet part's relationships; hyperlinks are not among them (the model holds those).
    std::vector<TXLSKeptRel> Rels;
    // A worksheet's elements but its cells, columns, merged cells and hyperlinks,
    // with the namespace declarations of its root.
    std::unique_ptr<TXPGDocXLSX> Doc;
    // A chart sheet: its part as read.
    TXLSKeptPart* Chartsheet = nullptr;
};

class TXLSXKeptWorkbook : public TXc12KeptContent {
public:
    TXLSXKeptWorkbook();
    ~TXLSXKeptWorkbook() override;
    std::shared_ptr<TXLSKeptParts> Parts;
    // Relationships of the package root and of the workbook part but the ones the writer makes.
    std::vector<TXLSKeptRel> RootRels;
    std::vector<TXLSKeptRel> WorkbookRels;
    // The id of the workbook's relationship to the connections part as read.
    QString ConnectionsRelId;
    // The workbook's elements but its sheets and defined names.
    std::unique_ptr<TXPGDocXLSX> Doc;
    // The style sheet's elements the model does not hold: differential formats
    // (which rules, filters and tables name by index), table styles, colours, extensions.
    std::unique_ptr<TXPGDocXLSX> Styles;
    bool HasTheme() const;
};
