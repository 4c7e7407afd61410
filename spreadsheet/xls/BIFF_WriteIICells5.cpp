// A sheet's rows and cells: blocks of 32 rows, each its ROW records, its cell
// records and a DBCELL, from the cell store or from cells made ahead.
#include "spreadsheet/xls/BIFF_WriteII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSErrorSink.h"
#include "spreadsheet/xls/BIFF_WriteIIBytes5.h"

#include <algorithm>
#include <cstring>

using namespace biffwrite;

void TXLSWriteII::WriteCells(TXc12DataWorksheet& ws) {
    TXLSCellMMU& cells = ws.Cells();
    FSheetName = ws.Name;
    TRowBlock block;
    block.Rows.reserve(RowsPerBlock);
    block.Cells.reserve(64 * 1024);
    TBiffCellRecordsOf<QByteArray> out(block.Cells);
    cells.SetIterateRows(-1);
    while (cells.NextRow()) {
        const int row = cells.CurrentRow();
        if (row > BiffMaxRow)
            break;
        if (Biff5())
            CheckRow5(row);
        StepProgress();
        const int cellsBefore = int(block.Cells.size());
        int first = -1, last = -1;
        WriteRowCells(cells, row, out, block.Cells, first, last);
        out.Flush();
        block.FirstCell.push_back(block.Cells.size() > cellsBefore ? cellsBefore : -1);
        TRowOut r{row, first, last, false, {}};
        if (const uint8_t* record = cells.CurrentRowRecord()) {
            r.HasRecord = true;
            r.Record = ReadRowRecord(record);
        }
        block.Rows.push_back(r);
        if (int(block.FirstCell.size()) == RowsPerBlock)
            FlushRowBlock(block);
    }
    FlushRowBlock(block);
}

// The cells of the store's current row; first and last become the columns written.
void TXLSWriteII::WriteRowCells(TXLSCellMMU& cells, int row, TBiffCellRecordsOf<QByteArray>& out, QByteArray& records,
                                int& first, int& last) {
    cells.ResetColumnCursor();
    while (cells.NextInRow()) {
        const int col = cells.CurrentCol();
        if (col > BiffMaxCol)
            continue;
        if (first < 0)
            first = col;
        last = col;
        const TXLSCellItem item = cells.CurrentCell();
        const int xf = FileXF(TXLSCellMMU::GetXFIndex(item));
        const TXLSCellType type = TXLSCellMMU::GetCellType(item);
        if (type >= xctFloatFormula) {
            out.Flush();
            if (WriteFormula(cells, item, row, col, xf, records))
                continue;
        }
        WriteCellValue(cells, item, type, row, col, xf, out, records);
    }
}

// A cell's value (a formula's result when the formula is not written).
void TXLSWriteII::WriteCellValue(TXLSCellMMU& cells, const TXLSCellItem& item, TXLSCellType type, int row, int col,
                                 int xf, TBiffCellRecordsOf<QByteArray>& out, QByteArray& records) {
    switch (type) {
    case xctBlank: out.Blank(row, col, xf); break;
    case xctFloat: out.Number(row, col, xf, TXLSCellMMU::GetFloat(item)); break;
    case xctFloatFormula: out.Number(row, col, xf, TXLSCellMMU::GetFormulaFloat(item)); break;
    case xctBoolean: out.BoolErr(row, col, xf, TXLSCellMMU::GetBoolean(item) ? 1 : 0, 0); break;
    case xctBooleanFormula: out.BoolErr(row, col, xf, TXLSCellMMU::GetFormulaBoolean(item) ? 1 : 0, 0); break;
    case xctError:
        out.BoolErr(row, col, xf, CellErrorToErrorCode(TXc12CellError(TXLSCellMMU::GetError(item))), 1);
        break;
    case xctErrorFormula:
        out.BoolErr(row, col, xf, CellErrorToErrorCode(TXc12CellError(TXLSCellMMU::GetFormulaError(item))), 1);
        break;
    case xctString: {
        if (Biff5()) {
            PutLabel5(out, records, row, col, xf, cells.GetSSTText(item));
            break;
        }
        out.Record(ridLABELSST, 10, row, col, xf);
        const uint32_t index = uint32_t(FModelToFileSST.at(size_t(TXLSCellMMU::GetSSTIndex(item))));
        PutWords(records, index & 0xFFFF, index >> 16);
        break;
    }
    case xctStringFormula: {
        const QString text = TXLSCellMMU::GetFormulaString(item);
        if (text.isEmpty()) {
            out.Blank(row, col, xf);
            break;
        }
        if (Biff5()) {
            PutLabel5(out, records, row, col, xf, text);
            break;
        }
        out.Record(ridLABELSST, 10, row, col, xf);
        Put32(records, uint32_t(FSST.IndexOf(text)));
        break;
    }
    default: break;
    }
}

