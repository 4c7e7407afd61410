/*
 * Stores the cells of up to 256 rows in one contiguous byte buffer. A row's bytes, its vector,
 * hold a header with the column count and the offset of the last item, a row record, and then
 * items that cover the columns from 0 on: gaps, runs of cells of one kind, and cells of variable
 * length. The block manager selects a row and moves bytes; the vector manager finds cells through
 * an iterator and writes them, unpacking the row to change it in the middle. A change of size can
 * move the buffer, so pointers handed out earlier are then stale.
 */
#include "spreadsheet/model/XLSBlockMemory.h"

#include "spreadsheet/model/XLSBytes.h"

#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/Xc12Utils5.h"

#include <algorithm>
#include <cstring>

using namespace XLSBytes;

namespace {

// One byte covers up to 127 columns: 200 columns take two bytes, 0xFF and 0xC9, and a gap of 0
// takes none.
int GapBytes(int n) { return (n + 126) / 127; }

uint8_t* WriteGap(uint8_t* p, int n) {
    for (int i = 0; i < n / 127; ++i)
        *p++ = 0xFF;
    if (n % 127)
        *p++ = static_cast<uint8_t>(0x80 | (n % 127));
    return p;
}

int RowStart() { return TXLSMMUVectorManager::HeaderSize + TXLSMMUVectorManager::RowTemplateSize(); }

}  // namespace

// An offset of -1 marks a row that has no vector.
TXLSMMUBlock::TXLSMMUBlock() { std::fill(std::begin(Offsets), std::end(Offsets), -1); }

// ---- iterator

void TXLSMMUVectorIterator::Reset(uint8_t* vector) {
    FVector = vector;
    FFirstCol = -1;
    FItem = 0;
    FPayload = nullptr;
}

void TXLSMMUVectorIterator::Decode() {
    const uint8_t* item = FVector + FItem;
    // The top bit of an item's first byte marks a gap, and the other seven bits are its number of
    // columns. For cells the first byte is the count and the second the kind.
    if (item[0] & 0x80) {
        FIsGap = true;
        FCols = item[0] & 0x7F;
        FSize = 1;
        FKind = 0;
        return;
    }
    FIsGap = false;
    FKind = item[1];
    FCols = item[0];
    FSize = TXLSMMUVectorManager::ItemSize(item);
}

bool TXLSMMUVectorIterator::Find(int& column) {
    if (!FVector || column < 0 || column >= TXLSMMUVectorManager::ColumnCount(FVector))
        return false;
    // The cursor moves forward, so a column left of the current item sends it back to the start.
    // Rising columns thus cost one pass over the row.
    if (FFirstCol < 0 || column < FFirstCol) {
        FItem = RowStart();
        FFirstCol = 0;
        Decode();
    }
    while (column >= FFirstCol + FCols) {
        FItem += FSize;
        FFirstCol += FCols;
        Decode();
    }
    if (FIsGap) {
        // Moves the caller's column to the end of the gap, so FindNext can step over it with one
        // increment.
        column = FFirstCol + FCols - 1;
        return false;
    }
    // A variable cell stands alone, and its payload begins at the two length bytes; a cell in a
    // run is found by its place in it.
    if (FKind & 0x80)
        FPayload = FVector + FItem + 2;
    else
        FPayload = FVector + FItem + 2 + (column - FFirstCol) * TXLSMMUVectorManager::KindSize(FKind);
    return true;
}

bool TXLSMMUVectorIterator::FindNext(int& column) {
    if (!FVector)
        return false;
    const int count = TXLSMMUVectorManager::ColumnCount(FVector);
    while (column < count) {
        if (Find(column))
            return true;
        ++column;
    }
    return false;
}

// ---- rebuild

