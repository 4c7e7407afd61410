#pragma once
// Cell store of one worksheet: every cell and row record in the packed form of
// the block memory. Strings are shared-string indexes; styles are positions of
// cell formats whose use counts the store keeps right.
#include "spreadsheet/model/XLSBlockMemory.h"
#include "spreadsheet/model/XLSFormulaHelper.h"
#include "spreadsheet/model/Xc12DataSST.h"

#include <memory>

// A cell as the lookups hand it out; Data nil means no cell.
struct TXLSCellItem {
    int32_t Kind = 0;
    uint8_t* Data = nullptr;
};

// Payload kinds of the store.
enum : uint8_t {
    xckBlank = 1,
    xckInt8 = 2,
    xckInt16 = 3,
    xckInt32 = 4,
    xckRK100 = 5,
    xckRK10000 = 6,
    xckFloat32 = 7,
    xckFloat64 = 8,
    xckSST16 = 9,
    xckSST32 = 10,
    xckBoolean = 11,
    xckError = 12,
    xckFormulaFloat = 20,
    xckFormulaString = 21,
    xckFormulaBoolean = 22,
    xckFormulaError = 23,
    xckStyled = 0x40,
    xckVariable = 0x80
};

// Row record: flags, style, outline level, height in twentieths of a point.
struct TXLSRowRecord {
    uint8_t Flags;
    uint16_t Style;
    uint8_t OutlineLevel;
    uint16_t Height;
};
TXLSRowRecord ReadRowRecord(const uint8_t* record);
void WriteRowRecord(uint8_t* record, const TXLSRowRecord& value);

class TXLSCellMMU {
public:
    static constexpr int RowRecordSize = 6;
    // The longest text result a formula cell's record holds.
    static constexpr int MaxFormulaResultLength = 32000;

    TXLSCellMMU(int sheetIndex, TXc12DataSST& sst, TXc12DataStyleSheet& styles);
    ~TXLSCellMMU();
    TXLSCellMMU(const TXLSCellMMU&) = delete;
    TXLSCellMMU& operator=(const TXLSCellMMU&) = delete;

    void Clear();
    bool PrepareRow(int row);

    // Storing (readers).
    void SetBlank(int col, int row, int xf);
    void SetBoolean(int col, int row, int xf, bool value);
    void SetError(int col, int row, int xf, int error);
    void StoreFloat(int col, int row, int xf, double value);
    void StoreSSTIndex(int col, int row, int xf, int index);
    void StoreString(int col, int row, int xf, const QString& text);
    void StoreFormula();

    // Changing existing cells.
    void SetFloat(int col, int row, double value, int xf);
    void SetString(int col, int row, const QString& text, int xf);
    void SetCellXF(int col, int row, const TXLSCellItem& item, int xf);
    uint8_t* SetRow(int row, int xf);
    uint8_t* SetRowXF(int row, int xf) { return SetRow(row, xf); }
    // Removes a cell, giving back its style use and its string reference.
    void DeleteCell(int col, int row);

    // Reading.
    bool FindCell(int col, int row, TXLSCellItem& item);
    TXLSCellItem FindCellRecord(int col, int row);
    uint8_t* GetRowRecord(int row);
    static int GetXFIndex(const TXLSCellItem& item);
    static uint8_t* GetValuePtr(const TXLSCellItem& item);
    static TXLSCellType GetCellType(const TXLSCellItem& item);
    static TXLSCellType KindToCellType(int kind);
    static bool GetBoolean(const TXLSCellItem& item);
    static int GetError(const TXLSCellItem& item);
    static double GetFloat(const TXLSCellItem& item);
    static int GetSSTIndex(const TXLSCellItem& item);
    QString GetSSTText(const TXLSCellItem& item) const;

    // Iterating in row order, columns ascending.
    void SetIterateRows(int row);
    bool BeginIterate(int row);
    bool NextRow();
    bool NextInRow();
    bool Next();
    void ResetColumnCursor() { FCurrCol = -1; }
    int CurrentCol() const { return FCurrCol; }
    int CurrentRow() const { return FCurrRow; }
    uint8_t* CurrentRowRecord() const { return FCurrRowRecord; }
    TXLSCellItem CurrentCell() const { return FCurrCell; }

    // Dimension.
    void CalcDimension();
    int LastRow() const;
    TXLSCellArea GetDimension() const { return FDimension; }
    void SetDimension(const TXLSCellArea& area) { FDimension = area; }

    // Formulas.
    TXLSFormulaHelper& FormulaHelper() { return FFormulaHelper; }
    void LoadFormula(const TXLSCellItem& item);
    void LoadCurrentFormula() { LoadFormula(FCurrCell); }
    QString GetFormulaText(const TXLSCellItem& item);
    int GetFormulaPtgs(const TXLSCellItem& item, const uint8_t*& buffer);
    int GetCurrentFormulaPtgs(const uint8_t*& buffer) { return GetFormulaPtgs(FCurrCell, buffer); }
    bool IsFormulaCompiled(const TXLSCellItem& item);
    static double GetFormulaFloat(const TXLSCellItem& item);
    static QString GetFormulaString(const TXLSCellItem& item);
    static bool GetFormulaBoolean(const TXLSCellItem& item);
    static int GetFormulaError(const TXLSCellItem& item);
    static uint8_t* FindFormulaData(uint8_t* payload, int kind, int& n);
    void SetCompiledFormula(int col, int row, const TXLSCellItem& item, const uint8_t* buffer, int size);
    void SetFormulaFloatResult(const TXLSCellItem& item, int col, int row, double value);
    void SetFormulaStringResult(const TXLSCellItem& item, int col, int row, const QString& text);

    // Smallest exact form of a number: the kind and its bytes.
    static uint8_t EncodeFloat(double value, uint8_t* bytes);
    static double DecodeFloat(uint8_t kind, const uint8_t* bytes);

    int SheetIndex() const { return FSheetIndex; }

private:
    static void CheckPosition(int col, int row);
    uint8_t* Store(int col, int row, int xf, uint8_t kind);
    TMMUPtr BlockOf(int row) const;
    // A new block: no data, every row without a vector.
    static std::unique_ptr<TXLSMMUBlock> InitBlock() { return std::make_unique<TXLSMMUBlock>(); }
    void InitBlocks(int count);

    TXc12DataSST& FSST;
    TXc12DataStyleSheet& FStyles;
    uint8_t FDefaultRow[RowRecordSize];
    std::vector<std::unique_ptr<TXLSMMUBlock>> FBlocks;
    TXLSMMUBlockManager FBlockManager;
    TXLSCellArea FDimension;
    TXLSFormulaHelper FFormulaHelper;
    int FCurrCol = -1;
    int FCurrRow = -1;
    int FLastRow = -1;
    uint8_t* FCurrRowRecord = nullptr;
    TXLSCellItem FCurrCell;
    int FSheetIndex;
};
