/*
 * Holds one formula in memory and works out how many bytes its stored record takes. Callers clear
 * it, set a result and either text or tokens, and the cell store then asks for the size and writes
 * the fields. Tokens are copied into an own buffer or borrowed from the caller, and a positive
 * token size makes them take precedence over text. References are kept as numbers and turned into
 * text on request.
 */
#include "spreadsheet/model/XLSFormulaHelper.h"

#include <algorithm>
#include <cstring>

// The area corners and the anchor keep their old values; they count only when HasRef or a child
// form says so. With the result type back at none, StoreFormula refuses the formula until a result
// is set.
void TXLSFormulaHelper::Clear() {
    Col = -1;
    Row = -1;
    Style = 64;
    Formula.clear();
    TextIs8Bit = false;
    FOwned.clear();
    FPtgs = nullptr;
    FPtgsSize = -1;
    FResultType = xctNone;
    Form = xcftNormal;
    HasRef = false;
    std::memset(FResult, 0, sizeof(FResult));
    FResultString.clear();
    R1Col = 0xFFFF;
    R2Col = 0xFFFF;
    HasDataTableInputs = false;
    CalcFlags = 0;
    SharedIndex = -1;
}

// Puts a 0xFF marker before the tokens, so 5 tokens bytes give a size of 6. The limit keeps the
// marked size within 65535, the most a 16-bit count holds.
void TXLSFormulaHelper::SetPtgs(const uint8_t* tokens, int size) {
    if (size < 0 || size > 65534)
        RaiseXc12(QStringLiteral("Formula record too long"));
    FOwned.assign(1, 0xFF);
    FOwned.insert(FOwned.end(), tokens, tokens + size);
    FPtgs = FOwned.data();
    FPtgsSize = size + 1;
}

// The data size follows the 0xFE marker, low byte first. With 10 token bytes and 300 data bytes
// the header is FE 2C 01 and the size is 313.
void TXLSFormulaHelper::SetPtgsAndData(const uint8_t* tokensAndData, int tokenSize, int dataSize) {
    if (tokenSize < 0 || dataSize < 0 || tokenSize + dataSize > 65532)
        RaiseXc12(QStringLiteral("Formula record too long"));
    FOwned.clear();
    FOwned.push_back(0xFE);
    FOwned.push_back(static_cast<uint8_t>(dataSize));
    FOwned.push_back(static_cast<uint8_t>(dataSize >> 8));
    FOwned.insert(FOwned.end(), tokensAndData, tokensAndData + tokenSize + dataSize);
    FPtgs = FOwned.data();
    FPtgsSize = tokenSize + dataSize + 3;
}

// Adds no marker, since bytes read back from a record already contain what was stored. Adding one
// would make the formula grow with each load and store.
void TXLSFormulaHelper::CopyPtgs(const uint8_t* bytes, int n) {
    FOwned.assign(bytes, bytes + n);
    FPtgs = FOwned.data();
    FPtgsSize = n;
}

// Keeps only the pointer, so the buffer must outlive its use here. A null buffer with size -1
// means no tokens.
void TXLSFormulaHelper::SetFormulaData(const uint8_t* buffer, int size) {
    FOwned.clear();
    FPtgs = buffer;
    FPtgsSize = size;
}

double TXLSFormulaHelper::GetResultFloat() const {
    double v;
    std::memcpy(&v, FResult, 8);
    return v;
}

void TXLSFormulaHelper::SetFloatResult(double value) {
    std::memcpy(FResult, &value, 8);
    FResultType = xctFloatFormula;
}

void TXLSFormulaHelper::SetStringResult(const QString& text) {
    FResultString = text;
    FResultType = xctStringFormula;
}

void TXLSFormulaHelper::SetBooleanResult(bool value) {
    FResult[0] = value ? 1 : 0;
    FResultType = xctBooleanFormula;
}

