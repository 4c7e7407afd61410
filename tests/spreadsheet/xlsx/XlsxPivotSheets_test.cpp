// Pivot tables, chart sheets and dialog sheets through the model: a DataPilot
// table saved by LibreOffice, the same workbook saved by openpyxl with a chart
// sheet added, and xlsxwriter's chart sheet between two worksheets, read and
// written back (also with a sheet appended); openpyxl and LibreOffice read the
// same from both files. Dialog sheets and broken parts as small packages.
#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/package/Xc12FileData5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "XlsxPeerScript.h"
#include "XlsxReadTestUtil.h"
#include "XlsxWriterSupport.h"

namespace {

using xlsxpeer::ReadFile;
using xlsxpeer::WriteFile;

// QStringLiteral needs a string literal, so the build must define the macro as the quoted path of
// the script. The first argument passed to the script picks its job; the tests below use make,
// parts, openpyxl and libreoffice.
const QString Script = QStringLiteral(QUORLANE_PIVOT_SHEETS_SCRIPT);

// Trimming drops the final line break, so a result can be compared with "ok" or taken as the exact
// beginning of a longer output. A failed run is recorded as a test failure but still returns "",
// and the calling test goes on.
QString Peer(const QStringList& args) { return xlsxpeer::PeerScriptOutput(Script, args, 600000).trimmed(); }

// Fixture in which the tests share one directory of source workbooks, while each test gets its own
// output directory and its own Book. Load reads from the shared directory by base name, Save
// writes into the test's own one, so no test sees what another has written.
class XlsxPivotSheets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Made = new QTemporaryDir;
        // The script fills the directory with the workbooks the tests load by name: pivot, both
        // and charts. Tests must leave these files as they are, since they are made once and used
        // by the whole suite.
        Peer({QStringLiteral("make"), Made->path()});
    }
    static void TearDownTestSuite() {
        // Deleting the object also removes the directory with the made workbooks. It is a plain
        // pointer so that this happens at the end of the suite and not at program exit.
        delete Made;
        Made = nullptr;
    }
    static QString Path(const QString& name) { return Made->filePath(name + QStringLiteral(".xlsx")); }

    void Load(const QString& name) {
        // The bytes carry no name, so the file name is set separately, before the load. Load may
        // be called again on the same Book, as the loops below do; the next workbook then takes
        // the place of the last.
        Book.SetFilename(Path(name));
        Book.LoadFromBytes(ReadFile(Path(name)));
    }
    QString Save(const QString& name) {
        const QString path = Dir.filePath(name);
        // An existing file of that name is truncated, so a loop can reuse one name. The ASSERTs in
        // WriteFile leave only WriteFile itself: the path is returned even when writing failed.
        WriteFile(path, Book.SaveToBytes());
        return path;
    }
    // The index counts from 0 over all sheets of the workbook, chart sheets included. The result
    // is dereferenced at once, so the tests check the count first where a sheet might be absent.
    TXc12DataWorksheet& Sheet(int i) { return *Book.Manager().Worksheets().GetItems(i); }

    static QTemporaryDir* Made;
    QTemporaryDir Dir;
    TXLSComponent5 Book;
};

QTemporaryDir* XlsxPivotSheets::Made = nullptr;

