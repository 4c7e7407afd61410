#pragma once
// The workbook settings that the globals hold in one 16-bit word each: one
// table that the reader (record -> model) and the writer (model -> record)
// both walk.
#include "spreadsheet/model/Xc12DataWorkbook.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"

#include <cstdint>

struct TBiffWorkbookWord {
    uint16_t Id;
    uint16_t (*Get)(const TXc12DataWorkbook& workbook);
    void (*Set)(TXc12DataWorkbook& workbook, uint16_t value);
};

// clang-format off
inline constexpr TBiffWorkbookWord kBiffWorkbookWords[] = {
    {ridDATEMODE,
     [](const TXc12DataWorkbook& wb) { return uint16_t(wb.WorkbookPr.Date1904 ? 1 : 0); },
     [](TXc12DataWorkbook& wb, uint16_t v) { wb.WorkbookPr.Date1904 = v == 1; }},
    {ridPRECISION,
     [](const TXc12DataWorkbook& wb) { return uint16_t(wb.CalcPr.FullPrecision ? 1 : 0); },
     [](TXc12DataWorkbook& wb, uint16_t v) { wb.CalcPr.FullPrecision = v == 1; }},
    {ridWINDOWPROTECT,
     [](const TXc12DataWorkbook& wb) { return uint16_t(wb.WorkbookProtection.LockWindows ? 1 : 0); },
     [](TXc12DataWorkbook& wb, uint16_t v) { wb.WorkbookProtection.LockWindows = v == 1; }},
    {ridBACKUP,
     [](const TXc12DataWorkbook& wb) { return uint16_t(wb.WorkbookPr.BackupFile ? 1 : 0); },
     [](TXc12DataWorkbook& wb, uint16_t v) { wb.WorkbookPr.BackupFile = v == 1; }},
    {ridREFRESHALL,
     [](const TXc12DataWorkbook& wb) { return uint16_t(wb.WorkbookPr.RefreshAllConnections ? 1 : 0); },
     [](TXc12DataWorkbook& wb, uint16_t v) { wb.WorkbookPr.RefreshAllConnections = v == 1; }},
    // The 16-bit hash of the password that protects the workbook's structure.
    {ridPASSWORD,
     [](const TXc12DataWorkbook& wb) { return uint16_t(wb.WorkbookProtection.WorkbookPassword & 0xFFFF); },
     [](TXc12DataWorkbook& wb, uint16_t v) { wb.WorkbookProtection.WorkbookPassword = v; }},
    // Only the update of links is the model's: bits 5 and 6.
    {ridBOOKBOOL,
     [](const TXc12DataWorkbook& wb) { return uint16_t((wb.WorkbookPr.UpdateLinks & 3) << 5); },
     [](TXc12DataWorkbook& wb, uint16_t v) { wb.WorkbookPr.UpdateLinks = uint8_t((v >> 5) & 3); }},
};
// clang-format on

// The row of a record id; none for a record that is no workbook word.
inline const TBiffWorkbookWord* FindBiffWorkbookWord(uint16_t id) {
    for (const TBiffWorkbookWord& w : kBiffWorkbookWords)
        if (w.Id == id)
            return &w;
    return nullptr;
}
