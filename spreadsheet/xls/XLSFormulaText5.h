#pragma once
// What the formula decoder, parser and emitter share: the precedence of
// operators, the binary operator tokens and the texts of constants.
#include "spreadsheet/xls/XLSFormulaTokens5.h"

#include <QString>
#include <cstdint>

class TBiffCursor;

namespace xlsformula {

[[noreturn]] void Bad(const QString& what);

// Precedence of decoded and parsed expressions, lowest first.
enum Prec {
    PrecCompare = 1,
    PrecConcat,
    PrecAdd,
    PrecMul,
    PrecPower,
    PrecPercent,
    PrecUnary,
    PrecUnion,
    PrecIsect,
    PrecRange,
    PrecAtom
};

struct BinOp {
    uint8_t Token;
    const char* Text;
    int Prec;
};
inline constexpr BinOp BinOps[] = {
    {TPtg::Add, "+", PrecAdd},     {TPtg::Sub, "-", PrecAdd},     {TPtg::Mul, "*", PrecMul},
    {TPtg::Div, "/", PrecMul},     {TPtg::Power, "^", PrecPower}, {TPtg::Concat, "&", PrecConcat},
    {TPtg::LT, "<", PrecCompare},  {TPtg::LE, "<=", PrecCompare}, {TPtg::EQ, "=", PrecCompare},
    {TPtg::GE, ">=", PrecCompare}, {TPtg::GT, ">", PrecCompare},  {TPtg::NE, "<>", PrecCompare},
    {TPtg::Isect, " ", PrecIsect}, {TPtg::Union, ",", PrecUnion}, {TPtg::Range, ":", PrecRange},
};

const BinOp* BinOpByToken(uint8_t t);
QString NumberText(double v);
QString QuoteString(QString s);
QString ColumnText(int col);
// A cell of a reference token: its row and the column word with its relative
// flags; "$" before each part that is absolute.
QString CellText(int row, uint16_t colWord);

// How the values of an array constant are written: rows apart by ';'.
struct TArrayTextForm {
    QChar ValueSep;             // between the values of a row
    QString (*Number)(double);  // the text of a number
    const char* Context;        // what an error names first ("Formula", "Name formula")
};
// The text of an array constant from the extra data; moves the cursor past it.
QString ArrayText(TBiffCursor& c, const TArrayTextForm& form);

}  // namespace xlsformula
