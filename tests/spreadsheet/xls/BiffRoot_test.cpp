// The BIFF root and its record lists: which record stands for each default,
// the sheet lookups of the formulas, what a read leaves on the root, and the
// raw records a sheet adds after its cells.
#include "BiffStreamBuilder.h"
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"

#include <gtest/gtest.h>

namespace {

// STANDARDWIDTH: a record the writer makes none of.
constexpr uint16_t StandardWidthId = 0x0099;

QByteArray Utf16(const QString& s) {
    QByteArray b;
    for (QChar ch : s)
        Put16(b, ch.unicode());
    return b;
}

// FILESHARING: read-only recommended, a reservation password hash, user "Ann".
QByteArray FileSharingBody() {
    QByteArray b;
    Put16(b, 1);
    Put16(b, 0xCE4B);
    Put16(b, 3);
    Put8(b, 0);
    b.append("Ann");
    return b;
}

// Two worksheets, "Data" and "Über", and a FILESHARING record in the globals.
QByteArray TwoSheetFile() {
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.Record(ridFILESHARING, FileSharingBody());
    s.BoundSheet("Data", false);
    s.BoundSheet(Utf16(QStringLiteral("Über")), true);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    s.Number(0, 0, 1);
    s.Record(0x000A, {});
    s.SheetStarts(1);
    s.Record(0x000A, {});
    return s.File();
}

}  // namespace

// The record that stands for a default is the default until the file's
// record (or a default before it) is moved into the list, and that one after.
TEST(RecordStorage, EachDefaultHasTheRecordThatStandsForIt) {
    TRecordStorageSheet s;
    ASSERT_NE(s.Current(ridSETUP), nullptr);
    EXPECT_EQ(s.IndexOfId(ridSETUP), -1);
    s.StoreRecord(ridWINDOW2, QByteArray(18, '\0'));  // pulls SETUP into the list
    TBiffRecord* setup = s.Current(ridSETUP);
    EXPECT_EQ(setup, s.GetItems(s.IndexOfId(ridSETUP)));
    s.StoreRecord(ridSETUP, QByteArray(34, '\x01'));
    EXPECT_EQ(s.Current(ridSETUP), setup);
    EXPECT_EQ(setup->Body, QByteArray(34, '\x01'));

    // A record kept as read under a default's id does not stand for the
    // default: the file's PROTECT of the default size still takes its place.
    TRecordStorageSheet p;
    p.AddRecord(ridPROTECT, QByteArray(3, '\x01'));
    EXPECT_EQ(p.Current(ridPROTECT)->Body, Word(0));
    EXPECT_NO_THROW(p.StoreRecord(ridPROTECT, Word(1)));
    EXPECT_EQ(p.Current(ridPROTECT)->Body, Word(1));
    EXPECT_EQ(p.GetItems(0)->Body, QByteArray(3, '\x01'));
    EXPECT_THROW(p.StoreRecord(ridPROTECT, QByteArray(4, '\0')), Exception);

    // The copies of a list never read stand for their defaults.
    TRecordStorageGlobals g;
    g.CopyDefaults();
    EXPECT_EQ(g.Current(ridWINDOW1), g.GetItems(g.IndexOfId(ridWINDOW1)));
}

TEST(RecordStorage, WriteAccessNameFillsItsFixedBody) {
    const struct {
        QString Name;
        int Kept;
    } cases[] = {{QString(), 0}, {QStringLiteral("Zoë"), 3}, {QString(60, QLatin1Char('x')), 52}};
    for (const auto& c : cases) {
        TRecordStorageGlobals g;
        g.SetWriteAccessName(c.Name);
        const QByteArray body = g.Current(ridWRITEACCESS)->Body;
        ASSERT_EQ(body.size(), 112) << c.Name.toStdString();
        EXPECT_EQ(BodyU16(body, 0), c.Kept);
        EXPECT_EQ(uint8_t(body[2]), 1);
        EXPECT_EQ(body.mid(3, 2 * c.Kept), Utf16(c.Name.left(c.Kept)));
        EXPECT_EQ(body.mid(3 + 2 * c.Kept), QByteArray(109 - 2 * c.Kept, ' '));
    }
}

