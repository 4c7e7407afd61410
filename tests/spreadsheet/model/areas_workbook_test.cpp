/*
 * Checks the workbook model in memory, from cell areas up through worksheets and workbook records
 * to the manager and its core properties. Each test builds its own objects, so no order between
 * tests matters. Columns, rows and list indexes count from 0, and areas are given as first column,
 * first row, last column, last row. A -1 stands for "choose an id" when a sheet is added and for
 * workbook scope when a name is. Where the manager's model is used, CreateData comes before any
 * access to it, and BeforeWrite stamps the times that a save then shows.
 */
#include "spreadsheet/model/Xc12Manager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(CellAreas, TextFormRoundTrips) {
    TCellAreas a;
    a.SetAsText(QStringLiteral("A1:C3  D5"));
    // The two blanks between the areas act as one separator and come back as one, so the text is
    // normalised rather than kept as typed. A reference without a first cell adds nothing and
    // gives null, while a column of 16384, one past the last, throws.
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a.GetAsText(), QStringLiteral("A1:C3 D5"));
    EXPECT_EQ(a.GetItems(1)->Col1(), 3);
    EXPECT_EQ(a.AddFromText(QStringLiteral(":A1")), nullptr);
    EXPECT_THROW(a.AddArea(0, 0, 16384, 0), Exception);
}

TEST(CellAreas, DeletingFromOverlappingAndMergedAreas) {
    TCellAreas a;
    a.AddArea(0, 0, 2, 2);
    // Taking B2 out of A1:C3 leaves four pieces in a fixed order: the full-width band above
    // (A1:C1), the one below (A3:C3), then what remains to the left (A2) and right (C2).
    a.DeleteAreas(1, 1, 1, 1);
    EXPECT_EQ(a.GetAsText(), QStringLiteral("A1:C1 A3:C3 A2 C2"));

    TSolidCellAreas m;
    m.AddArea(0, 0, 2, 2);
    // Solid areas can not be split: a range covering only part of one throws, and only a range
    // that covers the whole area removes it.
    EXPECT_THROW(m.DeleteAreas(1, 1, 1, 1), Exception);
    m.DeleteAreas(0, 0, 2, 2);
    EXPECT_EQ(m.Count(), 0);

    m.AddArea(0, 0, 1, 1);
    m.AddArea(3, 3, 4, 4);
    // B2:D4 touches A1:B2 at B2 and D4:E5 at D4. Both are replaced by one area that encloses them
    // and the given range, columns 0 to 4 and rows 0 to 4, which is A1:E5.
    TCellArea* all = m.CombineArea(1, 1, 3, 3);
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(all->GetAsText(), QStringLiteral("A1:E5"));
    EXPECT_THROW(m.Move(1, 1), Exception);
}

TEST(CellAreas, ClipExtendAndMove) {
    // The four variables are changed in place. The far ends are cut to the last column, 16383, and
    // the last row, 1048575.
    int c1 = -5, r1 = -5, c2 = 20000, r2 = 2000000;
    EXPECT_TRUE(TBaseCellAreas::ClipArea(c1, r1, c2, r2));
    EXPECT_EQ(c2, 16383);
    EXPECT_EQ(r2, 1048575);
    // Both columns lie past the last one, so nothing of the area is left to clip and the result is
    // false.
    c1 = 20000;
    r1 = 0;
    c2 = 20001;
    r2 = 0;
    EXPECT_FALSE(TBaseCellAreas::ClipArea(c1, r1, c2, r2));
    TCellAreas a;
    a.AddArea(0, 0, 1, 1);
    // A3:B4 lies directly below A1:B2 with the same columns, so the existing area grows to A1:B4
    // and no second one is added.
    EXPECT_TRUE(a.TryExtend(0, 2, 1, 3));
    EXPECT_EQ(a.GetAsText(), QStringLiteral("A1:B4"));
    // The first four numbers select A1:B4, the last two move it two columns to the right and no
    // rows down.
    a.MoveAreas(0, 0, 1, 3, 2, 0);
    EXPECT_EQ(a.GetAsText(), QStringLiteral("C1:D4"));
}

