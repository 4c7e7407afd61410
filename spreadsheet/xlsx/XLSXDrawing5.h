#pragma once
// A sheet's drawing part: read into the sheet's drawing document, with the
// relationships its anchors name (images, charts) kept as read; written from
// the document under a new part name, the pictures placed since beside the
// anchors read. Images come from the workbook's image list: an image the
// package holds already (read with the workbook, or of another picture) is
// named again, not stored twice.
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/model/Xc12DataXLinks.h"
#include "spreadsheet/package/XLSKeptParts5.h"
#include "spreadsheet/package/XLSOpcXlsx5.h"

#include <QSet>

#include <functional>
#include <memory>

class TXLSXNewPartNames;

// What the reader keeps of a drawing part: its relationships as read.
class TXLSXKeptDrawing : public TXc12KeptContent {
public:
    std::shared_ptr<TXLSKeptParts> Parts;
    TXLSKeptPart* Part = nullptr;
    QString RelType;  // of the sheet's relationship to the part
};

namespace XLSXDrawing {
// True when the relationship is the one of the drawing read into the sheet's document.
bool IsReadDrawing(const TXLSKeptRel& rel, const TXc12DataWorksheet& sheet);
}  // namespace XLSXDrawing
