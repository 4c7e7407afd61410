#pragma once
// Formula tokens of Excel 5.0/95 workbooks (BIFF5) and their BIFF8 form, in
// both directions: the model holds BIFF8 tokens, a BIFF5 file its own.
//
// The two forms differ in cell addresses (BIFF5: 14-bit rows with the
// relative flags beside them, 8-bit columns), 3-D references (BIFF5: the
// EXTERNSHEET record and the first and last sheet in the token itself),
// names, strings (BIFF5: 8-bit characters in the workbook's code page) and
// array constants; jumps of IF and CHOOSE are moved with the tokens they skip.
#include "spreadsheet/xls/BIFF_ByteText5.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

// The last row of an Excel 5.0/95 sheet (from 0).
constexpr int Biff5MaxRow = 16383;

// A sheet reference of BIFF5 tokens: the EXTERNSHEET record it goes through
// (negative, -n for record n, for this workbook's sheets) and the first and
// last sheet (positions among the workbook's sheets, 0xFFFF for a deleted one).
struct TBiff5SheetRef {
    int16_t Ixals = 0;
    uint16_t First = 0, Last = 0;
};

// What a conversion asks of the workbook: the other form of a sheet
// reference and of a defined name's index, and the workbook's 8-bit texts.
// Each raises when what it is given has no place in the other form.
struct TBiff5FormulaContext {
    std::function<TBiff5SheetRef(int ixti)> ToBiff5Sheet;
    std::function<int(const TBiff5SheetRef&)> ToBiff8Sheet;
    std::function<int(int)> Name;  // the 1-based index of a name; kept when not set
    TBiffByteText* Text = nullptr;
};

// BIFF8 tokens and the extra data they use, in BIFF5 form; raises when one of
// them has none (a reference beyond row 16,384, a name of another workbook).
void FormulaToBiff5(const QByteArray& tokens, const QByteArray& extra, const TBiff5FormulaContext& cx,
                    QByteArray& outTokens, QByteArray& outExtra);
// BIFF5 tokens (extraAndMore starts with their extra data) in BIFF8 form;
// returns the size of the extra data they used. Raises as above.
int FormulaToBiff8(const QByteArray& tokens, const QByteArray& extraAndMore, const TBiff5FormulaContext& cx,
                   QByteArray& outTokens, QByteArray& outExtra);