TEST(Worksheets, AddInsertFindAndNames) {
    TXc12ClassFactory factory;
    // The sheets put their strings into sst, so it is declared before them and destroyed after
    // them.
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
    // With ids 1 and 7 in use the new sheet gets 3, the number of sheets after the insert, and
    // neither the lowest free id 2 nor 8, one above the highest. The sheets behind it move up one
    // index but keep their ids.
    EXPECT_EQ(inserted->SheetId, 3);
    EXPECT_EQ(first->Index, 1);
    EXPECT_EQ(second->Index, 2);
    second->Name = QStringLiteral("Data 2");
    EXPECT_EQ(sheets.Find(QStringLiteral("DATA 2")), 2);
    EXPECT_EQ(second->GetQuotedName(), QStringLiteral("'Data 2'"));
    // Quotes for any name but letters and digits; an apostrophe inside is doubled.
    const struct {
        // A letter outside ASCII, as in the last row, calls for quotes too. In "a''b" each of the
        // two apostrophes is doubled, which makes four between the outer quotes.
        const char* Name;
        const char* Quoted;
    } quoted[] = {{"Sheet1", "Sheet1"},
                  {"", ""},
                  {"under_score", "'under_score'"},
                  {"Bob's", "'Bob''s'"},
                  {"a''b", "'a''''b'"},
                  {"Zo\u00eb", "'Zo\u00eb'"}};
    for (const auto& q : quoted) {
        first->Name = QString::fromUtf8(q.Name);
        EXPECT_EQ(first->GetQuotedName(), QString::fromUtf8(q.Quoted)) << q.Name;
    }
    first->Name = QStringLiteral("Sheet1");
    // A sheet is never without a view: a new one already has a view at 100 percent with A1
    // selected, so callers can read view 0 without adding it.
    ASSERT_EQ(first->SheetViews().Count(), 1);
    EXPECT_EQ(first->SheetViews().GetItems(0)->ZoomScale, 100);
    EXPECT_EQ(first->SheetViews().GetItems(0)->ColorId, 64);
    EXPECT_EQ(first->SheetViews().GetItems(0)->Selections.GetItems(0)->Sqref.GetAsText(), QStringLiteral("A1"));
    EXPECT_EQ(first->PageMargins().Top, 0.75);
    first->MergedCells().AddMerged(MakeCellArea(0, 0, 1, 1));
    EXPECT_EQ(first->MergedCells().GetAsText(), QStringLiteral("A1:B2"));
    TXc12Hyperlink* link = first->Hyperlinks().AddHyperlink();
    link->SetAddress(QStringLiteral("https://example.org/"));
    EXPECT_EQ(first->Hyperlinks().Hyperlink(0)->Address, QStringLiteral("https://example.org/"));
    // The string cell puts an entry into the shared string table. Clearing the sheets has to
    // release it as well, or the table would keep strings that no cell uses.
    first->Cells().StoreString(0, 0, 0, QStringLiteral("kept"));
    sheets.Clear();
    EXPECT_EQ(sheets.Count(), 0);
    EXPECT_EQ(sst.Count(), 0);
}

TEST(Workbook, DefaultsDefinedNamesAndDateSystem) {
    TXc12ClassFactory factory;
    TXc12DataWorkbook wb(factory);
    EXPECT_EQ(wb.BookViews.Count(), 1);
    EXPECT_EQ(wb.BookViews.GetItems(0)->TabRatio, 600);
    EXPECT_EQ(wb.CalcPr.CalcId, 125725);
    EXPECT_EQ(wb.WorkbookPr.DefaultThemeVersion, 124226);
    // An application name can not be blanked: setting a null one falls back to "xl".
    wb.FileVersion.SetAppName(QString());
    EXPECT_EQ(wb.FileVersion.AppName, QStringLiteral("xl"));

    // The prefix is matched with its exact case. A recognised built-in name is kept as its code
    // and gives an empty GetName, while the upper-case spelling below stays an ordinary name with
    // its text.
    TXc12DefinedName* pa = wb.DefinedNames().Add(QStringLiteral("_xlnm.Print_Area"), 0);
    EXPECT_EQ(pa->BuiltIn, bnPrintArea);
    EXPECT_TRUE(pa->GetName().isEmpty());
    TXc12DefinedName* caps = wb.DefinedNames().Add(QStringLiteral("_XLNM.Print_Area"), -1);
    EXPECT_EQ(caps->BuiltIn, bnNone);
    EXPECT_EQ(caps->GetName(), QStringLiteral("_XLNM.Print_Area"));
    wb.DefinedNames().Add(QStringLiteral("Local"), 2);
    wb.DefinedNames().Add(QStringLiteral("Rates"), -1);
    // The second argument is the scope. "Local" belongs to sheet 2, so a search at workbook level
    // misses it.
    EXPECT_EQ(wb.DefinedNames().Find(QStringLiteral("Local"), -1), -1);
    EXPECT_EQ(wb.DefinedNames().Find(QStringLiteral("local"), 2), 2);
    // Sheet 5 has no "Rates" of its own, so the search falls back to the workbook-level name, the
    // fourth added and thus index 3. Case is ignored in both scopes.
    EXPECT_EQ(wb.DefinedNames().Find(QStringLiteral("RATES"), 5), 3);

    wb.WorkbookPr.Date1904 = true;
    // A plain Clear drops the names but keeps the date system; only Clear(true) sets that back to
    // 1900.
    wb.Clear();
    EXPECT_TRUE(wb.WorkbookPr.Date1904);
    EXPECT_EQ(wb.DefinedNames().Count(), 0);
    wb.Clear(true);
    EXPECT_FALSE(wb.WorkbookPr.Date1904);
}

