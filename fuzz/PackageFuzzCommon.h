#pragma once
// Shared by the package fuzz targets: a zip package made of named parts.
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