// ROW: the columns written, and the height, flags and style of the store's
// row record; a row whose height was neither read nor set gets the sheet's default.
void TXLSWriteII::PutRowRecord(QByteArray& rows, const TRowOut& r) const {
    PutWords(rows, ridROW, 16, r.Row, r.First < 0 ? 0 : r.First, r.Last < 0 ? 0 : r.Last + 1);
    uint32_t flags = RowReservedBit;
    uint16_t height = FDefaultRowHeight;
    if (r.HasRecord) {
        const TXLSRowRecord& rr = r.Record;
        if (rr.Height != 0xFFFF && (rr.Flags & RowFlagHeightRead))
            height = rr.Height;
        else if (rr.Height != 0xFFFF && (rr.Flags & 2))
            height = rr.Height & 0x7FFF;
        for (const TBiffRowFlag& f : BiffRowFlags)
            if (rr.Flags & f.StoreFlag)
                flags |= f.Option;
        flags |= rr.OutlineLevel & RowOutlineLevelBits;
        if (rr.Style) {
            flags |= RowFormattedBit;
            flags |= uint32_t(FileXF(rr.Style) & 0xFFF) << 16;
        } else {
            flags |= uint32_t(FirstCellXF) << 16;
        }
    } else {
        flags |= uint32_t(FirstCellXF) << 16;
    }
    Put16(rows, height);
    Put16(rows, 0);
    Put16(rows, 0);
    Put32(rows, flags);
}

// The block's ROW records, its cells, and DBCELL: back to the first ROW, then
// each row's first cell from the previous one's (the first from the second ROW record).
void TXLSWriteII::WriteRows(const TRowBlock& block) {
    QByteArray rows;
    rows.reserve(qsizetype(block.Rows.size()) * RowRecordSize);
    for (const TRowOut& r : block.Rows)
        PutRowRecord(rows, r);
    FStream.WriteRaw(rows);
}

void TXLSWriteII::FlushRowBlock(TRowBlock& block) {
    if (block.FirstCell.empty())
        return;
    const qint64 start = FStream.WritePos();
    WriteRows(block);
    FStream.WriteRaw(block.Cells);
    const qint64 at = FStream.WritePos();
    QByteArray b;
    Put32(b, uint32_t(at - start));
    qint64 previous = start + RowRecordSize;
    for (int off : block.FirstCell) {
        if (off < 0) {
            Put16(b, 0);
            continue;
        }
        const qint64 pos = start + qint64(block.Rows.size()) * RowRecordSize + off;
        Put16(b, uint16_t(pos - previous));
        previous = pos;
    }
    FStream.WriteRecord(ridDBCELL, b);
    FDbCells.push_back(uint32_t(at));
    block.Rows.clear();
    block.Cells.resize(0);
    block.FirstCell.clear();
}

// Texts go into the shared strings, numbers into RK, MULRK or NUMBER records,
// booleans and errors into BOOLERR, as WriteCells writes them. A formula's
// text is not written, its result is. Runs while the strings are collected,
// before the shared-string table is written.
void TXLSWriteII::PullDirectRows(TXc12DataWorksheet& ws, TBiffSheetCells& sheet) {
    sheet = TBiffSheetCells();
    TXLSEventCell& e = FManager.EventCell();
    e.SheetIndex = ws.Index;
    e.SheetName = ws.Name;
    e.Reset();
    e.Stopped = false;
    TBiffCellRecords out(sheet.Records);
    while (true) {
        FManager.DoWriteCellEvent(true);
        if (!e.IsActive())
            break;
        TBiffCellRow row;
        row.Row = -1;
        while (true) {
            FManager.DoWriteCellEvent(false);
            if (!e.IsActive())
                break;
            // A cell not beyond the last one written is error 1005: it raises
            // unless the error manager's handler takes it, and is then skipped.
            if (!FManager.SyncEventCellPosition()) {
                XLSErrorManagerError(FManager.ErrorManager(), QString(), 1005);
                e.Clear();
                continue;
            }
            const qsizetype before = sheet.Records.size();
            if (PullDirectCell(ws, out)) {
                if (row.Row < 0) {
                    row.Row = e.Row;
                    row.First = e.Col;
                    row.At = before;
                }
                row.Last = e.Col;
            }
            e.Clear();
        }
        if (row.Row >= 0) {
            out.Flush();
            row.Size = sheet.Records.size() - row.At;
            StepProgress();
            sheet.Rows.push_back(row);
        }
        if (e.Stopped)
            break;
    }
}

