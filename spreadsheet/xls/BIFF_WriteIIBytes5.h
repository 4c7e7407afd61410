#pragma once
// What the files of the BIFF8 writer share: sizes of the records it makes and
// small appenders of record bodies.
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace biffwrite {

// The first cell format: the style formats come before it.
constexpr int FirstCellXF = 15;
constexpr int RowsPerBlock = 32;
constexpr int RowRecordSize = 20;
constexpr int MaxCellText = 32767;

// Appends 16-bit values in one step (the cell records' hot path).
template <typename... T>
void PutWords(QByteArray& b, T... values) {
    const qsizetype at = b.size();
    b.resize(at + qsizetype(2 * sizeof...(values)));
    char* p = b.data() + at;
    ((p[0] = char(uint16_t(values) & 0xFF), p[1] = char(uint16_t(values) >> 8), p += 2), ...);
}

inline QByteArray Word16(uint16_t v) {
    QByteArray b;
    Put16(b, v);
    return b;
}

// UTF-16 with a closing NUL.
inline void AppendUtf16(QByteArray& b, const QString& s) {
    for (QChar ch : s)
        Put16(b, ch.unicode());
    Put16(b, 0);
}

// A hyperlink string: its length in characters with the closing NUL, then the characters.
inline void PutHyperlinkString(QByteArray& b, const QString& s) {
    Put32(b, uint32_t(s.size() + 1));
    AppendUtf16(b, s);
}

// A 16-bit value put over the one at an offset of a body.
inline void SetBodyWord(QByteArray& b, int at, uint16_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

}  // namespace biffwrite
