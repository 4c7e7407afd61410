// A workbook made by openpyxl with frozen panes, selections, tab colours,
// fit-to-page and outline settings, protection, print settings and page
// breaks, and a custom view and a data consolidation added to its XML: read
// into the worksheet model, written back unchanged (also with a sheet
// appended), and changed through the worksheet interface; openpyxl reads
// the written files.
#include "spreadsheet/excel/XLSCompanion5.h"
#include "spreadsheet/excel/XLSComponent5.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

#include "XlsxPeerScript.h"

namespace {

using xlsxpeer::ReadFile;
using xlsxpeer::WriteFile;

const QString Script = QStringLiteral(QUORLANE_SHEET_SETTINGS_SCRIPT);

QString RunScript(const QStringList& args) { return xlsxpeer::PeerScriptOutput(Script, args).trimmed(); }

// The lines of openpyxl's reading, each prefixed with its sheet's name.
QStringList SheetLines(const QString& reading) {
    QStringList out;
    QString sheet;
    for (const QString& line : reading.split(u'\n')) {
        if (line.startsWith(QLatin1String("sheet ")))
            sheet = line.mid(6);
        else
            out << sheet + QLatin1String(": ") + line;
    }
    return out;
}

class XlsxSheetSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Made = Dir.filePath(QStringLiteral("made.xlsx"));
        RunScript({QStringLiteral("make"), Made});
        Book.SetFilename(Made);
        Book.LoadFromBytes(ReadFile(Made));
    }
    TXc12DataWorksheet& Sheet(int i) { return *Book.Manager().Worksheets().GetItems(i); }
    QString Save(const QString& name) {
        const QString path = Dir.filePath(name);
        WriteFile(path, Book.SaveToBytes());
        return path;
    }

    QTemporaryDir Dir;
    QString Made;
    TXLSComponent5 Book;
};

TEST_F(XlsxSheetSettings, ViewsPropertiesAndPrintSettingsLandInTheModel) {
    TXc12DataWorksheet& s = Sheet(0);
    ASSERT_EQ(s.SheetViews().Count(), 1);
    const TXc12SheetView& v = *s.SheetViews().GetItems(0);
    EXPECT_EQ(v.ZoomScale, 85);
    EXPECT_FALSE(v.ShowGridLines);
    EXPECT_EQ(v.Pane.XSplit, 1);
    EXPECT_EQ(v.Pane.YSplit, 2);
    EXPECT_EQ(v.Pane.State, 1);       // frozen
    EXPECT_EQ(v.Pane.ActivePane, 0);  // bottomRight
    EXPECT_EQ(CellAreaToRefStr(v.Pane.TopLeftCell), "B3");
    ASSERT_EQ(v.Selections.Count(), 3);
    EXPECT_EQ(v.Selections.GetItems(0)->Pane, 1);  // topRight
    EXPECT_EQ(v.Selections.GetItems(2)->Pane, 0);

    const TXc12SheetPr& pr = s.SheetPr();
    EXPECT_EQ(pr.TabColor.Kind, 2);
    EXPECT_TRUE(pr.PageSetupPr.FitToPage);
    EXPECT_FALSE(pr.OutlinePr.SummaryBelow);
    EXPECT_TRUE(pr.OutlinePr.SummaryRight);

    EXPECT_TRUE(s.SheetProtection().Sheet);
    EXPECT_EQ(s.SheetProtection().Password, 0xDAA7);
    EXPECT_FALSE(s.SheetProtection().FormatColumns);
    EXPECT_EQ(s.PageSetup().Orientation, 2);  // landscape
    EXPECT_EQ(s.PageSetup().PaperSize, 9);
    EXPECT_EQ(s.PageSetup().FitToHeight, 0);
    EXPECT_DOUBLE_EQ(s.PageMargins().Left, 0.4);
    EXPECT_DOUBLE_EQ(s.PageMargins().Top, 1.1);
    EXPECT_TRUE(s.PrintOptions().GridLines);
    EXPECT_EQ(s.HeaderFooter().OddHeader, "&CScores");
    ASSERT_EQ(s.RowBreaks().size(), 1u);
    EXPECT_EQ(s.RowBreaks()[0].Id, 10);

    const TXc12Selection& other = *Sheet(1).SheetViews().GetItems(0)->Selections.GetItems(0);
    EXPECT_EQ(CellAreaToRefStr(other.ActiveCell), "B2");
    EXPECT_EQ(other.Sqref.GetAsText(), "B2:C3");
    EXPECT_FALSE(Sheet(1).SheetProtection().Sheet);
}

