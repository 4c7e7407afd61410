// Sheets that are no worksheets (chart sheets, macro sheets, modules) keep
// their place among the worksheets of a rewritten workbook, and every sheet
// reference follows its sheet.
#include "BiffStreamBuilder.h"
#include "XlsTestUtil.h"

#include "spreadsheet/xls/BIFF5.h"

#include <gtest/gtest.h>

namespace {
// What the sheet list and the references of a written workbook say: names and
// sheet types of the BOUNDSHEETs, the sheet of each EXTERNSHEET reference, the
// reference of the chart's series, of the macro sheet's formula and of the
// name local to a sheet, and that sheet.
struct TTabsWritten {
    QStringList Names;
    std::vector<int> Types, Refs;
    int AiRef = -1, FormulaRef = -1, NameRef = -1, NameTab = -1, Bofs = 0;
    bool MacroNumber = false;
    int SheetOf(int ref) const { return ref >= 0 && size_t(ref) < Refs.size() ? Refs[size_t(ref)] : -1; }
};

TTabsWritten TabsWritten(const QByteArray& file) {
    TTabsWritten w;
    for (const TRecordRead& r : WorkbookRecords(file)) {
        if (r.Id == 0x0085) {
            w.Types.push_back(uint8_t(r.Body[5]));
            w.Names << QString::fromLatin1(r.Body.mid(8, uint8_t(r.Body[6])));
        } else if (r.Id == 0x0017) {
            for (int i = 0; i < Word16(r.Body, 0); ++i)
                w.Refs.push_back(Word16(r.Body, 2 + 6 * i + 2));
        } else if (r.Id == 0x1051) {
            EXPECT_EQ(uint8_t(r.Body[8]), 0x3B);
            w.AiRef = Word16(r.Body, 9);
        } else if (r.Id == 0x0018) {
            w.NameTab = Word16(r.Body, 8);
            w.NameRef = Word16(r.Body, 14 + 1 + 2 * uint8_t(r.Body[3]) + 1);  // after the UTF-16 name and ptgArea3d
        } else if (r.Id == 0x0809) {
            ++w.Bofs;
        } else if (r.Id == 0x0006 && Word16(r.Body, 20) == 7 && uint8_t(r.Body[22]) == 0x3A) {
            w.FormulaRef = Word16(r.Body, 23);
        } else if (r.Id == 0x0203 && w.Bofs == 4 && Word16(r.Body, 6) == 0 &&
                   r.Body.endsWith(QByteArray::fromHex("0000000000001440"))) {
            w.MacroNumber = true;
        }
    }
    return w;
}
}  // namespace

