#include "spreadsheet/model/Xc12Manager.h"

#include <gtest/gtest.h>

namespace {

TEST(CellAreas, TextFormRoundTrips)
{
    TCellAreas a;
    a.SetAsText(QStringLiteral("A1:C3  D5"));
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a.GetAsText(), QStringLiteral("A1:C3 D5"));
    EXPECT_EQ(a.GetItems(1)->Col1(), 3);
    EXPECT_EQ(a.AddFromText(QStringLiteral(":A1")), nullptr);
    EXPECT_THROW(a.AddArea(0, 0, 16384, 0), Exception);
}

TEST(CellAreas, DeletingFromOverlappingAndMergedAreas)
{
    TCellAreas a;
    a.AddArea(0, 0, 2, 2);
    a.DeleteAreas(1, 1, 1, 1);
    EXPECT_EQ(a.GetAsText(), QStringLiteral("A1:C1 A3:C3 A2 C2"));

    TSolidCellAreas m;
    m.AddArea(0, 0, 2, 2);
    EXPECT_THROW(m.DeleteAreas(1, 1, 1, 1), Exception);
    m.DeleteAreas(0, 0, 2, 2);
    EXPECT_EQ(m.Count(), 0);

    m.AddArea(0, 0, 1, 1);
    m.AddArea(3, 3, 4, 4);
    TCellArea* all = m.CombineArea(1, 1, 3, 3);
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(all->GetAsText(), QStringLiteral("A1:E5"));
    EXPECT_THROW(m.Move(1, 1), Exception);
}

TEST(CellAreas, ClipExtendAndMove)
{
    int c1 = -5, r1 = -5, c2 = 20000, r2 = 2000000;
    EXPECT_TRUE(TBaseCellAreas::ClipArea(c1, r1, c2, r2));
    EXPECT_EQ(c2, 16383);
    EXPECT_EQ(r2, 1048575);
    c1 = 20000;
    r1 = 0;
    c2 = 20001;
    r2 = 0;
    EXPECT_FALSE(TBaseCellAreas::ClipArea(c1, r1, c2, r2));
    TCellAreas a;
    a.AddArea(0, 0, 1, 1);
    EXPECT_TRUE(a.TryExtend(0, 2, 1, 3));
    EXPECT_EQ(a.GetAsText(), QStringLiteral("A1:B4"));
    a.MoveAreas(0, 0, 1, 3, 2, 0);
    EXPECT_EQ(a.GetAsText(), QStringLiteral("C1:D4"));
}

TEST(Worksheets, AddInsertFindAndNames)
{
    TXc12ClassFactory factory;
    TXc12DataStyleSheet styles;
    TXc12DataSST sst(styles);
    TXc12DataWorksheets sheets(factory, sst, styles);
    EXPECT_EQ(sheets.Find(QStringLiteral("x")), -1);
    TXc12DataWorksheet* first = sheets.Add(-1);
    EXPECT_EQ(first->SheetId, 1);
    EXPECT_EQ(first->Index, 0);
    TXc12DataWorksheet* second = sheets.Add(7);
    EXPECT_EQ(second->SheetId, 7);
    TXc12DataWorksheet* inserted = sheets.Insert(0);
    EXPECT_EQ(inserted->Index, 0);
    EXPECT_EQ(inserted->SheetId, 3);
    EXPECT_EQ(first->Index, 1);
    EXPECT_EQ(second->Index, 2);
    second->Name = QStringLiteral("Data 2");
    EXPECT_EQ(sheets.Find(QStringLiteral("DATA 2")), 2);
    EXPECT_EQ(second->GetQuotedName(), QStringLiteral("'Data 2'"));
    first->Name = QStringLiteral("Sheet1");
    EXPECT_EQ(first->GetQuotedName(), QStringLiteral("Sheet1"));
    ASSERT_EQ(first->SheetViews().size(), 1u);
    EXPECT_EQ(first->SheetViews()[0]->ZoomScale, 100);
    EXPECT_EQ(first->SheetViews()[0]->ColorId, 64);
    EXPECT_EQ(first->SheetViews()[0]->Selections[0]->Sqref.GetAsText(), QStringLiteral("A1"));
    EXPECT_EQ(first->PageMargins().Top, 0.75);
    first->MergedCells().AddMerged(MakeCellArea(0, 0, 1, 1));
    EXPECT_EQ(first->MergedCells().GetAsText(), QStringLiteral("A1:B2"));
    TXc12Hyperlink* link = first->Hyperlinks().AddHyperlink();
    link->SetAddress(QStringLiteral("https://example.org/"));
    EXPECT_EQ(first->Hyperlinks().Hyperlink(0)->Address, QStringLiteral("https://example.org/"));
    first->Cells().StoreString(0, 0, 0, QStringLiteral("kept"));
    sheets.Clear();
    EXPECT_EQ(sheets.Count(), 0);
    EXPECT_EQ(sst.Count(), 0);
}