TEST_F(XlsxSheetSettings, CustomViewAndConsolidationLandInTheModel) {
    TXc12CustomSheetViews& views = Sheet(0).CustomSheetViews();
    ASSERT_EQ(views.Count(), 1);
    TXc12CustomSheetView& c = *views.GetItems(0);
    EXPECT_EQ(c.Guid, QUuid::fromString(QStringLiteral("{2B1F3C64-5A0D-4E7B-9C1D-0F3A6B7C8D9E}")));
    EXPECT_EQ(c.Scale, 90);
    EXPECT_FALSE(c.ShowGridLines);
    EXPECT_TRUE(c.FitToPage);
    EXPECT_EQ(CellAreaToRefStr(c.TopLeftCell), "A2");
    ASSERT_TRUE(c.HasPane && c.HasSelection && c.HasPageMargins && c.HasPageSetup);
    EXPECT_FALSE(c.HasPrintOptions || c.HasHeaderFooter);
    EXPECT_EQ(c.Pane.XSplit, 1);
    EXPECT_EQ(c.Pane.State, 1);
    EXPECT_EQ(c.Selection.Sqref.GetAsText(), "C4:D5");
    EXPECT_DOUBLE_EQ(c.PageMargins.Top, 1);
    EXPECT_EQ(c.PageSetup.Orientation, 2);
    EXPECT_FALSE(c.AutoFilter().Present);

    const TXc12DataConsolidate& d = Sheet(0).DataConsolidate();
    ASSERT_TRUE(d.Present);
    EXPECT_EQ(d.Function, 0);  // average
    EXPECT_TRUE(d.LeftLabels && d.TopLabels);
    EXPECT_FALSE(d.StartLabels || d.Link);
    ASSERT_EQ(d.DataRefs.Count(), 2);
    EXPECT_EQ(CellAreaToRefStr(d.DataRefs.GetItems(0)->Ref), "A1:B4");
    EXPECT_EQ(d.DataRefs.GetItems(0)->Sheet, "Data");
    EXPECT_EQ(d.DataRefs.GetItems(1)->Name, "Totals");
    EXPECT_FALSE(Sheet(1).DataConsolidate().Present);
    EXPECT_EQ(Sheet(1).CustomSheetViews().Count(), 0);
}

// Written from the model, every settings element comes back as read, in the
// schema's order, with and without a sheet appended; openpyxl reads the same.
TEST_F(XlsxSheetSettings, WrittenBackUnchanged) {
    const QString before = RunScript({QStringLiteral("read"), Made});
    ASSERT_FALSE(before.isEmpty());
    const QString again = Save(QStringLiteral("again.xlsx"));
    EXPECT_EQ(RunScript({QStringLiteral("same"), Made, again}), "ok");
    EXPECT_EQ(RunScript({QStringLiteral("read"), again}), before);

    Book.Add();
    const QString appended = Save(QStringLiteral("appended.xlsx"));
    EXPECT_EQ(RunScript({QStringLiteral("same"), Made, appended}), "ok");
    const QString after = RunScript({QStringLiteral("read"), appended});
    EXPECT_TRUE(after.startsWith(before)) << after.toStdString();
    EXPECT_GT(after.size(), before.size());
}