TEST_F(XlsxPivotSheets, PivotTableAndChartSheetLandInTheModel) {
    Load(QStringLiteral("both"));
    // Fatal on purpose: the lines below index sheets 0 to 2. In this workbook sheet 1 holds the
    // pivot table and sheet 2 is the chart sheet.
    ASSERT_EQ(Book.Manager().Worksheets().Count(), 3);
    EXPECT_EQ(Sheet(0).PivotTables().Count(), 0);
    ASSERT_EQ(Sheet(1).PivotTables().Count(), 1);
    const TXLSPivotTable& p = *Sheet(1).PivotTables().GetItems(0);
    // The name is read from the first child of Root(), which is where the pivot table's own
    // element with its attributes sits.
    EXPECT_EQ(p.Xml.Root()->GetItems(0)->Attributes.GetValue(QStringLiteral("name")), "Scores");
    EXPECT_GE(p.CacheId(), 0);
    EXPECT_FALSE(p.RelId.isEmpty());
    ASSERT_EQ(p.Rels.size(), 1u);
    EXPECT_TRUE(p.Rels[0].Type.endsWith(QLatin1String("/pivotCacheDefinition")));
    EXPECT_TRUE(Sheet(2).IsChartsheet);
    // The cast gives null both when Kept is empty and when it holds another type, so one assertion
    // covers both before the document is used.
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(Sheet(2).Kept.get());
    ASSERT_NE(kept, nullptr);
    // The kind of root that was read is checked before GetChartsheet() is used, because the same
    // document class also serves dialog sheets.
    ASSERT_EQ(kept->Doc->Root()->Read, TSmlPart::Chartsheet);
    EXPECT_FALSE(kept->Doc->GetChartsheet()->Drawing->R_id.isEmpty());
    // The chart sheet is written from the model: the parts retained as read
    // hold neither it nor what it names (a second copy would lose its drawing).
    const TXc12FileData* data = Book.Manager().FileData();
    ASSERT_NE(data, nullptr);
    for (const TXLSSavedFileDataList* list : {&data->WorkbookParts, &data->RootParts})
        for (int i = 0; i < list->Count(); ++i) {
            // The targets are matched by folder name anywhere in the string, so the check holds
            // for relative and absolute targets alike.
            const QString target = list->GetItems(i)->Target;
            EXPECT_FALSE(target.contains(QLatin1String("chartsheets/")) ||
                         target.contains(QLatin1String("drawings/")) || target.contains(QLatin1String("charts/")))
                << target.toStdString();
        }
}

// openpyxl and LibreOffice read the same sheets, pivot tables, caches, chart
// sheets and charts from the original and from what was written; the pivot
// parts compare equal, and a sheet appended changes nothing of them.
TEST_F(XlsxPivotSheets, WrittenBackTheyReadTheSame) {
    for (const char* name : {"pivot", "both", "charts"}) {
        SCOPED_TRACE(name);
        const QString made = Path(QString::fromLatin1(name));
        // The LibreOffice comparison is made for "both" and "charts"; for "pivot" it is left out
        // and office stays empty.
        const bool lo = QLatin1String(name) != QLatin1String("pivot");
        const QString openpyxl = Peer({QStringLiteral("openpyxl"), made});
        const QString office = lo ? Peer({QStringLiteral("libreoffice"), made}) : QString();
        // Without this check a peer that fails on both files would give "" twice, and the
        // comparisons below would pass on two empty strings.
        ASSERT_FALSE(openpyxl.isEmpty());
        Load(QString::fromLatin1(name));
        const QString again = Save(QStringLiteral("again.xlsx"));
        // The script compares the parts of the two packages itself and prints "ok" when they
        // agree; otherwise its output appears in the failure message.
        EXPECT_EQ(Peer({QStringLiteral("parts"), made, again}), "ok");
        EXPECT_EQ(Peer({QStringLiteral("openpyxl"), again}), openpyxl);
        if (lo) {
            EXPECT_EQ(Peer({QStringLiteral("libreoffice"), again}), office);
        }

        // The sheet is added to the Book that has just been saved, so the second save also shows
        // that writing leaves the model fit for further changes.
        Book.Add();
        const QString appended = Save(QStringLiteral("appended.xlsx"));
        EXPECT_EQ(Peer({QStringLiteral("parts"), made, appended}), "ok");
        const QString after = Peer({QStringLiteral("openpyxl"), appended});
        // The line break after the old output matters: it requires at least one further line for
        // the new sheet, and it keeps the last old line from matching as a mere beginning of a
        // longer one.
        EXPECT_TRUE(after.startsWith(openpyxl + u'\n')) << after.toStdString();
        if (lo) {
            const QString read = Peer({QStringLiteral("libreoffice"), appended});
            // The appended sheet is listed among the sheets; all else is the same.
            QStringList lines = read.split(u'\n');
            // The appended sheet is recognised by a name starting with "Sheet". This works only
            // while no sheet of the made workbooks is listed that way, as its line would be
            // removed here but remain in office.
            lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("sheet Sheet")); });
            EXPECT_EQ(lines.join(u'\n'), office);
        }
    }
}

