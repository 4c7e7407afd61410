// A workbook made by openpyxl with an autofilter and sort state, conditional
// formats of every kind (cell value, formula, colour scale, data bar, icon
// set) and validations: read into the sheet's holders, written back, and
// read by openpyxl the same from both files.
#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSClassFactory5.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

#include "XlsxPeerScript.h"

namespace {

using xlsxpeer::PartOf;
using xlsxpeer::ReadFile;
using xlsxpeer::WriteFile;

const QString Script = QStringLiteral(QUORLANE_SHEET_PARTS_SCRIPT);

QString RunScript(const QString& command, const QString& path) {
    return xlsxpeer::PeerScriptOutput(Script, {command, path}, 120000);
}

void AddNote(TXc12DataWorksheet& s, int col, int row, const QString& text) {
    TXc12Comment* c = s.Comments().Add();
    c->Col = col;
    c->Row = row;
    c->Text = text;
    c->Author = s.Comments().FindOrAddAuthor(QStringLiteral("Quorlane"));
    c->SetDefaultAnchor();
}

void AddTable(TXc12DataWorksheet& s, int id, const QString& name, const QStringList& columns) {
    TXc12Table* t = s.Tables().Add();
    t->Id = id;
    t->Name = t->DisplayName = name;
    t->Ref = MakeCellArea(0, 0, int(columns.size()) - 1, 3);
    t->AutoFilter.Present = true;
    t->AutoFilter.Ref = t->Ref;
    for (int i = 0; i < columns.size(); ++i) {
        TXc12TableColumn* c = t->Columns.Add();
        c->Id = i + 1;
        c->Name = columns[i];
    }
    t->StyleInfo.Present = true;
    t->StyleInfo.Name = QStringLiteral("TableStyleLight9");
}

class XlsxSheetParts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Made = Dir.filePath(QStringLiteral("made.xlsx"));
        RunScript(QStringLiteral("make"), Made);
        Book.SetFilename(Made);
        Book.LoadFromBytes(ReadFile(Made));
    }
    TXc12DataWorksheet& Sheet(int i) { return *Book.Manager().Worksheets().GetItems(i); }

    QTemporaryDir Dir;
    QString Made;
    TXLSComponent5 Book;
};

TEST_F(XlsxSheetParts, FilterAndSortStateLandInTheHolders) {
    TXc12AutoFilter& af = Sheet(0).AutoFilter();
    ASSERT_TRUE(af.Present);
    EXPECT_EQ(CellAreaToRefStr(af.Ref), "A1:D11");
    ASSERT_EQ(af.Count(), 1);
    EXPECT_EQ(af.GetItems(0)->ColId, 3);
    EXPECT_TRUE(af.GetItems(0)->HasFilters);
    EXPECT_EQ(af.GetItems(0)->Filters, QStringList{QStringLiteral("odd")});
    EXPECT_FALSE(af.GetItems(0)->HasTop10);
    ASSERT_TRUE(af.SortState.Present);
    ASSERT_EQ(af.SortState.SortConditions.Count(), 1);
    EXPECT_TRUE(af.SortState.SortConditions.GetItems(0)->Descending);
    EXPECT_EQ(CellAreaToRefStr(af.SortState.SortConditions.GetItems(0)->Ref), "C2:C11");
    // The other sheet has none.
    EXPECT_FALSE(Sheet(1).AutoFilter().Present);
}

