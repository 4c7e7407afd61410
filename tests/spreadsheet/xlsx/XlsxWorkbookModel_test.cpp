// The workbook part's records beyond sheets and names (custom views, smart
// tags, web publishing, file recovery, file sharing), the core properties and
// the defined names' other fields: read into the model from a workbook
// openpyxl made, changed through the model, written back and read again by
// openpyxl and by the workbook part itself. A damaged package's warnings reach
// the run log of a command-line run through the error manager.
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/xlsx/XLSXExternalLink5.h"
#include "support/E2ESupport.h"

using namespace e2e;

namespace {

// The path comes from a macro that must expand to a string literal, or QStringLiteral does not
// compile. MakeBook runs this script with the command "book".
const QString Script = QStringLiteral(QUORLANE_KEEP_SCRIPT);

// Runs the code with python3 -c, so args[0] is sys.argv[1] in the script. A failure is recorded
// without ending the test and gives an empty string, so the caller's comparison then fails as
// well. The output is trimmed, so the newline of the last print leaves no empty last entry when a
// caller splits it into lines.
QString Py(const QString& code, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args);
    // waitForFinished is also false when the process could not start or needed more than 300000
    // ms, five minutes. The exit code only means something after a normal exit, so the exit status
    // is tested before it.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed (install python3-openpyxl): " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Records the script's error text itself and returns false, so that a test can stop at once with
// ASSERT_TRUE instead of loading a workbook that was not made.
bool MakeBook(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {Script, QStringLiteral("book"), path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// The workbook part's records as the written file holds them, one line each.
const char* const ReadRecords = R"(
import sys, zipfile, xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
w = ET.fromstring(z.read('xl/workbook.xml'))
def attrs(e, *names): return ','.join('%s=%s' % (n, e.get(n)) for n in names if e.get(n) is not None)
for v in w.iter(M + 'customWorkbookView'):
    print('view', attrs(v, 'name', 'maximized', 'personalView', 'activeSheetId', 'showComments', 'showObjects', 'tabRatio',
                        'windowWidth', 'includePrintSettings', 'showFormulaBar'))
for t in w.iter(M + 'smartTagType'): print('tag', attrs(t, 'name', 'url'))
for p in w.iter(M + 'smartTagPr'): print('tags', attrs(p, 'embed', 'show'))
for p in w.iter(M + 'webPublishing'): print('web', attrs(p, 'css', 'dpi', 'codePage', 'targetScreenSize'))
for r in w.iter(M + 'fileRecoveryPr'): print('recovery', attrs(r, 'autoRecover', 'crashSave', 'repairLoad'))
for o in w.iter(M + 'webPublishObject'): print('publish', attrs(o, 'id', 'divId', 'title', 'autoRepublish'))
for s in w.iter(M + 'fileSharing'): print('sharing', attrs(s, 'readOnlyRecommended', 'userName'))
for s in w.iter(M + 'oleSize'): print('ole', attrs(s, 'ref'))
for g in w.iter(M + 'functionGroups'):
    print('groups', g.get('builtInGroupCount'), [f.get('name') for f in g.iter(M + 'functionGroup')])
import openpyxl
b = openpyxl.load_workbook(sys.argv[1])
print('names', [(n.name, n.comment, n.attr_text) for n in b.defined_names.definedName])
print('links', len(b._external_links), 'title', b.properties.title, 'creator', b.properties.creator,
      'keywords', b.properties.keywords, 'created', b.properties.created.year > 2000)
)";

}  // namespace

// The model is checked as loaded, changed in place through wb, saved, and the saved file is read
// by Python. Counts that later lines rely on are ASSERTs, because a GetItems past the end of a
// shorter list would follow a failed EXPECT.
TEST(XlsxWorkbookModel, RecordsReadIntoTheModelChangedAndWrittenBack) {
    testsupport::TempDir dir;
    const QString made = dir.File(QStringLiteral("made.xlsx"));
    ASSERT_TRUE(MakeBook(made));
    TXLSComponent5 book;
    book.LoadFromFile(made);
    TXc12DataWorkbook& wb = book.Manager().Workbook();

    ASSERT_EQ(wb.CustomWorkbookViews.Count(), 2);
    const TXc12CustomWorkbookView* review = wb.CustomWorkbookViews.GetItems(0);
    EXPECT_EQ(review->Name, QStringLiteral("Review"));
    EXPECT_TRUE(review->Maximized);
    EXPECT_FALSE(review->IncludePrintSettings);
    EXPECT_FALSE(review->ShowFormulaBar);
    EXPECT_EQ(review->ActiveSheetId, 2);
    // The model holds the choice as a number and the file as a word: the 0 here is the
    // showComments=commNone expected of the written file below.
    EXPECT_EQ(review->ShowComments, 0);  // commNone
    EXPECT_EQ(review->TabRatio, 750);
    const TXc12CustomWorkbookView* print = wb.CustomWorkbookViews.GetItems(1);
    EXPECT_TRUE(print->PersonalView);
    EXPECT_EQ(print->XWindow, 20);
    EXPECT_EQ(print->ShowObjects, 1);  // placeholders
    EXPECT_TRUE(print->IncludePrintSettings);
    // The two records differ in AutoRecover, which tells below which of them was kept: after
    // Delete(0) the written file must show autoRecover=0 and no repairLoad.
    ASSERT_EQ(wb.FileRecoveryPrs.Count(), 2);
    EXPECT_TRUE(wb.FileRecoveryPrs.GetItems(0)->RepairLoad);
    EXPECT_TRUE(wb.FileRecoveryPrs.GetItems(0)->AutoRecover);
    EXPECT_FALSE(wb.FileRecoveryPrs.GetItems(1)->AutoRecover);
    ASSERT_EQ(wb.SmartTagTypes.Count(), 1);
    EXPECT_EQ(wb.SmartTagTypes.GetItems(0)->Name, QStringLiteral("place"));
    EXPECT_TRUE(wb.SmartTagPr.Embed);
    EXPECT_EQ(wb.WebPublishing.Dpi, 120);
    EXPECT_FALSE(wb.WebPublishing.Css);
    // Another choice held as a number; 4 must come out again as targetScreenSize=1024x768.
    EXPECT_EQ(wb.WebPublishing.TargetScreenSize, 4);  // 1024x768
    ASSERT_EQ(wb.WebPublishObjects.Count(), 1);
    EXPECT_EQ(wb.WebPublishObjects.GetItems(0)->Id, 7);
    EXPECT_EQ(wb.WebPublishObjects.GetItems(0)->DestinationFile, QStringLiteral("page.htm"));
    EXPECT_TRUE(wb.FileSharing.ReadOnlyRecommended);
    EXPECT_EQ(wb.FileSharing.UserName, QStringLiteral("Tester"));
    EXPECT_EQ(CellAreaToRefStr(wb.OleSize), QStringLiteral("A1:D12"));
    ASSERT_EQ(wb.FunctionGroups.GetCount(), 2);
    EXPECT_EQ(wb.FunctionGroups.GetItems(1), QStringLiteral("Theirs"));
    ASSERT_EQ(wb.Sheets.Count(), 2);
    EXPECT_EQ(wb.Sheets.GetItems(1)->Name, QStringLiteral("Second"));
    // The name is stored as "Scores", so finding it by "scores" also shows that the lookup ignores
    // case. A negative result would mean not found, hence the ASSERT before it is used as an
    // index.
    const int scores = wb.DefinedNames().Find(QStringLiteral("scores"), -1);
    ASSERT_GE(scores, 0);
    EXPECT_EQ(wb.DefinedNames().GetItems(scores)->Comment, QStringLiteral("All the scores"));
    EXPECT_TRUE(book.Manager().DocProps().GetCreated().isValid());
    // The file's palette replaces the default one: indexed colour 10 is not red here.
    TXc12DataStyleSheet& styles = book.Manager().StyleSheet();
    ASSERT_EQ(styles.IndexedColors().Count(), 64);
    // These values keep red in the lowest byte: 0x0000FF is pure red, so 0x563412 is red 0x12,
    // green 0x34 and blue 0x56.
    EXPECT_EQ(styles.IndexedColor(10), 0x563412u);
    EXPECT_EQ(styles.IndexedColor(2), 0x0000FFu);
    // A font colour of Kind 1 names a palette entry, and Value holds the colour it resolved to.
    // The style sheet part lists fonts before its palette, so a Value of 0x0000FF here would mean
    // that the font was resolved against the default palette and not the file's.
    int indexedFonts = 0;
    for (int i = 0; i < styles.Fonts().Count(); ++i) {
        const TXc12Color c = styles.Fonts().GetItems(i)->GetColor();
        if (c.Kind == 1 && c.Index == 10) {
            EXPECT_EQ(c.Value, 0x563412u);
            ++indexedFonts;
        }
    }
    // Without this count the check inside the loop could pass by never running.
    EXPECT_EQ(indexedFonts, 1);

    // The external link, with the values it cached.
    ASSERT_EQ(book.Manager().XLinks().Count(), 1);
    const TXc12ExternalLink* link = book.Manager().XLinks().GetItems(0);
    EXPECT_EQ(link->Path, QStringLiteral("prices list.xlsx"));
    EXPECT_EQ(link->SheetNames, QStringList({QStringLiteral("Prices"), QStringLiteral("Stock")}));
    ASSERT_EQ(link->DefinedNames.size(), 1u);
    // The model keeps the formula with its leading equals sign.
    EXPECT_EQ(link->DefinedNames[0].RefersTo, QStringLiteral("=Prices!$B$1"));
    ASSERT_EQ(link->SheetData.size(), 2u);
    // The error flag belongs to one sheet of the link: the second sheet has it, while the first
    // one holds the cached rows checked next.
    EXPECT_TRUE(link->SheetData[1].RefreshError);
    const std::vector<TXc12XRow>& rows = link->SheetData[0].Rows;
    ASSERT_EQ(rows.size(), 2u);
    // The entry at position 1 carries Row 2, so a position in Rows must not be taken for the row
    // number.
    EXPECT_EQ(rows[1].Row, 2);
    ASSERT_EQ(rows[0].Cells.size(), 2u);
    ASSERT_EQ(rows[1].Cells.size(), 2u);
    // Kind tells which field of a cached cell holds its value: 1 Boolean, 2 Error, 3 Number and 4
    // String. The four cells cover one of each.
    EXPECT_EQ(rows[0].Cells[0].Kind, 4);
    EXPECT_EQ(rows[0].Cells[0].String, QStringLiteral("tea"));
    EXPECT_EQ(rows[0].Cells[1].Kind, 3);
    EXPECT_EQ(rows[0].Cells[1].Number, 2.5);
    EXPECT_EQ(rows[1].Cells[0].Kind, 1);
    EXPECT_TRUE(rows[1].Cells[0].Boolean);
    EXPECT_EQ(rows[1].Cells[1].Kind, 2);
    EXPECT_EQ(rows[1].Cells[1].Error, errNA);
    // A link to another workbook is the case that is neither DDE nor OLE; the test of those two
    // kinds is further down.
    EXPECT_FALSE(link->IsDde() || link->IsOle());

    // Changed through the model's own lists.
    wb.CustomWorkbookViews.GetItems(0)->Name = QStringLiteral("Checked");
    // wb refers to the book's own model, so these edits are what SaveToFile writes. After the
    // rename and Delete(1) just one view line may appear in the result; the pointer to the deleted
    // view is not used again.
    wb.CustomWorkbookViews.Delete(1);
    // Only the namespace and the name are set. ReadRecords prints name and url and leaves out an
    // attribute that is not there, so the new tag is expected as "tag name=person" with no url.
    TXc12SmartTagType* tag = wb.SmartTagTypes.Add();
    tag->NamespaceUri = QStringLiteral("urn:example");
    tag->Name = QStringLiteral("person");
    wb.FileRecoveryPrs.Delete(0);
    // The angle brackets must be escaped in the XML attribute; written raw, the "<" would make the
    // workbook part unreadable to the parser.
    wb.WebPublishObjects.GetItems(0)->Title = QStringLiteral("Renamed <page>");
    wb.WebPublishing.Dpi = 96;
    wb.FunctionGroups.Add(QStringLiteral("Added"));
    const QString written = dir.File(QStringLiteral("written.xlsx"));
    book.SaveToFile(written);

    // The lines come in the order of the loops in ReadRecords, not in the order of the file's
    // elements. As absent attributes are not printed, a line also fixes which ones were not
    // written: an added repairLoad or url would break the match. The link and the core properties
    // were not touched and must still be there.
    EXPECT_EQ(
        Py(QString::fromUtf8(ReadRecords), {written}).split(QLatin1Char('\n')),
        QStringList(
            {QStringLiteral("view name=Checked,maximized=1,activeSheetId=2,showComments=commNone,tabRatio=750,"
                            "windowWidth=1200,includePrintSettings=0,showFormulaBar=0"),
             QStringLiteral("tag name=place,url=https://example.com/place"), QStringLiteral("tag name=person"),
             QStringLiteral("tags embed=1,show=noIndicator"),
             QStringLiteral("web css=0,dpi=96,codePage=65001,targetScreenSize=1024x768"),
             QStringLiteral("recovery autoRecover=0,crashSave=1"),
             QStringLiteral("publish id=7,divId=Book_7,title=Renamed <page>,autoRepublish=1"),
             QStringLiteral("sharing readOnlyRecommended=1,userName=Tester"), QStringLiteral("ole ref=A1:D12"),
             QStringLiteral("groups 17 ['Mine', 'Theirs', 'Added']"),
             QStringLiteral("names [('Scores', 'All the scores', 'First!$C$2:$C$6')]"),
             QStringLiteral("links 1 title Workbook records creator Tester keywords views, links created True")}));

    // A new workbook has none of them, one default view and the default palette.
    TXLSComponent5 fresh;
    // Colour 10 is red again, so the palette loaded into the other book, which is still alive, did
    // not leak into this one.
    EXPECT_EQ(fresh.Manager().StyleSheet().IndexedColor(10), 0x0000FFu);
    TXc12DataWorkbook& nw = fresh.Manager().Workbook();
    // Counts are not negative, so a sum of zero means that every one of these lists is empty.
    EXPECT_EQ(nw.CustomWorkbookViews.Count() + nw.SmartTagTypes.Count() + nw.FileRecoveryPrs.Count() +
                  nw.WebPublishObjects.Count() + nw.PivotCaches.Count(),
              0);
    EXPECT_EQ(nw.BookViews.Count(), 1);
    EXPECT_EQ(nw.CalcPr.CalcId, 125725);
    EXPECT_EQ(nw.WorkbookPr.DefaultThemeVersion, 124226);
}

// A cell naming a cell format that does not exist and merged cells with a
// broken reference: the run converts the sheet, and the run log names the file
// and each fault with the error manager's code.
TEST(XlsxWorkbookModel, WarningsOfADamagedPackageReachTheRunLog) {
    testsupport::TempDir dir;
    const QString made = dir.File(QStringLiteral("made.xlsx"));
    ASSERT_TRUE(MakeBook(made));
    const QString damaged = dir.File(QStringLiteral("damaged.xlsx"));
    // Copies the package part by part and changes only the first sheet: A2 gets the format index
    // 99, and a merged range is put after the cells whose reference has a row 0 and a corner
    // without a row. A pattern that is not found changes nothing and raises no error in Python;
    // the codes expected below would then not arrive.
    Py(QStringLiteral("import sys, re, zipfile\n"
                      "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w')\n"
                      "for n in src.namelist():\n"
                      "    d = src.read(n)\n"
                      "    if n == 'xl/worksheets/sheet1.xml':\n"
                      "        d = d.replace(b'<c r=\"A2\" t=\"n\">', b'<c r=\"A2\" s=\"99\" t=\"n\">', 1)\n"
                      "        d = d.replace(b'</sheetData>', b'</sheetData><mergeCells count=\"1\"><mergeCell "
                      "ref=\"A0:B\"/></mergeCells>', 1)\n"
                      "    dst.writestr(n, d)\n"
                      "dst.close()\n"),
       {made, damaged});
    // The component hears them with their codes.
    TXLSComponent5 book;
    // The handler has to be set before LoadFromFile, since the warnings are raised while the file
    // is read.
    std::vector<int> codes;
    book.OnWarning = [&codes](int code, const QString&) { codes.push_back(code); };
    book.LoadFromFile(damaged);
    // The order counts too: the merged cells (2005) are reported before the cell format (2002),
    // although the cells come first in the sheet. The 2002 warning is one message with a count of
    // cells, not one per cell.
    EXPECT_EQ(codes, (std::vector<int>{2005, 2002}));

    const QString csv = dir.File(QStringLiteral("out.csv"));
    // The same damaged file now goes through the program itself, with a session that exports the
    // sheet "First" to CSV.
    auto keys = CsvSessionKeys(damaged, csv);
    Set(keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
    Set(keys, QStringLiteral("Sheet"), QStringLiteral("First"));
    Set(keys, QStringLiteral("Header"), QStringLiteral("-1"));
    const QString session = dir.File(QStringLiteral("job.qlx"));
    const QString log = dir.File(QStringLiteral("job.log"));
    WriteSession(session, keys);
    const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    const QString text = Text(log);
    // Warnings do not make the run fail: the exit code stays 0 and the row is still exported. The
    // log is the failure text, as it tells why a run stopped.
    EXPECT_EQ(r.ExitCode, 0) << text.toStdString();
    EXPECT_TRUE(CsvRecords(csv).contains(QStringLiteral(R"(["1", "n1", "3.5"])")))
        << CsvRecords(csv).join(QLatin1Char('\n')).toStdString();
    // A log line is the file's path, then the code with a W before it, then the message.
    EXPECT_TRUE(text.contains(
        damaged + QStringLiteral(": W2002: Sheet \"First\": 1 cells name a cell format that does not exist")))
        << text.toStdString();
    // Code and message are looked for separately, so the wording between them is left open.
    EXPECT_TRUE(text.contains(damaged + QStringLiteral(": W2005: ")) &&
                text.contains(QStringLiteral("merged cells \"A0:B\" ignored")))
        << text.toStdString();
}

// DDE and OLE links and cached values that do not read: each value that can
// not be read is reported and skipped, the others stay.
TEST(XlsxWorkbookModel, DdeAndOleLinksAndUnreadableValues) {
    // The first item caches four values: a number with no type given, a string, a boolean that
    // reads "maybe" and an error. The second item has no values at all.
    const QByteArray dde =
        "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><ddeLink "
        "ddeService=\"Excel\" "
        "ddeTopic=\"C:\\a.xls\"><ddeItems><ddeItem name=\"R1C1\" advise=\"1\"><values rows=\"1\" cols=\"4\">"
        "<value><val>3.5</val></value><value t=\"str\"><val>x</val></value><value t=\"b\"><val>maybe</val></value>"
        "<value t=\"e\"><val>#REF!</val></value></values></ddeItem><ddeItem name=\"StdDocumentName\" ole=\"1\"/>"
        "</ddeItems></ddeLink></externalLink>";
    TXPGDocXLink doc;
    doc.LoadFromBytes(dde);
    TXc12ExternalLink link;
    QStringList warnings;
    // Parsing and filling the model are separate steps. CopyTo takes one function that turns a
    // relationship id into its target and one that receives warnings; the DDE link names no
    // relationship, so the first may return nothing.
    doc.CopyTo(
        link, [](const QString&) { return QString(); }, [&](const QString& w) { warnings << w; });
    EXPECT_TRUE(link.IsDde());
    EXPECT_EQ(link.DdeTopic, QStringLiteral("C:\\a.xls"));
    ASSERT_EQ(link.DdeItems.size(), 2u);
    EXPECT_TRUE(link.DdeItems[0].Advise);
    EXPECT_EQ(link.DdeItems[0].Cols, 4);
    // Cols stays 4 while three values remain, so positions shift after a skipped value: the error
    // was fourth in the file and is Values[2] here. A position in Values is therefore not a column
    // once something was skipped.
    ASSERT_EQ(link.DdeItems[0].Values.size(), 3u);
    EXPECT_EQ(link.DdeItems[0].Values[0].Number, 3.5);
    EXPECT_EQ(link.DdeItems[0].Values[1].String, QStringLiteral("x"));
    EXPECT_EQ(link.DdeItems[0].Values[2].Error, errRef);
    EXPECT_TRUE(link.DdeItems[1].Ole);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Invalid boolean value \"maybe\""))) << warnings[0].toStdString();

    // Here the elements carry the prefix x:, where the DDE text uses a default namespace; both
    // forms must be read alike.
    const QByteArray ole =
        "<x:externalLink xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><x:oleLink r:id=\"rId3\" "
        "progId=\"Word.Document.12\"><x:oleItems><x:oleItem name=\"_123\" icon=\"1\" preferPic=\"true\"/></x:oleItems>"
        "</x:oleLink></x:externalLink>";
    TXPGDocXLink oleDoc;
    oleDoc.LoadFromBytes(ole);
    TXc12ExternalLink oleLink;
    // Only rId3 gives a target, so the Path checked below proves that the r:id attribute reached
    // this function unchanged.
    oleDoc.CopyTo(
        oleLink,
        [](const QString& id) { return id == QLatin1String("rId3") ? QStringLiteral("notes.docx") : QString(); },
        [&](const QString& w) { warnings << w; });
    EXPECT_TRUE(oleLink.IsOle());
    EXPECT_EQ(oleLink.Path, QStringLiteral("notes.docx"));
    EXPECT_EQ(oleLink.ProgId, QStringLiteral("Word.Document.12"));
    ASSERT_EQ(oleLink.OleItems.size(), 1u);
    // Both spellings of true, "1" and "true", are accepted, and an attribute that is not given,
    // here advise, reads as false.
    EXPECT_TRUE(oleLink.OleItems[0].Icon && oleLink.OleItems[0].PreferPic && !oleLink.OleItems[0].Advise);
    // The list is shared with the DDE part above, so a size still at 1 means that the OLE link
    // added no warning.
    EXPECT_EQ(warnings.size(), 1);
}