// A chart sheet's views are the sheet's views: read into the model and
// written from it, so a view changed there is what openpyxl reads; all else of
// the chart sheet stays as it was.
TEST_F(XlsxPivotSheets, ChartSheetViewsAreHeldByTheSheet) {
    Load(QStringLiteral("charts"));
    ASSERT_TRUE(Sheet(1).IsChartsheet);
    TXc12SheetViews& views = Sheet(1).SheetViews();
    ASSERT_EQ(views.Count(), 1);
    EXPECT_EQ(views.GetItems(0)->ZoomScale, 90);
    EXPECT_FALSE(views.GetItems(0)->ZoomToFit);
    const QString before = Peer({QStringLiteral("openpyxl"), Path(QStringLiteral("charts"))});
    // The four values are zoom, selected tab, workbook view and zoom to fit, with None for an
    // attribute that is absent. The text must be present, since the replacements below would
    // otherwise change nothing and want would equal before.
    ASSERT_TRUE(before.contains(QLatin1String("views [(90, None, 0, None)]"))) << before.toStdString();

    views.GetItems(0)->ZoomScale = 150;
    views.GetItems(0)->TabSelected = true;
    views.GetItems(0)->ZoomToFit = true;
    const QString changed = Save(QStringLiteral("zoomed.xlsx"));
    QString want = before;
    // Only this tuple is replaced, so the comparison also proves that the rest of what openpyxl
    // reports is unchanged: 90 becomes 150, and both None become True.
    want.replace(QLatin1String("views [(90, None, 0, None)]"), QLatin1String("views [(150, True, 0, True)]"));
    EXPECT_EQ(Peer({QStringLiteral("openpyxl"), changed}), want);
    // The chart sheet is the second sheet of the workbook, hence sheet2.xml. The bytes are checked
    // too, which fixes the attribute order and the spelling of the flags as "1".
    EXPECT_TRUE(xlsxpeers::PartBytes(changed, QStringLiteral("xl/chartsheets/sheet2.xml"))
                    .contains("<sheetViews><sheetView tabSelected=\"1\" zoomScale=\"150\" workbookViewId=\"0\" "
                              "zoomToFit=\"1\" /></sheetViews>"));

    // A zoom no view can have is not written; the view is then at 100 percent.
    views.GetItems(0)->ZoomScale = 5;
    views.GetItems(0)->ZoomToFit = false;
    want = before;
    // TabSelected is still true from the first change, so it stays True here. The zoom of 5 and
    // the cleared ZoomToFit are both left out of the part and read as None.
    want.replace(QLatin1String("views [(90, None, 0, None)]"), QLatin1String("views [(None, True, 0, None)]"));
    EXPECT_EQ(Peer({QStringLiteral("openpyxl"), Save(QStringLiteral("bad.xlsx"))}), want);
}

