#pragma once
// What the formula decoder, parser and emitter share: the precedence of
// operators, the binary operator tokens and the texts of constants.
#include "spreadsheet/xls/XLSFormulaTokens5.h"

#include <QString>
#include <cstdint>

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

}  // namespace xlsformula
