// Binary workbook reader: the first byte picks the part the rest of the input
// becomes (worksheet, shared strings, styles or workbook) in an otherwise
// sound package; 'Z' hands the rest over as the whole package. Every cell of
// every sheet is then read as text and as a value.
#include <cstddef>
#include <cstdint>
#include <map>

#include "common/src/base/UException.h"
#include "fuzz/PackageFuzzCommon.h"
#include "spreadsheet/xlsb/XLSBWorkbook.h"

namespace {

const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Frames a body as one record: the id, the body length, then the body. An id below 128 takes one
// byte; a larger one gives its low seven bits first with the top bit set, then the rest, so 153
// becomes 0x99 0x01. Two bytes carry ids up to 16383.
QByteArray Rec(uint32_t id, const QByteArray& body) {
    QByteArray r;
    r.append(char(id < 128 ? id : (id & 0x7F) | 0x80));
    if (id >= 128)
        r.append(char(id >> 7));
    uint32_t n = uint32_t(body.size());
    // Seven bits of the length go in each byte, lowest first, with the top bit set while more
    // follow: 200 gives 0xC8 0x01. The test comes after the first byte, so an empty body still
    // gets its length byte 0.
    do {
        const uint8_t b = n & 0x7F;
        n >>= 7;
        r.append(char(n ? b | 0x80 : b));
    } while (n);
    return r + body;
}

QByteArray U32(uint32_t v) {
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF) + char((v >> 16) & 0xFF) + char(v >> 24);
}

// The leading count is of characters, not bytes: "rId1" gives 4, then eight bytes. Each char is
// widened with a zero byte, so the text has to be Latin-1.
QByteArray Wide(const char* s) {
    QByteArray r = U32(uint32_t(qstrlen(s)));
    for (const char* p = s; *p; ++p)
        r += QByteArray(1, *p) + '\0';
    return r;
}

std::map<QString, QByteArray> BaseParts() {
    std::map<QString, QByteArray> p;
    p["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"bin\" ContentType=\"application/octet-stream\"/></Types>";
    p["_rels/.rels"] = QByteArray(
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"") +
                       kRel + "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>";
    p["xl/_rels/workbook.bin.rels"] =
        QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        "<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet1.bin\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + kRel + "/styles\" Target=\"styles.bin\"/>" +
        "<Relationship Id=\"rId3\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.bin\"/></Relationships>";
    // The second record names rId1, which the relationships above resolve to
    // worksheets/sheet1.bin; the two must change together.
    p["xl/workbook.bin"] = Rec(153, U32(0) + U32(0) + Wide("")) + Rec(156, U32(0) + U32(1) + Wide("rId1") + Wide("S"));
    // The leading 2 matches the two records that follow. The literal holds zero bytes, so its
    // length is passed; otherwise the array would end at the first zero.
    p["xl/styles.bin"] = Rec(617, U32(2)) + Rec(47, QByteArray(16, '\0')) +
                         Rec(47, QByteArray("\0\0\x0e\0", 4) + QByteArray(12, '\0')) + Rec(618, {});
    p["xl/sharedStrings.bin"] = Rec(159, U32(1) + U32(1)) + Rec(19, QByteArray(1, '\0') + Wide("a"));
    p["xl/worksheets/sheet1.bin"] = Rec(0, U32(0) + QByteArray(13, '\0')) + Rec(7, U32(0) + U32(0) + U32(0)) +
                                    Rec(5, U32(1) + U32(1) + QByteArray("\0\0\0\0\0\x20\xe6\x40", 8));
    return p;
}

QByteArray Package(char kind, const QByteArray& body) {
    std::map<QString, QByteArray> parts = BaseParts();
    switch (kind) {
    case 'S': parts["xl/sharedStrings.bin"] = body; break;
    case 'Y': parts["xl/styles.bin"] = body; break;
    case 'W': parts["xl/workbook.bin"] = body; break;
    // Any other first byte lands here too, so no input is wasted on an unknown kind.
    default: parts["xl/worksheets/sheet1.bin"] = body; break;
    }
    return ZipParts(parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no kind byte, and size - 1 would wrap round.
    if (size < 1)
        return 0;
    const char kind = char(data[0]);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TXLSBWorkbook book;
    try {
        book.LoadFromBytes(kind == 'Z' ? body : Package(kind, body), QStringLiteral("fuzz.xlsb"));
        for (int s = 0; s < book.SheetCount(); ++s) {
            const TXLSBSheet& sheet = book.Sheet(s);
            int seen = 0;
            // The cap counts positions looked up, filled or not, and starts anew for each sheet.
            // At 65 columns a row it is reached in row 153: rows 0 to 152 use 9945 positions,
            // leaving 55.
            for (int r = 0; r <= sheet.LastRow() && seen < 10000; ++r)
                for (int c = 0; c <= std::min(sheet.LastCol(), 64) && seen < 10000; ++c, ++seen)
                    if (const TXLSBCell* cell = sheet.Find(r, c)) {
                        (void)book.CellText(sheet, *cell);
                        (void)book.CellVariant(sheet, *cell);
                    }
        }
    } catch (const Exception&) {
    }
    return 0;
}