// Worksheets, chart sheets and dialog sheets share one numbering.
TEST_F(XlsxPivotSheets, ChartSheetsAreNumberedWithTheWorksheets) {
    // Each case lists the sheet parts in workbook order. In "charts" the chart sheet stands second
    // and takes number 2, so the worksheet after it is sheet3.xml and not sheet2.xml.
    struct TCase {
        const char* Name;
        QStringList Parts;
    } cases[] = {
        {"charts", {"xl/worksheets/sheet1.xml", "xl/chartsheets/sheet2.xml", "xl/worksheets/sheet3.xml"}},
        {"both", {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/chartsheets/sheet3.xml"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(QString::fromLatin1(c.Name));
        const QString path = Save(QStringLiteral("numbered.xlsx"));
        QStringList sheets;
        // The pattern accepts any folder ending in "sheets" directly under xl, so a part written
        // under an unexpected number or folder would show up too. Relationship parts do not match,
        // as they lie one folder deeper in _rels.
        for (const QString& n : xlsxpeers::PartNames(path))
            if (n.contains(QRegularExpression(QStringLiteral("^xl/[a-z]+sheets/sheet[0-9]+\\.xml$"))))
                sheets << n;
        // Both lists are sorted because the order of entries in the archive is not under test.
        // Sorted by text, xl/chartsheets/ comes before xl/worksheets/, unlike the order given in
        // the cases.
        sheets.sort();
        QStringList want = c.Parts;
        want.sort();
        EXPECT_EQ(sheets, want);
        // Taking the first match relies on each case having exactly one chart sheet part.
        const QString chart = c.Parts.filter(QStringLiteral("chartsheets")).first();
        EXPECT_TRUE(xlsxpeers::PartBytes(path, QStringLiteral("[Content_Types].xml"))
                        .contains("<Override ContentType=\"application/vnd.openxmlformats-officedocument."
                                  "spreadsheetml.Chartsheet+xml\" PartName=\"/" +
                                  chart.toUtf8() + "\" />"));
    }
}

// ---------------------------------------------------------------- small packages

using xlsxread::TParts;

const QByteArray MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace bound to the r prefix, and, with "/" and a kind added, as the
// type of a relationship.
const QByteArray RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Only the opening tag; whoever uses it has to append the relationships and the closing tag.
const QByteArray PkgRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Sheet1 and a second sheet of the relationship type, part name and content.
TParts WithSecondSheet(const char* type, const QString& part, const QByteArray& xml) {
    TParts p = xlsxread::OneSheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
    // A second sheet needs three matching pieces: this entry, the relationship with the same id
    // rId9, and the part itself. Both insertions hang on a closing tag being found; if it is
    // missing, replace does nothing and the sheet is not linked.
    p["xl/workbook.xml"].replace("</sheets>", "<sheet name=\"Second\" sheetId=\"2\" r:id=\"rId9\"/></sheets>");
    // Targets are relative to the folder of workbook.xml, so mid(3) cuts off "xl/":
    // "xl/chartsheets/sheet2.xml" becomes "chartsheets/sheet2.xml". The part name must therefore
    // begin with "xl/".
    p["xl/_rels/workbook.xml.rels"].replace("</Relationships>", "<Relationship Id=\"rId9\" Type=\"" + RelNs + "/" +
                                                                    type + "\" Target=\"" + part.mid(3).toUtf8() +
                                                                    "\"/></Relationships>");
    p[part] = xml;
    return p;
}

// A dialog sheet with its settings and a VML drawing.
TParts DialogSheet() {
    TParts p = WithSecondSheet(
        "dialogsheet", QStringLiteral("xl/dialogsheets/sheet2.xml"),
        "<dialogsheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
            "\"><sheetPr codeName=\"Dialog1\"/><sheetViews><sheetView zoomScale=\"75\" workbookViewId=\"0\"/>"
            "</sheetViews><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
            "footer=\"0.3\"/><legacyDrawing r:id=\"rId1\"/></dialogsheet>");
    // The legacyDrawing element names rId1, which is looked up in the sheet's own relationships.
    // The target starts from xl/dialogsheets, so "../drawings/vmlDrawing1.vml" leads to the part
    // added next.
    p["xl/dialogsheets/_rels/sheet2.xml.rels"] =
        PkgRels + "<Relationship Id=\"rId1\" Type=\"" + RelNs +
        "/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/></Relationships>";
    p["xl/drawings/vmlDrawing1.vml"] = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape id=\"d1\"/></xml>";
    return p;
}

// Loads the parts as a package and returns the message of the exception, or an empty string when
// the load succeeds. Other kinds of exception pass through to the test framework. The file name is
// set because some of the expected messages quote "small.xlsx".
QString LoadError(TXLSComponent5& book, const TParts& parts) {
    book.SetFilename(QStringLiteral("small.xlsx"));
    try {
        book.LoadFromBytes(xlsxread::Zip(parts));
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// A chart sheet read without views gets the one view the schema requires;
// with two, both come back.
TEST(XlsxSheetRoots, ChartSheetViewsAsRead) {
    const struct {
        const char* Name;
        QByteArray Views;
    } cases[] = {
        {"none", ""},
        {"two",
         "<sheetViews><sheetView zoomScale=\"80\" workbookViewId=\"0\"/><sheetView tabSelected=\"1\" "
         "workbookViewId=\"1\" zoomToFit=\"1\"/></sheetViews>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        TXLSComponent5 book;
        ASSERT_EQ(LoadError(book, WithSecondSheet("chartsheet", QStringLiteral("xl/chartsheets/sheet2.xml"),
                                                  "<chartsheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">" +
                                                      c.Views +
                                                      "<pageMargins left=\"0.7\" right=\"0.7\" "
                                                      "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                                                      "footer=\"0.3\"/></chartsheet>")),
                  "");
        // Index 1 is the chart sheet, as WithSecondSheet puts its sheet after the worksheet.
        const TXc12SheetViews& views = book.Manager().Worksheets().GetItems(1)->SheetViews();
        const QString path = dir.filePath(QStringLiteral("again.xlsx"));
        WriteFile(path, book.SaveToBytes());
        const QByteArray part = xlsxpeers::PartBytes(path, QStringLiteral("xl/chartsheets/sheet2.xml"));
        if (c.Views.isEmpty()) {
            EXPECT_TRUE(part.contains("<sheetViews><sheetView workbookViewId=\"0\" /></sheetViews>"))
                << part.toStdString();
            // The checks below need two views in the model, so the case read without views ends
            // with the check of the written part.
            continue;
        }
        ASSERT_EQ(views.Count(), 2);
        EXPECT_EQ(views.GetItems(0)->ZoomScale, 80);
        EXPECT_TRUE(views.GetItems(1)->TabSelected && views.GetItems(1)->ZoomToFit);
        EXPECT_EQ(views.GetItems(1)->WorkbookViewId, 1);
        // Attributes absent on reading stay absent: the first view gets no tabSelected and the
        // second no zoomScale.
        EXPECT_TRUE(
            part.contains("<sheetViews><sheetView zoomScale=\"80\" workbookViewId=\"0\" /><sheetView "
                          "tabSelected=\"1\" workbookViewId=\"1\" zoomToFit=\"1\" /></sheetViews>"))
            << part.toStdString();
    }
}

TEST(XlsxSheetRoots, DialogSheetIsReadAndWrittenFromItsRoot) {
    QTemporaryDir dir;
    TXLSComponent5 book;
    ASSERT_EQ(LoadError(book, DialogSheet()), "");
    ASSERT_EQ(book.Manager().Worksheets().Count(), 2);
    const TXc12DataWorksheet& dialog = *book.Manager().Worksheets().GetItems(1);
    EXPECT_TRUE(dialog.IsDialogsheet);
    EXPECT_FALSE(dialog.IsChartsheet);
    EXPECT_EQ(dialog.Name, "Second");
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(dialog.Kept.get());
    ASSERT_NE(kept, nullptr);
    // The code name comes from the kept document, where the dialog sheet's settings remain after
    // reading.
    EXPECT_EQ(kept->Doc->GetDialogsheet()->SheetPr->CodeName, "Dialog1");

    const QString first = dir.filePath(QStringLiteral("first.xlsx"));
    WriteFile(first, book.SaveToBytes());
    const QByteArray part = xlsxpeers::PartBytes(first, QStringLiteral("xl/dialogsheets/sheet2.xml"));
    // Fragments are compared instead of the whole part, because the writer spells things
    // differently from the source above, for example with a space before "/>".
    for (const char* e : {"<sheetPr codeName=\"Dialog1\"", "zoomScale=\"75\"", "<pageMargins left=\"0.7\"",
                          "<legacyDrawing r:id=\"rId1\""})
        EXPECT_TRUE(part.contains(e)) << e << "\n" << part.toStdString();
    EXPECT_TRUE(xlsxpeers::PartBytes(first, QStringLiteral("xl/dialogsheets/_rels/sheet2.xml.rels"))
                    .contains("Target=\"../drawings/vmlDrawing1.vml\""));
    // The drawing is not parsed into the model's own form as far as this test can tell: it must
    // come back byte for byte.
    EXPECT_EQ(xlsxpeers::PartBytes(first, QStringLiteral("xl/drawings/vmlDrawing1.vml")),
              "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape id=\"d1\"/></xml>");
    EXPECT_TRUE(xlsxpeers::PartBytes(first, QStringLiteral("[Content_Types].xml"))
                    .contains("<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml."
                              "dialogsheet+xml\" PartName=\"/xl/dialogsheets/sheet2.xml\" />"));
    EXPECT_TRUE(xlsxpeers::PartBytes(first, QStringLiteral("xl/_rels/workbook.xml.rels"))
                    .contains("relationships/dialogsheet\""));

    // Read and written once more, the part stays as it is.
    TXLSComponent5 again;
    again.LoadFromBytes(ReadFile(first));
    const QString second = dir.filePath(QStringLiteral("second.xlsx"));
    WriteFile(second, again.SaveToBytes());
    // The comparison is with the first written part, not the hand-made source: once in the
    // writer's spelling, another read and write must change nothing.
    EXPECT_EQ(xlsxpeers::PartBytes(second, QStringLiteral("xl/dialogsheets/sheet2.xml")), part);

    // A cell put into the dialog sheet has no place in it: the write fails.
    again.GetItems(1).SetAsString(0, 0, QStringLiteral("lost"));
    // Stays empty if the save does not throw, and the check below then fails, so a cell dropped in
    // silence is caught as well.
    QString error;
    try {
        again.SaveToBytes();
    } catch (const Exception& e) {
        error = e.Message();
    }
    EXPECT_TRUE(error.contains("The sheet \"Second\" is a dialog sheet and can hold no cells")) << error.toStdString();
}

// Names with line breaks and tabs, written as character references, go back as they were.
TEST(XlsxSheetRoots, PivotTableNamesKeepTheirBreaks) {
    TParts p = xlsxread::OneSheet("<sheetData/>");
    p["xl/worksheets/_rels/sheet1.xml.rels"] = PkgRels + "<Relationship Id=\"rId1\" Type=\"" + RelNs +
                                               "/pivotTable\" Target=\"../pivotTables/pivotTable1.xml\"/>"
                                               "</Relationships>";
    // A raw line break or tab in an XML attribute is read as a space, so only the references &#10;
    // and &#9; carry them. Writing the characters out plainly would turn the name into "two lines
    // tab" on the next read.
    p["xl/pivotTables/pivotTable1.xml"] = "<pivotTableDefinition xmlns=\"" + MainNs +
                                          "\" name=\"two&#10;lines&#9;tab\" cacheId=\"1\" dataCaption=\"V &amp; W\">"
                                          "<location ref=\"A1:B2\" firstHeaderRow=\"1\" firstDataRow=\"1\" "
                                          "firstDataCol=\"1\"/></pivotTableDefinition>";
    QTemporaryDir dir;
    TXLSComponent5 book;
    ASSERT_EQ(LoadError(book, p), "");
    const QString path = dir.filePath(QStringLiteral("names.xlsx"));
    WriteFile(path, book.SaveToBytes());
    const QByteArray part = xlsxpeers::PartBytes(path, QStringLiteral("xl/pivotTables/pivotTable1.xml"));
    // The raw bytes are checked, since a name that looks right after parsing would not show how
    // the breaks were written.
    EXPECT_TRUE(part.contains("name=\"two&#10;lines&#9;tab\"")) << part.toStdString();
    EXPECT_TRUE(part.contains("dataCaption=\"V &amp; W\"")) << part.toStdString();
}

// Broken pivot table, chart sheet and dialog sheet parts fail the read with
// a message naming the part.
TEST(XlsxSheetRoots, BrokenPartsFailNamingThePart) {
    // Gives the worksheet a valid relationship to a pivot table part, so that the only thing wrong
    // with the package is the XML passed in.
    auto withPivot = [](const QByteArray& xml) {
        TParts p = xlsxread::OneSheet("<sheetData/>");
        p["xl/worksheets/_rels/sheet1.xml.rels"] = PkgRels + "<Relationship Id=\"rId1\" Type=\"" + RelNs +
                                                   "/pivotTable\" Target=\"../pivotTables/pivotTable1.xml\"/>"
                                                   "</Relationships>";
        p["xl/pivotTables/pivotTable1.xml"] = xml;
        return p;
    };
    // Message is a piece looked for in the error, not the whole text. For parts that are not XML
    // only the part name is asked for, which leaves the parser's own wording free.
    const struct {
        const char* Name;
        TParts Parts;
        const char* Message;
    } cases[] = {
        {"pivot table not XML", withPivot("<pivotTableDefinition"), "xl/pivotTables/pivotTable1.xml"},
        {"pivot table of another root", withPivot("<table xmlns=\"" + MainNs + "\"/>"),
         "The part \"xl/pivotTables/pivotTable1.xml\" holds no pivot table"},
        {"chart sheet of another root",
         WithSecondSheet("chartsheet", QStringLiteral("xl/chartsheets/sheet2.xml"),
                         "<worksheet xmlns=\"" + MainNs + "\"/>"),
         "The part \"xl/chartsheets/sheet2.xml\" of \"small.xlsx\" holds no chart sheet"},
        {"chart sheet not XML",
         WithSecondSheet("chartsheet", QStringLiteral("xl/chartsheets/sheet2.xml"), "<chartsheet"),
         "xl/chartsheets/sheet2.xml"},
        {"dialog sheet missing",
         [] {
             // Only the part is taken out; the sheet entry and its relationship still point to it,
             // so the reader looks for it and finds nothing.
             TParts p = DialogSheet();
             p.erase("xl/dialogsheets/sheet2.xml");
             return p;
         }(),
         "The part \"xl/dialogsheets/sheet2.xml\" of \"small.xlsx\" is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new book for each case, so nothing left over from a failed load can affect the next
        // one.
        TXLSComponent5 book;
        const QString error = LoadError(book, c.Parts);
        // A load that wrongly succeeds gives an empty error, which contains none of the messages,
        // so the case fails.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Message))) << error.toStdString();
    }
}

}  // namespace