TEST_F(XlsxSheetParts, RulesOfEveryKindLandInTheHolders) {
    TXc12ConditionalFormattings& cfs = Sheet(0).ConditionalFormats();
    ASSERT_EQ(cfs.Count(), 4);  // openpyxl groups the rules by range
    struct TSeen {
        QString Sqref;
        int Priority;
        int Formulas;
        bool Scale, Bar, Icons;
    };
    std::vector<TSeen> seen;
    for (int i = 0; i < cfs.Count(); ++i)
        for (int j = 0; j < cfs.GetItems(i)->CfRules.Count(); ++j) {
            const TXc12CfRule& r = *cfs.GetItems(i)->CfRules.GetItems(j);
            seen.push_back({cfs.GetItems(i)->Sqref.GetAsText(), r.Priority, r.FormulaCount(), r.ColorScale.Present,
                            r.DataBar.Present, r.IconSet.Present});
            if (r.ColorScale.Present) {
                EXPECT_EQ(r.ColorScale.Cfvos.Count(), 3);
                ASSERT_EQ(r.ColorScale.Colors.Count(), 3);
                EXPECT_EQ(r.ColorScale.Colors.GetItems(0).Kind, 2);
                EXPECT_EQ(r.ColorScale.Cfvos.GetItems(1)->Val, "50");
            }
            if (r.DataBar.Present) {
                EXPECT_EQ(r.DataBar.Color.Kind, 2);
            }
            if (r.IconSet.Present) {
                EXPECT_EQ(r.IconSet.IconSet, 0);  // 3Arrows
                EXPECT_FALSE(r.IconSet.ShowValue);
                EXPECT_EQ(r.IconSet.Cfvos.Count(), 3);
            }
            if (r.Priority == 1) {
                EXPECT_EQ(r.GetFormulas(0), "10");
                EXPECT_GE(r.DxfId, 0);
            }
            if (r.Priority == 5) {
                EXPECT_TRUE(r.StopIfTrue);
            }
        }
    ASSERT_EQ(seen.size(), 5u);
    int scales = 0, bars = 0, icons = 0;
    for (const TSeen& s : seen) {
        scales += s.Scale;
        bars += s.Bar;
        icons += s.Icons;
        if (s.Icons) {
            EXPECT_EQ(s.Sqref, "A2:A11 C2:C3");
        }
    }
    EXPECT_EQ(scales, 1);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(icons, 1);
}

TEST_F(XlsxSheetParts, ValidationsLandInTheHolders) {
    TXc12DataValidations& dvs = Sheet(0).DataValidations();
    ASSERT_EQ(dvs.Count(), 2);
    const TXc12DataValidation& list = *dvs.GetItems(0);
    EXPECT_EQ(list.Type, 3);  // list
    EXPECT_EQ(list.Formula1, "\"odd,even\"");
    EXPECT_TRUE(list.AllowBlank);
    EXPECT_EQ(list.Error, "Pick one");
    EXPECT_EQ(list.Sqref.GetAsText(), "D2:D11");
    const TXc12DataValidation& whole = *dvs.GetItems(1);
    EXPECT_EQ(whole.Type, 1);  // whole
    EXPECT_EQ(whole.Formula2, "100");
    EXPECT_TRUE(whole.HasFormula2);
    EXPECT_EQ(whole.Prompt, "1 to 100");
    EXPECT_EQ(whole.Sqref.Count(), 3);
    EXPECT_EQ(whole.Sqref.GetAsText(), "A2:A11 E2:E4 G7");
}

// openpyxl reads the same filters, rules, validations, comment and table from
// the written files, with and without a sheet appended, as from the original.
TEST_F(XlsxSheetParts, WrittenBackOpenpyxlReadsTheSame) {
    const QString before = RunScript(QStringLiteral("read"), Made);
    ASSERT_FALSE(before.isEmpty());
    const QString again = Dir.filePath(QStringLiteral("again.xlsx"));
    WriteFile(again, Book.SaveToBytes());
    EXPECT_EQ(RunScript(QStringLiteral("read"), again), before);

    Book.Add();
    const QString appended = Dir.filePath(QStringLiteral("appended.xlsx"));
    WriteFile(appended, Book.SaveToBytes());
    const QString after = RunScript(QStringLiteral("read"), appended);
    EXPECT_TRUE(after.startsWith(before)) << after.toStdString();
    EXPECT_GT(after.size(), before.size());
}

