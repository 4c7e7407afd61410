// Differential formats, table styles, recently used colours and gradient
// fills of workbooks made by openpyxl and xlsxwriter: read into the style
// sheet, written from it (also with a sheet of new cell formats appended), and
// read the same by openpyxl and, after it saves them again, by LibreOffice.
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/excel/XLSRange5.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "XlsxPeerScript.h"

namespace xlsx_styles_test {

using xlsxpeer::ReadFile;
using xlsxpeer::WriteFile;

const QString Script = QStringLiteral(QUORLANE_STYLES_SCRIPT);

QString RunScript(const QStringList& args) { return xlsxpeer::PeerScriptOutput(Script, args); }

// What the script reads of a workbook, for comparing.
std::string Reading(const QString& path) { return RunScript({QStringLiteral("read"), path}).toStdString(); }

class XlsxStyles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Names = RunScript({QStringLiteral("make"), Dir.path()}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(Names.size(), 2);
    }
    QString Made(const QString& name) const { return Dir.filePath(name + QStringLiteral(".xlsx")); }

    QTemporaryDir Dir;
    QStringList Names;
};

TEST_F(XlsxStyles, DifferentialFormatsAndTableStylesLandInTheStyleSheet) {
    TXLSComponent5 book;
    book.LoadFromBytes(ReadFile(Made(QStringLiteral("openpyxl"))));
    TXc12DataStyleSheet& ss = book.Manager().StyleSheet();
    ASSERT_EQ(ss.DXFs().Count(), 5);

    // A rule's format: a bold red font and a fill that gives only its colour.
    const TXc12DXF& red = *ss.DXFs().GetItems(2);
    ASSERT_TRUE(red.GetFont() && red.GetFill());
    EXPECT_TRUE(red.GetFont()->GetStyle() & xfsBold);
    EXPECT_EQ(red.GetFont()->GetColor().Kind, 2);
    EXPECT_EQ(red.GetFont()->GetColor().ARGB, 0x009C0006u);
    EXPECT_TRUE(red.GetFont()->GetName().isEmpty());
    EXPECT_FALSE(red.GetFillPatternGiven());
    EXPECT_EQ(red.GetFill()->GetBgColor().ARGB, 0x00FFC7CEu);
    EXPECT_EQ(red.GetFill()->GetFgColor().Kind, 4);
    EXPECT_FALSE(red.HasProtection() || red.GetBorder() || red.GetNumberFormat() || red.GetAlignment());

    // Bold turned off, a theme colour, two border sides, a number format,
    // alignment and protection.
    const TXc12DXF& mixed = *ss.DXFs().GetItems(3);
    ASSERT_TRUE(mixed.GetFont() && mixed.GetBorder() && mixed.GetNumberFormat() && mixed.GetAlignment());
    EXPECT_EQ(mixed.GetFont()->GetStyle(), xfsItalic);
    EXPECT_EQ(mixed.GetFontStyleGiven(), xfsBold | xfsItalic);
    EXPECT_EQ(mixed.GetFont()->GetColor().Kind, 3);
    EXPECT_DOUBLE_EQ(mixed.GetFont()->GetColor().Tint, -0.25);
    EXPECT_EQ(mixed.GetBorder()->GetLine(TXc12Border::Left).Style, cbsThin);
    EXPECT_EQ(mixed.GetBorder()->GetLine(TXc12Border::Bottom).Style, cbsDouble);
    EXPECT_EQ(mixed.GetBorder()->GetLine(TXc12Border::Bottom).Color.Kind, 4);
    EXPECT_EQ(mixed.GetBorderSidesGiven(), 1 | 8);
    EXPECT_EQ(mixed.GetNumberFormat()->GetFormatCode(), QStringLiteral("0.000"));
    EXPECT_EQ(mixed.GetNumberFormat()->Index, 170);
    EXPECT_EQ(mixed.GetAlignment()->GetHorizAlignment(), 2);  // center
    ASSERT_TRUE(mixed.HasProtection());
    EXPECT_EQ(mixed.GetProtection(), 0);

    // The workbook's table style names its formats as objects.
    TXc12TableStyles& ts = ss.TableStyles();
    EXPECT_EQ(ts.DefaultTableStyle, QStringLiteral("TableStyleMedium9"));
    EXPECT_EQ(ts.DefaultPivotStyle, QStringLiteral("PivotStyleLight16"));
    ASSERT_EQ(ts.Count(), 1);
    TXc12TableStyle& house = *ts.GetItems(0);
    EXPECT_EQ(house.GetName(), QStringLiteral("House"));
    EXPECT_FALSE(house.GetPivot());
    EXPECT_TRUE(house.GetTable());
    ASSERT_EQ(house.GetElements().Count(), 3);
    EXPECT_EQ(house.GetElements().GetItems(0)->GetDXF(), ss.DXFs().GetItems(0));
    EXPECT_EQ(house.GetElements().GetItems(1)->GetType(), 1);  // headerRow
    EXPECT_EQ(house.GetElements().GetItems(2)->GetDXF(), ss.DXFs().GetItems(1));
    EXPECT_EQ(house.GetElements().GetItems(2)->GetSize(), 2);

    // Recently used colours of each kind, and the cells' gradient fills.
    ASSERT_EQ(ss.MruColors().Count(), 3);
    EXPECT_EQ(ss.MruColors().GetItems(0)->GetColor().Kind, 2);
    EXPECT_EQ(ss.MruColors().GetItems(1)->GetColor().Kind, 3);
    EXPECT_EQ(ss.MruColors().GetItems(2)->GetColor().Kind, 1);
    int gradients = 0;
    for (int i = 0; i < ss.Fills().Count(); ++i)
        if (ss.Fills().GetItems(i)->GetIsGradient())
            ++gradients;
    EXPECT_EQ(gradients, 3);

    // A format added through the model is written after the file's own, which
    // keep their places; a table style element naming it gets its position.
    TXc12DXF* added = ss.DXFs().Add();
    added->CreateFont()->SetStyle(xfsStrikeOut);
    TXc12Color none;
    none.Kind = 4;
    added->GetFont()->SetColor(none);
    house.GetElements().GetItems(0)->SetDXF(added);
    const QString path = Dir.filePath(QStringLiteral("changed.xlsx"));
    WriteFile(path, book.SaveToBytes());
    const QString got = RunScript({QStringLiteral("read"), path});
    EXPECT_TRUE(got.contains(QStringLiteral("dxf 5 <dxf><font><strike val=\"1\" /></font></dxf>")))
        << got.toStdString();
    EXPECT_TRUE(
        got.contains(QStringLiteral("table style House pivot False table None [('wholeTable', None, "
                                    "'<dxf><font><strike val=\"1\" /></font></dxf>')")))
        << got.toStdString();
    const QString before = RunScript({QStringLiteral("read"), Made(QStringLiteral("openpyxl"))});
    for (const QString& line : before.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("rule ")) || line.startsWith(QStringLiteral("dxf "))) {
            EXPECT_TRUE(got.contains(line)) << line.toStdString();
        }
    }
}

