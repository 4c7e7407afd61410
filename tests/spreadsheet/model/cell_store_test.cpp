/*
 * These tests drive a cell grid through its public calls and check both what comes back and, in
 * places, the exact bytes of a record. Cells go in through the typed setters, or through a shared
 * formula helper that is filled first and then committed with StoreFormula, and are read back
 * through an item obtained by position. Each test builds its own styles, string table and grid, so
 * no state passes from one test to the next. Several tests also watch the use counts of strings
 * and formats, which must follow the cells as these are overwritten, restyled and deleted.
 */
#include "spreadsheet/model/XLSCellMMU.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The member order matters: the string table is built from the styles and the grid from both, so
// each must be constructed after what it refers to. The three copies of format 0 make sure that
// indexes 0 to 2 used by the tests exist.
struct Store {
    TXc12DataStyleSheet Styles;
    TXc12DataSST SST{Styles};
    TXLSCellMMU Cells{0, SST, Styles};
    Store() {
        for (int i = 0; i < 3; ++i)
            Styles.XFs().Add()->Assign(*Styles.XFs().GetItems(0));
    }
    // A miss is reported with its position but does not stop the test, because EXPECT_TRUE is not
    // fatal. The caller then goes on with an item that the lookup did not fill.
    TXLSCellItem Find(int col, int row) {
        TXLSCellItem item;
        EXPECT_TRUE(Cells.FindCell(col, row, item)) << col << "," << row;
        return item;
    }
    int SstRefs(int index) { return TXc12DataSST::EntryRefCount(SST.GetItems(index)); }
};

// A number goes into the smallest kind that gives back exactly the same double. -128 still fits
// the kind used for 1, while -32769 is one below the 16-bit range and needs kind 4. 12.34 is exact
// as hundredths, -7.0001 as ten-thousandths. 0.1 + 0.2 is not exactly 0.3, so it falls to kind 8,
// as do zero, NaN and 2147483648, which is one past the signed 32-bit range.
TEST(CellStore, SmallestExactFormOfNumbers) {
    struct Case {
        double Value;
        uint8_t Kind;
    } cases[] = {{0, 8},         {1, 2},     {1000, 3},         {100000, 4},        {1.5, 5},  {3.1416, 6},
                 {-0.5, 8},      {1e-9, 8},  {2147483648.0, 8}, {-2147483647.0, 8}, {-128, 2}, {-32769, 4},
                 {0.1 + 0.2, 8}, {12.34, 5}, {-7.0001, 6},      {NAN, 8},           {1e300, 8}};
    for (const Case& c : cases) {
        uint8_t bytes[8];
        EXPECT_EQ(TXLSCellMMU::EncodeFloat(c.Value, bytes), c.Kind) << c.Value;
        const double back = TXLSCellMMU::DecodeFloat(c.Kind, bytes);
        // NaN is unequal to itself, so a plain comparison would fail even after a correct round
        // trip.
        if (std::isnan(c.Value))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(back, c.Value) << c.Value;
    }
    uint8_t bytes[8];
    ASSERT_EQ(TXLSCellMMU::EncodeFloat(1.5, bytes), 5);
    // 1.5 is held as 150 hundredths, and the first byte is the low one.
    EXPECT_EQ(bytes[0], 150);
}