TXLSMMURebuildVector::TXLSMMURebuildVector(const uint8_t* vector) {
    FBuffer.reserve(65535);
    if (!vector)
        return;
    const int count = TXLSMMUVectorManager::ColumnCount(vector);
    int pos = RowStart();
    // Turns each column into an entry: NoCell, or the offset in FBuffer of a record that starts
    // with the kind byte. The run count is not kept, as Pack forms new runs.
    while (static_cast<int>(FEntries.size()) < count) {
        const uint8_t* item = vector + pos;
        if (item[0] & 0x80) {
            FEntries.insert(FEntries.end(), item[0] & 0x7F, NoCell);
        } else if (item[1] & 0x80) {
            FEntries.push_back(static_cast<int32_t>(FBuffer.size()));
            const int len = ReadU16(item + 2);
            FBuffer.insert(FBuffer.end(), item + 1, item + 4 + len);
        } else {
            const int size = TXLSMMUVectorManager::KindSize(item[1]);
            for (int i = 0; i < item[0]; ++i) {
                FEntries.push_back(static_cast<int32_t>(FBuffer.size()));
                FBuffer.push_back(item[1]);
                const uint8_t* payload = item + 2 + i * size;
                FBuffer.insert(FBuffer.end(), payload, payload + size);
            }
        }
        pos += TXLSMMUVectorManager::ItemSize(item);
    }
}

void TXLSMMURebuildVector::SetEntry(int column, int32_t offset) {
    if (column < 0 || column >= MaxColumns)
        RaiseXc12(QStringLiteral("Cell column %1 out of range").arg(column));
    if (column >= static_cast<int>(FEntries.size()))
        FEntries.resize(static_cast<size_t>(column) + 1, NoCell);
    FEntries[static_cast<size_t>(column)] = offset;
}

// Adds a fresh zeroed record and points the column to it; a record the column had before stays in
// FBuffer unused and is not packed.
void TXLSMMURebuildVector::SetCell(int column, uint8_t kind) {
    const int32_t off = static_cast<int32_t>(FBuffer.size());
    FBuffer.push_back(kind);
    FBuffer.resize(FBuffer.size() + static_cast<size_t>(TXLSMMUVectorManager::KindSize(kind)), 0);
    SetEntry(column, off);
}

void TXLSMMURebuildVector::SetVarCell(int column, uint8_t kind, uint16_t length) {
    const int32_t off = static_cast<int32_t>(FBuffer.size());
    FBuffer.push_back(static_cast<uint8_t>(kind | 0x80));
    FBuffer.push_back(static_cast<uint8_t>(length));
    FBuffer.push_back(static_cast<uint8_t>(length >> 8));
    FBuffer.resize(FBuffer.size() + length, 0);
    SetEntry(column, off);
}

void TXLSMMURebuildVector::ClearCell(int column) {
    if (column >= 0 && column < static_cast<int>(FEntries.size()))
        FEntries[static_cast<size_t>(column)] = NoCell;
    // Trailing empty columns are cut so that the last entry is a cell, as UsedSize and the
    // appending paths of Insert expect of the packed vector.
    while (!FEntries.empty() && FEntries.back() == NoCell)
        FEntries.pop_back();
}

// Walks the entries by the same rules as Pack, because the caller makes room by this size before
// Pack writes. A change to how runs or gaps are formed must be made in both.
int32_t TXLSMMURebuildVector::PackedSize() const {
    int32_t pos = RowStart();
    const int n = static_cast<int>(FEntries.size());
    int i = 0;
    while (i < n) {
        int empty = 0;
        while (i < n && FEntries[static_cast<size_t>(i)] == NoCell) {
            ++empty;
            ++i;
        }
        pos += GapBytes(empty);
        if (i >= n)
            break;
        const uint8_t* e = FBuffer.data() + FEntries[static_cast<size_t>(i)];
        if (e[0] & 0x80) {
            pos += ReadU16(e + 1) + 4;
            ++i;
            continue;
        }
        int c = 1;
        // The count shares its byte with the gap bit, so 127 cells is the limit of a run.
        while (i + c < n && c < 127 && FEntries[static_cast<size_t>(i + c)] != NoCell &&
               FBuffer[static_cast<size_t>(FEntries[static_cast<size_t>(i + c)])] == e[0])
            ++c;
        pos += c * TXLSMMUVectorManager::KindSize(e[0]) + 2;
        i += c;
    }
    return pos;
}