// A table is found by its name in any case on the sheet that holds it.
TEST_F(XlsxStyles, FindTableSearchesEverySheet) {
    TXLSComponent5 book;
    book.LoadFromBytes(ReadFile(Made(QStringLiteral("openpyxl"))));
    TXc12Manager& m = book.Manager();
    TXc12Tables* tables = nullptr;
    int sheet = -1;
    EXPECT_EQ(m.FindTable(QStringLiteral("sCORES"), &tables, &sheet), 0);
    EXPECT_EQ(sheet, 1);
    ASSERT_EQ(tables, &m.Worksheets().GetItems(1)->Tables());
    EXPECT_EQ(tables->GetItems(0)->DisplayName, QStringLiteral("Scores"));
    EXPECT_EQ(m.FindTable(QStringLiteral("Score"), &tables, &sheet), -1);
    EXPECT_EQ(tables, nullptr);
    EXPECT_EQ(sheet, -1);
    EXPECT_EQ(m.FindTable(QStringLiteral("scores")), 0);
}

// Written back as read, and with a sheet appended whose cells take new fonts,
// fills and cell formats: openpyxl reads the same differential formats, rules,
// table styles and colours from all three; LibreOffice, saving each again,
// makes the same of them.
TEST_F(XlsxStyles, WrittenBackPeersReadTheSame) {
    const QString lo = Dir.filePath(QStringLiteral("lo"));
    ASSERT_TRUE(QDir().mkpath(lo));
    QStringList toConvert;
    for (const QString& name : Names) {
        SCOPED_TRACE(name.toStdString());
        const QString made = Made(name);
        const QString before = RunScript({QStringLiteral("read"), made});
        ASSERT_TRUE(before.contains(QStringLiteral("rule "))) << before.toStdString();
        TXLSComponent5 book;
        book.LoadFromBytes(ReadFile(made));
        const QString again = Dir.filePath(name + QStringLiteral("_again.xlsx"));
        WriteFile(again, book.SaveToBytes());
        EXPECT_EQ(Reading(again), before.toStdString());

        book.Add();
        TXLSWorksheet& ws = book.GetItems(book.GetCount() - 1);
        book.CmdFormat().BeginEdit();
        book.CmdFormat().SetBold(true);
        book.CmdFormat().SetFontColor(0x3366FF);
        book.CmdFormat().SetFillColor(0xCCFFCC);
        const int xf = book.CmdFormat().Apply();
        ws.SetAsString(0, 0, QStringLiteral("appended"));
        ws.Range(0, 0, 0, 0).SetXF(xf);
        const QString appended = Dir.filePath(name + QStringLiteral("_appended.xlsx"));
        WriteFile(appended, book.SaveToBytes());
        EXPECT_EQ(Reading(appended), before.toStdString());
        toConvert << made << again << appended;
    }
    RunScript(QStringList{QStringLiteral("lo"), lo} + toConvert);
    for (const QString& name : Names) {
        SCOPED_TRACE(name.toStdString());
        const QString before =
            RunScript({QStringLiteral("read"), lo + QLatin1Char('/') + name + QStringLiteral(".xlsx")});
        ASSERT_TRUE(before.contains(QStringLiteral("rule "))) << before.toStdString();
        EXPECT_EQ(Reading(lo + QLatin1Char('/') + name + QStringLiteral("_again.xlsx")), before.toStdString());
        EXPECT_EQ(Reading(lo + QLatin1Char('/') + name + QStringLiteral("_appended.xlsx")), before.toStdString());
    }
}

}  // namespace xlsx_styles_test