TEST(Workbook, DefaultsDefinedNamesAndDateSystem)
{
    TXc12ClassFactory factory;
    TXc12DataWorkbook wb(factory);
    EXPECT_EQ(wb.BookViews.Count(), 1);
    EXPECT_EQ(wb.BookViews.GetItems(0)->TabRatio, 600);
    EXPECT_EQ(wb.CalcPr.CalcId, 125725);
    EXPECT_EQ(wb.WorkbookPr.DefaultThemeVersion, 124226);
    wb.FileVersion.SetAppName(QString());
    EXPECT_EQ(wb.FileVersion.AppName, QStringLiteral("xl"));

    TXc12DefinedName* pa = wb.DefinedNames().Add(QStringLiteral("_xlnm.Print_Area"), 0);
    EXPECT_EQ(pa->BuiltIn, bnPrintArea);
    EXPECT_TRUE(pa->GetName().isEmpty());
    TXc12DefinedName* caps = wb.DefinedNames().Add(QStringLiteral("_XLNM.Print_Area"), -1);
    EXPECT_EQ(caps->BuiltIn, bnNone);
    EXPECT_EQ(caps->GetName(), QStringLiteral("_XLNM.Print_Area"));
    wb.DefinedNames().Add(QStringLiteral("Local"), 2);
    wb.DefinedNames().Add(QStringLiteral("Rates"), -1);
    EXPECT_EQ(wb.DefinedNames().Find(QStringLiteral("Local"), -1), -1);
    EXPECT_EQ(wb.DefinedNames().Find(QStringLiteral("local"), 2), 2);
    EXPECT_EQ(wb.DefinedNames().Find(QStringLiteral("RATES"), 5), 3);

    wb.WorkbookPr.Date1904 = true;
    wb.Clear();
    EXPECT_TRUE(wb.WorkbookPr.Date1904);
    EXPECT_EQ(wb.DefinedNames().Count(), 0);
    wb.Clear(true);
    EXPECT_FALSE(wb.WorkbookPr.Date1904);
}

TEST(Manager, ModelLifecycleEventsAndDateSystem)
{
    TXc12ClassFactory factory;
    TXc12Manager m(factory, u',');
    EXPECT_EQ(m.ArrayColSeparator, u'\\');
    m.CreateData();
    m.SetVersion(xvExcel97);
    EXPECT_TRUE(m.SST().BiffMode());
    m.SetVersion(xvExcel2007);
    TXc12DataWorksheet* sheet = m.Worksheets().Add(-1);
    sheet->Cells().StoreFloat(0, 0, 0, 45000);
    m.Workbook().WorkbookPr.Date1904 = true;
    EXPECT_EQ(m.FormatValue(45000, QStringLiteral("yyyy-mm-dd")), QStringLiteral("2027-03-16"));
    m.Clear();
    EXPECT_TRUE(m.Date1904());
    EXPECT_EQ(m.Worksheets().Count(), 0);
    m.ClearForNewWorkbook();
    EXPECT_FALSE(m.Date1904());
    EXPECT_EQ(m.FormatValue(45000, QStringLiteral("yyyy-mm-dd")), QStringLiteral("2023-03-15"));

    std::vector<double> progress;
    m.OnProgress = [&](TXLSProgressType, TXLSProgressState, double v) { progress.push_back(v); };
    m.BeginProgress(xptReadFile, 0);
    m.Progress(5);
    m.EndProgress();
    EXPECT_EQ(progress, (std::vector<double>{0, 1}));

    std::vector<int> cols;
    m.OnWriteCell = [&](TXLSEventCell& c) { cols.push_back(c.Col); };
    TXLSEventCell& c = m.EventCell();
    c.FirstCol = 0;
    c.LastCol = 2;
    c.Reset();
    for (int i = 0; i < 4; ++i)
        m.DoWriteCellEvent(false);
    EXPECT_EQ(cols, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(c.Row, 1);
    EXPECT_TRUE(m.SyncEventCellPosition());
    EXPECT_FALSE(m.SyncEventCellPosition());

    m.Now = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC); };
    m.Created = QDateTime(QDate(1999, 5, 5), QTime(0, 0), Qt::UTC);
    m.BeforeWrite();
    EXPECT_EQ(m.Created.date().year(), 2026);
    m.Created = QDateTime(QDate(2001, 5, 5), QTime(0, 0), Qt::UTC);
    m.BeforeWrite();
    EXPECT_EQ(m.Created.date().year(), 2001);
    EXPECT_EQ(m.Modified.date().year(), 2026);
}

} // namespace
