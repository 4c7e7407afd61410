/*
 * Carries a formula's position, style, cached result, body and optional references between callers
 * and the cell store. Most parts are plain fields, while the result and tokens go through setters
 * that keep type, size and pointer in step. Flags and marker values tell which optional parts
 * count. The object is reused, so clear it before filling in the next formula.
 */
#pragma once
// The one formula cell that goes into and out of a cell store: readers fill it
// and store it; writers load it and read its fields.
#include "spreadsheet/package/Xc12Utils5.h"

#include <QString>
#include <cstdint>
#include <vector>

// The value goes into the low five bits of a stored options byte, and LoadFormula refuses values
// above the last one here.
enum TXLSCellFormulaType : uint8_t {
    xcftNormal,
    xcftArray,
    xcftDataTable,
    xcftArrayChild,
    xcftArrayChild97,
    xcftDataTableChild
};

class TXLSFormulaHelper {
public:
    TXLSFormulaHelper() { Clear(); }
    // FPtgs can point into FOwned, so a plain copy would keep pointing into the source object's
    // buffer.
    TXLSFormulaHelper(const TXLSFormulaHelper&) = delete;
    TXLSFormulaHelper& operator=(const TXLSFormulaHelper&) = delete;

    void Clear();

    void SetPtgs(const uint8_t* tokens, int size);
    void SetPtgsAndData(const uint8_t* tokensAndData, int tokenSize, int dataSize);
    void CopyPtgs(const uint8_t* bytes, int n);
    void SetFormulaData(const uint8_t* buffer, int size);
    bool HasPtgs() const { return FPtgsSize > 0; }
    // Valid until the tokens are next set or cleared.
    const uint8_t* Ptgs() const { return FPtgs; }
    int PtgsSize() const { return FPtgsSize; }

    void SetFloatResult(double value);
    void SetStringResult(const QString& text);
    void SetBooleanResult(bool value);
    void SetErrorResult(int error);
    double GetResultFloat() const;
    QString GetResultString() const { return FResultString; }
    bool GetResultBoolean() const { return FResult[0] != 0; }
    TXc12CellError GetResultError() const { return static_cast<TXc12CellError>(FResult[0]); }
    QString GetResultErrorText() const;
    TXLSCellType ResultType() const { return FResultType; }

    void SetRef(int col1, int row1, int col2, int row2);
    void SetRefText(const QString& text);
    QString GetRefText() const;
    void SetR1Text(const QString& text);
    void SetR2Text(const QString& text);
    void SetR1(int col, int row);
    void SetR2(int col, int row);
    QString GetR1Text() const;
    QString GetR2Text() const;

    int RecordSize();

    int Col = -1;
    int Row = -1;
    int AnchorCol = 0;
    int AnchorRow = 0;
    int Style = 64;
    QString Formula;
    // Set by RecordSize when there are no tokens; true means each character fits one byte.
    bool TextIs8Bit = false;
    TXLSCellFormulaType Form = xcftNormal;
    uint16_t RefCol1 = 0;
    int32_t RefRow1 = 0;
    uint16_t RefCol2 = 0;
    int32_t RefRow2 = 0;
    bool HasRef = false;
    // Column 0xFFFF means no input cell, and its text is then empty.
    uint16_t R1Col = 0xFFFF;
    int32_t R1Row = 0;
    uint16_t R2Col = 0xFFFF;
    int32_t R2Row = 0;
    bool HasDataTableInputs = false;
    uint8_t CalcFlags = 0;
    uint8_t DataTableFlags = 0;
    // The shared-formula index of an .xlsx formula (its master has the area
    // in Ref), -1 for none.
    int32_t SharedIndex = -1;

private:
    friend class TXLSCellMMU;
    std::vector<uint8_t> FOwned;
    // Points into FOwned or at a caller's buffer; only the first is kept alive by this object.
    const uint8_t* FPtgs = nullptr;
    int FPtgsSize = -1;
    TXLSCellType FResultType = xctNone;
    // Eight bytes for a number, or just the first for a boolean or error; FResultType tells which
    // applies.
    uint8_t FResult[8] = {};
    QString FResultString;
};
