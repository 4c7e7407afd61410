// The INDEX and DBCELL records of written sheets, and the texts of name formulas.
#include "XlsTestUtil.h"

#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <gtest/gtest.h>

namespace {

// Writes a workbook with one sparse and one empty sheet, then follows the stored offsets from BOF
// to INDEX, from there to the DBCELL records and on to ROW and cell records, checking that they
// land on record headers. A second test takes name formulas from text to tokens, back to text, and
// through their held form. The two readers here assemble little-endian numbers at a byte position
// and check no bounds, so callers must stay inside the stream.
uint32_t U32At(const QByteArray& s, qint64 at) {
    uint32_t v = 0;
    // From the top byte down, so that the byte at the lowest position ends up lowest; the cast to
    // uint8_t keeps bytes above 0x7F from coming in negative.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(s[at + i]);
    return v;
}

uint16_t U16At(const QByteArray& s, qint64 at) { return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8)); }

}  // namespace

TEST(BiffIndex, EveryOffsetPointsAtItsRecord) {
    TTestModel t;
    TXLSCellMMU& c = t.AddSheet(QStringLiteral("Rows"))->Cells();
    for (int r = 3; r < 103; ++r) {
        // Leaves out rows 5, 15 and so on to 95: 90 of the 100 rows stay, and row 65535 makes 91.
        if (r % 10 == 5)
            continue;
        c.StoreFloat(0, r, 0, r);
        c.StoreFloat(1, r, 0, r + 0.1);
        c.StoreString(2, r, 0, QStringLiteral("row %1").arg(r));
    }
    c.StoreFloat(0, 65535, 0, 1);  // a block of its own at the end of the grid
    t.AddSheet(QStringLiteral("Empty"));
    TBIFF5 root(*t.Manager);
    TCompoundFile f;
    f.LoadFromBytes(root.WriteToStream());
    const QByteArray s = f.Root().Find(QStringLiteral("Workbook"))->Data;

    std::map<qint64, uint16_t> idAt;  // record header position -> id
    std::vector<qint64> sheetBofs;
    for (qint64 at = 0; at + 4 <= s.size();) {
        const uint16_t id = U16At(s, at);
        idAt[at] = id;
        if (id == 0x0809 && U16At(s, at + 6) == 0x0010)
            sheetBofs.push_back(at);
        at += 4 + U16At(s, at + 2);
    }
    ASSERT_EQ(sheetBofs.size(), 2u);
    // Blocks are counted by rows present, not by row number: 32, 32 and 27 rows give three INDEX
    // entries.
    const int blocks[2] = {3, 0};  // 91 rows in blocks of 32
    const uint32_t rowRange[2][2] = {{3, 65536}, {0, 0}};
    for (int sheet = 0; sheet < 2; ++sheet) {
        const qint64 index = sheetBofs[size_t(sheet)] + 4 + U16At(s, sheetBofs[size_t(sheet)] + 2);
        ASSERT_EQ(idAt[index], 0x020B) << "INDEX follows the BOF";
        const qint64 body = index + 4;
        // 16 fixed bytes, then 4 a block: a body of 28 bytes gives 3.
        const int entries = (U16At(s, index + 2) - 16) / 4;
        EXPECT_EQ(entries, blocks[sheet]);
        EXPECT_EQ(U32At(s, body + 4), rowRange[sheet][0]);
        EXPECT_EQ(U32At(s, body + 8), rowRange[sheet][1]);
        EXPECT_EQ(idAt[U32At(s, body + 12)], 0x0055) << "DEFCOLWIDTH";
        int rowsSeen = 0;
        for (int e = 0; e < entries; ++e) {
            const qint64 db = U32At(s, body + 16 + 4 * e);
            ASSERT_EQ(idAt[db], 0x00D7) << "DBCELL " << e;
            // The DBCELL body starts with the distance back to the block's first ROW; a word for
            // each row follows, so 32 rows make 68 bytes.
            const qint64 firstRow = db - U32At(s, db + 4);
            const int rows = (U16At(s, db + 2) - 4) / 2;
            qint64 cell = firstRow + 20;  // offsets run from the second ROW record
            for (int k = 0; k < rows; ++k) {
                const qint64 rowAt = firstRow + 20 * k;
                ASSERT_EQ(idAt[rowAt], 0x0208) << "ROW " << k << " of block " << e;
                const int off = U16At(s, db + 8 + 2 * k);
                // For the first row 0 is a true offset: with one ROW in the block, its cells start
                // right at firstRow + 20.
                if (!off && k)
                    continue;  // a row without cells
                // Offsets add up: each counts from the first cell of the previous row that has
                // cells.
                cell += off;
                ASSERT_TRUE(idAt.count(cell)) << "block " << e << " row " << k;
                EXPECT_NE(idAt[cell], 0x0208);
                EXPECT_EQ(U16At(s, cell + 4), U16At(s, rowAt + 4)) << "first cell of the row";
                ++rowsSeen;
            }
        }
        EXPECT_EQ(rowsSeen, sheet == 0 ? 91 : 0);
    }
}

