// Formula tokens of Excel 5.0/95 workbooks and their BIFF8 form, both ways:
// the pairs Gnumeric writes for one formula in its two .xls forms, references
// to other sheets, the jumps of IF, and what has no Excel 5.0/95 form.
#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_FormulaBiff5.h"

#include <gtest/gtest.h>

namespace {

struct TFormulaCase {
    const char* Name;
    const char *Biff8, *Biff8Extra, *Biff5, *Biff5Extra;  // hexadecimal
};

// Sheet reference 0 is sheet 2 (written as EXTERNSHEET record 1), reference 1 sheets 0 to 1.
TBiff5FormulaContext Context(TBiffByteText& text) {
    TBiff5FormulaContext cx;
    cx.Text = &text;
    cx.ToBiff5Sheet = [](int ixti) {
        if (ixti == 0)
            return TBiff5SheetRef{-1, 2, 2};
        if (ixti == 1)
            return TBiff5SheetRef{-2, 0, 1};
        throw Exception(QStringLiteral("no such reference"));
    };
    cx.ToBiff8Sheet = [](const TBiff5SheetRef& r) { return r.First == 2 ? 0 : 1; };
    return cx;
}

const TFormulaCase Cases[] = {
    // Both forms as Gnumeric writes them for one workbook.
    {"array constant", "600101000000000042010400",
     "01010001000000000000f03f010000000000000040010000000000000840010000000000001040", "600101000000000042010400",
     "02020001000000000000f03f010000000000000040010000000000000840010000000000001040"},
    {"IF without jumps", "44000000c01e01000d24000001c024000002c042030100", "",
     "4400c0001e01000d2400c0012400c00242030100", ""},
    {"texts", "170300616263170100e908", "", "17036162631701e908", ""},
    {"texts of an array constant", "60010000000000004201a900", "010000020100007802020000797a",
     "60010000000000004201a900", "0201000201780202797a"},
    // A whole column, cells of other sheets, a name.
    {"whole column", "250000ffff0000000042010400", "", "250000ff3f000042010400", ""},
    {"3-D references", "3a0000050001003b010000000900020003000303", "",
     "3affff0000000000000000020002000500013bfeff0000000000000000000001000000090002030303", ""},
    {"name", "230200000003", "", "23020000000000000000000000000003", ""},
    // IF with its jumps: past the value if true, and past the rest after it.
    {"IF with jumps", "24000000c01e01000d19020b003a0000000001c019080c0024000002c01908030042030100", "",
     "2400c0001e01000d190216003affff00000000000000000200020000c00119080b002400c0021908030042030100", ""},
};

}  // namespace

TEST(FormulaBiff5, BothFormsOfEachFormula) {
    TBiffByteText text(1252);
    const TBiff5FormulaContext cx = Context(text);
    for (const TFormulaCase& c : Cases) {
        QByteArray tokens5, extra5, tokens8, extra8;
        FormulaToBiff5(QByteArray::fromHex(c.Biff8), QByteArray::fromHex(c.Biff8Extra), cx, tokens5, extra5);
        EXPECT_EQ(tokens5.toHex(), QByteArray(c.Biff5)) << c.Name;
        EXPECT_EQ(extra5.toHex(), QByteArray(c.Biff5Extra)) << c.Name;
        const QByteArray more = QByteArray::fromHex(c.Biff5Extra) + QByteArray("rest");
        const int used = FormulaToBiff8(QByteArray::fromHex(c.Biff5), more, cx, tokens8, extra8);
        EXPECT_EQ(used, QByteArray::fromHex(c.Biff5Extra).size()) << c.Name;
        EXPECT_EQ(tokens8.toHex(), QByteArray(c.Biff8)) << c.Name;
        EXPECT_EQ(extra8.toHex(), QByteArray(c.Biff8Extra)) << c.Name;
    }
}

TEST(FormulaBiff5, WhatExcel95CanNotHoldIsRefused) {
    TBiffByteText text(1252);
    const TBiff5FormulaContext cx = Context(text);
    const struct {
        const char *Name, *Biff8, *Message;
    } cases[] = {
        {"row 20,000", "24204e00c0", "16,384 rows"},
        {"a text beyond the code page", "1701012d4e", "(U+4E2D)"},
        {"a name of another workbook", "39000001000000", "other workbooks"},
        {"a sheet reference that has no record", "3a070000000000", "no such reference"},
        {"a token cut short", "2400", "past the end"},
        {"a jump into a token", "190203002400000000", "middle of a token"},
    };
    for (const auto& c : cases) {
        QByteArray tokens, extra;
        try {
            FormulaToBiff5(QByteArray::fromHex(c.Biff8), QByteArray(), cx, tokens, extra);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << c.Name << ": " << e.Message().toStdString();
        }
    }
}