namespace xlsx_styles_test {

// Fonts, fills, borders and a cell format that nothing uses leave the style
// sheet at a write (the last record of each list stays); what cells, a column,
// a cell style and the runs of a rich string use stays, and every cell looks
// the same to openpyxl and, saved again by LibreOffice, alike.
TEST(XlsxStylesUnused, GoAtAWriteWhileUsedOnesStay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("unused.xlsx"));
    RunScript({QStringLiteral("unused"), source});
    const QString before = RunScript({QStringLiteral("styles"), source});
    ASSERT_TRUE(before.contains(QStringLiteral("font Papyrus"))) << before.toStdString();
    TXLSComponent5 book;
    book.LoadFromBytes(ReadFile(source));
    const QString written = dir.filePath(QStringLiteral("written.xlsx"));
    WriteFile(written, book.SaveToBytes());
    const QString after = RunScript({QStringLiteral("styles"), written});
    for (const char* gone : {"font Papyrus", "font Jokerman", "fill FF00FF00", "border dashDot"})
        EXPECT_FALSE(after.contains(QLatin1String(gone))) << gone << "\n" << after.toStdString();
    for (const char* kept :
         {"font Arial", "font Georgia", "font Trebuchet MS", "font Verdana", "font Impact", "font Courier New",
          "fill FFFFFF00", "fill FF3366FF", "fill FFCCFFCC", "fill FF0000FF", "border thin", "border slantDashDot"})
        EXPECT_TRUE(after.contains(QLatin1String(kept))) << kept << "\n" << after.toStdString();
    const std::string looks = RunScript({QStringLiteral("looks"), source}).toStdString();
    ASSERT_NE(looks.find("rich Red |Courier New|b"), std::string::npos) << looks;
    EXPECT_EQ(RunScript({QStringLiteral("looks"), written}).toStdString(), looks);