// A change made through the holders reaches the file.
TEST_F(XlsxSheetParts, ChangedHoldersAreWritten) {
    TXc12DataValidation& v = *Sheet(0).DataValidations().GetItems(1);
    v.Formula2 = QStringLiteral("50");
    v.Prompt = QStringLiteral("1 to 50");
    Sheet(0).AutoFilter().GetItems(0)->Filters = QStringList{QStringLiteral("even")};
    Sheet(0).ConditionalFormats().Delete(0);  // C2:C11: the cell-value rule and the data bar
    const QString path = Dir.filePath(QStringLiteral("changed.xlsx"));
    WriteFile(path, Book.SaveToBytes());
    const QString got = RunScript(QStringLiteral("read"), path);
    EXPECT_TRUE(got.contains(QStringLiteral("'1', '50', False, True, None, None, '1 to 50'"))) << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("filter A1:D11 [(3, ['even'])]"))) << got.toStdString();
    EXPECT_EQ(got.count(QStringLiteral("rule ")), 3) << got.toStdString();
}

// An index removed from a holder read from the file is not written.
TEST_F(XlsxSheetParts, RemovedIndexIsNotWritten) {
    TXc12ConditionalFormattings& cfs = Sheet(0).ConditionalFormats();
    TXc12CfRule* first = nullptr;
    for (int i = 0; i < cfs.Count(); ++i)
        for (int j = 0; j < cfs.GetItems(i)->CfRules.Count(); ++j)
            if (cfs.GetItems(i)->CfRules.GetItems(j)->Priority == 1)
                first = cfs.GetItems(i)->CfRules.GetItems(j);
    ASSERT_NE(first, nullptr);
    ASSERT_GE(first->DxfId, 0);
    const QString before = RunScript(QStringLiteral("read"), Made);
    const QString kept = QStringLiteral("['10'], 1, %1, ").arg(first->DxfId);
    ASSERT_TRUE(before.contains(kept)) << before.toStdString();
    first->DxfId = -1;
    const QString path = Dir.filePath(QStringLiteral("removed.xlsx"));
    WriteFile(path, Book.SaveToBytes());
    const QString got = RunScript(QStringLiteral("read"), path);
    EXPECT_TRUE(got.contains(QStringLiteral("['10'], 1, None, "))) << got.toStdString();
    EXPECT_EQ(QString(got).replace(QStringLiteral("['10'], 1, None, "), kept), before);
}

}  // namespace

// The component's factory makes the workbook layer's classes for what a read adds.
TEST_F(XlsxSheetParts, ComponentFactoryMakesTheWorkbookLayerClasses) {
    TXc12DataWorksheet& s = Sheet(0);
    EXPECT_NE(dynamic_cast<TXLSAutofilter*>(&s.AutoFilter()), nullptr);
    EXPECT_NE(dynamic_cast<TXLSAutofilterColumn*>(s.AutoFilter().GetItems(0)), nullptr);
    EXPECT_NE(dynamic_cast<TXLSConditionalFormats*>(&s.ConditionalFormats()), nullptr);
    EXPECT_NE(dynamic_cast<TXLSConditionalFormat*>(s.ConditionalFormats().GetItems(0)), nullptr);
    EXPECT_NE(dynamic_cast<TXLSDataValidations*>(&s.DataValidations()), nullptr);
    EXPECT_NE(dynamic_cast<TXLSDataValidation*>(s.DataValidations().GetItems(0)), nullptr);
    EXPECT_NE(dynamic_cast<TXLSMergedCells*>(&s.MergedCells()), nullptr);
    EXPECT_NE(dynamic_cast<TXLSHyperlinks*>(&s.Hyperlinks()), nullptr);
    EXPECT_NE(dynamic_cast<TXLSHyperlink*>(s.Hyperlinks().AddHyperlink()), nullptr);
}

