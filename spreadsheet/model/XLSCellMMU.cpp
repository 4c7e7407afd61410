/*
 * Stores a sheet's cells as packed records in blocks of 256 rows, handing out typed values and
 * keeping the use counts of styles and shared strings in step. Setters pick a kind code, go
 * through Store to place the record and then write the value behind the optional style index;
 * getters decode the kind and bytes that FindCell returns. A single block manager is pointed at
 * one block at a time, so methods select the block before touching a row. Pointers into a block
 * hold only until an insertion or removal shifts its bytes, which is why old values are read
 * before a store.
 */
#include "spreadsheet/model/XLSCellMMU.h"

#include "spreadsheet/model/XLSBytes.h"

#include <cmath>
#include <cstring>

using XLSBytes::Get;
using XLSBytes::Put;

// The record is packed: flags in byte 0, style in bytes 1-2, outline level in byte 3, height in
// bytes 4-5. The style sits at an odd offset, so it is read with Get rather than through a cast
// pointer. SetRow writes the style at the same offset and must change along with this layout.
TXLSRowRecord ReadRowRecord(const uint8_t* record) {
    TXLSRowRecord r;
    r.Flags = record[0];
    r.Style = Get<uint16_t>(record + 1);
    r.OutlineLevel = record[3];
    r.Height = Get<uint16_t>(record + 4);
    return r;
}

void WriteRowRecord(uint8_t* record, const TXLSRowRecord& value) {
    record[0] = value.Flags;
    Put<uint16_t>(record + 1, value.Style);
    record[3] = value.OutlineLevel;
    Put<uint16_t>(record + 4, value.Height);
}

TXLSCellMMU::TXLSCellMMU(int sheetIndex, TXc12DataSST& sst, TXc12DataStyleSheet& styles)
    : FSST(sst), FStyles(styles), FSheetIndex(sheetIndex) {
    // Value bytes per base kind, indexed by kind. Adding 64 marks a styled cell, which puts a
    // two-byte style index before the value: kind 8 takes 8 bytes, kind 72 takes 10.
    const int sizes[13] = {0, 0, 1, 2, 4, 4, 4, 4, 8, 2, 4, 1, 1};
    for (int k = 2; k <= 12; ++k) {
        TXLSMMUVectorManager::RegisterKind(k, sizes[k]);
        TXLSMMUVectorManager::RegisterKind(k + 64, sizes[k] + 2);
    }
    // A blank cell exists only in styled form, and its two bytes are the style index alone.
    TXLSMMUVectorManager::RegisterKind(65, 2);
    WriteRowRecord(FDefaultRow, TXLSRowRecord{0, 0, 0, 300});
    TXLSMMUVectorManager::SetRowTemplate(RowRecordSize, FDefaultRow);
    PrepareRow(0);
}

TXLSCellMMU::~TXLSCellMMU() = default;

void TXLSCellMMU::Clear() {
    // The manager holds a plain pointer to its block, so it must let go before the blocks are
    // destroyed.
    FBlockManager.SetBlock(nullptr);
    FBlocks.clear();
    FDimension = TXLSCellArea();
    FCurrRow = -1;
    FCurrCol = -1;
    // Block 0 is created again at once, as in the constructor.
    PrepareRow(0);
}

void TXLSCellMMU::CheckPosition(int col, int row) {
    if (col < 0 || col > XLSMaxCol || row < 0 || row > XLSMaxRow)
        RaiseXc12(QStringLiteral("Cell position out of range: column %1, row %2").arg(col).arg(row));
}

// Makes the block of the row current, creating it and any blocks missing before it, so that a
// block's position is always its row number divided by 256. Row 600 is row 88 of block 2. Returns
// true when the row has no vector yet, which callers use to keep the count of row styles right.
bool TXLSCellMMU::PrepareRow(int row) {
    CheckPosition(0, row);
    const size_t block = static_cast<uint32_t>(row) >> 8;
    while (FBlocks.size() <= block)
        FBlocks.push_back(InitBlock());
    FBlockManager.SetBlock(FBlocks[block].get());
    return FBlocks[block]->Offsets[row & 255] < 0;
}

