#pragma once
// The record ids of the binary workbook parts that the reader takes, each
// named once: workbook, styles, shared strings and worksheet cells.
#include <cstdint>

enum TXLSBRecordId : uint32_t {
    // Worksheet: a row header, then its cells; the short forms take the
    // column after the previous cell of the row.
    rtRowHdr = 0,
    rtCellBlank = 1,
    rtCellRk = 2,
    rtCellError = 3,
    rtCellBool = 4,
    rtCellReal = 5,
    rtCellSt = 6,
    rtCellIsst = 7,
    rtFmlaString = 8,
    rtFmlaNum = 9,
    rtFmlaBool = 10,
    rtFmlaError = 11,
    rtShortBlank = 12,
    rtShortRk = 13,
    rtShortError = 14,
    rtShortBool = 15,
    rtShortReal = 16,
    rtShortSt = 17,
    rtShortIsst = 18,
    rtCellRString = 62,
    // Shared strings.
    rtSSTItem = 19,
    rtBeginSst = 159,
    // Styles.
    rtFmt = 44,
    rtXF = 47,
    rtBeginCellXFs = 617,
    rtEndCellXFs = 618,
    // Workbook.
    rtWbProp = 153,
    rtBundleSh = 156,
};