    const QString lo = dir.filePath(QStringLiteral("lo"));
    ASSERT_TRUE(QDir().mkpath(lo));
    const QString copy = dir.filePath(QStringLiteral("ours.xlsx"));
    ASSERT_TRUE(QFile::copy(written, copy));
    RunScript({QStringLiteral("lo"), lo, source, copy});
    const std::string loLooks = RunScript({QStringLiteral("looks"), lo + QStringLiteral("/unused.xlsx")}).toStdString();
    ASSERT_NE(loLooks.find("Looks A1 'bold red' font Arial"), std::string::npos) << loLooks;
    EXPECT_EQ(RunScript({QStringLiteral("looks"), lo + QStringLiteral("/ours.xlsx")}).toStdString(), loLooks);
}

}  // namespace xlsx_styles_test

namespace xlsx_styles_test {

QString ColorText(const TXc12Color& c) {
    switch (c.Kind) {
    case 1: return QStringLiteral("indexed:%1").arg(c.Index);
    case 2: return QStringLiteral("rgb:") + QStringLiteral("%1").arg(c.ARGB, 8, 16, QLatin1Char('0')).toUpper();
    case 3: return QStringLiteral("theme:%1:%2").arg(c.Index).arg(c.Tint, 0, 'g', 6);
    default: return QStringLiteral("-");
    }
}

QString RunFontText(const TXc12Font& f) {
    return QStringLiteral("%1 %2 %3%4 %5")
        .arg(f.GetName().toLower())
        .arg(f.GetSize(), 0, 'g', 6)
        .arg(QLatin1String(f.GetStyle() & xfsBold ? "b" : ""), QLatin1String(f.GetStyle() & xfsItalic ? "i" : ""),
             ColorText(f.GetColor()));
}

// Rich strings of xlsxwriter whose runs take many fonts, some of them held
// twice by the style sheet and some differing only in the case of the name:
// each run has the font xlsxwriter wrote, and it is the first font of the
// list equal to it, the one a scan of the fonts finds.
TEST(XlsxRichRuns, EachRunHasTheFontThePeerWroteAndTheFirstEqualOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("runs.xlsx"));
    RunScript({QStringLiteral("runs-make"), source});
    const QString expected = RunScript({QStringLiteral("runs"), source});
    ASSERT_TRUE(expected.contains(QStringLiteral(" arial "))) << expected.toStdString();

    TXLSComponent5 book;
    book.LoadFromBytes(ReadFile(source));
    const TXc12Fonts& fonts = book.Manager().StyleSheet().Fonts();
    int doubles = 0;
    for (int i = 0; i < fonts.Count(); ++i)
        doubles += fonts.Find(*fonts.GetItems(i)) != fonts.GetItems(i) ? 1 : 0;
    EXPECT_GE(doubles, 5) << "the style sheet should hold fonts twice";

    const TXc12DataSST& sst = book.Manager().SST();
    QString got;
    for (int i = 0; i < sst.Count(); ++i) {
        const TXLSString* entry = sst.GetItems(i);
        const int count = TXc12DataSST::GetFormatRunCount(entry);
        if (count == 0)
            continue;
        const TXc12FontRun* runs = TXc12DataSST::GetFormatRuns(entry);
        QStringList parts;
        for (int r = 0; r < count; ++r) {
            const TXc12Font* font = runs[r].Font;
            parts << QString::number(runs[r].Index) + QLatin1Char(' ') +
                         (font ? RunFontText(*font) : QStringLiteral("-"));
            if (font) {
                EXPECT_EQ(fonts.Find(*font), font) << i << ' ' << r;
            }
        }
        got += QStringLiteral("rich ") + parts.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    }
    EXPECT_EQ(got.toStdString(), expected.toStdString());
}

}  // namespace xlsx_styles_test