TEST(BiffRoot, SheetLookupsIgnoreCase) {
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(TwoSheetFile());
    const struct {
        QString Name;
        int Index;
    } byName[] = {{QStringLiteral("data"), 0},
                  {QStringLiteral("ÜBER"), 1},
                  {QStringLiteral("über"), 1},
                  {QStringLiteral("Other"), -1},
                  {QString(), -1}};
    for (const auto& c : byName)
        EXPECT_EQ(root.SheetIndexByName(c.Name), c.Index) << c.Name.toStdString();
    const struct {
        int Index;
        QString Name;
    } byIndex[] = {{0, QStringLiteral("Data")}, {1, QStringLiteral("Über")}, {2, QString()}, {-1, QString()}};
    for (const auto& c : byIndex)
        EXPECT_EQ(root.SheetNameByIndex(c.Index), c.Name) << c.Index;
}

// The after-read event sees the whole workbook once; a read that fails does
// not call it. Styles and the file-sharing record are the file's after a read.
TEST(BiffRoot, WhatAReadLeavesOnTheRoot) {
    TTestModel m;
    TBIFF5 root(*m.Manager);
    EXPECT_TRUE(root.DefaultStyles);
    int calls = 0, sheets = 0, worksheets = 0;
    root.OnAfterRead = [&](TBIFF5& r) {
        ++calls;
        sheets = r.SheetCount();
        worksheets = r.Manager().Worksheets().Count();
    };
    root.ReadFromStream(TwoSheetFile());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sheets, 2);
    EXPECT_EQ(worksheets, 2);
    EXPECT_FALSE(root.DefaultStyles);
    EXPECT_EQ(root.FileSharing(), FileSharingBody());

    // FILESHARING is written back where it was, before the sheet list.
    int fileSharing = -1, boundSheet = -1, i = 0;
    for (const auto& [id, body] : SheetRecords(root.WriteToStream(), -1)) {
        if (id == ridFILESHARING && body == FileSharingBody())
            fileSharing = i;
        if (id == ridBOUNDSHEET && boundSheet < 0)
            boundSheet = i;
        ++i;
    }
    EXPECT_GE(fileSharing, 0);
    EXPECT_LT(fileSharing, boundSheet);

    root.Clear();
    EXPECT_TRUE(root.DefaultStyles);
    EXPECT_TRUE(root.FileSharing().isEmpty());
    TStreamBuilder bad(6);
    bad.Bof(0x0005);
    bad.Record(0x8123, {});
    calls = 0;
    EXPECT_THROW(root.ReadFromStream(bad.File()), Exception);
    EXPECT_EQ(calls, 0);
}

TEST(BiffRoot, ExtraRecordsFollowTheCells) {
    TTestModel m;
    TXc12DataWorksheet* ws = m.AddSheet(QStringLiteral("Data"));
    for (int row = 0; row < 40; ++row)  // two blocks of rows
        ws->Cells().StoreFloat(0, row, 0, row + 0.5);
    TBIFF5 root(*m.Manager);
    root.GetSheet(0).ExtraRecords().AddRecord(StandardWidthId, Word(2048));
    const auto records = SheetRecords(root.WriteToStream(), 0);
    int extra = -1, lastDbCell = -1;
    for (int i = 0; i < int(records.size()); ++i) {
        if (records[size_t(i)].first == StandardWidthId)
            extra = i;
        if (records[size_t(i)].first == ridDBCELL)
            lastDbCell = i;
    }
    ASSERT_GT(lastDbCell, 0);
    EXPECT_EQ(extra, lastDbCell + 1);
    EXPECT_EQ(records[size_t(extra)].second, Word(2048));
    root.GetSheet(0).Clear();
    EXPECT_EQ(root.GetSheet(0).ExtraRecords().Count(), 0);
}
