#pragma once
// The cell records of BIFF2 to BIFF8, decoded once for every reader that meets
// them. NUMBER, RK, MULRK and LABELSST check the body's length once and read
// their fields in place; a body too short for its fields goes through
// TBiffCursor, which raises naming the record and what is missing.
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <cstring>

// Where a cell record holds the cell's format: an XF index (BIFF3 on), or
// the three attribute bytes of BIFF2.
enum class TBiffCellFormat : uint8_t { XFIndex, Attributes };

// The fields every cell record starts with. XF is the XF index, or the
// attribute bytes as a0 | a1 << 8 | a2 << 16.
struct TBiffCell {
    int Row = 0, Col = 0;
    int XF = 0;
};

struct TBiffNumberCell : TBiffCell {
    double Value = 0;
};

struct TBiffSstCell : TBiffCell {
    uint32_t Index = 0;  // of the shared string
};

// Row, column and format through a cursor, for records read field by field.
TBiffCell DecodeCellHead(TBiffCursor& c, TBiffCellFormat format = TBiffCellFormat::XFIndex);

// The slow paths: the fields read through a cursor.
TBiffNumberCell DecodeNumberFields(const QByteArray& body, uint16_t id, TBiffCellFormat format);
TBiffNumberCell DecodeRkFields(const QByteArray& body, TBiffCellFormat format);
TBiffSstCell DecodeLabelSstFields(const QByteArray& body);
void CheckMulRkHead(const QByteArray& body);

namespace BiffCellDetail {
inline int HeadSize(TBiffCellFormat format) { return format == TBiffCellFormat::XFIndex ? 6 : 7; }

inline void ReadHead(const QByteArray& body, TBiffCellFormat format, TBiffCell& cell) {
    cell.Row = BodyU16(body, 0);
    cell.Col = BodyU16(body, 2);
    cell.XF = format == TBiffCellFormat::XFIndex
                  ? BodyU16(body, 4)
                  : int(uint8_t(body[4]) | (uint8_t(body[5]) << 8) | (uint8_t(body[6]) << 16));
}
}  // namespace BiffCellDetail

// NUMBER (and the NUMBER of BIFF2): the head, then an IEEE number.
inline TBiffNumberCell DecodeNumber(const QByteArray& body, uint16_t id = ridNUMBER,
                                    TBiffCellFormat format = TBiffCellFormat::XFIndex) {
    const int head = BiffCellDetail::HeadSize(format);
    if (body.size() < head + 8)
        return DecodeNumberFields(body, id, format);
    TBiffNumberCell cell;
    BiffCellDetail::ReadHead(body, format, cell);
    std::memcpy(&cell.Value, body.constData() + head, 8);
    return cell;
}

// RK: the head, then a number in its RK form.
inline TBiffNumberCell DecodeRk(const QByteArray& body, TBiffCellFormat format = TBiffCellFormat::XFIndex) {
    const int head = BiffCellDetail::HeadSize(format);
    if (body.size() < head + 4)
        return DecodeRkFields(body, format);
    TBiffNumberCell cell;
    BiffCellDetail::ReadHead(body, format, cell);
    cell.Value = DecodeRK(BodyU32(body, head));
    return cell;
}

// LABELSST: the head, then the index of a shared string.
inline TBiffSstCell DecodeLabelSst(const QByteArray& body) {
    if (body.size() < 10)
        return DecodeLabelSstFields(body);
    TBiffSstCell cell;
    BiffCellDetail::ReadHead(body, TBiffCellFormat::XFIndex, cell);
    cell.Index = BodyU32(body, 6);
    return cell;
}

// MULRK: row and first column, then an XF index and an RK number per cell,
// then the last column; each cell goes to cell(const TBiffNumberCell&).
template <typename F>
void DecodeMulRk(const QByteArray& body, F&& cell) {
    if (body.size() < 6) {
        CheckMulRkHead(body);
        return;
    }
    TBiffNumberCell c;
    c.Row = BodyU16(body, 0);
    const int first = BodyU16(body, 2);
    const int n = int(body.size() - 6) / 6;
    for (int i = 0, at = 4; i < n; ++i, at += 6) {
        c.Col = first + i;
        c.XF = BodyU16(body, at);
        c.Value = DecodeRK(BodyU32(body, at + 2));
        cell(c);
    }
}