// Error codes start at 1; 0 is refused like codes past the last.
void TXLSFormulaHelper::SetErrorResult(int error) {
    if (error <= 0 || error >= Xc12CellErrorCount)
        RaiseXc12(QStringLiteral("Invalid error value"));
    FResult[0] = static_cast<uint8_t>(error);
    FResultType = xctErrorFormula;
}

// Takes the corners as given, without sorting them or setting HasRef, which decides whether the
// area is stored.
void TXLSFormulaHelper::SetRef(int col1, int row1, int col2, int row2) {
    RefCol1 = static_cast<uint16_t>(col1);
    RefRow1 = row1;
    RefCol2 = static_cast<uint16_t>(col2);
    RefRow2 = row2;
}

void TXLSFormulaHelper::SetRefText(const QString& text) {
    // Empty text removes the area.
    HasRef = !text.isEmpty();
    if (HasRef) {
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        if (!AreaStrToColRows(text, c1, r1, c2, r2))
            RaiseXc12(QStringLiteral("Invalid cell reference \"%1\"").arg(text));
        // Corners given in any order name the same area.
        SetRef(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
    }
}

QString TXLSFormulaHelper::GetRefText() const { return ColRowsToRefStr(RefCol1, RefRow1, RefCol2, RefRow2); }

void TXLSFormulaHelper::SetR1Text(const QString& text) {
    int c = 0, r = 0;
    if (!RefStrToColRow(text, c, r))
        RaiseXc12(QStringLiteral("Invalid cell reference \"%1\"").arg(text));
    SetR1(c, r);
    // Turns on the 13 input bytes of the record. SetR2Text leaves this flag alone.
    HasDataTableInputs = true;
}

void TXLSFormulaHelper::SetR2Text(const QString& text) {
    int c = 0, r = 0;
    if (!RefStrToColRow(text, c, r))
        RaiseXc12(QStringLiteral("Invalid cell reference \"%1\"").arg(text));
    SetR2(c, r);
}

void TXLSFormulaHelper::SetR1(int col, int row) {
    R1Col = static_cast<uint16_t>(col);
    R1Row = row;
}

void TXLSFormulaHelper::SetR2(int col, int row) {
    R2Col = static_cast<uint16_t>(col);
    R2Row = row;
}

QString TXLSFormulaHelper::GetR1Text() const { return R1Col == 0xFFFF ? QString() : ColRowToRefStr(R1Col, R1Row); }

QString TXLSFormulaHelper::GetR2Text() const { return R2Col == 0xFFFF ? QString() : ColRowToRefStr(R2Col, R2Row); }

// Must agree byte for byte with what StoreFormula writes; the record's own length word is not
// counted. A styled numeric formula with the text A1+B1 takes 1 + 2 + 8 + 2 + 1 + 5 = 19 bytes,
// and an area adds 12.
int TXLSFormulaHelper::RecordSize() {
    int size = 1;
    if (Style != 0)
        size += 2;
    switch (FResultType) {
    case xctFloatFormula: size += 8; break;
    case xctStringFormula: size += 2 + 2 * static_cast<int>(FResultString.size()); break;
    default: size += 1; break;
    }
    size += 2;
    switch (Form) {
    case xcftDataTable: size += 15; break;
    case xcftArrayChild:
    case xcftArrayChild97:
    case xcftDataTableChild: size += 8; break;
    default:
        if (FPtgsSize > 0) {
            size += FPtgsSize + 1;
        } else {
            // One character above 255 makes the whole text wide, at two bytes each.
            TextIs8Bit = true;
            for (QChar c : Formula)
                if (c.unicode() > 255) {
                    TextIs8Bit = false;
                    break;
                }
            size += (TextIs8Bit ? 1 : 2) * static_cast<int>(Formula.size()) + 1;
        }
        break;
    }
    if (HasRef)
        size += 12;
    if (SharedIndex >= 0)
        size += 4;
    if (HasDataTableInputs)
        size += 13;
    return size;
}

QString TXLSFormulaHelper::GetResultErrorText() const { return CellErrorToErrorText(FResult[0]); }