// Unlike PrepareRow, this never creates a block; lookups beyond the stored rows get null and leave
// the store unchanged.
TMMUPtr TXLSCellMMU::BlockOf(int row) const {
    if (row < 0)
        return nullptr;
    const size_t block = static_cast<uint32_t>(row) >> 8;
    return block < FBlocks.size() ? FBlocks[block].get() : nullptr;
}

// Common path of the setters: checks position and style before anything changes, inserts the cell,
// writes the style index if the kind has room for one, and returns the place for the value. The
// kind must carry 0x40 exactly when xf is not 0, except for blanks, which are always styled. The
// new style is counted here; releasing the style of a replaced cell is left to the caller.
uint8_t* TXLSCellMMU::Store(int col, int row, int xf, uint8_t kind) {
    CheckPosition(col, row);
    TXc12XFs& xfs = FStyles.XFs();
    if (xf < 0 || xf > 0xFFFF || xf >= xfs.Count() || !xfs.GetItems(xf))
        RaiseXc12(QStringLiteral("Cell format index %1 out of range").arg(xf));
    // A row without a vector is about to get one with a row record of its own, and that record
    // uses the default style.
    if (PrepareRow(row))
        FStyles.XFEditor().UseDefaultXF();
    const bool styled = xf != 0 || kind == 65;
    uint8_t* p = FBlockManager.InsertCell(row & 255, col, kind);
    if (styled) {
        Put<uint16_t>(p, static_cast<uint16_t>(xf));
        p += 2;
    }
    FStyles.XFEditor().UseXFIndex(xf);
    return p;
}

void TXLSCellMMU::SetBlank(int col, int row, int xf) { Store(col, row, xf, 65); }

void TXLSCellMMU::SetBoolean(int col, int row, int xf, bool value) {
    uint8_t* p = Store(col, row, xf, xf ? 75 : 11);
    *p = value ? 1 : 0;
}

void TXLSCellMMU::SetError(int col, int row, int xf, int error) {
    if (error < 0 || error >= Xc12CellErrorCount)
        RaiseXc12(QStringLiteral("Invalid error value"));
    uint8_t* p = Store(col, row, xf, xf ? 76 : 12);
    *p = static_cast<uint8_t>(error);
}

// Picks the smallest form that gives the number back exactly, writes it to bytes and returns the
// kind without the style flag. 100 becomes one byte (kind 2), 12.34 becomes 1234 in hundredths
// (kind 5), 1.2345 becomes 12345 in ten-thousandths (kind 6), and 1.0/3 stays a double (kind 8).
// The buffer must hold 8 bytes.
uint8_t TXLSCellMMU::EncodeFloat(double value, uint8_t* bytes) {
    auto asFloat = [&]() {
        Put<double>(bytes, value);
        return uint8_t(8);
    };
    if (!std::isfinite(value))
        return asFloat();
    double ip;
    const double frac = std::modf(value, &ip);
    // Zero, tiny numbers and everything between -1 and 0 stay doubles. For negative zero this also
    // keeps the sign, which an integer would lose.
    if (ip == 0 && frac < 1e-8)
        return asFloat();
    if (frac == 0) {
        if (value >= -128 && value <= 127) {
            bytes[0] = static_cast<uint8_t>(static_cast<int8_t>(value));
            return 2;
        }
        if (value >= -32768 && value <= 32767) {
            Put<int16_t>(bytes, static_cast<int16_t>(value));
            return 3;
        }
        if (value >= -2147483646.0 && value <= 2147483647.0) {
            Put<int32_t>(bytes, static_cast<int32_t>(value));
            return 4;
        }
        return asFloat();
    }
    const double x = value * 10000;
    // The range test also keeps the scaled value well inside 64 bits for llround below.
    if (value < -2147483646.0 || value > 2147483647.0 || std::fabs(x - std::nearbyint(x)) > 1e-8)
        return asFloat();
    const int64_t n = std::llround(x);
    uint8_t kind = 8;
    int32_t stored = 0;
    if (n % 10000 == 0) {
        kind = 4;
        stored = static_cast<int32_t>(n / 10000);
    } else if (n % 100 == 0 && n / 100 >= -2147483646 && n / 100 <= 2147483647) {
        kind = 5;
        stored = static_cast<int32_t>(n / 100);
    } else if (n >= -2147483647 && n <= 2147483647) {
        kind = 6;
        stored = static_cast<int32_t>(n);
    }
    if (kind == 8)
        return asFloat();
    Put<int32_t>(bytes, stored);
    // The smaller form only when it gives back exactly the same number.
    const double back = DecodeFloat(kind, bytes);
    // Comparing bits catches near misses: 5.000000000000001 passes the tolerance above and would
    // be stored as 5, so it falls back to a double.
    if (std::memcmp(&back, &value, sizeof(double)) != 0)
        return asFloat();
    return kind;
}

