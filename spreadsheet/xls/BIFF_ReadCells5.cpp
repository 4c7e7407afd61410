/*
 * Reads cell records field by field through a cursor, the shared head first and then the value, so
 * the order of the calls is the layout of the record.
 */
#include "spreadsheet/xls/BIFF_ReadCells5.h"

TBiffCell DecodeCellHead(TBiffCursor& c, TBiffCellFormat format) {
    TBiffCell cell;
    cell.Row = c.U16();
    cell.Col = c.U16();
    if (format == TBiffCellFormat::XFIndex) {
        cell.XF = c.U16();
    } else {
        // Lowest byte first: bytes 1, 2, 3 give 0x030201.
        const int a0 = c.U8(), a1 = c.U8(), a2 = c.U8();
        cell.XF = a0 | (a1 << 8) | (a2 << 16);
    }
    return cell;
}

TBiffNumberCell DecodeNumberFields(const QByteArray& body, uint16_t id, TBiffCellFormat format) {
    TBiffCursor c(body, id);
    TBiffNumberCell cell;
    // Fills only the base part; Value follows from where the cursor stopped.
    static_cast<TBiffCell&>(cell) = DecodeCellHead(c, format);
    cell.Value = c.F64();
    return cell;
}

TBiffNumberCell DecodeRkFields(const QByteArray& body, TBiffCellFormat format) {
    TBiffCursor c(body, ridRK);
    TBiffNumberCell cell;
    static_cast<TBiffCell&>(cell) = DecodeCellHead(c, format);
    cell.Value = DecodeRK(c.U32());
    return cell;
}

TBiffSstCell DecodeLabelSstFields(const QByteArray& body) {
    TBiffCursor c(body, ridLABELSST);
    TBiffSstCell cell;
    static_cast<TBiffCell&>(cell) = DecodeCellHead(c);
    cell.Index = c.U32();
    return cell;
}

void CheckMulRkHead(const QByteArray& body) {
    TBiffCursor c(body, ridMULRK);
    // The values are dropped, since only the length matters: 4 or 5 bytes pass and give no cells.
    c.U16();
    c.U16();
}