TEST(Manager, ModelLifecycleEventsAndDateSystem) {
    TXc12ClassFactory factory;
    TXc12Manager m(factory, u',');
    // With a comma as the first separator, array columns are parted by a backslash, so the two can
    // not be confused.
    EXPECT_EQ(m.ArrayColSeparator, u'\\');
    m.CreateData();
    // The version also switches the mode of the shared string table, here before any string is
    // stored.
    m.SetVersion(xvExcel97);
    EXPECT_TRUE(m.SST().BiffMode());
    m.SetVersion(xvExcel2007);
    TXc12DataWorksheet* sheet = m.Worksheets().Add(-1);
    sheet->Cells().StoreFloat(0, 0, 0, 45000);
    m.Workbook().WorkbookPr.Date1904 = true;
    // The 1904 system starts 1462 days after the 1900 one, so serial 45000 moves from 2023-03-15
    // to 2027-03-16. Clear keeps that choice, and ClearForNewWorkbook drops it, as the same serial
    // shows below.
    EXPECT_EQ(m.FormatValue(45000, QStringLiteral("yyyy-mm-dd")), QStringLiteral("2027-03-16"));
    m.Clear();
    EXPECT_TRUE(m.Date1904());
    EXPECT_EQ(m.Worksheets().Count(), 0);
    m.ClearForNewWorkbook();
    EXPECT_FALSE(m.Date1904());
    EXPECT_EQ(m.FormatValue(45000, QStringLiteral("yyyy-mm-dd")), QStringLiteral("2023-03-15"));

    std::vector<double> progress;
    m.OnProgress = [&](TXLSProgressType, TXLSProgressState, double v) { progress.push_back(v); };
    // With a total of 0 there is no fraction to report, so Progress(5) raises no event and only
    // the start (0) and the end (1) arrive.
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
    // Four calls over columns 0 to 2 raise three events. The fourth raises none, and the position
    // stands at row 1 afterwards.
    for (int i = 0; i < 4; ++i)
        m.DoWriteCellEvent(false);
    EXPECT_EQ(cols, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(c.Row, 1);
    // The first call finds a position to bring in line and says so; the second has nothing left to
    // do.
    EXPECT_TRUE(m.SyncEventCellPosition());
    EXPECT_FALSE(m.SyncEventCellPosition());

    // Now replaces the clock, so the stamped times are known. The 1999 date is renewed from it,
    // while the 2001 date set below survives the second write.
    m.Now = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC); };
    m.Created = QDateTime(QDate(1999, 5, 5), QTime(0, 0), Qt::UTC);
    m.BeforeWrite();
    EXPECT_EQ(m.Created.date().year(), 2026);
    m.Created = QDateTime(QDate(2001, 5, 5), QTime(0, 0), Qt::UTC);
    m.BeforeWrite();
    EXPECT_EQ(m.Created.date().year(), 2001);
    EXPECT_EQ(m.Modified.date().year(), 2026);
}