// Reverses EncodeFloat after masking off the style and record flags. Kind 7, a 4-byte float, is
// read here although EncodeFloat never produces it. Kinds that are not numbers give 0.
double TXLSCellMMU::DecodeFloat(uint8_t kind, const uint8_t* bytes) {
    switch (kind & 0x1F) {
    case 2: return static_cast<int8_t>(bytes[0]);
    case 3: return Get<int16_t>(bytes);
    case 4: return Get<int32_t>(bytes);
    case 5: return Get<int32_t>(bytes) / 100.0;
    case 6: return Get<int32_t>(bytes) / 10000.0;
    case 7: return Get<float>(bytes);
    case 8: return Get<double>(bytes);
    default: return 0;
    }
}

void TXLSCellMMU::StoreFloat(int col, int row, int xf, double value) {
    uint8_t bytes[8];
    const uint8_t kind = EncodeFloat(value, bytes);
    uint8_t* p = Store(col, row, xf, xf ? static_cast<uint8_t>(kind | 0x40) : kind);
    // The size is that of the unstyled kind, because Store has already written the style bytes and
    // moved past them.
    std::memcpy(p, bytes, static_cast<size_t>(TXLSMMUVectorManager::KindSize(kind)));
}

// Takes a reference to the string for the cell and stores its index in two bytes up to 65535, in
// four above that. References of a replaced string are the caller's to release.
void TXLSCellMMU::StoreSSTIndex(int col, int row, int xf, int index) {
    if (index < 0)
        RaiseXc12(QStringLiteral("Index out of range"));
    FSST.AddRef(index);
    const uint8_t kind = index <= 65535 ? 9 : 10;
    uint8_t* p = Store(col, row, xf, xf ? static_cast<uint8_t>(kind | 0x40) : kind);
    if (kind == 9)
        Put<uint16_t>(p, static_cast<uint16_t>(index));
    else
        Put<int32_t>(p, index);
}

void TXLSCellMMU::StoreString(int col, int row, int xf, const QString& text) {
    StoreSSTIndex(col, row, xf, FSST.Add(text));
}

// A formula cell keeps its formula and only gets a new result. Another existing cell keeps its own
// style if that is not 0; xf applies otherwise.
void TXLSCellMMU::SetFloat(int col, int row, double value, int xf) {
    TXLSCellItem item;
    if (FindCell(col, row, item)) {
        const TXLSCellType t = GetCellType(item);
        if (t >= xctFloatFormula) {
            SetFormulaFloatResult(item, col, row, value);
            return;
        }
        // Style and string index are copied out first, since storing the new value can move or
        // overwrite the bytes item points at. They are released only after the store, so a style
        // that is kept does not drop out of use in between.
        const int old = GetXFIndex(item);
        const int sst = t == xctString ? GetSSTIndex(item) : -1;
        StoreFloat(col, row, old != 0 ? old : xf, value);
        FStyles.XFEditor().ReleaseXFIndex(old);
        if (sst >= 0)
            FSST.Release(sst);
        return;
    }
    StoreFloat(col, row, xf, value);
}

void TXLSCellMMU::SetString(int col, int row, const QString& text, int xf) {
    TXLSCellItem item;
    if (FindCell(col, row, item)) {
        const TXLSCellType t = GetCellType(item);
        if (t >= xctFloatFormula) {
            SetFormulaStringResult(item, col, row, text);
            return;
        }
        const int old = GetXFIndex(item);
        if (t == xctString) {
            const int oldIndex = GetSSTIndex(item);
            const int oldKind = item.Kind & 0x1F;
            FSST.Release(oldIndex);
            const int index = FSST.Add(text);
            const int kind = index <= 65535 ? 9 : 10;
            // With the same index width the record keeps its size, so the index is overwritten in
            // place and the style count stays as it is. The reference is taken here because
            // StoreSSTIndex is bypassed.
            if (kind == oldKind) {
                FSST.AddRef(index);
                uint8_t* p = GetValuePtr(item);
                if (kind == 9)
                    Put<uint16_t>(p, static_cast<uint16_t>(index));
                else
                    Put<int32_t>(p, index);
                return;
            }
            StoreSSTIndex(col, row, old, index);
            FStyles.XFEditor().ReleaseXFIndex(old);
            return;
        }
        StoreString(col, row, old != 0 ? old : xf, text);
        FStyles.XFEditor().ReleaseXFIndex(old);
        return;
    }
    StoreString(col, row, xf, text);
}