// Every kind of cell, at the four corners of the grid and next to them.
TEST(CellStore, EveryKindRoundTripsAtTheGridEdges) {
    Store s;
    // 16383 and 1048575 are the last valid column and row, counted from zero. Rows 255 and 256 lie
    // on either side of a multiple of 256.
    const int cols[] = {0, 1, 16382, 16383};
    const int rows[] = {0, 255, 256, 1048574, 1048575};
    // The running number picks the format by n % 3 and the kind of cell by n % 7. These repeat
    // together only after 21 steps, so the 20 cells all differ in their pair of format and kind.
    // Cell 10, for example, gets format 1 and kind 3, a float of -1234.5678 * 11.
    int n = 0;
    for (int r : rows)
        for (int c : cols) {
            const int xf = n % 3;
            switch (n % 7) {
            case 0: s.Cells.SetBlank(c, r, xf); break;
            case 1: s.Cells.SetBoolean(c, r, xf, true); break;
            case 2: s.Cells.SetError(c, r, xf, errSpill); break;
            case 3: s.Cells.StoreFloat(c, r, xf, -1234.5678 * (n + 1)); break;
            case 4: s.Cells.StoreString(c, r, xf, QStringLiteral("text %1 \u00e9\u4e2d").arg(n)); break;
            case 5: {
                auto& h = s.Cells.FormulaHelper();
                // The helper is one object reused by all formulas of the grid, so it is cleared
                // before its fields are set. Nothing reaches the grid until StoreFormula, which
                // takes the position from Col and Row.
                h.Clear();
                h.Col = c;
                h.Row = r;
                h.Style = xf;
                h.Formula = QStringLiteral("SUM(A1:A%1)").arg(n);
                h.SetStringResult(QStringLiteral("r\u4e2d"));
                s.Cells.StoreFormula();
                break;
            }
            default: s.Cells.StoreFloat(c, r, xf, std::pow(10.0, n) + 0.1); break;
            }
            ++n;
        }
    // The second pass must walk rows and columns in the same order as the first, since n alone
    // tells which kind and value each position received.
    n = 0;
    for (int r : rows)
        for (int c : cols) {
            const TXLSCellItem item = s.Find(c, r);
            const int xf = n % 3;
            EXPECT_EQ(TXLSCellMMU::GetXFIndex(item), xf) << c << "," << r;
            switch (n % 7) {
            case 0: EXPECT_EQ(TXLSCellMMU::GetCellType(item), xctBlank); break;
            case 1: EXPECT_TRUE(TXLSCellMMU::GetBoolean(item)); break;
            case 2: EXPECT_EQ(TXLSCellMMU::GetError(item), errSpill); break;
            case 3: EXPECT_EQ(TXLSCellMMU::GetFloat(item), -1234.5678 * (n + 1)); break;
            case 4: EXPECT_EQ(s.Cells.GetSSTText(item), QStringLiteral("text %1 \u00e9\u4e2d").arg(n)); break;
            case 5:
                EXPECT_EQ(s.Cells.GetFormulaText(item), QStringLiteral("SUM(A1:A%1)").arg(n));
                EXPECT_EQ(TXLSCellMMU::GetFormulaString(item), QStringLiteral("r\u4e2d"));
                break;
            default: EXPECT_EQ(TXLSCellMMU::GetFloat(item), std::pow(10.0, n) + 0.1); break;
            }
            ++n;
        }
    // Iteration sees them in row order, columns ascending.
    ASSERT_TRUE(s.Cells.BeginIterate(0));
    // Next is called before the first position is read, so BeginIterate only prepares the walk and
    // does not stand on a cell yet.
    std::vector<std::pair<int, int>> seen;
    while (s.Cells.Next())
        seen.emplace_back(s.Cells.CurrentRow(), s.Cells.CurrentCol());
    // This check is fatal because front and back on an empty vector are undefined.
    ASSERT_EQ(seen.size(), 20u);
    EXPECT_EQ(seen.front(), std::make_pair(0, 0));
    EXPECT_EQ(seen.back(), std::make_pair(1048575, 16383));
    // The used area is computed on request: CalcDimension comes before GetDimension whenever cells
    // have been added.
    s.Cells.CalcDimension();
    const TXLSCellArea d = s.Cells.GetDimension();
    EXPECT_EQ(d.Row1, 0);
    EXPECT_EQ(d.Row2, 1048575);
    EXPECT_EQ(d.Col1, 0);
    EXPECT_EQ(d.Col2, 16383);
}

// Columns run from 0 to 16383 and rows from 0 to 1048575, and a write one step outside on either
// side throws. A format index that the style sheet does not have is refused in the same way.
TEST(CellStore, PositionsOutsideTheGridAreRefused) {
    Store s;
    EXPECT_THROW(s.Cells.StoreFloat(16384, 0, 0, 1), Exception);
    EXPECT_THROW(s.Cells.StoreFloat(-1, 0, 0, 1), Exception);
    EXPECT_THROW(s.Cells.SetBoolean(0, 1048576, 0, true), Exception);
    EXPECT_THROW(s.Cells.SetBlank(0, -1, 0), Exception);
    EXPECT_THROW(s.Cells.SetRow(1048576, 0), Exception);
    EXPECT_THROW(s.Cells.StoreFloat(0, 0, 99, 1), Exception);
    TXLSCellItem item;
    // Looking up an empty position inside the grid is no error; it just returns false.
    EXPECT_FALSE(s.Cells.FindCell(0, 5000, item));
    // -1 means that no row exists, so the refused writes above left nothing behind.
    EXPECT_EQ(s.Cells.LastRow(), -1);
}