TEST_F(XlsxSheetParts, TablePartsLandInTheHoldersAndChangesAreWritten) {
    ASSERT_EQ(Sheet(0).Tables().Count(), 0);
    TXc12Tables& tables = Sheet(1).Tables();
    ASSERT_EQ(tables.Count(), 1);
    TXc12Table& t = *tables.GetItems(tables.Find(QStringLiteral("scores")));
    EXPECT_EQ(t.DisplayName, "Scores");
    EXPECT_EQ(CellAreaToRefStr(t.Ref), "A1:B4");
    ASSERT_EQ(t.Columns.Count(), 2);
    EXPECT_EQ(t.Columns.GetItems(1)->Name, "Points");
    EXPECT_TRUE(t.StyleInfo.Present);
    EXPECT_EQ(t.StyleInfo.Name, "TableStyleMedium9");
    EXPECT_TRUE(t.StyleInfo.ShowRowStripes);
    EXPECT_TRUE(t.AutoFilter.Present);  // openpyxl gives each table a filter over its area

    t.StyleInfo.Name = QStringLiteral("TableStyleLight1");
    const QString path = Dir.filePath(QStringLiteral("table.xlsx"));
    WriteFile(path, Book.SaveToBytes());
    const QString got = RunScript(QStringLiteral("read"), path);
    EXPECT_TRUE(got.contains(QStringLiteral("table Scores A1:B4 ['Who', 'Points'] TableStyleLight1")))
        << got.toStdString();

    // A table taken out of the model leaves neither its part nor its reference.
    tables.Delete(0);
    const QString none = Dir.filePath(QStringLiteral("notable.xlsx"));
    WriteFile(none, Book.SaveToBytes());
    const QString left = RunScript(QStringLiteral("read"), none);
    EXPECT_FALSE(left.contains(QStringLiteral("table "))) << left.toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("sheet Table"))) << left.toStdString();
}

// The comment and its note shape land in the holders; a moved, an added and
// a changed comment reach the comments part and the VML drawing.
TEST_F(XlsxSheetParts, CommentsLandInTheHoldersAndChangesAreWritten) {
    TXc12Comments& comments = Sheet(0).Comments();
    ASSERT_EQ(comments.Count(), 1);
    TXc12Comment& c = *comments.GetItems(0);
    EXPECT_EQ(c.Col, 1);
    EXPECT_EQ(c.Row, 1);
    EXPECT_EQ(c.Text, "A note on n1");
    ASSERT_NE(c.Author, nullptr);
    EXPECT_EQ(c.Author->Name, "Tester");
    ASSERT_NE(c.Shape, nullptr);                                   // taken out of the VML drawing
    EXPECT_TRUE(c.Shape->Name.endsWith(QLatin1String(":shape")));  // openpyxl binds its own prefixes
    EXPECT_EQ(Sheet(1).Comments().Count(), 0);

    c.Text = QStringLiteral("Changed note");
    TXc12Comment* added = comments.Add();
    added->Col = 3;
    added->Row = 4;
    added->Text = QStringLiteral("Added note");
    added->Author = comments.FindOrAddAuthor(QStringLiteral("Second"));
    added->SetDefaultAnchor();
    const QString path = Dir.filePath(QStringLiteral("comments.xlsx"));
    WriteFile(path, Book.SaveToBytes());
    const QString got = RunScript(QStringLiteral("read"), path);
    EXPECT_TRUE(got.contains(QStringLiteral("comment B2 Changed note Tester\ncomment D5 Added note Second\n")))
        << got.toStdString();

    // Read back by the reader: both notes have their shape.
    TXLSComponent5 again;
    again.LoadFromBytes(ReadFile(path));
    TXc12Comments& back = again.Manager().Worksheets().GetItems(0)->Comments();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_NE(back.GetItems(0)->Shape, nullptr);
    EXPECT_NE(back.GetItems(1)->Shape, nullptr);
    EXPECT_EQ(back.GetItems(1)->Anchor[0], 4);
}