// Writes the items from RowStart on and then the header's count and last offset, leaving the row
// record between them untouched. Gives the payload address of the given column, or null when it
// holds no cell, as with the -1 that RemoveCell passes.
uint8_t* TXLSMMURebuildVector::Pack(uint8_t* vector, int column) {
    uint8_t* result = nullptr;
    int32_t pos = RowStart();
    int32_t lastRun = pos;
    const int n = static_cast<int>(FEntries.size());
    int i = 0;
    while (i < n) {
        int empty = 0;
        while (i < n && FEntries[static_cast<size_t>(i)] == NoCell) {
            ++empty;
            ++i;
        }
        pos = static_cast<int32_t>(WriteGap(vector + pos, empty) - vector);
        if (i >= n)
            break;
        const uint8_t* e = FBuffer.data() + FEntries[static_cast<size_t>(i)];
        lastRun = pos;
        if (e[0] & 0x80) {
            const int len = ReadU16(e + 1);
            vector[pos] = 1;
            std::memcpy(vector + pos + 1, e, static_cast<size_t>(len) + 3);
            if (i == column)
                result = vector + pos + 2;
            pos += len + 4;
            ++i;
            continue;
        }
        const int size = TXLSMMUVectorManager::KindSize(e[0]);
        int c = 1;
        while (i + c < n && c < 127 && FEntries[static_cast<size_t>(i + c)] != NoCell &&
               FBuffer[static_cast<size_t>(FEntries[static_cast<size_t>(i + c)])] == e[0])
            ++c;
        vector[pos] = static_cast<uint8_t>(c);
        vector[pos + 1] = e[0];
        for (int j = 0; j < c; ++j) {
            uint8_t* dst = vector + pos + 2 + j * size;
            std::memcpy(dst, FBuffer.data() + FEntries[static_cast<size_t>(i + j)] + 1, static_cast<size_t>(size));
            if (i + j == column)
                result = dst;
        }
        pos += c * size + 2;
        i += c;
    }
    WriteU16(vector, static_cast<uint32_t>(n));
    WriteU32(vector + 2, static_cast<uint32_t>(lastRun));
    FPacked = pos;
    return result;
}

// ---- vector manager

int32_t TXLSMMUVectorManager::FKindSizes[256] = {};
int TXLSMMUVectorManager::FTemplateSize = 0;
uint8_t TXLSMMUVectorManager::FTemplate[64] = {};

// Sizes are shared by every vector and are not stored in the items, so a kind must be registered
// before cells of it are written and keep its size afterwards.
void TXLSMMUVectorManager::RegisterKind(int kind, int size) {
    if (kind < 0 || kind > 255)
        RaiseXc12(QStringLiteral("Index out of range"));
    FKindSizes[kind] = size;
}

void TXLSMMUVectorManager::SetRowTemplate(int size, const uint8_t* bytes) {
    if (size < 0 || size > static_cast<int>(sizeof(FTemplate)))
        RaiseXc12(QStringLiteral("Index out of range"));
    FTemplateSize = size;
    std::memcpy(FTemplate, bytes, static_cast<size_t>(size));
}

int TXLSMMUVectorManager::ColumnCount(const uint8_t* vector) { return ReadU16(vector); }

uint32_t TXLSMMUVectorManager::LastRunOffset(const uint8_t* vector) { return ReadU32(vector + 2); }

int32_t TXLSMMUVectorManager::ItemSize(const uint8_t* item) {
    if (item[0] & 0x80)
        return 1;
    if (item[1] & 0x80)
        return ReadU16(item + 2) + 4;
    // A run of three cells of 8 bytes takes 3 * 8 + 2 = 26 bytes.
    return item[0] * FKindSizes[item[1]] + 2;
}

void TXLSMMUVectorManager::SetVector(uint8_t* vector) {
    FVector = vector;
    FIterator.Reset(vector);
}