TEST(BiffHandMade, ChartAndMacroSheetsKeepTheirPlace) {
    // Data, a chart sheet whose series names Data!A1:A3, a macro sheet whose
    // formula names Last!A1, then Last, with a name local to Last.
    TStreamBuilder s(6);
    s.Bof(0x0005);
    QByteArray supbook;
    Put16(supbook, 4);
    Put16(supbook, 0x0401);
    s.Record(0x01AE, supbook);
    QByteArray externs;
    Put16(externs, 2);
    for (int v : {0, 3, 3, 0, 0, 0})  // reference 0: Last (file sheet 3); reference 1: Data
        Put16(externs, uint16_t(v));
    s.Record(0x0017, externs);
    QByteArray name = QByteArray::fromHex(
                          "00000005"
                          "0b00"
                          "0000"
                          "0400"
                          "00000000"
                          "00") +
                      "Local";
    name += QByteArray::fromHex(
        "3b"
        "0000"
        "0000"
        "0000"
        "0000"
        "0000");  // Last!$A$1 through reference 0
    s.Record(0x0018, name);
    auto bound = [&](const QByteArray& name, uint8_t type) {
        QByteArray b;
        Put32(b, 0);
        Put8(b, 0);
        Put8(b, type);
        Put8(b, uint8_t(name.size()));
        Put8(b, 0);
        b.append(name);
        s.Record(0x0085, b);
    };
    bound("Data", 0);
    bound("Chart1", 2);
    bound("Macro1", 1);
    bound("Last", 0);
    s.Record(0x000A, {});
    // Positions are found by order here: every BOF follows the one before.
    s.Bof(0x0010);
    s.Number(0, 0, 1);
    s.Record(0x000A, {});
    s.Bof(0x0020);
    QByteArray ai;
    Put8(ai, 1);  // values
    Put8(ai, 2);  // from a reference
    Put16(ai, 0);
    Put16(ai, 0);
    Put16(ai, 11);
    Put8(ai, 0x3B);  // area in another sheet, reference 1 (Data)
    Put16(ai, 1);
    for (int v : {0, 2, 0, 0})
        Put16(ai, uint16_t(v));
    s.Record(0x1051, ai);
    s.Record(0x000A, {});
    s.Bof(0x0040);
    s.Record(0x020B, QByteArray(16, '\0'));  // INDEX into the old stream: not kept
    s.Number(0, 0, 5);
    QByteArray formula = QByteArray::fromHex(
        "0100"
        "0000"
        "0000"
        "0000000000002240"
        "0000"
        "00000000"
        "0700");
    formula += QByteArray::fromHex(
        "3a"
        "0000"
        "0000"
        "0000");  // Last!$A$1 through reference 0
    s.Record(0x0006, formula);
    s.Record(0x000A, {});
    s.Bof(0x0010);
    s.Number(0, 0, 9);
    s.Record(0x000A, {});

    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(s.File());
    ASSERT_EQ(DumpModel(*m.Manager).Names, (QStringList{QStringLiteral("Data"), QStringLiteral("Last")}));
    m.AddSheet(QStringLiteral("Appended"));
    TTabsWritten w = TabsWritten(root.WriteToStream());
    EXPECT_EQ(w.Names, (QStringList{QStringLiteral("Data"), QStringLiteral("Chart1"), QStringLiteral("Macro1"),
                                    QStringLiteral("Last"), QStringLiteral("Appended")}));
    EXPECT_EQ(w.Types, (std::vector<int>{0, 2, 1, 0, 0}));
    EXPECT_EQ(w.Bofs, 6);
    EXPECT_TRUE(w.MacroNumber);
    // The chart's series still names Data, the macro sheet's formula and the
    // local name Last, at the places they had.
    EXPECT_EQ(w.SheetOf(w.AiRef), 0);
    EXPECT_EQ(w.SheetOf(w.FormulaRef), 3);
    EXPECT_EQ(w.SheetOf(w.NameRef), 3);
    EXPECT_EQ(w.NameTab, 4);

    // A sheet inserted in front, Last written anew in its place: everything
    // follows its sheet one place on.
    root.AdjustKeptSheetRefs(0, 1);
    m.Manager->Worksheets().Insert(0)->Name = QStringLiteral("Front");
    root.InsertSheet(0);
    root.ReplaceSheet(2);
    w = TabsWritten(root.WriteToStream());
    EXPECT_EQ(w.Names, (QStringList{QStringLiteral("Front"), QStringLiteral("Data"), QStringLiteral("Chart1"),
                                    QStringLiteral("Macro1"), QStringLiteral("Last"), QStringLiteral("Appended")}));
    EXPECT_EQ(w.SheetOf(w.AiRef), 1);
    EXPECT_EQ(w.SheetOf(w.FormulaRef), 4);

    // A sheet inserted before Last stands right before it, after the chart and macro sheets.
    m.Manager->Worksheets().Insert(2)->Name = QStringLiteral("Middle");
    root.InsertSheet(2);
    w = TabsWritten(root.WriteToStream());
    EXPECT_EQ(w.Names, (QStringList{QStringLiteral("Front"), QStringLiteral("Data"), QStringLiteral("Chart1"),
                                    QStringLiteral("Macro1"), QStringLiteral("Middle"), QStringLiteral("Last"),
                                    QStringLiteral("Appended")}));
}

TEST(BiffHandMade, ChartSheetWithoutItsEofEndsWhereTheNextSheetStarts) {
    // Gnumeric writes a chart sheet as BOF, BOF, ..., EOF; another file may lack
    // the EOF: the sheet after it is read all the same.
    for (const int version : {5, 6})
        for (const bool bofTwice : {true, false}) {
            TStreamBuilder s(version);
            s.Bof(0x0005);
            s.BoundSheet("Data", false);
            s.BoundSheet("Chart1", false, 2);
            s.BoundSheet("Last", false);
            s.Record(0x000A, {});
            s.SheetStarts(0);
            s.Number(0, 0, 1);
            s.Record(0x000A, {});
            s.SheetStarts(1, 0x0020);
            if (bofTwice)
                s.Bof(0x0020);
            s.Record(0x1001, QByteArray(2, '\0'));
            if (bofTwice)
                s.Record(0x000A, {});
            s.SheetStarts(2);
            s.Number(0, 0, 3);
            s.Record(0x000A, {});
            TTestModel m;
            TBIFF5 root(*m.Manager);
            root.ReadFromStream(s.File());
            const TDump d = DumpModel(*m.Manager);
            const std::string what = std::to_string(version) + (bofTwice ? " BOF twice" : " no EOF");
            EXPECT_EQ(d.Names, (QStringList{QStringLiteral("Data"), QStringLiteral("Last")})) << what;
            ASSERT_EQ(d.Sheets.size(), 2u) << what;
            EXPECT_EQ(d.Sheets[1].at({0, 0}).Value, QStringLiteral("3")) << what;
            // The chart sheet is kept as one substream with its BOF and EOF once.
            ASSERT_EQ(root.SheetCharts().Count(), 1) << what;
            const TBaseRecordStorage& chart = root.SheetCharts().GetItems(0).Records;
            ASSERT_EQ(chart.Count(), 3) << what;
            EXPECT_EQ(chart.GetItems(0)->Id, 0x0809) << what;
            EXPECT_EQ(chart.GetItems(1)->Id, 0x1001) << what;
            EXPECT_EQ(chart.GetItems(2)->Id, 0x000A) << what;
        }
}