// A comment whose sheet has no note shapes gets one beside its cell, its
// offsets in pixels at the resolution the style sheet gives.
TEST_F(XlsxSheetParts, CommentWithoutNoteShapeIsSizedAtTheResolution) {
    const QString bare = Dir.filePath(QStringLiteral("bare.xlsx"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import re, sys, zipfile\n"
                            "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w')\n"
                            "for n in src.namelist():\n"
                            "    d = src.read(n)\n"
                            "    if n == 'xl/worksheets/sheet1.xml': d = re.sub(rb'<legacyDrawing[^>]*/>', b'', d)\n"
                            "    if n == 'xl/worksheets/_rels/sheet1.xml.rels':\n"
                            "        d = re.sub(rb'<Relationship[^>]*vmlDrawing[^>]*/>', b'', d)\n"
                            "    if not n.endswith('.vml'): dst.writestr(n, d)\n"),
             Made, bare});
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    TXLSComponent5 book;
    book.Manager().StyleSheet().OnResolution = [](int& x, int& y) {
        x = 192;
        y = 144;
    };
    book.LoadFromBytes(ReadFile(bare));
    TXc12Comments& comments = book.Manager().Worksheets().GetItems(0)->Comments();
    ASSERT_EQ(comments.Count(), 1);
    const TXc12Comment& c = *comments.GetItems(0);
    EXPECT_EQ(c.Shape, nullptr);
    EXPECT_EQ(std::vector<int>(c.Anchor, c.Anchor + 8), (std::vector<int>{2, 30, 0, 15, 4, 62, 4, 14}));
}

// The same workbook saved again by LibreOffice, in its own form (rules with
// extensions, a comment without author name): read into the holders and
// written back, openpyxl reads the same from both.
TEST(XlsxSheetPartsLibreOffice, ReadIntoHoldersAndWrittenBackTheSame) {
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("lo.xlsx"));
    RunScript(QStringLiteral("lo"), made);
    TXLSComponent5 book;
    book.LoadFromBytes(ReadFile(made));
    TXc12DataWorksheet& s = *book.Manager().Worksheets().GetItems(0);
    EXPECT_TRUE(s.AutoFilter().Present);
    EXPECT_EQ(s.AutoFilter().Count(), 1);
    int rules = 0;
    for (int i = 0; i < s.ConditionalFormats().Count(); ++i)
        rules += s.ConditionalFormats().GetItems(i)->CfRules.Count();
    EXPECT_EQ(rules, 5);
    EXPECT_EQ(s.DataValidations().Count(), 2);
    ASSERT_EQ(s.Comments().Count(), 1);
    EXPECT_EQ(s.Comments().GetItems(0)->Text, "A note on n1");
    EXPECT_NE(s.Comments().GetItems(0)->Shape, nullptr);
    EXPECT_EQ(book.Manager().Worksheets().GetItems(1)->Tables().Count(), 1);

    const QString before = RunScript(QStringLiteral("read"), made);
    ASSERT_FALSE(before.isEmpty());
    const QString again = dir.filePath(QStringLiteral("again.xlsx"));
    WriteFile(again, book.SaveToBytes());
    EXPECT_EQ(RunScript(QStringLiteral("read"), again), before);
}

// Comments and tables given to sheets that were read without them, and to a
// new workbook, get parts of their own.
TEST_F(XlsxSheetParts, NewCommentsAndTablesGetPartsOfTheirOwn) {
    AddNote(Sheet(1), 2, 0, QStringLiteral("New note"));
    AddTable(Sheet(0), 7, QStringLiteral("Ids"),
             {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Score"), QStringLiteral("Group")});
    const QString path = Dir.filePath(QStringLiteral("new.xlsx"));
    WriteFile(path, Book.SaveToBytes());
    QString got = RunScript(QStringLiteral("read"), path);
    EXPECT_TRUE(got.contains(QStringLiteral(
        "comment B2 A note on n1 Tester\ntable Ids A1:D4 ['Id', 'Name', 'Score', 'Group'] TableStyleLight9\n")))
        << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("comment C1 New note Quorlane\ntable Scores A1:B4"))) << got.toStdString();
    // Written twice, the same.
    EXPECT_EQ(RunScript(QStringLiteral("read"), (WriteFile(path, Book.SaveToBytes()), path)), got);

    // A new workbook.
    TXLSComponent5 fresh;
    fresh.Clear(1);
    TXc12DataWorksheet& s = *fresh.Manager().Worksheets().GetItems(0);
    AddNote(s, 0, 0, QStringLiteral("First"));
    AddNote(s, 1, 5, QStringLiteral("Second"));
    AddTable(s, 1, QStringLiteral("Fresh"), {QStringLiteral("A"), QStringLiteral("B")});
    for (int c = 0; c < 2; ++c)
        s.Cells().StoreString(c, 0, 0, c == 0 ? QStringLiteral("A") : QStringLiteral("B"));
    const QString made = Dir.filePath(QStringLiteral("fresh.xlsx"));
    WriteFile(made, fresh.SaveToBytes());
    got = RunScript(QStringLiteral("read"), made);
    EXPECT_TRUE(got.contains(QStringLiteral(
        "comment A1 First Quorlane\ncomment B6 Second Quorlane\ntable Fresh A1:B4 ['A', 'B'] TableStyleLight9")))
        << got.toStdString();
    // LibreOffice opens it with both notes and the table (it keeps no author names or table styles).
    got = RunScript(QStringLiteral("loread"), made);
    EXPECT_TRUE(got.contains(QStringLiteral("comment A1 First  \ncomment B6 Second  \ntable Fresh A1:B4 ['A', 'B']")))
        << got.toStdString();
}