int TXLSMMUVectorManager::LastColumn() const { return FVector ? ColumnCount(FVector) - 1 : -1; }

int32_t TXLSMMUVectorManager::UsedSize() const {
    if (ColumnCount(FVector) == 0)
        return RowStart();
    const uint32_t last = LastRunOffset(FVector);
    return static_cast<int32_t>(last) + ItemSize(FVector + last);
}

uint8_t* TXLSMMUVectorManager::NewVector(int column, int recordSize) {
    const int g = column > 0 ? GapBytes(column) : 0;
    const int size = RowStart() + g + recordSize;
    // A row may have a vector with a row record but no cells; its last offset is then RowStart,
    // its full size, and growing it keeps the record. Otherwise the bytes are appended, and
    // AppendBytes points FVector to them through Repoint before the template is copied.
    if (FBlocks.RowHasVector()) {
        FBlocks.ResizeVector(static_cast<int32_t>(LastRunOffset(FVector)), size);
    } else {
        FBlocks.AppendBytes(size);
        std::memcpy(FVector + HeaderSize, FTemplate, static_cast<size_t>(FTemplateSize));
    }
    WriteGap(FVector + RowStart(), column);
    WriteU16(FVector, static_cast<uint32_t>(column + 1));
    WriteU32(FVector + 2, static_cast<uint32_t>(RowStart() + g));
    FIterator.Reset(FVector);
    return FVector + RowStart() + g;
}

uint8_t* TXLSMMUVectorManager::NewEmptyVector() {
    FBlocks.AppendBytes(RowStart());
    WriteU16(FVector, 0);
    WriteU32(FVector + 2, static_cast<uint32_t>(RowStart()));
    std::memcpy(FVector + HeaderSize, FTemplate, static_cast<size_t>(FTemplateSize));
    FIterator.Reset(FVector);
    return FVector;
}

// Chooses the way in by column: a first cell, one just after the last column, one further right
// behind a gap, or a rebuild for a column already covered. The payload comes back zeroed apart
// from the length bytes of a variable cell, even when it replaces an older cell.
uint8_t* TXLSMMUVectorManager::Insert(int column, uint8_t kind, int recordSize, bool variable, uint16_t length) {
    if (column < 0 || column >= TXLSMMURebuildVector::MaxColumns)
        RaiseXc12(QStringLiteral("Cell column %1 out of range").arg(column));
    auto writeHeader = [&](uint8_t* p) {
        p[0] = 1;
        p[1] = variable ? static_cast<uint8_t>(kind | 0x80) : kind;
        if (variable)
            WriteU16(p + 2, length);
        return p + 2;
    };
    if (!FVector || ColumnCount(FVector) == 0)
        return writeHeader(NewVector(column, recordSize));
    const int count = ColumnCount(FVector);
    const int32_t last = static_cast<int32_t>(LastRunOffset(FVector));
    const int32_t end = last + ItemSize(FVector + last);
    if (column == count) {
        // A cell of the same kind joins the last run, which costs its payload and no new item
        // header. FVector can be used after InsertBytes because that call repoints it to the moved
        // data.
        if (!variable && FVector[last] != 127 && FVector[last + 1] == kind) {
            uint8_t* p = FBlocks.InsertBytes(end, FKindSizes[kind]);
            FVector[last] += 1;
            WriteU16(FVector, static_cast<uint32_t>(column + 1));
            FIterator.Reset(FVector);
            return p;
        }
        uint8_t* p = FBlocks.InsertBytes(end, recordSize);
        WriteU32(FVector + 2, static_cast<uint32_t>(end));
        WriteU16(FVector, static_cast<uint32_t>(column + 1));
        FIterator.Reset(FVector);
        return writeHeader(p);
    }
    if (column > count) {
        // With 3 columns present and a cell for column 5, one gap byte for columns 3 and 4 goes in
        // ahead of the item, and the last offset skips it.
        const int g = GapBytes(column - count);
        uint8_t* p = FBlocks.InsertBytes(end, g + recordSize);
        WriteGap(p, column - count);
        WriteU32(FVector + 2, static_cast<uint32_t>(end + g));
        WriteU16(FVector, static_cast<uint32_t>(column + 1));
        FIterator.Reset(FVector);
        return writeHeader(p + g);
    }
    // The cells are copied out before the block is resized. UsedSize must be read while the old
    // items are intact; afterwards Pack overwrites what follows the row record.
    TXLSMMURebuildVector rebuild(FVector);
    if (variable)
        rebuild.SetVarCell(column, kind, length);
    else
        rebuild.SetCell(column, kind);
    const int32_t packed = rebuild.PackedSize();
    FBlocks.ResizeVector(UsedSize(), packed);
    uint8_t* p = rebuild.Pack(FVector, column);
    FIterator.Reset(FVector);
    if (rebuild.PackedLength() != packed || !p)
        RaiseXc12(QStringLiteral("Rebuild ex mem error"));
    return p;
}