TEST(CellStore, NewStoreAndDimension) {
    Store s;
    EXPECT_EQ(s.Cells.LastRow(), -1);
    // An empty grid gives nothing to iterate and says so by returning false.
    EXPECT_FALSE(s.Cells.BeginIterate(0));
    // With no cells the used area collapses to zeros instead of keeping unset bounds.
    s.Cells.CalcDimension();
    EXPECT_EQ(s.Cells.GetDimension().Col1, 0);
    EXPECT_EQ(s.Cells.GetDimension().Row2, 0);
    // Three cells in one row, at columns 2 to 4, must give an area that starts at the first used
    // row and column, not at 0.
    for (int c = 2; c <= 4; ++c)
        s.Cells.StoreFloat(c, 1000, 0, c);
    s.Cells.CalcDimension();
    const TXLSCellArea d = s.Cells.GetDimension();
    EXPECT_EQ(d.Row1, 1000);
    EXPECT_EQ(d.Row2, 1000);
    EXPECT_EQ(d.Col1, 2);
    EXPECT_EQ(d.Col2, 4);
    EXPECT_EQ(s.Cells.LastRow(), 1000);
}

// The string table counts one reference per cell that shows the text. The counts have to stay
// right through overwriting, restyling and deleting, because a text whose count reaches zero gives
// up its position.
TEST(CellStore, StringReferencesFollowTheCells) {
    Store s;
    s.Cells.SetString(0, 0, QStringLiteral("a"), 0);
    const int a = TXLSCellMMU::GetSSTIndex(s.Find(0, 0));
    EXPECT_EQ(s.SstRefs(a), 1);
    // Storing the same text again in the same cell must release the old reference as it takes the
    // new one, so the count stays 1. The index is read anew from the cell, not assumed to be the
    // earlier one.
    s.Cells.SetString(0, 0, QStringLiteral("a"), 0);
    EXPECT_EQ(s.SstRefs(TXLSCellMMU::GetSSTIndex(s.Find(0, 0))), 1);
    s.Cells.SetString(1, 0, QStringLiteral("a"), 0);
    EXPECT_EQ(s.SstRefs(a), 2);
    // Changing only the format rewrites the cell but must neither add nor drop a string reference.
    s.Cells.SetCellXF(1, 0, s.Find(1, 0), 2);
    EXPECT_EQ(s.SstRefs(a), 2);
    // The number replaces the string and releases its reference. The cell keeps format 2 that it
    // already had; the 0 passed here does not replace it.
    s.Cells.SetFloat(1, 0, 5, 0);
    EXPECT_EQ(s.SstRefs(a), 1);
    EXPECT_EQ(TXLSCellMMU::GetXFIndex(s.Find(1, 0)), 2);
    // This was the last cell using the text, so its position is freed and reading it throws.
    s.Cells.DeleteCell(0, 0);
    EXPECT_THROW(s.SST.GetItemText(a), Exception);
}

TEST(CellStore, StoringAStringIndexAbove65535UsesTheWideKind) {
    Store s;
    // The loop adds 70001 texts, so position 70000 holds the text "70000" and can be checked by
    // its content.
    for (int i = 0; i <= 70000; ++i)
        s.SST.AddString(QString::number(i));
    s.Cells.StoreSSTIndex(0, 0, 0, 70000);
    s.Cells.StoreSSTIndex(1, 0, 1, 70000);
    // An index past 65535 does not fit 16 bits and takes kind 10. With a format other than 0 the
    // kind also carries the bit 0x40, which gives 10 + 64 = 74.
    EXPECT_EQ(s.Find(0, 0).Kind, 10);
    EXPECT_EQ(s.Find(1, 0).Kind, 74);
    EXPECT_EQ(s.Cells.GetSSTText(s.Find(1, 0)), QStringLiteral("70000"));
}

