#pragma once
// Shared by the package fuzz targets: a zip package made of named parts, and
// the parts of a small sound workbook for a target to replace one of.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <map>

#include "spreadsheet/package/XLSZip5.h"

inline QByteArray ZipParts(const std::map<QString, QByteArray>& parts) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TXLSZipArchive zip;
    zip.BeginWrite(out);
    for (const auto& [name, bytes] : parts)
        zip.AddBytes(name, bytes);
    zip.Close();
    return out.data();
}

inline const char* const kXlsxMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* const kXlsxRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One sheet "S" with a shared string in A1, a style with a date format, two
// shared strings (one of runs).
inline std::map<QString, QByteArray> XlsxBaseParts() {
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray rel = kXlsxRel;
    std::map<QString, QByteArray> p;
    p["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    p["_rels/.rels"] = rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                       "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    p["xl/_rels/workbook.xml.rels"] =
        rels + "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>" +
        "<Relationship Id=\"rId3\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    p["xl/workbook.xml"] = QByteArray("<workbook xmlns=\"") + kXlsxMain + "\" xmlns:r=\"" + rel +
                           "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    p["xl/styles.xml"] = QByteArray("<styleSheet xmlns=\"") + kXlsxMain +
                         "\"><cellXfs count=\"2\"><xf/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    p["xl/sharedStrings.xml"] =
        QByteArray("<sst xmlns=\"") + kXlsxMain + "\"><si><t>a</t></si><si><r><t>b</t></r></si></sst>";
    p["xl/worksheets/sheet1.xml"] =
        QByteArray("<worksheet xmlns=\"") + kXlsxMain +
        "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
    return p;
}