// A sheet read with its table parts counted keeps the count true to its parts
// when the write adds a table and, with the sheet's first comment, a drawing.
TEST_F(XlsxSheetParts, TablePartsCountFollowsTheTablesWhenACommentDrawingIsAdded) {
    const QByteArray read = PartOf(ReadFile(Made), QStringLiteral("xl/worksheets/sheet2.xml"));
    ASSERT_TRUE(read.contains("<tableParts count=\"1\">")) << read.toStdString();
    AddTable(Sheet(1), 7, QStringLiteral("Ids"), {QStringLiteral("Id"), QStringLiteral("Name")});
    AddNote(Sheet(1), 2, 0, QStringLiteral("New note"));
    const QByteArray sheet = PartOf(Book.SaveToBytes(), QStringLiteral("xl/worksheets/sheet2.xml"));
    EXPECT_EQ(sheet.count("<tablePart "), 2) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<tableParts count=\"2\"")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<legacyDrawing ")) << sheet.toStdString();
}

namespace {

// An entry of a package as stored, its line breaks kept; empty when the package lacks it.
QByteArray RawEntry(const QByteArray& package, const QString& name) {
    QByteArray bytes = package;
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TOPC_XLSX r;
    r.OpenRead(b);
    return r.Archive()->IndexOf(name) < 0 ? QByteArray() : r.Archive()->ReadEntry(name);
}

}  // namespace

