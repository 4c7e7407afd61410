#pragma once
// The tokens of BIFF8 formulas, each named once: the formula code reads and
// writes them by these names, never by bare numbers.
//
// An operand token from 0x20 on comes in three classes: its name is the
// reference class, ClassValue and ClassArray set the other two (PtgValue,
// PtgArray); TokenToRefClass (Xc12Utils5.h) gives the reference-class token of
// any of them.
#include <cstdint>

struct TPtg {
    enum : uint8_t {
        // Group pointers and control.
        Exp = 0x01,  // a cell of a shared or array formula
        Tbl = 0x02,  // a cell of a data table
        // Binary operators.
        Add = 0x03,
        Sub = 0x04,
        Mul = 0x05,
        Div = 0x06,
        Power = 0x07,
        Concat = 0x08,
        LT = 0x09,
        LE = 0x0A,
        EQ = 0x0B,
        GE = 0x0C,
        GT = 0x0D,
        NE = 0x0E,
        Isect = 0x0F,
        Union = 0x10,
        Range = 0x11,
        // Unary operators and parentheses.
        Uplus = 0x12,
        Uminus = 0x13,
        Percent = 0x14,
        Paren = 0x15,
        MissArg = 0x16,
        // Constants and control tokens.
        Str = 0x17,
        Extend = 0x18,
        Attr = 0x19,
        Err = 0x1C,
        Bool = 0x1D,
        Int = 0x1E,
        Num = 0x1F,
        // Operand tokens (reference class).
        Array = 0x20,
        Func = 0x21,
        FuncVar = 0x22,
        Name = 0x23,
        Ref = 0x24,
        Area = 0x25,
        MemArea = 0x26,
        MemErr = 0x27,
        MemNoMem = 0x28,
        MemFunc = 0x29,
        RefErr = 0x2A,
        AreaErr = 0x2B,
        RefN = 0x2C,
        AreaN = 0x2D,
        MemAreaN = 0x2E,
        MemNoMemN = 0x2F,
        NameX = 0x39,
        Ref3d = 0x3A,
        Area3d = 0x3B,
        RefErr3d = 0x3C,
        AreaErr3d = 0x3D,
    };
    // Operand classes.
    enum : uint8_t { ClassRef = 0x20, ClassValue = 0x40, ClassArray = 0x60, ClassMask = 0x60 };
    // Options of Attr.
    enum : uint8_t {
        AttrSemi = 0x01,
        AttrIf = 0x02,
        AttrChoose = 0x04,
        AttrGoto = 0x08,
        AttrSum = 0x10,
        AttrBaxcel = 0x20,
        AttrSpace = 0x40,
    };
    // Kinds of white space an AttrSpace token holds.
    enum : uint8_t {
        SpaceBefore = 0x00,
        LineBefore = 0x01,
        SpaceBeforeOpen = 0x02,
        LineBeforeOpen = 0x03,
        SpaceBeforeClose = 0x04,
        LineBeforeClose = 0x05,
        SpaceBeforeExpr = 0x06,
    };
    // Value types of an array constant.
    enum : uint8_t { ArrayEmpty = 0x00, ArrayNumber = 0x01, ArrayString = 0x02, ArrayBool = 0x04, ArrayError = 0x10 };
    // Function id of an add-in or newer function named by its first argument.
    static constexpr int FuncUserDefined = 255;
};

constexpr uint8_t PtgValue(uint8_t base) { return uint8_t((base & 0x1F) | TPtg::ClassValue); }
constexpr uint8_t PtgArray(uint8_t base) { return uint8_t((base & 0x1F) | TPtg::ClassArray); }