bool TXLSWriteII::PullDirectCell(TXc12DataWorksheet& ws, TBiffCellRecords& out) {
    TXLSEventCell& e = FManager.EventCell();
    const TXLSCellType type = e.GetCellType();
    if (type == xctNone || type == xctBlank || e.Col > BiffMaxCol || e.Row > BiffMaxRow)
        return false;
    const int xf = FileXF(e.Style ? e.Style->Index : 0);
    switch (type) {
    case xctBoolean:
    case xctBooleanFormula: out.BoolErr(e.Row, e.Col, xf, e.GetBoolean() ? 1 : 0, 0); break;
    case xctError:
    case xctErrorFormula: out.BoolErr(e.Row, e.Col, xf, CellErrorToErrorCode(TXc12CellError(e.GetError())), 1); break;
    case xctString:
    case xctStringFormula: {
        const QString& text = e.GetString();
        if (text.size() > MaxCellText)
            throw Exception(QStringLiteral("Direct write: the text of cell %1 of sheet \"%2\" has %3 "
                                           "characters, more than the %4 a cell holds")
                                .arg(ColRowToRefStr(e.Col, e.Row), ws.Name)
                                .arg(text.size())
                                .arg(MaxCellText));
        out.LabelSst(e.Row, e.Col, xf, uint32_t(FSST.Add(text, true)));
        break;
    }
    default: out.Number(e.Row, e.Col, xf, e.GetFloat()); break;
    }
    return true;
}

// The rows in blocks of 32 as WriteCells writes them: ROW records, the cells, DBCELL.
void TXLSWriteII::WriteDirectCells() {
    const std::vector<TBiffCellRow>& all = FDirectCells.Rows;
    const char* const records = FDirectCells.Records.constData();
    auto put16 = [](char*& p, uint32_t v) {
        p[0] = char(v & 0xFF);
        p[1] = char((v >> 8) & 0xFF);
        p += 2;
    };
    for (size_t at = 0; at < all.size(); at += RowsPerBlock) {
        const size_t end = std::min(all.size(), at + RowsPerBlock);
        const qsizetype rows = qsizetype(end - at);
        qsizetype cells = 0;
        for (size_t i = at; i < end; ++i)
            cells += all[i].Size;
        const qsizetype dbcellBody = 4 + 2 * rows;
        const qint64 start = FStream.WritePos();
        char* p = FStream.WriteSpace(rows * RowRecordSize + cells + 4 + dbcellBody);
        char* const first = p;
        for (size_t i = at; i < end; ++i) {
            const TBiffCellRow& r = all[i];
            for (const uint32_t w : {uint32_t(ridROW), 16u, uint32_t(r.Row), uint32_t(r.First), uint32_t(r.Last + 1),
                                     uint32_t(FDefaultRowHeight), 0u, 0u, RowReservedBit, uint32_t(FirstCellXF)})
                put16(p, w);
        }
        // DBCELL: back to the first ROW, then each row's first cell from the
        // previous one's (the first from the second ROW record).
        uint16_t offsets[RowsPerBlock];
        qint64 previous = start + RowRecordSize;
        for (size_t i = at; i < end; ++i) {
            StepProgress();
            const qint64 pos = start + (p - first);
            std::memcpy(p, records + all[i].At, size_t(all[i].Size));
            p += all[i].Size;
            offsets[i - at] = uint16_t(pos - previous);
            previous = pos;
        }
        const qint64 dbcell = start + (p - first);
        put16(p, ridDBCELL);
        put16(p, uint32_t(dbcellBody));
        const uint32_t back = uint32_t(dbcell - start);
        put16(p, back & 0xFFFF);
        put16(p, back >> 16);
        for (qsizetype i = 0; i < rows; ++i)
            put16(p, offsets[i]);
        FDbCells.push_back(uint32_t(dbcell));
    }
}