// The created time of the core properties as the file gave it: renewed when
// it lies in 2000 or before, is missing or does not parse; the modified time
// always; nothing is added to a part without the nodes.
TEST(Manager, CoreTimesStampedBeforeAWrite) {
    // The root element stays open here; its end tag is added where the part is loaded, after the
    // body of the case.
    const QString head = QStringLiteral(
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\">"
        "<dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Kept</dc:title>");
    auto created = [](const QString& text) {
        return QStringLiteral(
                   "<dcterms:created xmlns:dcterms=\"http://purl.org/dc/terms/\">%1</dcterms:created>"
                   "<dcterms:modified "
                   "xmlns:dcterms=\"http://purl.org/dc/terms/\">2010-01-01T00:00:00Z</dcterms:modified>")
            .arg(text);
    };
    struct Case {
        const char* Name;
        QString Body;
        const char* Created;  // after the write; empty: no node
    };
    // The 2000 case lies one hour before 2001 in UTC. Read in a zone an hour or more ahead it
    // would fall in 2001 and be kept, so the year has to be taken in UTC.
    const std::vector<Case> cases = {
        {"1999", created(QStringLiteral("1999-05-05T00:00:00Z")), "2026-01-02T03:04:05Z"},
        {"2000", created(QStringLiteral("2000-12-31T23:00:00Z")), "2026-01-02T03:04:05Z"},
        {"2001", created(QStringLiteral("2001-05-05T06:07:08Z")), "2001-05-05T06:07:08Z"},
        {"garbage", created(QStringLiteral("yesterday")), "2026-01-02T03:04:05Z"},
        {"none", QString(), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        TXc12ClassFactory factory;
        TXc12Manager m(factory, u'.', u',', 9);
        m.CreateData();
        m.Now = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC); };
        m.DocProps().Load((head + k.Body + QStringLiteral("</cp:coreProperties>")).toUtf8());
        // The times are written into the loaded part, so the load has to come first and the save
        // last.
        m.BeforeWrite();
        const QString out = QString::fromUtf8(m.DocProps().Save());
        EXPECT_TRUE(out.contains(QStringLiteral(">Kept</dc:title>"))) << out.toStdString();
        if (*k.Created) {
            // The bracket before the time and the end tag after it make this match the node's
            // whole text, not a part of it.
            EXPECT_TRUE(out.contains(QStringLiteral(">%1</dcterms:created>").arg(QLatin1String(k.Created))))
                << out.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral(">2026-01-02T03:04:05Z</dcterms:modified>"))) << out.toStdString();
        } else {
            EXPECT_FALSE(out.contains(QStringLiteral("created"))) << out.toStdString();
            EXPECT_FALSE(m.DocProps().GetCreated().isValid());
        }
    }
    // Bytes that are no XML leave the part a new workbook has.
    TXc12DocProps props;
    props.Load("<not xml");
    EXPECT_TRUE(QString::fromUtf8(props.Save()).contains(QStringLiteral("dcterms:created")));
}

