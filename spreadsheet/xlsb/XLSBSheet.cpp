// Cell records of a worksheet part. Rows come from the row headers; a cell
// record names its column, or (the short forms) takes the column after the
// previous cell of the row.
#include "spreadsheet/xlsb/XLSBWorkbook.h"

#include "spreadsheet/xlsb/XLSBRecordIds.h"

#include <algorithm>
#include <cstring>

namespace {

// A number packed into 32 bits: an integer or the high bits of a double,
// either of them possibly a hundred times the value.
double RkValue(uint32_t rk) {
    double value;
    // Bit 1 marks an integer in the upper 30 bits, bit 0 a value stored times 100. For example,
    // 4939 is (1234 << 2) | 3, which gives 1234 and then 12.34. The shift is done on a signed
    // value to keep negative numbers negative.
    if (rk & 2) {
        value = double(int32_t(rk) >> 2);
    } else {
        // The two flag bits are cleared and the rest becomes the top of a double whose low 32 bits
        // are zero: 0x3FF00000 gives 1.0.
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

}  // namespace

const TXLSBCell* TXLSBSheet::Find(int row, int col) const {
    // The binary search relies on Parse leaving the cells sorted with one per position. The
    // pointer returned refers into FCells, and a blank cell gives null because blanks are not
    // stored.
    auto it = std::lower_bound(FCells.begin(), FCells.end(), std::pair(row, col),
                               [](const TXLSBCell& c, const std::pair<int, int>& k) {
                                   return c.Row < k.first || (c.Row == k.first && c.Col < k.second);
                               });
    return it != FCells.end() && it->Row == row && it->Col == col ? &*it : nullptr;
}

void TXLSBSheet::Add(TXLSBCell cell) {
    FLastRow = std::max(FLastRow, int(cell.Row));
    FLastCol = std::max(FLastCol, int(cell.Col));
    FCells.push_back(cell);
}

// A cell record's value after its column and style; false for a blank
// (formatting only: not a used cell).
bool TXLSBSheet::ReadValue(TXLSBRecord& r, TXLSBCell& cell, int sharedCount) {
    // Number cases leave Kind at its default. Formula records are read for their stored result
    // only; whatever follows it in the body stays unread.
    switch (r.Id()) {
    case rtCellRk:
    case rtShortRk: cell.Number = RkValue(r.U32()); return true;
    case rtCellError:
    case rtShortError:
    case rtFmlaError:
        cell.Kind = TXLSBCellKind::Error;
        cell.Number = r.U8();
        return true;
    case rtCellBool:
    case rtShortBool:
    case rtFmlaBool:
        cell.Kind = TXLSBCellKind::Boolean;
        cell.Number = r.U8() != 0 ? 1 : 0;
        return true;
    case rtCellReal:
    case rtShortReal:
    case rtFmlaNum: cell.Number = r.F64(); return true;
    case rtCellRString: r.U8(); [[fallthrough]];
    case rtCellSt:
    case rtShortSt:
    case rtFmlaString:
        cell.Kind = TXLSBCellKind::InlineString;
        // Taken before the append, so it is the index the new string gets.
        cell.String = int32_t(FStrings.size());
        FStrings.append(r.WideString());
        return true;
    case rtCellIsst:
    case rtShortIsst: {
        const uint32_t isst = r.U32();
        // Checked here so that a stored index always refers to a loaded shared string; with no
        // shared strings loaded, any index fails.
        if (isst >= uint32_t(sharedCount))
            r.Fail(QStringLiteral("shared string %1 of %2").arg(QString::number(isst), QString::number(sharedCount)));
        cell.Kind = TXLSBCellKind::SharedString;
        cell.String = int32_t(isst);
        return true;
    }
    default: return false;
    }
}

// Cells are added to what the sheet already holds, so this expects a newly made sheet. The shared
// strings must be loaded first, as their count is the bound for string indexes.
void TXLSBSheet::Parse(const QByteArray& bytes, const TXLSBPlace& place, int sharedCount) {
    TXLSBRecordReader reader(bytes, place);
    int row = -1;
    int lastCol = -1;
    bool sorted = true;
    while (!reader.AtEnd()) {
        TXLSBRecord r = reader.Next();
        const uint32_t id = r.Id();
        if (id == rtRowHdr) {
            const uint32_t rw = r.U32();
            if (rw > uint32_t(MaxRow))
                r.Fail(QStringLiteral("row %1 beyond the last row %2")
                           .arg(QString::number(rw), QString::number(MaxRow + 1)));
            row = int(rw);
            // With -1 here, a short record that opens a row lands in column 0.
            lastCol = -1;
            continue;
        }
        if (!((id >= rtCellBlank && id <= rtShortIsst) || id == rtCellRString))
            continue;
        if (row < 0)
            r.Fail(QStringLiteral("a cell before any row"));
        const bool isShort = id >= rtShortBlank && id <= rtShortIsst;
        int col;
        if (isShort) {
            // After a cell in column 4, a short record is in column 5.
            col = lastCol + 1;
        } else {
            const uint32_t c = r.U32();
            if (c > uint32_t(MaxCol))
                r.Fail(QStringLiteral("column %1 beyond the last column %2")
                           .arg(QString::number(c), QString::number(MaxCol + 1)));
            col = int(c);
        }
        // Catches the short form, whose column was not checked above: after column 16383 it would
        // take 16384.
        if (col > MaxCol)
            r.Fail(QStringLiteral("a cell beyond the last column %1").arg(MaxCol + 1));
        // Set before the value is read, so that a blank, though not stored, still moves the next
        // short cell along.
        lastCol = col;
        TXLSBCell cell;
        cell.Row = row;
        cell.Col = col;
        // The style index is the low 24 bits; the top byte is dropped.
        cell.Xf = r.U32() & 0xFFFFFF;
        if (!ReadValue(r, cell, sharedCount))
            continue;
        // Comparing neighbours is enough to prove the whole list ascending. An equal position also
        // counts as unsorted, since SortCells is what removes repeats.
        if (!FCells.empty()) {
            const TXLSBCell& prev = FCells.back();
            if (prev.Row > row || (prev.Row == row && prev.Col >= col))
                sorted = false;
        }
        Add(cell);
    }
    if (!sorted)
        SortCells();
}

// Out of order or repeated cells: the last record of a position holds.
void TXLSBSheet::SortCells() {
    // The sort must be stable: cells of one position keep their file order, which lets the loop
    // below tell which came last.
    std::stable_sort(FCells.begin(), FCells.end(), [](const TXLSBCell& a, const TXLSBCell& b) {
        return a.Row < b.Row || (a.Row == b.Row && a.Col < b.Col);
    });
    std::vector<TXLSBCell> unique;
    unique.reserve(FCells.size());
    for (const TXLSBCell& c : FCells) {
        // Two records for row 3, column 2 holding 5 and then 7 leave one cell with 7. Strings of
        // replaced cells stay in FStrings, so the indexes of the others remain right.
        if (!unique.empty() && unique.back().Row == c.Row && unique.back().Col == c.Col)
            unique.back() = c;
        else
            unique.push_back(c);
    }
    FCells = std::move(unique);
}