uint8_t* TXLSMMUVectorManager::InsertCell(int column, uint8_t kind) {
    return Insert(column, kind, FKindSizes[kind] + 2, false, 0);
}

uint8_t* TXLSMMUVectorManager::InsertVarCell(int column, uint8_t kind, uint16_t length) {
    return Insert(column, kind, length + 4, true, length);
}

void TXLSMMUVectorManager::RemoveCell(int column) {
    if (!FVector || column < 0 || column >= ColumnCount(FVector))
        return;
    TXLSMMURebuildVector rebuild(FVector);
    // Clearing the one remaining cell leaves a vector with no columns, so the row record survives.
    rebuild.ClearCell(column);
    const int32_t packed = rebuild.PackedSize();
    FBlocks.ResizeVector(UsedSize(), packed);
    rebuild.Pack(FVector, -1);
    FIterator.Reset(FVector);
}

uint8_t* TXLSMMUVectorManager::FindCell(int column, uint8_t& kind) {
    if (FIterator.Find(column)) {
        kind = FIterator.Kind();
        return FIterator.Payload();
    }
    return nullptr;
}

uint8_t* TXLSMMUVectorManager::FindNextCell(int& column, uint8_t& kind) {
    if (FIterator.FindNext(column)) {
        kind = FIterator.Kind();
        return FIterator.Payload();
    }
    return nullptr;
}

int TXLSMMUVectorManager::FirstColumn() {
    if (!FVector || ColumnCount(FVector) == 0)
        return -1;
    int c = 0;
    uint8_t kind;
    return FindNextCell(c, kind) ? c : -1;
}

// ---- block manager

void TXLSMMUBlockManager::SetBlock(TXLSMMUBlock* block) {
    FBlock = block;
    FRow = -1;
    FVectors.SetVector(nullptr);
}

// Data may have moved to a new address, so the pointer is taken afresh from the offset.
void TXLSMMUBlockManager::Repoint() {
    const int32_t off = FBlock->Offsets[FRow];
    FVectors.SetVector(off < 0 || FBlock->Data.empty() ? nullptr : FBlock->Data.data() + off);
}

void TXLSMMUBlockManager::SelectRow(int row) {
    if (row == FRow)
        return;
    FRow = row;
    Repoint();
}

uint8_t* TXLSMMUBlockManager::GetVector(int row) {
    SelectRow(row);
    return FVectors.Vector();
}

uint8_t* TXLSMMUBlockManager::GetRowRecord(int row) {
    uint8_t* v = GetVector(row);
    return v ? v + TXLSMMUVectorManager::HeaderSize : nullptr;
}

uint8_t* TXLSMMUBlockManager::AddRowRecord(int row) {
    SelectRow(row);
    if (!FVectors.Vector())
        FVectors.NewEmptyVector();
    return FVectors.Vector() + TXLSMMUVectorManager::HeaderSize;
}

uint8_t* TXLSMMUBlockManager::FindCell(int row, int column, uint8_t& kind) {
    SelectRow(row);
    if (!FVectors.Vector())
        return nullptr;
    return FVectors.FindCell(column, kind);
}