// Changes the style of a found cell while keeping its content. After a change to or from style 0
// the item must be looked up again, because the cell has been stored anew.
void TXLSCellMMU::SetCellXF(int col, int row, const TXLSCellItem& item, int xf) {
    if (!item.Data)
        return;
    const int old = GetXFIndex(item);
    if (xf == old)
        return;
    TXc12XFs& xfs = FStyles.XFs();
    if (xf < 0 || xf > 0xFFFF || xf >= xfs.Count() || !xfs.GetItems(xf))
        RaiseXc12(QStringLiteral("Cell format index %1 out of range").arg(xf));
    // Both styles are non-zero, so the two style bytes already exist and can be overwritten. Going
    // to or from 0 adds or removes them for most kinds, which needs the full store below.
    if (old != 0 && xf != 0) {
        Put<uint16_t>((item.Kind & 0x80) ? item.Data + 3 : item.Data, static_cast<uint16_t>(xf));
        FStyles.XFEditor().UseXFIndex(xf);
        FStyles.XFEditor().ReleaseXFIndex(old);
        return;
    }
    switch (GetCellType(item)) {
    case xctBlank: SetBlank(col, row, xf); break;
    case xctBoolean: SetBoolean(col, row, xf, GetBoolean(item)); break;
    case xctError: SetError(col, row, xf, GetError(item)); break;
    case xctString: {
        const int index = GetSSTIndex(item);
        const uint8_t kind = index <= 65535 ? 9 : 10;
        // Goes straight to Store, not StoreSSTIndex: the cell keeps the reference it already
        // holds, and a second one would never be released.
        uint8_t* p = Store(col, row, xf, xf ? static_cast<uint8_t>(kind | 0x40) : kind);
        if (kind == 9)
            Put<uint16_t>(p, static_cast<uint16_t>(index));
        else
            Put<int32_t>(p, index);
        break;
    }
    case xctFloat: StoreFloat(col, row, xf, GetFloat(item)); break;
    default:
        LoadFormula(item);
        FFormulaHelper.Col = col;
        FFormulaHelper.Row = row;
        FFormulaHelper.Style = xf;
        StoreFormula();
        break;
    }
    FStyles.XFEditor().ReleaseXFIndex(old);
}

// Resets the whole row record to the defaults and then applies the style, so an earlier height,
// outline level or flags are lost. Cells in the row keep their own styles.
uint8_t* TXLSCellMMU::SetRow(int row, int xf) {
    TXc12XFs& xfs = FStyles.XFs();
    if (xf < 0 || xf > 0xFFFF || xf >= xfs.Count() || !xfs.GetItems(xf))
        RaiseXc12(QStringLiteral("Cell format index %1 out of range").arg(xf));
    // An existing row gives up the style in its old record before that is overwritten; a new row
    // has none to release.
    if (!PrepareRow(row)) {
        const uint8_t* rec = FBlockManager.GetRowRecord(row & 255);
        FStyles.XFEditor().ReleaseXFIndex(ReadRowRecord(rec).Style);
    }
    uint8_t* rec = FBlockManager.AddRowRecord(row & 255);
    std::memcpy(rec, FDefaultRow, RowRecordSize);
    Put<uint16_t>(rec + 1, static_cast<uint16_t>(xf));
    FStyles.XFEditor().UseXFIndex(xf);
    return rec;
}

void TXLSCellMMU::DeleteCell(int col, int row) {
    TXLSCellItem item;
    if (!FindCell(col, row, item))
        return;
    // Both indexes must be read before RemoveCell, which takes away the bytes they are stored in.
    const int xf = GetXFIndex(item);
    const int sst = GetCellType(item) == xctString ? GetSSTIndex(item) : -1;
    FBlockManager.RemoveCell(row & 255, col);
    FStyles.XFEditor().ReleaseXFIndex(xf);
    if (sst >= 0)
        FSST.Release(sst);
}

