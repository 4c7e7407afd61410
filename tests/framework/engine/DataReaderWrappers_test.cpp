/*
 * Checks the readers that wrap another reader and change what it shows: one passes everything
 * through, one picks and reorders columns by a map, one delivers a window of rows. A fake reader
 * supplies cells named after their row and column, such as r1c0, and records the calls that reach
 * it, so a test sees both the delivered data and how the inner reader was driven. The wrappers get
 * a plain pointer while the test keeps the fake in a unique_ptr, which therefore has to outlive
 * the wrapper. Totals come as exact, estimated or unknown, and the wrappers have to pass that
 * distinction on.
 */
#include <gtest/gtest.h>

#include "framework/engine/UPartColumnDataReader.h"
#include "framework/engine/UPartColumnDataReaderAdapter.h"
#include "framework/engine/UPartRowDataReader.h"
#include "support/FakeDataReader.h"
#include "support/QtPrinters.h"

using testsupport::DrainReader;
using testsupport::FakeDataReader;
using Kind = FakeDataReader::TotalKind;

namespace {

// Builds a fake holding `rows` real records; `estimate` is stored apart from them, so a test can
// make the announced total disagree with what can be read.
std::unique_ptr<FakeDataReader> MakeFake(int rows, int columns = 2, Kind kind = Kind::Exact, int estimate = 0) {
    auto fake =
        std::make_unique<FakeDataReader>(FakeDataReader::MakeColumns(columns), FakeDataReader::MakeRows(rows, columns));
    fake->Kind = kind;
    fake->EstimatedTotal = estimate;
    return fake;
}

}  // namespace

TEST(DataReaderBase, DefaultsAndDescription) {
    FakeDataReader fake({QStringLiteral("a")}, {});
    EXPECT_FALSE(fake.GetHeader());
    fake.SetHeader(true);
    EXPECT_TRUE(fake.GetHeader());
    EXPECT_EQ(fake.GetPositionText(), QStringLiteral(" Row 0"));
    EXPECT_EQ(fake.GetDescription(), QStringLiteral("DataReader class FakeDataReader\r\n Desc: From File: fake.csv"));
    fake.OpenForPreview(10);
    fake.OpenForRead();
    // Neither call is overridden separately here, so opening for preview and opening for reading
    // both end in a plain Open.
    EXPECT_EQ(fake.Calls, QStringList({"Open", "Open"}));
}

TEST(FilterDataReader, ForwardsEverythingAndKeepsTheInnerAlive) {
    auto fake = MakeFake(3, 2, Kind::Estimated, 40);
    {
        // The inner scope destroys the filter before the last two checks; a filter that deleted
        // its inner reader would leave them reading freed memory.
        TFilterDataReader filter(fake.get());
        filter.OpenForRead();
        EXPECT_EQ(filter.GetTotalRows(), 40);
        EXPECT_TRUE(filter.IsTotalEstimated());
        EXPECT_EQ(filter.GetColumnName(1), QStringLiteral("c1"));
        EXPECT_EQ(DrainReader(filter), QStringList({"r0c0|r0c1", "r1c0|r1c1", "r2c0|r2c1"}));
        EXPECT_EQ(filter.GetRowIndex(), 3);
        EXPECT_EQ(filter.GetBadFileName(), QStringLiteral("fake_bad.csv"));
        EXPECT_EQ(filter.GetDescription(),
                  QStringLiteral("FilterDataReader class TFilterDataReader\r\n DataReader class FakeDataReader\r\n"
                                 " Desc: From File: fake.csv"));
        filter.Close();
    }
    EXPECT_FALSE(fake->IsOpen);
    EXPECT_EQ(fake->GetColumnCount(), 2);
}

TEST(PartColumnDataReader, MapsColumnsWithEmptyEntries) {
    auto fake = MakeFake(2, 3);
    // Position is the output column and the text is the inner column's index, with -1 for a column
    // that has no source. So "2", "-1", "0" shows c2, an empty column and c0, and the first record
    // reads r0c2, nothing, r0c0.
    QStringList map{"2", "-1", "0"};
    TPartColumnDataReader cols(fake.get(), &map);
    cols.Open();
    EXPECT_EQ(cols.GetColumnCount(), 3);
    EXPECT_EQ(cols.GetColumnName(0), QStringLiteral("c2"));
    EXPECT_EQ(cols.GetColumnName(1), QString());
    EXPECT_EQ(DrainReader(cols), QStringList({"r0c2||r0c0", "r1c2||r1c0"}));
    EXPECT_TRUE(cols.GetDescription().startsWith(QStringLiteral("FilterDataReader class TPartColumnDataReader\r\n ")));

    // A malformed entry names the key and the file the map came from.
    QStringList bad{"x1\n"};
    // The entry is turned into a number when a column is asked for: construction stands outside
    // the try block and must not throw. The line feed in the entry appears in the message as a
    // backslash and an n, which keeps the message on one line.
    TPartColumnDataReader broken(fake.get(), &bad);
    broken.SetMapOrigin(QStringLiteral("Columns in session file \"a.qlx\"."));
    try {
        broken.GetColumnName(0);
        FAIL() << "no error for a malformed map entry";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("'x1\\n' is not a valid integer value for Columns in session file \"a.qlx\"."));
    }
}

