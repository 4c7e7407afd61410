// XLSX kept parts: a workbook whose sheet relates to parts the reader does not
// consume is read and written back, then the result read again. The first
// byte picks what the rest of the input becomes: 'R' the sheet's
// relationships, 'D' the drawing's relationships, 'W' the worksheet, 'C' the
// content types; 'Z' hands the rest over as the whole package.
#include <cstddef>
#include <cstdint>
#include <map>

#include "common/src/base/UException.h"
#include "fuzz/PackageFuzzCommon.h"
#include "spreadsheet/excel/XLSComponent5.h"

namespace {

// The base workbook whose sheet has a drawing with an image, and a drawing
// relationship that points back at the drawing.
std::map<QString, QByteArray> BaseParts() {
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray rel = kXlsxRel;
    std::map<QString, QByteArray> p = XlsxBaseParts();
    p["xl/worksheets/sheet1.xml"] = QByteArray("<worksheet xmlns=\"") + kXlsxMain + "\" xmlns:r=\"" + rel +
                                    "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>"
                                    "<drawing r:id=\"rId1\"/></worksheet>";
    p["xl/worksheets/_rels/sheet1.xml.rels"] = rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                               "/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>";
    p["xl/drawings/drawing1.xml"] = "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"/>";
    p["xl/drawings/_rels/drawing1.xml.rels"] =
        rels + "<Relationship Id=\"rId1\" Type=\"" + rel + "/image\" Target=\"../media/image1.png\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + rel + "/drawing\" Target=\"drawing1.xml\"/></Relationships>";
    p["xl/media/image1.png"] = "\x89PNG";
    return p;
}

QByteArray Package(char kind, const QByteArray& body) {
    std::map<QString, QByteArray> parts = BaseParts();
    switch (kind) {
    case 'R': parts["xl/worksheets/_rels/sheet1.xml.rels"] = body; break;
    case 'D': parts["xl/drawings/_rels/drawing1.xml.rels"] = body; break;
    case 'C': parts["[Content_Types].xml"] = body; break;
    default: parts["xl/worksheets/sheet1.xml"] = body; break;
    }
    return ZipParts(parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const char kind = char(data[0]);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        TXLSComponent5 book;
        book.LoadFromBytes(kind == 'Z' ? body : Package(kind, body));
        const QByteArray written = book.SaveToBytes();
        TXLSComponent5 again;
        again.LoadFromBytes(written);
    } catch (const Exception&) {
    }
    return 0;
}