// Fills item with the kind and a pointer straight into the block; nothing is copied. On failure
// item is left empty, so FindCellRecord can return it as it is.
bool TXLSCellMMU::FindCell(int col, int row, TXLSCellItem& item) {
    item = TXLSCellItem();
    TMMUPtr block = BlockOf(row);
    if (!block || col < 0)
        return false;
    if (FBlockManager.Block() != block)
        FBlockManager.SetBlock(block);
    uint8_t kind = 0;
    uint8_t* p = FBlockManager.FindCell(row & 255, col, kind);
    if (!p)
        return false;
    item.Kind = kind;
    item.Data = p;
    return true;
}

TXLSCellItem TXLSCellMMU::FindCellRecord(int col, int row) {
    TXLSCellItem item;
    FindCell(col, row, item);
    return item;
}

uint8_t* TXLSCellMMU::GetRowRecord(int row) {
    TMMUPtr block = BlockOf(row);
    if (!block)
        return nullptr;
    if (FBlockManager.Block() != block)
        FBlockManager.SetBlock(block);
    return FBlockManager.GetRowRecord(row & 255);
}

int TXLSCellMMU::GetXFIndex(const TXLSCellItem& item) {
    if (!item.Data || !(item.Kind & 0x40))
        return 0;
    return Get<uint16_t>((item.Kind & 0x80) ? item.Data + 3 : item.Data);
}

// A record flagged 0x80 has three bytes ahead of its content, and 0x40 adds two for the style. For
// kind 212 (20 + 64 + 128) the value therefore starts at offset 5.
uint8_t* TXLSCellMMU::GetValuePtr(const TXLSCellItem& item) {
    uint8_t* p = item.Data;
    if (item.Kind & 0x80)
        p += 3;
    if (item.Kind & 0x40)
        p += 2;
    return p;
}

// Only the low five bits count, so 11 and 75 are both booleans. A code outside the list, 0
// included, raises an error.
TXLSCellType TXLSCellMMU::KindToCellType(int kind) {
    switch (kind & 0x1F) {
    case 1: return xctBlank;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: return xctFloat;
    case 9:
    case 10: return xctString;
    case 11: return xctBoolean;
    case 12: return xctError;
    case 20: return xctFloatFormula;
    case 21: return xctStringFormula;
    case 22: return xctBooleanFormula;
    case 23: return xctErrorFormula;
    default: RaiseXc12(QStringLiteral("Invalid XLate code"));
    }
}

TXLSCellType TXLSCellMMU::GetCellType(const TXLSCellItem& item) { return KindToCellType(item.Kind); }

bool TXLSCellMMU::GetBoolean(const TXLSCellItem& item) {
    return item.Data && (item.Kind & 0x1F) == 11 && *GetValuePtr(item) == 1;
}

int TXLSCellMMU::GetError(const TXLSCellItem& item) {
    return item.Data && (item.Kind & 0x1F) == 12 ? *GetValuePtr(item) : 0;
}

double TXLSCellMMU::GetFloat(const TXLSCellItem& item) {
    if (!item.Data)
        return 0;
    const int base = item.Kind & 0x1F;
    if (base >= 2 && base <= 8)
        return DecodeFloat(static_cast<uint8_t>(base), GetValuePtr(item));
    if (base == 20 && (item.Kind & 0x80))
        return Get<double>(GetValuePtr(item));
    return 0;
}

// Returns -1 for anything but a shared string cell, so callers can use the sign to decide whether
// there is a reference to release.
int TXLSCellMMU::GetSSTIndex(const TXLSCellItem& item) {
    if (!item.Data || (item.Kind & 0x80))
        return -1;
    switch (item.Kind & 0x1F) {
    case 9: return Get<uint16_t>(GetValuePtr(item));
    case 10: return Get<int32_t>(GetValuePtr(item));
    default: return -1;
    }
}

QString TXLSCellMMU::GetSSTText(const TXLSCellItem& item) const {
    const int index = GetSSTIndex(item);
    return index < 0 ? QString() : FSST.GetItemText(index);
}

// ---- iteration