TEST(CellStore, RowRecords) {
    Store s;
    // SetRow returns the row's raw record. Its fields are changed by reading them into a struct
    // and writing the struct back, so a change to r alone does not reach the row.
    uint8_t* rec = s.Cells.SetRow(7, 1);
    TXLSRowRecord r = ReadRowRecord(rec);
    EXPECT_EQ(r.Height, 300);
    EXPECT_EQ(r.Style, 1);
    r.Height = 500;
    r.Flags = 3;
    WriteRowRecord(rec, r);
    // Adding a cell to the row must leave the height set in its record untouched.
    s.Cells.StoreFloat(3, 7, 0, 1);
    r = ReadRowRecord(s.Cells.GetRowRecord(7));
    EXPECT_EQ(r.Height, 500);
    // Setting a row again starts from the defaults, so the height of 500 and the flags are lost.
    // The use of format 1 is given back and format 2 gains one.
    s.Cells.SetRow(7, 2);
    r = ReadRowRecord(s.Cells.GetRowRecord(7));
    EXPECT_EQ(r.Height, 300);
    EXPECT_EQ(r.Flags, 0);
    EXPECT_EQ(s.Styles.XFs().GetItems(1)->UseCount(), 0);
    EXPECT_EQ(s.Styles.XFs().GetItems(2)->UseCount(), 1);
    EXPECT_EQ(s.Cells.GetRowRecord(8), nullptr);
}

TEST(CellStore, FormulaRecordLayout) {
    Store s;
    auto& h = s.Cells.FormulaHelper();
    h.Clear();
    h.Col = 2;
    h.Row = 3;
    h.Style = 0;
    h.Formula = QStringLiteral("SUM(A1:A3)");
    h.SetFloatResult(6);
    s.Cells.StoreFormula();
    TXLSCellItem item = s.Find(2, 3);
    EXPECT_EQ(item.Kind, 0x94);
    // The first two bytes are the record length, low byte first, without those two bytes
    // themselves. The encoding byte stands at offset 13 and the ten characters of SUM(A1:A3)
    // follow it, so the record ends at 24 and the length is 22.
    EXPECT_EQ(item.Data[0] | (item.Data[1] << 8), 22);
    EXPECT_EQ(item.Data[2], 0);
    EXPECT_EQ(item.Data[13], 1);  // encoding: one byte per character
    EXPECT_EQ(TXLSCellMMU::GetFormulaFloat(item), 6);
    EXPECT_FALSE(s.Cells.IsFormulaCompiled(item));

    // An array formula with a wide character keeps its target area.
    h.Clear();
    h.Col = 0;
    h.Row = 0;
    h.Style = 1;
    h.Form = xcftArray;
    h.Formula = QStringLiteral("\u4e2d+1");
    h.SetRefText(QStringLiteral("A1:B2"));
    h.SetBooleanResult(true);
    h.CalcFlags = 5;
    s.Cells.StoreFormula();
    item = s.Find(0, 0);
    EXPECT_EQ(item.Kind, 0xD6);
    EXPECT_EQ(item.Data[2], 0x41);
    const int len = item.Data[0] | (item.Data[1] << 8);
    // The length does not count its own two bytes, so the record ends at 2 + len, and its last
    // twelve bytes hold the target area.
    const std::vector<uint8_t> tail(item.Data + 2 + len - 12, item.Data + 2 + len);
    EXPECT_EQ(tail, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}));
    // Loading writes into the same helper that stored the formula. CalcFlags was 5 before and
    // reads 0 afterwards, so it does not survive the round trip.
    s.Cells.LoadFormula(item);
    EXPECT_EQ(h.Formula, QStringLiteral("\u4e2d+1"));
    EXPECT_EQ(h.GetRefText(), QStringLiteral("A1:B2"));
    EXPECT_EQ(h.Style, 1);
    EXPECT_EQ(h.CalcFlags, 0);
    EXPECT_TRUE(h.GetResultBoolean());

    // A data table carries its inputs twice.
    h.Clear();
    h.Col = 5;
    h.Row = 5;
    h.Style = 0;
    h.Form = xcftDataTable;
    h.DataTableFlags = 4;
    h.SetR1Text(QStringLiteral("B7"));
    h.SetR2Text(QStringLiteral("C9"));
    h.SetErrorResult(errNA);
    s.Cells.StoreFormula();
    item = s.Find(5, 5);
    EXPECT_EQ(item.Data[2], 0x82);
    s.Cells.LoadFormula(item);
    EXPECT_EQ(h.GetR1Text(), QStringLiteral("B7"));
    EXPECT_EQ(h.GetR2Text(), QStringLiteral("C9"));
    EXPECT_EQ(h.GetResultErrorText(), QStringLiteral("#N/A"));
    // Zero is not accepted as an error code.
    EXPECT_THROW(h.SetErrorResult(0), Exception);
}

