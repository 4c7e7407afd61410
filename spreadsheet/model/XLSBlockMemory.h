#pragma once
// Memory layer of the cell store: rows of packed cells held in blocks of 256
// rows. A row vector is: uint16 column count, uint32 offset of the last run,
// the row record, then items (gap bytes, runs of fixed-size cells, variable
// records) in column order. All integers are little-endian.
#include <cstdint>
#include <vector>

struct TXLSMMUBlock {
    TXLSMMUBlock();
    int32_t Used() const { return static_cast<int32_t>(Data.size()); }
    std::vector<uint8_t> Data;
    int32_t Offsets[256];
    int32_t LastOffset = -1;  // offset of the vector that lies last in Data
};

// A block of the cell store, as the store's row index holds it.
using TMMUPtr = TXLSMMUBlock*;

class TXLSMMUBlockManager;

// Walks the items of one row vector.
class TXLSMMUVectorIterator {
public:
    void Reset(uint8_t* vector);
    bool Find(int& column);
    bool FindNext(int& column);
    uint8_t Kind() const { return FKind; }
    uint8_t* Payload() const { return FPayload; }

private:
    void Decode();
    uint8_t* FVector = nullptr;
    int32_t FItem = 0;       // offset of the current item in the vector
    int32_t FFirstCol = -1;  // first column of the current item
    int32_t FCols = 0;
    int32_t FSize = 0;
    bool FIsGap = false;
    uint8_t FKind = 0;
    uint8_t* FPayload = nullptr;
};

// Unpacks a row into one entry per column and packs it again.
class TXLSMMURebuildVector {
public:
    static constexpr int MaxColumns = 16386;
    static constexpr int32_t NoCell = 2147483647;

    explicit TXLSMMURebuildVector(const uint8_t* vector);
    void SetCell(int column, uint8_t kind);
    void SetVarCell(int column, uint8_t kind, uint16_t length);
    // Leaves a column without a cell; empty columns at the end are dropped.
    void ClearCell(int column);
    int32_t PackedSize() const;
    uint8_t* Pack(uint8_t* vector, int column);
    int32_t PackedLength() const { return FPacked; }

private:
    void SetEntry(int column, int32_t offset);
    std::vector<uint8_t> FBuffer;
    std::vector<int32_t> FEntries;
    int32_t FPacked = 0;
};

// Works on the current row vector of the block manager.
class TXLSMMUVectorManager {
public:
    static constexpr int HeaderSize = 6;

    explicit TXLSMMUVectorManager(TXLSMMUBlockManager& blocks) : FBlocks(blocks) {}

    static void RegisterKind(int kind, int size);
    static int KindSize(uint8_t kind) { return FKindSizes[kind]; }
    static void SetRowTemplate(int size, const uint8_t* bytes);
    static int RowTemplateSize() { return FTemplateSize; }

    void SetVector(uint8_t* vector);
    uint8_t* Vector() const { return FVector; }
    uint8_t* InsertCell(int column, uint8_t kind);
    uint8_t* InsertVarCell(int column, uint8_t kind, uint16_t length);
    void RemoveCell(int column);
    uint8_t* FindCell(int column, uint8_t& kind);
    uint8_t* FindNextCell(int& column, uint8_t& kind);
    int FirstColumn();
    int LastColumn() const;
    int32_t UsedSize() const;
    uint8_t* NewVector(int column, int recordSize);
    uint8_t* NewEmptyVector();

    static int ColumnCount(const uint8_t* vector);
    static uint32_t LastRunOffset(const uint8_t* vector);
    static int32_t ItemSize(const uint8_t* item);

private:
    uint8_t* Insert(int column, uint8_t kind, int recordSize, bool variable, uint16_t length);

    static int32_t FKindSizes[256];
    static int FTemplateSize;
    static uint8_t FTemplate[64];

    TXLSMMUBlockManager& FBlocks;
    uint8_t* FVector = nullptr;
    TXLSMMUVectorIterator FIterator;
};

// Works on one block at a time; the cell store points it at a block first.
class TXLSMMUBlockManager {
public:
    TXLSMMUBlockManager() : FVectors(*this) {}

    void SetBlock(TXLSMMUBlock* block);
    TXLSMMUBlock* Block() const { return FBlock; }
    TXLSMMUVectorManager& Vectors() { return FVectors; }
    int CurrentRow() const { return FRow; }

    void SelectRow(int row);
    uint8_t* GetVector(int row);
    uint8_t* GetRowRecord(int row);
    uint8_t* AddRowRecord(int row);
    uint8_t* FindCell(int row, int column, uint8_t& kind);
    uint8_t* NextVectorRow(int& row);
    uint8_t* InsertCell(int row, int column, uint8_t kind);
    uint8_t* InsertVarCell(int row, int column, uint8_t kind, uint16_t length);
    void RemoveCell(int row, int column);
    void GetBlockDimension(int& firstRow, int& lastRow, int& firstCol, int& lastCol);

    // Memory operations on the current row (used by the vector manager).
    uint8_t* AppendBytes(int n);
    uint8_t* InsertBytes(int vectorOffset, int n);
    void ResizeVector(int32_t oldSize, int32_t newSize);
    bool RowHasVector() const { return FBlock && FRow >= 0 && FBlock->Offsets[FRow] >= 0; }

private:
    void ShiftOffsets(int32_t after, int32_t delta);
    void Repoint();

    TXLSMMUBlock* FBlock = nullptr;
    int FRow = -1;
    TXLSMMUVectorManager FVectors;
};