void TXLSCellMMU::SetIterateRows(int row) {
    // The cursor stands on the row before the first one to visit, as NextRow steps forward first;
    // BeginIterate passes row - 1 for that reason. The last row is fixed here, so rows added after
    // it during the iteration are not reached.
    FCurrRow = row;
    FLastRow = LastRow();
}

bool TXLSCellMMU::BeginIterate(int row) {
    SetIterateRows(row - 1);
    const bool found = NextRow();
    if (found)
        ResetColumnCursor();
    return found;
}

// Moves to the next row that has a vector, skipping empty blocks whole. The row number is rebuilt
// from block and position: position 44 in block 1 is row 300. At the end the cursor becomes -1,
// which makes NextInRow return false.
bool TXLSCellMMU::NextRow() {
    while (FCurrRow < FLastRow) {
        ++FCurrRow;
        const int b = FCurrRow >> 8;
        TMMUPtr block = FBlocks[static_cast<size_t>(b)].get();
        if (!block->Data.empty()) {
            int r = FCurrRow & 255;
            if (FBlockManager.Block() != block)
                FBlockManager.SetBlock(block);
            uint8_t* v = FBlockManager.NextVectorRow(r);
            if (v) {
                FCurrRow = b * 256 + r;
                FCurrRowRecord = v + TXLSMMUVectorManager::HeaderSize;
                ResetColumnCursor();
                return true;
            }
        }
        // Jumps to the last row of this block, so the increment above enters the next one.
        FCurrRow = b * 256 + 255;
    }
    FCurrRow = -1;
    return false;
}

bool TXLSCellMMU::NextInRow() {
    if (FCurrRow < 0)
        return false;
    TMMUPtr block = FBlocks[static_cast<size_t>(FCurrRow >> 8)].get();
    // Block and row are selected again on each call, because other lookups between two steps may
    // have pointed the manager elsewhere.
    if (FBlockManager.Block() != block)
        FBlockManager.SetBlock(block);
    FBlockManager.SelectRow(FCurrRow & 255);
    int col = FCurrCol + 1;
    uint8_t kind = 0;
    uint8_t* p = FBlockManager.Vectors().FindNextCell(col, kind);
    if (!p)
        return false;
    FCurrCol = col;
    FCurrCell.Kind = kind;
    FCurrCell.Data = p;
    FCurrRowRecord = FBlockManager.Vectors().Vector() + TXLSMMUVectorManager::HeaderSize;
    return true;
}

// Loops because a row can have a record but no cells; such rows are passed over.
bool TXLSCellMMU::Next() {
    for (;;) {
        if (NextInRow())
            return true;
        if (!NextRow())
            return false;
    }
}

// ---- dimension

void TXLSCellMMU::CalcDimension() {
    if (FBlocks.empty())
        return;
    int c1 = 2147483647, r1 = 2147483647, c2 = -2147483646, r2 = -2147483646;
    for (size_t b = 0; b < FBlocks.size(); ++b) {
        if (FBlocks[b]->Data.empty())
            continue;
        FBlockManager.SetBlock(FBlocks[b].get());
        int fr, lr, fc, lc;
        FBlockManager.GetBlockDimension(fr, lr, fc, lc);
        r1 = std::min(r1, fr + static_cast<int>(b) * 256);
        r2 = std::max(r2, lr + static_cast<int>(b) * 256);
        c1 = std::min(c1, fc);
        c2 = std::max(c2, lc);
    }
    // If no block held data, the start values are still in place and exceed the limits, so the
    // area becomes 0, 0, 0, 0.
    if (c1 > 16384 || c2 > 16384 || r1 > 1048576 || r2 > 1048576)
        c1 = r1 = c2 = r2 = 0;
    FDimension = MakeCellArea(c1, r1, c2, r2);
}

// Looks only at the last block. With one block whose highest used row is 9, 246 rows are missing
// and 256 - 246 - 1 gives 9. If the last block has no vectors, the result is the final row of the
// block before it, used or not, or -1 for a single block.
int TXLSCellMMU::LastRow() const {
    if (FBlocks.empty())
        return -1;
    const TXLSMMUBlock& last = *FBlocks.back();
    int missing = 0;
    for (int r = 255; r >= 0 && last.Offsets[r] < 0; --r)
        ++missing;
    return static_cast<int>(FBlocks.size()) * 256 - missing - 1;
}
