/*
 * Checks how the cell store packs a row into bytes, and that cells are still found after the
 * packing changes. Cells of one kind side by side share a run: a count byte, a type byte, then the
 * values. Empty columns between runs become gap bytes with the high bit set and the number of
 * columns in the low seven. The tests write through the store's setters, then compare the raw
 * bytes or look the cells up again.
 */
#include "spreadsheet/model/XLSCellMMU.h"

#include <gtest/gtest.h>

namespace {

// A store with its style sheet and shared strings.
struct BlockStore {
    // The order matters: members are built as declared, and each one here is given those before
    // it.
    TXc12DataStyleSheet Styles;
    TXc12DataSST SST{Styles};
    TXLSCellMMU Cells{0, SST, Styles};

    // The row record follows the vector's header, so stepping back by the header size gives the
    // start of the vector, from which the offsets in Items count.
    const uint8_t* Row(int row) { return Cells.GetRowRecord(row) - TXLSMMUVectorManager::HeaderSize; }
    std::vector<uint8_t> Items(int row) {
        const uint8_t* v = Row(row);
        TXLSMMUBlockManager bm;
        (void)bm;
        // Items start after the header and the 6-byte row record.
        const int start = 12;
        int used;
        const int count = v[0] | (v[1] << 8);
        if (count == 0)
            used = start;
        else {
            // The header holds the offset of the last item, low byte first. Its size has to be
            // added to reach the end: three booleans make one item of 5 bytes at offset 12, so the
            // used part ends at 17.
            const uint32_t last = v[2] | (v[3] << 8) | (v[4] << 16) | (uint32_t(v[5]) << 24);
            used = static_cast<int>(last) + TXLSMMUVectorManager::ItemSize(v + last);
        }
        return std::vector<uint8_t>(v + start, v + used);
    }
};

TEST(BlockMemory, RunsOfOneKindHoldAtMost127Cells) {
    BlockStore s;
    for (int c = 0; c < 3; ++c)
        s.Cells.SetBoolean(c, 0, 0, true);
    auto items = s.Items(0);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], 3);
    EXPECT_EQ(items[1], 11);
    for (int c = 3; c < 128; ++c)
        s.Cells.SetBoolean(c, 0, 0, c % 2 == 0);
    items = s.Items(0);
    // The first run is full at 127 cells and takes 129 bytes. The 128th cell opens a second run at
    // index 129 with its own count and type.
    ASSERT_EQ(items.size(), 2u + 127 + 2 + 1);
    EXPECT_EQ(items[0], 127);
    EXPECT_EQ(items[129], 1);
    for (int c = 0; c < 128; ++c) {
        TXLSCellItem item;
        ASSERT_TRUE(s.Cells.FindCell(c, 0, item)) << c;
        EXPECT_EQ(TXLSCellMMU::GetBoolean(item), c < 3 || c % 2 == 0) << c;
    }
}

TEST(BlockMemory, GapBytesBeforeAFirstCellFarRight) {
    BlockStore s;
    s.Cells.SetBoolean(300, 4, 0, true);
    auto items = s.Items(4);
    ASSERT_GE(items.size(), 3u);
    // The 300 empty columns before the cell need three gap bytes: 127 + 127 + 46, where 0xAE is
    // 0x80 plus 46.
    EXPECT_EQ(items[0], 0xFF);
    EXPECT_EQ(items[1], 0xFF);
    EXPECT_EQ(items[2], 0xAE);
    s.Cells.SetBoolean(0, 5, 0, true);
    EXPECT_EQ(s.Items(5)[0], 1);
}

TEST(BlockMemory, CellInsideARowRepacksIt) {
    BlockStore s;
    s.Cells.SetError(0, 0, 0, errNA);
    s.Cells.SetError(10, 0, 0, errRef);
    s.Cells.SetError(5, 0, 0, errDiv0);
    // The gap of nine columns between 0 and 10 is split by column 5 into two of four, each written
    // as 0x84.
    const std::vector<uint8_t> expected = {1, 12, errNA, 0x84, 1, 12, errDiv0, 0x84, 1, 12, errRef};
    EXPECT_EQ(s.Items(0), expected);
}

TEST(BlockMemory, GapOf127ColumnsAndAVariableRecord) {
    BlockStore s;
    s.Cells.SetBoolean(0, 0, 0, true);
    s.Cells.SetBoolean(128, 0, 0, true);
    auto items = s.Items(0);
    EXPECT_EQ(items[3], 0xFF);
    EXPECT_EQ(items[4], 1);
    auto& h = s.Cells.FormulaHelper();
    h.Clear();
    // Column 64 splits the 127-column gap into 63 on each side. StoreFormula takes its cell from
    // the helper, so the fields are set first. Finding column 128 afterwards means stepping over
    // the formula's record by its real length.
    h.Col = 64;
    h.Row = 0;
    h.Style = 0;
    h.Formula = QStringLiteral("1+1");
    h.SetFloatResult(2);
    s.Cells.StoreFormula();
    TXLSCellItem item;
    ASSERT_TRUE(s.Cells.FindCell(64, 0, item));
    EXPECT_EQ(s.Cells.GetFormulaText(item), QStringLiteral("1+1"));
    ASSERT_TRUE(s.Cells.FindCell(128, 0, item));
    EXPECT_TRUE(TXLSCellMMU::GetBoolean(item));
}

TEST(BlockMemory, FindInsideAGapAndFindNextAfterIt) {
    BlockStore s;
    s.Cells.SetBoolean(2, 0, 0, true);
    s.Cells.SetBoolean(9, 0, 0, false);
    TXLSCellItem item;
    EXPECT_FALSE(s.Cells.FindCell(5, 0, item));
    ASSERT_TRUE(s.Cells.BeginIterate(0));
    std::vector<int> cols;
    // BeginIterate stops before the first cell, so Next has to run before CurrentCol is read; gaps
    // are passed over.
    while (s.Cells.Next())
        cols.push_back(s.Cells.CurrentCol());
    EXPECT_EQ(cols, (std::vector<int>{2, 9}));
}

TEST(BlockMemory, InsertingMovesLaterVectors) {
    BlockStore s;
    s.Cells.StoreFloat(0, 1, 0, 1.5);
    s.Cells.StoreFloat(0, 2, 0, 2.5);
    s.Cells.StoreFloat(0, 3, 0, 3.5);
    // Row 1 grows from one cell to fifty while rows 2 and 3 are already stored, so their values
    // must survive the shift.
    for (int c = 1; c < 50; ++c)
        s.Cells.StoreFloat(c, 1, 0, c + 0.25);
    TXLSCellItem item;
    ASSERT_TRUE(s.Cells.FindCell(0, 2, item));
    EXPECT_EQ(TXLSCellMMU::GetFloat(item), 2.5);
    ASSERT_TRUE(s.Cells.FindCell(0, 3, item));
    EXPECT_EQ(TXLSCellMMU::GetFloat(item), 3.5);
    ASSERT_TRUE(s.Cells.FindCell(49, 1, item));
    EXPECT_EQ(TXLSCellMMU::GetFloat(item), 49.25);
}

}  // namespace