// Print settings, panes and protection changed through the worksheet
// interface reach the file; every other setting stays as it was.
TEST_F(XlsxSheetSettings, ChangesThroughTheWorksheetInterfaceAreWritten) {
    const QStringList before = SheetLines(RunScript({QStringLiteral("read"), Made}));
    TXLSWorksheet& data = Book.GetItems(0);
    data.PrintSettings().SetOrientation(TXLSOrientation::Portrait);
    data.PrintSettings().SetScale(80);
    TXc12PageMargins m = data.PrintSettings().Margins();
    m.Left = 1.25;
    data.PrintSettings().SetMargins(m);
    data.PrintSettings().HeaderFooter().SetHeader(QStringLiteral("&LChanged"));
    data.Pane().Freeze(2, 0);
    data.Protection().Unprotect();
    TXLSWorksheet& other = Book.GetItems(1);
    other.Pane().Freeze(0, 1);
    other.Protection().Protect(QStringLiteral("pw"));
    const QString hash = QString::number(TXLSSheetProtection::PasswordHash(QStringLiteral("pw")), 16).toUpper();

    const QStringList after = SheetLines(RunScript({QStringLiteral("read"), Save(QStringLiteral("changed.xlsx"))}));
    const QStringList changed{
        QStringLiteral("Data: setup portrait 9 0 None 80"),
        QStringLiteral("Data: margins 1.25 0.75 1.1 1.0 0.5 0.5"),
        QStringLiteral("Data: header None | Page &P"),
        QStringLiteral("Data: freeze C1"),
        QStringLiteral("Data: pane (2.0, None, 'C1', 'topRight', 'frozen')"),
        // The bottom panes are gone: the active pane's selection goes to the
        // top right pane, the bottom left one's to the top left.
        QStringLiteral("Data: selection [('topLeft', 'A1', 'A1'), ('topRight', 'A1', 'A1')]"),
        QStringLiteral("Data: protection False None True True"),
        QStringLiteral("Other: freeze A2"),
        QStringLiteral("Other: pane (None, 1.0, 'A2', 'bottomLeft', 'frozen')"),
        QStringLiteral("Other: protection True %1 True True").arg(hash),
    };
    for (const QString& line : changed)
        EXPECT_TRUE(after.contains(line)) << line.toStdString() << "\n" << after.join(u'\n').toStdString();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        const QString key = before[i].section(u' ', 0, 1);
        const bool expected =
            std::any_of(changed.begin(), changed.end(), [&](const QString& c) { return c.section(u' ', 0, 1) == key; });
        if (!expected) {
            EXPECT_EQ(after[i], before[i]);
        }
    }
}

// The custom view and the data consolidation are written from the model.
TEST_F(XlsxSheetSettings, ChangedCustomViewAndConsolidationAreWritten) {
    Sheet(0).CustomSheetViews().GetItems(0)->Scale = 75;
    Sheet(0).CustomSheetViews().GetItems(0)->HasPageSetup = false;
    Sheet(0).DataConsolidate().Function = 8;  // sum
    Sheet(0).DataConsolidate().DataRefs.Delete(1);
    const QString got = RunScript({QStringLiteral("same"), Made, Save(QStringLiteral("views.xlsx"))});
    const QStringList lines = got.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << got.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("sheet 1: dataConsolidate:"))) << got.toStdString();
    // Read with a function, written with one.
    EXPECT_TRUE(lines[0].section(QLatin1String(" became "), 1).contains(QLatin1String("function=\"sum\"")));
    EXPECT_TRUE(lines[0].section(QLatin1String(" became "), 1).contains(QLatin1String("count=\"1\"")));
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("sheet 1: customSheetViews:"))) << got.toStdString();
    const QString view = lines[1].section(QLatin1String(" became "), 1);
    EXPECT_TRUE(view.contains(QLatin1String("scale=\"75\""))) << view.toStdString();
    EXPECT_FALSE(view.contains(QLatin1String("pageSetup"))) << view.toStdString();
    EXPECT_TRUE(view.contains(QLatin1String("sqref=\"C4:D5\""))) << view.toStdString();
}

