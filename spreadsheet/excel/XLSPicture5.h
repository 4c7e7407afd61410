#pragma once
// What the first bytes of a picture say: its format and size.
#include <QByteArray>
#include <QString>

struct TXLSImageInfo {
    QString Extension;          // "png" or "jpeg"; empty when neither
    int Width = 0, Height = 0;  // pixels
};

// Reads the PNG header or the JPEG frame header; a size of 0 when the
// bytes end before it or hold nonsense.
TXLSImageInfo ImageInfo(const QByteArray& data);