TEST(BiffNameFormula, TextsBothWays) {
    auto sheetIndex = [](const QString& name) {
        return name.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0 ? 0
               : name == QLatin1String("Other's")                            ? 1
                                                                             : -1;
    };
    auto sheetName = [](int i) { return i == 0 ? QStringLiteral("Data") : QStringLiteral("Other's"); };
    // The rejected texts include the first column and row past the grid (IW, 65537), a sheet the
    // lookup answers with -1, and array rows of unequal length.
    struct Case {
        const char* text;
        const char* shown;  // nullptr: not compiled
    } cases[] = {
        {"Data!$A$1:$C$3", "Data!$A$1:$C$3"},
        {"='Other''s'!$B$2", "'Other''s'!$B$2"},
        {"data!A1:b2", "Data!A1:B2"},
        {"Data!$1:$2,Data!$A:$A", "Data!$1:$2,Data!$A:$A"},
        {"Data!$IV$65536", "Data!$IV$65536"},
        {"Data!#REF!", "#REF!"},
        {"0.25", "0.25"},
        {"42", "42"},
        {"-7", "-7"},
        {"\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        {"TRUE", "TRUE"},
        {"#N/A", "#N/A"},
        {"{1,-2.5;TRUE,\"a\"}", "{1,-2.5;TRUE,\"a\"}"},
        {"SUM(Data!$A$1)", nullptr},
        {"Nowhere!$A$1", nullptr},
        {"$A$1", nullptr},
        {"Data!$IW$1", nullptr},
        {"Data!$A$65537", nullptr},
        {"{1,2;3}", nullptr},
        {"Data!$A$1+1", nullptr},
    };
    for (const Case& k : cases) {
        QByteArray tokens, extra;
        const bool ok = CompileNameFormula(QString::fromUtf8(k.text), sheetIndex, -1, tokens, extra);
        ASSERT_EQ(ok, k.shown != nullptr) << k.text;
        if (!ok)
            continue;
        EXPECT_EQ(NameFormulaText(tokens, extra, sheetName), QString::fromUtf8(k.shown)) << k.text;
        // The held form splits back into the same tokens, and the walk finds the extra data.
        QByteArray t2, x2;
        ASSERT_TRUE(SplitNameFormula(NameFormulaHeld(tokens, extra), t2, x2)) << k.text;
        EXPECT_EQ(t2, tokens);
        EXPECT_EQ(x2, extra);
        // The four bytes of "tail" must not be counted: the walk returns just the length of the
        // extra data.
        EXPECT_EQ(WalkNameTokens(t2, extra + QByteArray("tail"), [](int i) { return i; }), extra.size()) << k.text;
    }
}