uint8_t* TXLSMMUBlockManager::NextVectorRow(int& row) {
    // The search includes row itself, so a caller goes on with row + 1; at the end row is -1.
    for (int r = std::max(row, 0); r < 256; ++r)
        if (FBlock->Offsets[r] >= 0) {
            SelectRow(r);
            row = r;
            return FVectors.Vector();
        }
    row = -1;
    return nullptr;
}

uint8_t* TXLSMMUBlockManager::InsertCell(int row, int column, uint8_t kind) {
    SelectRow(row);
    return FVectors.InsertCell(column, kind);
}

uint8_t* TXLSMMUBlockManager::InsertVarCell(int row, int column, uint8_t kind, uint16_t length) {
    SelectRow(row);
    return FVectors.InsertVarCell(column, kind, length);
}

void TXLSMMUBlockManager::RemoveCell(int row, int column) {
    SelectRow(row);
    FVectors.RemoveCell(column);
}

void TXLSMMUBlockManager::GetBlockDimension(int& firstRow, int& lastRow, int& firstCol, int& lastCol) {
    // These values stay when there is nothing to measure. A row with a record and no cells widens
    // the rows but not the columns.
    firstRow = 2147483647;
    lastRow = -2147483646;
    firstCol = 2147483647;
    lastCol = -2147483646;
    for (int r = 0; r < 256; ++r) {
        if (FBlock->Offsets[r] < 0)
            continue;
        firstRow = std::min(firstRow, r);
        lastRow = std::max(lastRow, r);
        SelectRow(r);
        const int fc = FVectors.FirstColumn();
        if (fc >= 0) {
            firstCol = std::min(firstCol, fc);
            lastCol = std::max(lastCol, FVectors.LastColumn());
        }
    }
}

void TXLSMMUBlockManager::ShiftOffsets(int32_t after, int32_t delta) {
    // Vectors keep their order in the data area: nothing lies after the last one.
    if (after >= FBlock->LastOffset)
        return;
    FBlock->LastOffset += delta;
    // With vectors at 0, 40 and 90, growing the one at 40 by 10 moves the last to 100. Rows
    // without a vector keep -1, which is below the offset of a real vector.
    for (int32_t& off : FBlock->Offsets)
        if (off > after)
            off += delta;
}

uint8_t* TXLSMMUBlockManager::AppendBytes(int n) {
    const int32_t old = FBlock->Used();
    FBlock->Data.resize(static_cast<size_t>(old) + static_cast<size_t>(n), 0);
    // The new bytes become the selected row's vector when it has none; being at the end, they also
    // set LastOffset.
    if (FRow >= 0 && FBlock->Offsets[FRow] < 0) {
        FBlock->Offsets[FRow] = old;
        FBlock->LastOffset = old;
        Repoint();
    }
    return FBlock->Data.data() + old;
}

uint8_t* TXLSMMUBlockManager::InsertBytes(int vectorOffset, int n) {
    const int32_t base = FBlock->Offsets[FRow];
    // Kept as an index, since the insertion can reallocate the buffer.
    const size_t at = static_cast<size_t>(base) + static_cast<size_t>(vectorOffset);
    FBlock->Data.insert(FBlock->Data.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(n), uint8_t(0));
    ShiftOffsets(base, n);
    Repoint();
    return FBlock->Data.data() + at;
}

void TXLSMMUBlockManager::ResizeVector(int32_t oldSize, int32_t newSize) {
    const int32_t base = FBlock->Offsets[FRow];
    // Bytes are added or cut at the tail of the vector, so the header and row record in front keep
    // their place.
    const int32_t d = newSize - oldSize;
    auto begin = FBlock->Data.begin();
    if (d > 0)
        FBlock->Data.insert(begin + base + oldSize, static_cast<size_t>(d), uint8_t(0));
    else if (d < 0)
        FBlock->Data.erase(begin + base + newSize, begin + base + oldSize);
    ShiftOffsets(base, d);
    Repoint();
}