// Times stamped into one workbook's part, or a part read into it, stay with
// it: another new workbook, and this one cleared, have the empty default part.
TEST(Manager, NewWorkbooksHaveTheDefaultCorePropertiesWhateverAnotherHolds) {
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // These bytes are the yardstick for all comparisons below.
    const QByteArray fresh = TXc12DocProps().Save();
    EXPECT_TRUE(fresh.contains("<dcterms:created xsi:type=\"dcterms:W3CDTF\" />")) << fresh.data();
    // The changes go through the setters, through a load of a whole part, and straight into a node
    // of the tree. The last would show at once if two objects shared one default tree.
    const std::vector<std::pair<const char*, std::function<void(TXc12DocProps&)>>> changes = {
        {"stamped",
         [&](TXc12DocProps& p) {
             p.SetCreated(when);
             p.SetModified(when);
         }},
        {"read",
         [](TXc12DocProps& p) {
             p.Load(
                 "<cp:coreProperties xmlns:cp=\"urn:x\"><dc:title xmlns:dc=\"urn:y\">T</dc:title>"
                 "</cp:coreProperties>");
         }},
        {"node changed", [](TXc12DocProps& p) { p.CoreProperties().Root()->GetItems(0)->GetItems(0)->Text = "me"; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        TXc12DocProps changed;
        change(changed);
        // Without this the next check would prove nothing, as a change that did not reach the
        // saved bytes could not leak either.
        EXPECT_NE(changed.Save(), fresh);
        EXPECT_EQ(TXc12DocProps().Save(), fresh);
        changed.Clear();
        EXPECT_EQ(changed.Save(), fresh);
    }
}

TEST(Manager, DefaultPaperSizeFromTheLocaleCode) {
    const std::vector<std::pair<const char*, int>> cases = {{"1", 1},  {"5", 5}, {"8", 8}, {"9", 9},
                                                            {"11", 1}, {"0", 9}, {"x", 9}, {"", 0}};
    // The codes 1, 5, 8 and 9 are themselves paper sizes. "11" still gives 1, while "0" and "x"
    // fall back to 9.
    for (const auto& [code, size] : cases)
        EXPECT_EQ(Xc12PaperSizeFromCode(QString::fromLatin1(code)), size) << code;
    TXc12ClassFactory factory;
    EXPECT_EQ(TXc12Manager(factory, u'.', u',', 5).DefaultPaperSize, 5);
    // From the locale: one of the codes, or 0 when the locale tells none.
    const int fromLocale = TXc12Manager(factory).DefaultPaperSize;
    // The result depends on the machine's locale, so it is only held to the possible sizes and
    // then compared with the same conversion made by hand.
    EXPECT_TRUE(fromLocale == 0 || fromLocale == 1 || fromLocale == 5 || fromLocale == 8 || fromLocale == 9)
        << fromLocale;
    EXPECT_EQ(fromLocale, Xc12PaperSizeFromCode(Xc12LocalePaperCode()));
}

// Paper measures name the first standard paper of that width and height;
// anything else names none.
TEST(Manager, PaperSizeFromMeasures) {
    struct TCase {
        const char* Height;
        const char* Width;
        int Code;
    };
    // Points are 1/72 inch and picas 1/6 inch, so 792pt and 66pc are both 11in. The tolerance
    // holds for each side alone: 209.6mm is 0.4 off 210 and matches, 209.4mm is 0.6 off and does
    // not.
    const TCase cases[] = {
        {"297mm", "210mm", 9},                   // A4
        {"29.7cm", "21cm", 9},                   // the same in centimetres
        {"11in", "8.5in", 1},                    // letter, not the letter small or note paper of the same size
        {"792pt", "612pt", 1},                   // letter in points
        {"66pc", "51pi", 1},                     // and in picas
        {"14in", "8.5in", 5},                    // legal
        {"11in", "17in", 4},                     // ledger: wide
        {"17in", "11in", 3},                     // tabloid: tall
        {"420mm", "297mm", 8},                   // A3
        {"125mm", "176mm", 35},                  // B6 envelope, wider than tall as the list gives it
        {"297.4mm", "209.6mm", 9},               // within half a millimetre
        {"297mm", "209.4mm", 0},                 // beyond it
        {"210mm", "297mm", 0},                   // A4 on its side: no paper of the list
        {"150mm", "100mm", 0},                   // a size of its own
        {"297", "210mm", 0},                     // no unit
        {"297 mm", "210mm", 0},                  // a blank before the unit
        {"297MM", "210mm", 0},                   // units are lower case
        {"abc", "210mm", 0},                     // no measure
        {"", "210mm", 0},                        // one measure missing
        {"297mm", "", 0},                        // the other
        {"", "", 0},                             // neither
        {"-297mm", "-210mm", 0},                 // no paper is negative
        {"99999999999999999999in", "210mm", 0},  // beyond any count of EMUs
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Xc12PaperSizeFromMeasures(QString::fromLatin1(c.Height), QString::fromLatin1(c.Width)), c.Code)
            << c.Height << " x " << c.Width;
}

// The workbook's record lists through their own operations; a clear empties
// them all and leaves one default book view.
TEST(DataWorkbook, RecordListsAddDeleteAndClear) {
    TXc12ClassFactory factory;
    TXc12DataWorkbook wb(factory);
    EXPECT_EQ(&wb.ClassFactory(), &factory);
    TXc12CustomWorkbookView* v = wb.CustomWorkbookViews.Add();
    EXPECT_TRUE(v->IncludePrintSettings && v->IncludeHiddenRowCol && v->ShowFormulaBar && v->ShowStatusbar);
    EXPECT_EQ(v->ShowComments, 1);
    EXPECT_EQ(v->TabRatio, 600);
    wb.CustomWorkbookViews.Add()->Name = QStringLiteral("Second");
    // Deleting closes the gap, so "Second" moves to index 0, and index 1 then throws instead of
    // giving null.
    wb.CustomWorkbookViews.Delete(0);
    EXPECT_EQ(wb.CustomWorkbookViews.GetItems(0)->Name, QStringLiteral("Second"));
    EXPECT_THROW(wb.CustomWorkbookViews.GetItems(1), Exception);
    EXPECT_TRUE(wb.FileRecoveryPrs.Add()->AutoRecover);
    EXPECT_EQ(wb.WebPublishObjects.Add()->Id, 0);
    wb.SmartTagTypes.Add()->Name = QStringLiteral("place");
    wb.PivotCaches.Add()->CacheId = 3;
    wb.Sheets.Add()->Name = QStringLiteral("One");
    EXPECT_EQ(wb.Sheets.GetItems(0)->SheetId, -1);
    // This makes two book views, so the single one after the clear shows that the list was reset
    // and not just left alone.
    wb.BookViews.Add();
    wb.Clear();
    EXPECT_EQ(wb.CustomWorkbookViews.Count() + wb.FileRecoveryPrs.Count() + wb.WebPublishObjects.Count() +
                  wb.SmartTagTypes.Count() + wb.PivotCaches.Count() + wb.Sheets.Count(),
              0);
    EXPECT_EQ(wb.BookViews.Count(), 1);
}

}  // namespace
