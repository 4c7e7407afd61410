/*
 * Drives the shared workbook logic through an in-memory workbook, so no spreadsheet file or
 * library is needed. Opening a file lists the sheets, collects their row counts and drops the
 * sheets to be skipped; the current-sheet getters then follow SelectNextSheet. The tests also
 * cover the guess whether a first row is a header, and what remains after a second or failed
 * OpenFile.
 */
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "framework/engine/UExcelObject.h"

namespace {

// A workbook in memory: sheet name, row count, first row; sheets with a row
// count of 0 are skipped.
struct TSheet {
    QString Name;
    int Rows;
    QStringList First;
};

class TFakeExcelObject : public TExcelObject {
public:
    QList<TSheet> Sheets;
    bool FailOpen = false;

    void Open() override {
        if (FailOpen)
            throw Exception(QStringLiteral("Can not read file \"") + FFileName + QStringLiteral("\""));
    }
    // Looks up the count by sheet name, so the row counts must be filled before a sheet can be
    // judged.
    bool SkipSheet(int position) override { return RowCounts().value(SheetNames()[position]) == 0; }
    void ListSheets() override {
        for (const TSheet& s : Sheets)
            FSheetNames.append(s.Name);
    }
    // Positions index the full Sheets list, skipped sheets included: Notes is 2 here but 1 in the
    // list that OpenFile leaves.
    int RowCount(int position) override { return Sheets[position].Rows; }
    QStringList FirstRow(int position) override { return Sheets[position].First; }
    void SelectSheet(int position) override { SheetIndex = position; }
    void Reopen() override {}
    void Close() override {}
    QVariant CellVariant(int, int) override { return {}; }
    QString CellText(int, int) override { return {}; }
    QString CellValue(int, int) override { return {}; }
};

}  // namespace

TEST(ExcelObject, SkippedSheetsLeaveTheListButKeepTheirCounts) {
    TFakeExcelObject x;
    x.Sheets = {{"Orders", 5, {"order_id", "Amount"}}, {"Empty", 0, {}}, {"Notes", 7, {"Identifier", "Amount"}}};
    x.OpenFile(QStringLiteral("book.xlsx"));
    EXPECT_EQ(x.SheetNames(), (QStringList{"Orders", "Notes"}));
    EXPECT_EQ(x.TotalRows(), 12);
    EXPECT_EQ(x.RowCounts().size(), 3);
    EXPECT_EQ(x.GetCurrentSheetName(), QStringLiteral("Orders"));
    EXPECT_EQ(x.GetCurrentRowCount(), 5);
    EXPECT_TRUE(x.GuessHasHeader());  // ORDER_ID ends with ID
    x.SelectNextSheet();
    EXPECT_EQ(x.GetCurrentFirstRow(), (QStringList{"Identifier", "Amount"}));
    // Identifier merely begins with ID; the ending is what counts.
    EXPECT_FALSE(x.GuessHasHeader());
    // Stepping past the last sheet does not throw; asking for the current sheet afterwards does.
    x.SelectNextSheet();
    EXPECT_THROW(x.GetCurrentSheetName(), Exception);
    EXPECT_THROW(x.GetCurrentRowCount(), Exception);
}

TEST(ExcelObject, HeaderGuess) {
    struct TCase {
        QStringList First;
        // One matching cell is enough. Update ends with DATE and customer name with NAME, while
        // Idea only starts with ID; a row without cells or with blank ones is no header.
        bool Header;
    } cases[] = {
        {{"Update"}, true}, {{"x", "customer name"}, true}, {{}, false}, {{"", ""}, false}, {{"Idea", "1"}, false},
    };
    for (const TCase& c : cases) {
        TFakeExcelObject x;
        x.Sheets = {{"S", 3, c.First}};
        x.OpenFile(QStringLiteral("b.xls"));
        EXPECT_EQ(x.GuessHasHeader(), c.Header) << c.First.join(QLatin1Char(',')).toStdString();
    }
}

TEST(ExcelObject, SecondFileForgetsTheFirstAndFailuresLeaveNothing) {
    TFakeExcelObject x;
    x.Sheets = {{"A", 2, {"a"}}, {"B", 3, {"b"}}};
    x.OpenFile(QStringLiteral("one.xlsx"));
    x.Sheets = {{"C", 4, {"c"}}};
    x.OpenFile(QStringLiteral("two.xlsx"));
    EXPECT_EQ(x.SheetNames(), QStringList{"C"});
    EXPECT_EQ(x.RowCounts().size(), 1);
    EXPECT_EQ(x.TotalRows(), 4);

    // Row counts are kept by sheet name, so two sheets called D could not both be held. OpenFile
    // throws and leaves both lists empty.
    x.Sheets = {{"D", 1, {}}, {"D", 2, {}}};
    EXPECT_THROW(x.OpenFile(QStringLiteral("dup.xlsx")), Exception);
    EXPECT_TRUE(x.SheetNames().isEmpty());
    EXPECT_TRUE(x.RowCounts().isEmpty());

    x.FailOpen = true;
    EXPECT_THROW(x.OpenFile(QStringLiteral("bad.xlsx")), Exception);
    EXPECT_TRUE(x.SheetNames().isEmpty());
    // The name is kept even though opening failed; the fake's Open already reads it for its
    // message.
    EXPECT_EQ(x.FileName(), QStringLiteral("bad.xlsx"));
}
