#pragma once
// Shared by the package fuzz targets: a zip package made of named parts, and
// the parts of a small sound workbook for a target to replace one of.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdlib>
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

// A package of fixed parts of which one is given per input. Each part is
// zipped once on its own; a package splices those entries together, so that
// per input only the given part is compressed. The result is byte for byte
// what ZipParts makes of the same parts.
class TSplicedPackage {
public:
    explicit TSplicedPackage(const std::map<QString, QByteArray>& parts) {
        for (const auto& [name, bytes] : parts)
            FEntries.emplace(name, Entry(name, bytes));
    }

    // The package with the bytes of name, one of the fixed parts, in its place.
    QByteArray With(const QString& name, const QByteArray& bytes) const {
        if (FEntries.count(name) == 0)
            std::abort();
        const TEntry given = Entry(name, bytes);
        QByteArray local, central;
        for (const auto& [n, fixed] : FEntries) {
            const TEntry& e = n == name ? given : fixed;
            QByteArray record = e.Central;
            qToLittleEndian<quint32>(quint32(local.size()), record.data() + 42);  // its local header's offset
            local += e.Local;
            central += record;
        }
        QByteArray end(22, '\0');
        qToLittleEndian<quint32>(0x06054B50u, end.data());
        qToLittleEndian<quint16>(quint16(FEntries.size()), end.data() + 8);
        qToLittleEndian<quint16>(quint16(FEntries.size()), end.data() + 10);
        qToLittleEndian<quint32>(quint32(central.size()), end.data() + 12);
        qToLittleEndian<quint32>(quint32(local.size()), end.data() + 16);
        return local + central + end;
    }

private:
    struct TEntry {
        QByteArray Local;    // local header and data
        QByteArray Central;  // central directory record
    };

    // One part zipped alone, cut at its central directory and end record.
    static TEntry Entry(const QString& name, const QByteArray& bytes) {
        const QByteArray zip = ZipParts({{name, bytes}});
        const qsizetype end = zip.size() - 22;
        const auto centralAt = qsizetype(qFromLittleEndian<quint32>(zip.constData() + end + 16));
        return {zip.left(centralAt), zip.mid(centralAt, end - centralAt)};
    }

    std::map<QString, TEntry> FEntries;
};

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