TEST(CellStore, FormulaResultsAndCompiledTokens) {
    Store s;
    auto& h = s.Cells.FormulaHelper();
    h.Clear();
    h.Col = 1;
    h.Row = 1;
    h.Style = 2;
    h.Formula = QStringLiteral("A1&\"x\"");
    h.SetStringResult(QStringLiteral("ax"));
    s.Cells.StoreFormula();
    EXPECT_EQ(s.Styles.XFs().GetItems(2)->UseCount(), 1);
    // A value set on a formula cell replaces only the result. The formula text and format 2 stay,
    // and the text result "ax" gives way to 7.5.
    s.Cells.SetFloat(1, 1, 7.5, 0);
    TXLSCellItem item = s.Find(1, 1);
    // The mask drops the bit 0x40 that a format other than 0 sets, leaving the kind of a formula
    // with a number as its result.
    EXPECT_EQ(item.Kind & 0x9F, 0x94);
    EXPECT_EQ(TXLSCellMMU::GetFormulaFloat(item), 7.5);
    EXPECT_EQ(s.Cells.GetFormulaText(item), QStringLiteral("A1&\"x\""));
    EXPECT_EQ(s.Styles.XFs().GetItems(2)->UseCount(), 1);
    const uint8_t tokens[] = {0x1E, 0x05, 0x00};
    // The tokens take the place of the formula text while the result and the format are kept. From
    // here on asking for the text throws, and the bytes come from GetFormulaPtgs.
    s.Cells.SetCompiledFormula(1, 1, item, tokens, 3);
    item = s.Find(1, 1);
    EXPECT_TRUE(s.Cells.IsFormulaCompiled(item));
    EXPECT_EQ(TXLSCellMMU::GetFormulaFloat(item), 7.5);
    EXPECT_EQ(TXLSCellMMU::GetXFIndex(item), 2);
    const uint8_t* buffer = nullptr;
    // This check is fatal because the pointer is read on the next line and would still be null if
    // no tokens were found.
    ASSERT_EQ(s.Cells.GetFormulaPtgs(item, buffer), 3);
    EXPECT_EQ(buffer[0], 0x1E);
    EXPECT_THROW(s.Cells.GetFormulaText(item), Exception);
    EXPECT_EQ(s.Styles.XFs().GetItems(2)->UseCount(), 1);
    s.Cells.StoreFloat(0, 0, 0, 1);
    // A formula result can only be set on a cell that holds a formula; a plain number is refused.
    EXPECT_THROW(s.Cells.SetFormulaFloatResult(s.Find(0, 0), 0, 0, 1), Exception);
}

TEST(CellStore, ACorruptFormulaLengthIsRefused) {
    Store s;
    auto& h = s.Cells.FormulaHelper();
    h.Clear();
    h.Col = 0;
    h.Row = 0;
    h.Style = 0;
    h.Formula = QStringLiteral("1+2");
    h.SetFloatResult(3);
    s.Cells.StoreFormula();
    TXLSCellItem item = s.Find(0, 0);
    // The true length for the three characters of 1+2 is 15. With 5 the record would end before
    // its own text, so both ways of reading it must throw.
    item.Data[0] = 5;  // shorter than the record's content
    item.Data[1] = 0;
    EXPECT_THROW(s.Cells.LoadFormula(item), Exception);
    EXPECT_THROW(s.Cells.GetFormulaText(item), Exception);
    h.Clear();
    h.Col = 1;
    h.Row = 0;
    h.Style = 0;
    // At two bytes a character the text takes 80000 bytes, more than the 16-bit record length can
    // express, so the store is refused.
    h.Formula = QString(40000, u'\u4e2d');
    h.SetFloatResult(1);
    EXPECT_THROW(s.Cells.StoreFormula(), Exception);
}

}  // namespace