// Every kind of part a sheet has beside its own (drawing, picture, chart and
// its style parts, note and its shapes, table and its query table, printer
// settings) is read as the package holds it; the printer settings reach the
// page setups of the sheet and of its custom view, and the parts written from the bytes read come out unchanged.
TEST(XlsxSheetPartsOpened, EveryPartOfASheetReadAsThePackageHoldsIt) {
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("every.xlsx"));
    const QStringList names = RunScript(QStringLiteral("every"), made).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(names.size(), 10) << names.join(QLatin1Char(' ')).toStdString();
    const QByteArray source = ReadFile(made);
    TXLSComponent5 book;
    book.LoadFromBytes(source);
    TXc12DataWorksheet& data = *book.Manager().Worksheets().GetItems(0);
    TXc12DataWorksheet& table = *book.Manager().Worksheets().GetItems(1);

    const QByteArray printer = RawEntry(source, QStringLiteral("xl/printerSettings/printerSettings1.bin"));
    ASSERT_EQ(printer.size(), 768);
    EXPECT_EQ(data.PageSetup().RelId, "rIdP9");
    EXPECT_EQ(data.PageSetup().PrinterSettings, printer);
    ASSERT_EQ(data.CustomSheetViews().Count(), 1);
    EXPECT_EQ(data.CustomSheetViews().GetItems(0)->PageSetup.PrinterSettings, printer);
    EXPECT_TRUE(table.PageSetup().PrinterSettings.isEmpty());
    EXPECT_EQ(data.Comments().Count(), 1);
    EXPECT_EQ(table.Tables().Count(), 1);

    auto* kept = dynamic_cast<TXLSXKeptSheet*>(data.Kept.get());
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->Parts, nullptr);
    for (const QString& name : names) {
        const TXLSKeptPart* part = kept->Parts->Find(name);
        ASSERT_NE(part, nullptr) << name.toStdString();
        EXPECT_EQ(part->Data, RawEntry(source, name)) << name.toStdString();
    }

    const QByteArray written = book.SaveToBytes();
    for (const char* name :
         {"xl/media/image1.png", "xl/charts/chart1.xml", "xl/charts/colors1.xml", "xl/charts/style1.xml",
          "xl/printerSettings/printerSettings1.bin", "xl/queryTables/queryTable1.xml"})
        EXPECT_EQ(RawEntry(written, QString::fromLatin1(name)), RawEntry(source, QString::fromLatin1(name))) << name;
    const QString again = dir.filePath(QStringLiteral("again.xlsx"));
    WriteFile(again, written);
    EXPECT_EQ(RunScript(QStringLiteral("drawn"), again).trimmed().toStdString(),
              "sheet Data pictures 1 charts 1\nsheet Table pictures 0 charts 0");
    const QString got = RunScript(QStringLiteral("read"), again);
    EXPECT_TRUE(got.contains(QStringLiteral("comment A2 A note Tester"))) << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("table Scores A1:B3"))) << got.toStdString();
}

// Parts the relationships name but the archive lacks, and a relationship
// whose id an earlier one of another kind took, end no read: each missing
// part is warned of, and what hangs beside it is kept as read.
TEST(XlsxSheetPartsOpened, PartsMissingFromTheArchiveAreWarnedOfAndTheRestKept) {
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("every.xlsx"));
    RunScript(QStringLiteral("every"), made);
    const QStringList missing{QStringLiteral("xl/charts/style1.xml"),
                              QStringLiteral("xl/printerSettings/printerSettings1.bin"),
                              QStringLiteral("xl/queryTables/queryTable1.xml")};
    const QString holed = dir.filePath(QStringLiteral("holed.xlsx"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("import sys, zipfile\n"
                                       "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w')\n"
                                       "for n in src.namelist():\n"
                                       "    d = src.read(n)\n"
                                       "    if n == 'xl/worksheets/_rels/sheet1.xml.rels':\n"
                                       "        d = d.replace(b'</Relationships>', b'<Relationship Id=\"rId1\" "
                                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                       "vmlDrawing\" Target=\"../comments/comment1.xml\"/></Relationships>')\n"
                                       "    if n not in sys.argv[3:]: dst.writestr(n, d)\n"),
                        made, holed} +
                missing);
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    const QByteArray source = ReadFile(holed);
    TXLSComponent5 book;
    QStringList warnings;
    book.OnWarning = [&warnings](int, const QString& text) { warnings << text; };
    book.LoadFromBytes(source);
    for (const QString& name : missing)
        EXPECT_TRUE(warnings.join(QLatin1Char('\n')).contains(QStringLiteral("Part \"%1\" named by").arg(name)))
            << name.toStdString() << ": " << warnings.join(QLatin1Char('\n')).toStdString();

    TXc12DataWorksheet& data = *book.Manager().Worksheets().GetItems(0);
    EXPECT_TRUE(data.PageSetup().PrinterSettings.isEmpty());
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(data.Kept.get());
    ASSERT_TRUE(kept && kept->Parts);
    for (const char* name : {"xl/charts/chart1.xml", "xl/charts/colors1.xml", "xl/media/image1.png"}) {
        const TXLSKeptPart* part = kept->Parts->Find(QString::fromLatin1(name));
        ASSERT_NE(part, nullptr) << name;
        EXPECT_EQ(part->Data, RawEntry(source, QString::fromLatin1(name))) << name;
    }
    EXPECT_EQ(book.Manager().Worksheets().GetItems(1)->Tables().Count(), 1);
}