namespace {

// Puts a fileVersion element with the given attributes first in the workbook part.
const char* const SetFileVersion = R"(
import sys, zipfile, re
src, dst, attrs = sys.argv[1], sys.argv[2], sys.argv[3]
zin, zout = zipfile.ZipFile(src), zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED)
for item in zin.infolist():
    data = zin.read(item.filename)
    if item.filename == 'xl/workbook.xml':
        text = re.sub(r'<fileVersion[^>]*/>', '', data.decode('utf-8'))
        text = re.sub(r'(<workbook[^>]*>)', r'\1<fileVersion %s/>' % attrs, text, count=1)
        data = text.encode('utf-8')
    zout.writestr(item, data)
zout.close()
)";

// Prints all five attributes each time, with None for one that is not there, unlike ReadRecords,
// which leaves such attributes out.
const char* const ReadFileVersion = R"(
import sys, zipfile, xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
v = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/workbook.xml')).find(M + 'fileVersion')
print(','.join('%s=%s' % (n, v.get(n)) for n in ('appName', 'lastEdited', 'lowestEdited', 'rupBuild', 'codeName')))
)";

}  // namespace

// An empty attribute counts as one not given. In the second case appName="" becomes xl and
// lastEdited="" becomes 4, while lowestEdited="6" is kept. codeName has no default and is not
// written unless the file had it. The third case has the element with no attributes.
TEST(XlsxWorkbookModel, FileVersionKeepsTheDefaultsOfWhatTheFileLeavesEmpty) {
    testsupport::TempDir dir;
    const QString made = dir.File(QStringLiteral("made.xlsx"));
    ASSERT_TRUE(MakeBook(made));
    struct TCase {
        const char* Attributes;
        const char* Written;
    } cases[] = {
        {R"(appName="Calc" rupBuild="9303")", "appName=Calc,lastEdited=4,lowestEdited=4,rupBuild=9303,codeName=None"},
        {R"(appName="" lastEdited="" lowestEdited="6" codeName="Book")",
         "appName=xl,lastEdited=4,lowestEdited=6,rupBuild=5246,codeName=Book"},
        {"", "appName=xl,lastEdited=4,lowestEdited=4,rupBuild=5246,codeName=None"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Attributes);
        const QString source = dir.File(QStringLiteral("version.xlsx")), written = dir.File(QStringLiteral("out.xlsx"));
        // Each case uses the same two file names. Removing them first keeps a failed step from
        // passing on the result of the case before.
        QFile::remove(source);
        QFile::remove(written);
        Py(QString::fromLatin1(SetFileVersion), {made, source, QString::fromLatin1(c.Attributes)});
        TXLSComponent5 book;
        book.LoadFromFile(source);
        book.SaveToFile(written);
        EXPECT_EQ(Py(QString::fromLatin1(ReadFileVersion), {written}), QString::fromLatin1(c.Written));
    }
}