// A sheet of every settings element the model holds (pivot selections,
// scenarios, protected ranges, smart tags, web publishing items among them),
// written by hand: read and written back, each element comes back as it was.
TEST(XlsxSheetSettingsFixture, EveryHeldElementComesBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = dir.filePath(QStringLiteral("fixture.xlsx"));
    RunScript({QStringLiteral("fixture"), made});
    TXLSComponent5 book;
    book.SetFilename(made);
    book.LoadFromBytes(ReadFile(made));
    TXc12DataWorksheet& s = *book.Manager().Worksheets().GetItems(0);
    ASSERT_EQ(s.SheetViews().Count(), 2);
    const TXc12PivotSelection& p = *s.SheetViews().GetItems(0)->PivotSelections.GetItems(0);
    EXPECT_EQ(p.PivotArea.Field, -2);
    ASSERT_EQ(p.PivotArea.References.Count(), 1);
    EXPECT_EQ(p.PivotArea.References.GetItems(0)->X, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(p.RelId, "rId9");
    EXPECT_EQ(s.Scenarios().GetItems(0)->InputCells.Count(), 2);
    EXPECT_EQ(s.ProtectedRanges().GetItems(0)->Sqref.GetAsText(), "A1:B2 D4");
    EXPECT_EQ(s.PhoneticPr().Type, 3);  // noConversion
    EXPECT_EQ(s.WebPublishItems().GetItems(0)->SourceRef.GetAsText(), "A1");
    EXPECT_EQ(s.SmartTags().GetItems(0)->GetItems(0)->Properties.GetItems(0)->Val, "v");
    const QString again = dir.filePath(QStringLiteral("again.xlsx"));
    WriteFile(again, book.SaveToBytes());
    EXPECT_EQ(RunScript({QStringLiteral("same"), made, again}), "ok");
}

// Sheets that give their paper by height and width only (A4, then a size of
// its own), read and written back under a workbook whose default paper is
// letter: the A4 sheet is A4 in the model and in the written file, beside the
// measures as read; the other keeps the default and writes no code, as before.
TEST(XlsxSheetSettingsPaper, MeasuresNameThePaper) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = dir.filePath(QStringLiteral("paper.xlsx"));
    RunScript({QStringLiteral("paper"), made});
    TXLSComponent5 book;
    book.Manager().DefaultPaperSize = 1;
    book.SetFilename(made);
    book.LoadFromBytes(ReadFile(made));
    EXPECT_EQ(book.GetItems(0).PrintSettings().GetPaperSize(), 9);
    EXPECT_EQ(book.GetItems(1).PrintSettings().GetPaperSize(), 1);

    const QString again = dir.filePath(QStringLiteral("again.xlsx"));
    WriteFile(again, book.SaveToBytes());
    EXPECT_EQ(RunScript({QStringLiteral("paper-read"), again}).toStdString(),
              "A4: 9 297mm 210mm\nCustom: None 150mm 100mm");
    // LibreOffice reads the same paper from the written file as from the
    // source (it goes by the measures, and saves a code of its own).
    const std::string fromSource = RunScript({QStringLiteral("paper-lo"), made, dir.path()}).toStdString();
    EXPECT_EQ(fromSource, "A4: 9 None None\nCustom: 0 None None");
    EXPECT_EQ(RunScript({QStringLiteral("paper-lo"), again, dir.path()}).toStdString(), fromSource);
}

// The holders a new sheet starts with.
TEST(XlsxSheetSettingsModel, NewHoldersHoldTheSchemaDefaults) {
    TXLSComponent5 book;
    TXc12DataWorksheet& s = *book.Manager().Worksheets().GetItems(0);
    const TXc12SheetView& v = *s.SheetViews().GetItems(0);
    EXPECT_EQ(v.ColorId, 64);
    ASSERT_EQ(v.Selections.Count(), 1);
    EXPECT_TRUE(v.Selections.GetItems(0)->IsDefault());
    EXPECT_EQ(v.PivotSelections.Count(), 0);

    TXc12CustomSheetView& c = *s.CustomSheetViews().Add();
    EXPECT_EQ(c.Scale, 100);
    EXPECT_EQ(c.ColorId, 64);
    EXPECT_TRUE(c.ShowGridLines && c.ShowRowCol && c.OutlineSymbols && c.ZeroValues && c.ShowRuler);
    EXPECT_FALSE(c.AutoFilter().Present);

    TXc12PivotSelection p;
    EXPECT_EQ(p.Pane, 3);
    EXPECT_EQ(p.Axis, 4);
    EXPECT_EQ(p.PivotArea.Type, 1);
    EXPECT_TRUE(p.PivotArea.DataOnly && p.PivotArea.Outline);
    EXPECT_EQ(p.PivotArea.Axis, 4);
    TXc12PivotAreaReference& r = *p.PivotArea.References.Add();
    EXPECT_TRUE(r.Selected);
    EXPECT_TRUE(r.X.empty());

    EXPECT_EQ(s.DataConsolidate().Function, 8);
    EXPECT_FALSE(s.DataConsolidate().Present);
    EXPECT_EQ(s.PhoneticPr().Type, 1);
    EXPECT_EQ(s.PhoneticPr().Alignment, 1);
}

}  // namespace
