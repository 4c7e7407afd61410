/*
 * Builds small XLSX packages in memory, first as a map from part name to bytes and then as a zip
 * archive. Tests may edit the map between the two steps, which is how they add parts or damage
 * them. The zip step deflates each part, writes a local header and the data, and collects the
 * matching central directory entry on the side. That directory can only be appended once every
 * part is written, since it records where each local header begins. No state is kept between
 * calls.
 */
#include "XlsxReadTestUtil.h"

#include <QtEndian>

#include <zlib.h>

namespace xlsxread {

namespace {

// Main is the namespace of the sheet, style and string parts. Rel serves twice, as the namespace
// bound to the prefix r and as the stem of the relationship types.
const char* const Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray Xml(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + body;
}

}  // namespace

// The text in sheetData goes straight into the worksheet element, so callers can also pass what
// stands before or after it, such as a dimension or mergeCells. Several tests patch the result by
// replacing literal text such as r:id="rId1" or the closing Relationships tag, so changing the
// wording here can turn their edits into no-ops.
TParts OneSheet(const QByteArray& sheetData, const QByteArray& sharedStrings, const QByteArray& styles) {
    TParts p;
    p["[Content_Types].xml"] =
        Xml("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "</Types>");
    p["_rels/.rels"] =
        Xml(QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"") +
            Rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // Stays without its closing tag until the optional styles and shared strings relationships
    // have been added.
    QByteArray rels = QByteArray(
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"") +
                      Rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!styles.isEmpty()) {
        rels += QByteArray("<Relationship Id=\"rId2\" Type=\"") + Rel + "/styles\" Target=\"styles.xml\"/>";
        p["xl/styles.xml"] = Xml(QByteArray("<styleSheet xmlns=\"") + Main + "\">" + styles + "</styleSheet>");
    }
    if (!sharedStrings.isEmpty()) {
        rels +=
            QByteArray("<Relationship Id=\"rId3\" Type=\"") + Rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        p["xl/sharedStrings.xml"] = Xml(QByteArray("<sst xmlns=\"") + Main + "\">" + sharedStrings + "</sst>");
    }
    p["xl/_rels/workbook.xml.rels"] = Xml(rels + "</Relationships>");
    p["xl/workbook.xml"] = Xml(QByteArray("<workbook xmlns=\"") + Main + "\" xmlns:r=\"" + Rel +
                               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    p["xl/worksheets/sheet1.xml"] =
        Xml(QByteArray("<worksheet xmlns=\"") + Main + "\" xmlns:r=\"" + Rel + "\">" + sheetData + "</worksheet>");
    return p;
}

namespace {

void Put16(QByteArray& b, uint16_t v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void Put32(QByteArray& b, uint32_t v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

QByteArray Deflate(const QByteArray& in) {
    z_stream z{};
    // Negative window bits give a raw deflate stream without the zlib header and trailer, which is
    // what a zip entry holds.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // With room for the worst case, a single deflate call with Z_FINISH completes the stream. The
    // buffer is cut to the bytes really written afterwards.
    QByteArray out(int(deflateBound(&z, uLong(in.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

}  // namespace

// A plain zip writer of its own (best compression), so that the reader also
// meets archives its own writer did not make.
QByteArray Zip(const TParts& parts) {
    QByteArray out, central;
    uint16_t count = 0;
    for (const auto& [name, bytes] : parts) {
        const QByteArray n = name.toUtf8();
        const QByteArray data = Deflate(bytes);
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
        // Taken before the local header is appended, because the central entry must point at the
        // start of that header.
        const uint32_t offset = uint32_t(out.size());
        // Both header kinds share their middle fields, so one lambda writes either. The local form
        // is 30 bytes plus the name, and the central form 46 plus the name, from one extra field
        // in front and five behind. The checksum and both sizes are already known, so they go
        // straight into the header.
        auto header = [&](QByteArray& b, bool isCentral) {
            Put32(b, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                Put16(b, 20);
            Put16(b, 20);
            Put16(b, 0x0800);
            Put16(b, 8);
            Put16(b, 0);
            Put16(b, 0x21);
            Put32(b, crc);
            Put32(b, uint32_t(data.size()));
            Put32(b, uint32_t(bytes.size()));
            Put16(b, uint16_t(n.size()));
            Put16(b, 0);
            if (isCentral) {
                Put16(b, 0);
                Put16(b, 0);
                Put16(b, 0);
                Put32(b, 0);
                Put32(b, offset);
            }
            b += n;
        };
        header(out, false);
        out += data;
        header(central, true);
        ++count;
    }
    // The end record needs the offset and the length of the central directory, so the offset is
    // noted before the directory is appended. Offsets and sizes are 32 bits and the count 16,
    // which bounds what can be packed here.
    const uint32_t at = uint32_t(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count);
    Put16(out, count);
    Put32(out, uint32_t(central.size()));
    Put32(out, at);
    Put16(out, 0);
    return out;
}

}  // namespace xlsxread