TEST(PartColumnDataReader, PassesOnEstimatedAndUnknownTotals) {
    QStringList map{"0"};
    auto estimated = MakeFake(3, 1, Kind::Estimated, 99);
    TPartColumnDataReader a(estimated.get(), &map);
    EXPECT_TRUE(a.IsTotalEstimated());
    EXPECT_EQ(a.GetTotalRows(), 99);
    auto unknown = MakeFake(3, 1, Kind::Unknown);
    TPartColumnDataReader b(unknown.get(), &map);
    EXPECT_FALSE(b.IsTotalEstimated());
    // An unknown total is -1, which keeps it apart from 0, a reader known to be empty.
    EXPECT_EQ(b.GetTotalRows(), -1);
}

TEST(PartColumnDataReaderAdapter, ReplacesItsWrapper) {
    auto fake = MakeFake(1, 2);
    QStringList first{"1"}, second{"0", "1"};
    TPartColumnDataReaderAdapter adapter;
    TPartColumnDataReader* w1 = adapter.Wrap(fake.get(), &first);
    EXPECT_EQ(w1->GetColumnCount(), 1);
    // The second Wrap replaces the first wrapper, so w1 is not used from here on.
    TPartColumnDataReader* w2 = adapter.Wrap(fake.get(), &second);
    EXPECT_EQ(adapter.Current(), w2);
    EXPECT_EQ(w2->GetColumnCount(), 2);
}

// Row windows over totals that are exact, estimated or unknown. The inner
// reader always holds `rows` records; the window must deliver exactly the
// records asked for, whatever the total says.
TEST(PartRowDataReader, WindowsOverExactEstimatedAndUnknownTotals) {
    struct Case {
        int rows;
        Kind kind;
        int estimate;
        // firstRow counts from 1 and loadRows is the most records to deliver; 11 and 5 ask for the
        // inner indexes 10 to 14.
        int firstRow, loadRows;
        int expectTotal;
        bool expectEstimated;
        int expectDelivered;
    };
    // The expected total is what remains from the first row on, limited to loadRows. With 12 exact
    // rows from row 11 that is 12 - 10 = 2; with an estimate of 200 and a limit of 50 it is 50,
    // although 14 real rows leave just 4 to deliver. A first row past the end gives 0, and an
    // unknown total stays -1.
    const Case cases[] = {
        {12, Kind::Exact, 0, 11, 5, 2, false, 2},
        {100, Kind::Exact, 0, 11, 5, 5, false, 5},
        {8, Kind::Exact, 0, 11, 5, 0, false, 0},
        {10, Kind::Exact, 0, 1, 0, 0, false, 0},
        {100, Kind::Estimated, 60, 11, 5, 5, true, 5},
        {100, Kind::Estimated, 12, 11, 5, 2, true, 5},  // the estimate was low: the window still fills
        {14, Kind::Estimated, 200, 11, 50, 50, true, 4},
        {100, Kind::Unknown, 0, 11, 5, -1, false, 5},
        {13, Kind::Unknown, 0, 11, 5, -1, false, 3},
        {7, Kind::Unknown, 0, 1, 20, -1, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.rows << " kind " << int(c.kind) << " first " << c.firstRow
                                        << " load " << c.loadRows);
        auto fake = MakeFake(c.rows, 1, c.kind, c.estimate);
        TPartRowDataReader window(fake.get(), c.firstRow, c.loadRows);
        window.Open();
        EXPECT_EQ(window.GetTotalRows(), c.expectTotal);
        EXPECT_EQ(window.IsTotalEstimated(), c.expectEstimated);
        // The loop positions the reader only when the total is above 0.
        if (window.GetTotalRows() > 0)
            window.GotoIndex(0);
        // With an unknown total no GotoIndex came before this, so the window has to move to its
        // first row by itself when reading starts.
        QStringList got = DrainReader(window);
        ASSERT_EQ(got.size(), c.expectDelivered);
        if (!got.isEmpty()) {
            // Cell names count rows from 0, so first row 11 must begin with r10c0.
            EXPECT_EQ(got.first(), QStringLiteral("r%1c0").arg(c.firstRow - 1));
        }
        // The row index counts within the window, not within the inner reader.
        EXPECT_EQ(window.GetRowIndex(), c.expectDelivered);
        // The inner reader was positioned once and never read past the window.
        EXPECT_LE(fake->Calls.filter(QStringLiteral("GotoIndex")).size(), 1);
        // Skipping the rows before the window by calling Next would make this count too high.
        EXPECT_EQ(fake->NextCount, c.expectDelivered);
    }
}

TEST(PartRowDataReader, GotoIndexMapsIntoTheInnerReader) {
    auto fake = MakeFake(30, 1);
    TPartRowDataReader window(fake.get(), 11, 5);
    window.Open();
    window.GotoIndex(0);
    EXPECT_EQ(fake->Calls.last(), QStringLiteral("GotoIndex(10)"));
    // Index 3 of the window is inner index 10 + 3 = 13. Of the five rows two remain, so the window
    // ends after r14c0 although the inner reader has 30 rows.
    window.GotoIndex(3);
    EXPECT_EQ(fake->Calls.last(), QStringLiteral("GotoIndex(13)"));
    EXPECT_EQ(DrainReader(window), QStringList({"r13c0", "r14c0"}));
    // Reopening starts the window again.
    window.Close();
    window.Open();
    EXPECT_EQ(DrainReader(window).size(), 5);
}
