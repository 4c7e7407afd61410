// The objects a worksheet carries, used through the worksheet interface and
// checked on the saved files by openpyxl, and by LibreOffice opening them
// and saving them again (companion_check.py): styles of rows and columns,
// print settings, pane, protection, ranges and pictures.
#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSCompanion5.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/excel/XLSPicture5.h"
#include "spreadsheet/excel/XLSRange5.h"
#include "support/Peers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Script = QStringLiteral(COMPANION_CHECK_SCRIPT);

// What openpyxl reads of each sheet; with viaLibreOffice, of the file
// LibreOffice saved after opening this one.
QJsonObject Check(const QString& path, bool viaLibreOffice = false) {
    if (viaLibreOffice)
        return testsupport::ScriptJson(Script, {QStringLiteral("lo"), path, QFileInfo(path).absolutePath()});
    return testsupport::ScriptJson(Script, {QStringLiteral("read"), path});
}

// The saved workbook as each peer reads it: openpyxl (.xlsx only), then LibreOffice.
std::vector<std::pair<const char*, QJsonObject>> PeerReads(const QString& path, bool xls) {
    std::vector<std::pair<const char*, QJsonObject>> reads;
    if (!xls)
        reads.emplace_back("openpyxl", Check(path));
    reads.emplace_back("LibreOffice", Check(path, true));
    return reads;
}

std::string Str(const QJsonValue& v) { return v.toString().toStdString(); }

quint32 Crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of w x h pixels, one colour.
QByteArray Png(int w, int h) {
    auto be32 = [](QByteArray& b, quint32 v) {
        for (int s = 24; s >= 0; s -= 8)
            b.append(char((v >> s) & 0xFF));
    };
    auto chunk = [&](QByteArray& out, const char* type, const QByteArray& data) {
        be32(out, quint32(data.size()));
        const QByteArray body = QByteArray(type) + data;
        out += body;
        be32(out, Crc32(body));
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    be32(ihdr, quint32(w));
    be32(ihdr, quint32(h));
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    chunk(png, "IHDR", ihdr);
    QByteArray raw;
    for (int y = 0; y < h; ++y) {
        raw.append(char(0));
        for (int x = 0; x < w; ++x)
            raw.append(char(0x20)).append(char(0x80)).append(char(0xE0));
    }
    // qCompress puts the length before the zlib stream.
    chunk(png, "IDAT", qCompress(raw).mid(4));
    chunk(png, "IEND", QByteArray());
    return png;
}

struct TRecord {
    int Min, Max, XF;
};

std::vector<TRecord> Records(TXLSWorksheet& ws) {
    std::vector<TRecord> out;
    TXc12Columns& cols = ws.ModelSheet().Columns();
    for (int i = 0; i < cols.Count(); ++i)
        out.push_back({cols.GetItems(i)->Min, cols.GetItems(i)->Max, cols.GetItems(i)->Style->Index});
    return out;
}

}  // namespace

// Column records split, stay sorted, and a value written into a styled
// column takes the column's style; row styles keep the row's height.
TEST(ExcelCompanions, ColumnAndRowStylesReadBackInOpenpyxl) {
    QTemporaryDir dir;
    TXLSComponent5 book;
    TXLSWorksheet& ws = book.GetItems(0);
    TXLSCmdFormat& fmt = book.CmdFormat();
    fmt.BeginEdit();
    fmt.SetNumberFormat(QStringLiteral("0.000"));
    const int three = fmt.Apply();
    fmt.BeginEdit();
    fmt.SetBold(true);
    const int bold = fmt.Apply();
    fmt.BeginEdit();
    fmt.SetFillColor(0xFFCC00);
    const int fill = fmt.Apply();
    ASSERT_NE(three, bold);
    fmt.BeginEdit();
    fmt.SetBold(true);
    EXPECT_EQ(fmt.Apply(), bold) << "an equal cell format is found, not added";

    // Records added from the right end up in order.
    for (int c = 4; c >= 0; --c) {
        TXLSColumn& col = ws.Columns().GetItems(c);
        col.SetXFIndex(three);
        col.ApplyXF();
    }
    std::vector<TRecord> single = Records(ws);
    ASSERT_EQ(single.size(), 5u);
    for (int c = 0; c <= 4; ++c)
        EXPECT_EQ(single[size_t(c)].Min, c);
    for (int c = 0; c <= 4; ++c)
        book.Manager().StyleSheet().XFEditor().ReleaseXFIndex(three);
    // Columns A..E in one record, then C alone gets bold: three records, in order.
    TXc12Columns& cols = ws.ModelSheet().Columns();
    cols.Clear();
    TXc12Column* wide = cols.Add(book.Manager().StyleSheet().XFs().GetItems(three));
    wide->Min = 0;
    wide->Max = 4;
    wide->Width = 12;
    book.Manager().StyleSheet().XFEditor().UseXFIndex(three);
    TXLSColumn& c = ws.Columns().GetItems(2);
    EXPECT_EQ(c.XFIndex(), three);
    c.SetXFIndex(bold);
    c.ApplyXF();
    const std::vector<TRecord> recs = Records(ws);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ((std::vector<int>{recs[0].Min, recs[0].Max, recs[0].XF}), (std::vector<int>{0, 1, three}));
    EXPECT_EQ((std::vector<int>{recs[1].Min, recs[1].Max, recs[1].XF}), (std::vector<int>{2, 2, bold}));
    EXPECT_EQ((std::vector<int>{recs[2].Min, recs[2].Max, recs[2].XF}), (std::vector<int>{3, 4, three}));
    EXPECT_EQ(ws.Columns().GetItems(7).XFIndex(), 0);
    // The default style on a column without a record adds none.
    TXLSColumn& h = ws.Columns().GetItems(7);
    h.SetXFIndex(0);
    h.ApplyXF();
    EXPECT_EQ(Records(ws).size(), 3u);

    // Row 4 (index 3) with a height, then a fill through the row object.
    ws.SetAsString(0, 3, QStringLiteral("before"));
    TXLSRowRecord rr = ReadRowRecord(ws.ModelSheet().Cells().GetRowRecord(3));
    rr.Height = 600;
    rr.Flags |= 0x02;
    WriteRowRecord(ws.ModelSheet().Cells().GetRowRecord(3), rr);
    TXLSRow& row = ws.Rows().Items(3);
    row.SetXFIndex(fill);
    row.ApplyXF();
    EXPECT_EQ(ReadRowRecord(ws.ModelSheet().Cells().GetRowRecord(3)).Height, 600);

    ws.SetAsFloat(2, 0, 1.5);   // C1: column C's bold
    ws.SetAsFloat(0, 0, 2.25);  // A1: column A's 0.000
    ws.SetAsFloat(6, 3, 7);     // G4: no column record, row 4's fill
    ws.SetAsFloat(6, 0, 8);     // G1: nothing
    // A cell object restyles one stored cell.
    TXLSCell& cell = ws.Cell(0, 3);
    EXPECT_EQ(cell.XFIndex(), three) << "A4 was written into column A";
    cell.SetXFIndex(bold);
    cell.ApplyXF();
    EXPECT_EQ(ws.Cell(0, 3).XFIndex(), bold);

    const QString path = dir.filePath(QStringLiteral("styles.xlsx"));
    book.SaveToFile(path);
    const QJsonObject s = Check(path)[QStringLiteral("Sheet1")].toObject();
    const QJsonObject cells = s[QStringLiteral("cells")].toObject();
    EXPECT_TRUE(cells[QStringLiteral("C1")].toObject()[QStringLiteral("bold")].toBool());
    EXPECT_EQ(Str(cells[QStringLiteral("A1")].toObject()[QStringLiteral("format")]), "0.000");
    EXPECT_EQ(Str(cells[QStringLiteral("G4")].toObject()[QStringLiteral("fill")]), "FFCC00");
    EXPECT_EQ(Str(cells[QStringLiteral("G1")].toObject()[QStringLiteral("format")]), "General");
    EXPECT_TRUE(cells[QStringLiteral("A4")].toObject()[QStringLiteral("bold")].toBool());
    const QJsonObject columns = s[QStringLiteral("columns")].toObject();
    EXPECT_TRUE(columns[QStringLiteral("C")].toObject()[QStringLiteral("bold")].toBool());
    EXPECT_EQ(Str(columns[QStringLiteral("A")].toObject()[QStringLiteral("format")]), "0.000");
    EXPECT_EQ(columns[QStringLiteral("D")].toObject()[QStringLiteral("max")].toInt(), 5);
    const QJsonObject row4 = s[QStringLiteral("rows")].toObject()[QStringLiteral("4")].toObject();
    EXPECT_EQ(Str(row4[QStringLiteral("fill")]), "FFCC00");
    EXPECT_DOUBLE_EQ(row4[QStringLiteral("height")].toDouble(), 30.0);
}

TEST(ExcelCompanions, NewSheetSelectionAndPageBreakWrappers) {
    TXLSComponent5 book;
    TXLSWorksheet& ws = book.GetItems(0);
    ASSERT_EQ(ws.SelectedAreas().Count(), 1);
    EXPECT_TRUE(ws.SelectedAreas().GetItems(0)->Equals(0, 0, 0, 0));
    EXPECT_EQ(ws.SelectedAreas().ActiveCol, 0);
    EXPECT_EQ(ws.SelectedAreas().ActiveRow, 0);
    EXPECT_EQ(ws.ObjectOfClass<TCellAreas>(), &ws.SelectedAreas());
    EXPECT_EQ(ws.ObjectOfClass<TXLSColumns>(), &ws.Columns());
    EXPECT_EQ(ws.ObjectOfClass<TXc12DataWorksheet>(), &ws.ModelSheet());
    EXPECT_EQ(ws.ObjectOfClass<TXLSPane>(), nullptr);
    // A sheet whose page setup has no paper size gets the workbook's default.
    ASSERT_NE(book.Manager().DefaultPaperSize & 0xFF, 0);
    EXPECT_EQ(ws.PrintSettings().GetPaperSize(), book.Manager().DefaultPaperSize & 0xFF);
    EXPECT_EQ(ws.ModelSheet().PageSetup().PaperSize, book.Manager().DefaultPaperSize & 0xFF);

    // A model break read as automatic becomes manual when wrapped; its place stays.
    TXc12Break b;
    b.Id = 20;
    b.Max = 16383;
    ws.ModelSheet().RowBreaks().push_back(b);
    TXLSPrintSettings settings(ws.ModelSheet(), book.GetNames());
    ASSERT_EQ(settings.HorizPagebreaks().Count(), 1);
    EXPECT_EQ(settings.HorizPagebreaks().Items(0).Row(), 20);
    EXPECT_TRUE(ws.ModelSheet().RowBreaks()[0].Man);
    // Added breaks keep the list in row order; a break on row 0 is refused.
    settings.HorizPagebreaks().Add(5);
    settings.HorizPagebreaks().Add(20);
    EXPECT_EQ(settings.HorizPagebreaks().Count(), 2);
    EXPECT_EQ(settings.HorizPagebreaks().Items(0).Row(), 5);
    EXPECT_THROW(settings.HorizPagebreaks().Add(0), Exception);
    // A wrapper whose model break is gone raises rather than read past the list.
    const TXLSHorizPagebreak& last = settings.HorizPagebreaks().Items(1);
    ws.ModelSheet().RowBreaks().pop_back();
    EXPECT_THROW(last.Row(), Exception);
    EXPECT_THROW(ws.ModelSheet().RowBreaks().GetItems(-1), Exception);
    EXPECT_EQ(ws.ModelSheet().RowBreaks().GetItems(0)->Id, 5);
    EXPECT_THROW(settings.SetScale(5), Exception);
    TXc12PageMargins bad;
    bad.Left = -1;
    EXPECT_THROW(settings.SetMargins(bad), Exception);
}

// Freezing or unfreezing leaves no selection in a pane that is gone: it moves
// to the pane that takes its place, the active pane's selection first.
TEST(ExcelCompanions, FreezeFitsTheSelectionsToThePanes) {
    struct Case {
        const char* Name;
        int Col, Row;  // -1, -1: unfreeze
        std::vector<std::pair<int, QString>> Selections;
        int PivotPane;
    };
    const std::vector<Case> cases = {
        {"columns", 2, 0, {{3, "A1"}, {1, "C4"}}, 1},
        {"rows", 0, 1, {{3, "A1"}, {2, "C4"}}, 3},
        {"unfreeze", -1, -1, {{3, "C4"}}, 3},
        {"zero", 0, 0, {{3, "C4"}}, 3},
        {"both", 3, 3, {{3, "A1"}, {1, "B1"}, {2, "A3"}, {0, "C4"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXLSComponent5 book;
        TXLSWorksheet& ws = book.GetItems(0);
        ws.Pane().Freeze(1, 2);
        TXc12SheetView& view = *ws.ModelSheet().SheetViews().GetItems(0);
        view.Selections.Clear();
        for (const auto& [pane, cell] :
             std::vector<std::pair<int, const char*>>{{3, "A1"}, {1, "B1"}, {2, "A3"}, {0, "C4"}}) {
            TXc12Selection& s = *view.AddSelection();
            s.Pane = uint8_t(pane);
            s.ActiveCell = AreaStrToCellArea(QString::fromLatin1(cell));
        }
        view.PivotSelections.Add()->Pane = 1;
        if (c.Col < 0)
            ws.Pane().Unfreeze();
        else
            ws.Pane().Freeze(c.Col, c.Row);
        std::vector<std::pair<int, QString>> got;
        for (int i = 0; i < view.Selections.Count(); ++i)
            got.emplace_back(view.Selections.GetItems(i)->Pane,
                             CellAreaToRefStr(view.Selections.GetItems(i)->ActiveCell));
        EXPECT_EQ(got, c.Selections);
        EXPECT_EQ(view.PivotSelections.GetItems(0)->Pane, c.PivotPane);
    }
}

struct TPrintCase {
    const char* Name;
    bool Xls;
};

class ExcelCompanionsPrint : public ::testing::TestWithParam<TPrintCase> {};

// Print settings, frozen pane and protection as openpyxl reads them, and as
// LibreOffice read them (its own .xlsx of the workbook, read by openpyxl).
TEST_P(ExcelCompanionsPrint, WrittenAndReadBack) {
    const bool xls = GetParam().Xls;
    QTemporaryDir dir;
    TXLSComponent5 book;
    if (xls)
        book.SetVersion(xvExcel97);
    TXLSWorksheet& ws = book.GetItems(0);
    ws.SetName(QStringLiteral("Report"));
    for (int r = 0; r < 40; ++r)
        ws.SetAsFloat(0, r, r);
    TXLSPrintSettings& ps = ws.PrintSettings();
    ps.SetOrientation(TXLSOrientation::Landscape);
    ps.SetPaperSize(9);
    TXc12PageMargins m;
    m.Left = 1.25;
    m.Right = 0.5;
    m.Top = 1;
    m.Bottom = 0.75;
    m.Header = 0.4;
    m.Footer = 0.3;
    ps.SetMargins(m);
    ps.HeaderFooter().SetHeader(QStringLiteral("&CQuarterly report"));
    ps.HeaderFooter().SetFooter(QStringLiteral("&RPage &P"));
    ps.HorizPagebreaks().Add(20);
    ps.SetPrintArea(0, 0, 3, 39);
    ws.Pane().Freeze(1, 2);
    EXPECT_TRUE(ws.Pane().Frozen());
    ws.Protection().Protect(QStringLiteral("secret"));
    EXPECT_TRUE(ws.Protection().CheckPassword(QStringLiteral("secret")));

    const QString path = dir.filePath(xls ? QStringLiteral("print.xls") : QStringLiteral("print.xlsx"));
    book.SaveToFile(path);
    std::vector<std::pair<const char*, QJsonObject>> reads;
    if (!xls)
        reads.emplace_back("openpyxl", Check(path)[QStringLiteral("Report")].toObject());
    reads.emplace_back("LibreOffice", Check(path, true)[QStringLiteral("Report")].toObject());
    for (const auto& [who, s] : reads) {
        SCOPED_TRACE(who);
        EXPECT_EQ(Str(s[QStringLiteral("orientation")]), "landscape");
        const QJsonArray margins = s[QStringLiteral("margins")].toArray();
        ASSERT_EQ(margins.size(), 6);
        EXPECT_NEAR(margins[0].toDouble(), 1.25, 0.01);
        EXPECT_NEAR(margins[1].toDouble(), 0.5, 0.01);
        EXPECT_NEAR(margins[2].toDouble(), 1.0, 0.01);
        EXPECT_EQ(Str(s[QStringLiteral("header")]), "Quarterly report");
        EXPECT_EQ(Str(s[QStringLiteral("footer")]), "Page &P");
        // LibreOffice's conversion drops the view of an .xlsx file, anyone's.
        if (xls || std::string(who) == "openpyxl") {
            EXPECT_EQ(Str(s[QStringLiteral("freeze")]), "B3");
        }
        EXPECT_TRUE(s[QStringLiteral("protected")].toBool());
        EXPECT_EQ(s[QStringLiteral("row_breaks")].toArray(), QJsonArray{20});
        EXPECT_EQ(Str(s[QStringLiteral("print_area")]), "$A$1:$D$40");
    }
    // A load takes the page setup and protection up again, so that a save keeps them.
    if (xls) {
        TXLSComponent5 again;
        again.LoadFromFile(path);
        TXLSWorksheet& r = again.GetItems(0);
        EXPECT_EQ(r.PrintSettings().Orientation(), TXLSOrientation::Landscape);
        EXPECT_NEAR(r.PrintSettings().Margins().Header, 0.4, 1e-9);
        EXPECT_TRUE(r.Protection().Protected());
        EXPECT_TRUE(r.Protection().CheckPassword(QStringLiteral("secret")));
    }
    // The hash openpyxl computes for the password is the one written.
    if (!xls) {
        EXPECT_EQ(
            Str(reads[0].second[QStringLiteral("password")]),
            QString::number(TXLSSheetProtection::PasswordHash(QStringLiteral("secret")), 16).toUpper().toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExcelCompanionsPrint,
                         ::testing::Values(TPrintCase{"xlsx", false}, TPrintCase{"xls", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Copy, move, clear and merge through the range object, read by openpyxl.
TEST(ExcelCompanions, RangeOperationsReadBackInOpenpyxl) {
    QTemporaryDir dir;
    TXLSComponent5 book;
    TXLSWorksheet& ws = book.GetItems(0);
    book.Add();
    TXLSWorksheet& other = book.GetItems(1);
    book.CmdFormat().BeginEdit();
    book.CmdFormat().SetBold(true);
    const int bold = book.CmdFormat().Apply();
    // A1:B2 = 1, "two", "x", #N/A; A1 bold; A3:B3 merged.
    ws.SetAsFloat(0, 0, 1);
    ws.SetAsString(1, 0, QStringLiteral("two"));
    ws.SetAsString(0, 1, QStringLiteral("x"));
    ws.SetAsError(1, 1, errNA);
    EXPECT_EQ(ws.AsError(1, 1), errNA);
    EXPECT_EQ(ws.GetAsString(1, 1), "#N/A");
    ws.Range(0, 0, 0, 0).SetXF(bold);
    ws.Range(0, 2, 1, 2).Merge();
    EXPECT_THROW(ws.Range(1, 2, 2, 4).Merge(), Exception) << "overlaps A3:B3";

    ws.Range(0, 0, 1, 2).CopyTo(3, 4);          // D5:E7
    ws.Range(0, 0, 1, 2).CopyTo(0, 0, &other);  // Sheet2!A1:B3
    ws.SetAsString(5, 9, QStringLiteral("moved"));
    ws.SetAsFloat(6, 9, 42);
    ws.Range(5, 9, 6, 9).MoveTo(6, 9);  // overlapping: F10:G10 to G10:H10
    ws.SetAsString(0, 20, QStringLiteral("gone"));
    ws.Range(0, 20, 3, 25).Clear();
    // Styling a range gives empty cells a blank of that style.
    ws.Range(8, 0, 8, 2).SetXF(bold);

    // A range with a formula is refused before anything changes.
    ws.SetAsFormula(0, 30, QStringLiteral("A1+1"));
    ws.SetAsFloat(1, 30, 5);
    EXPECT_THROW(ws.Range(0, 30, 1, 30).CopyTo(0, 31), Exception);
    EXPECT_THROW(ws.Range(0, 30, 1, 30).MoveTo(0, 32), Exception);
    EXPECT_EQ(ws.GetAsString(1, 30), "5");
    EXPECT_EQ(ws.GetAsString(1, 31), "");

    const QString path = dir.filePath(QStringLiteral("ranges.xlsx"));
    book.SaveToFile(path);
    const QJsonObject all = Check(path);
    const QJsonObject s = all[QStringLiteral("Sheet1")].toObject();
    const QJsonObject cells = s[QStringLiteral("cells")].toObject();
    auto value = [](const QJsonObject& c, const char* ref) -> QJsonValue {
        return c[QLatin1String(ref)].toObject()[QStringLiteral("value")];
    };
    EXPECT_EQ(value(cells, "D5").toDouble(), 1);
    EXPECT_TRUE(cells[QStringLiteral("D5")].toObject()[QStringLiteral("bold")].toBool());
    EXPECT_EQ(Str(value(cells, "E5")), "two");
    EXPECT_EQ(Str(value(cells, "D6")), "x");
    EXPECT_EQ(Str(value(cells, "E6")), "#N/A");
    EXPECT_EQ(value(cells, "A1").toDouble(), 1) << "the source of a copy stays";
    EXPECT_TRUE(value(cells, "F10").isNull()) << "the part of a move's source the target does not cover goes";
    EXPECT_EQ(Str(value(cells, "G10")), "moved");
    EXPECT_EQ(value(cells, "H10").toDouble(), 42);
    EXPECT_TRUE(value(cells, "A21").isNull());
    EXPECT_TRUE(cells[QStringLiteral("I3")].toObject()[QStringLiteral("bold")].toBool());
    EXPECT_EQ(s[QStringLiteral("merged")].toArray(), (QJsonArray{QStringLiteral("A3:B3"), QStringLiteral("D7:E7")}));
    const QJsonObject s2 = all[QStringLiteral("Sheet2")].toObject();
    EXPECT_EQ(Str(value(s2[QStringLiteral("cells")].toObject(), "B1")), "two");
    EXPECT_EQ(s2[QStringLiteral("merged")].toArray(), QJsonArray{QStringLiteral("A3:B3")});

    // Unmerge takes every merged area the range touches.
    ws.Range(4, 6, 4, 6).Unmerge();
    EXPECT_EQ(ws.ModelSheet().MergedCells().Count(), 1);
}

// A PNG placed on a new workbook, .xlsx or .xls, is in place for openpyxl
// and for LibreOffice; other bytes are refused.
TEST(ExcelCompanions, InsertPictureOpensInLibreOffice) {
    QTemporaryDir dir;
    const QByteArray png = Png(40, 20);
    const TXLSImageInfo info = ImageInfo(png);
    EXPECT_EQ(info.Extension, "png");
    EXPECT_EQ(info.Width, 40);
    EXPECT_EQ(info.Height, 20);

    TXLSComponent5 book;
    book.Add();
    TXLSWorksheet& ws = book.GetItems(1);
    ws.SetAsString(0, 0, QStringLiteral("picture below"));
    TXLSPicture pic;
    pic.Data = png;
    pic.Col = 2;
    pic.Row = 4;
    EXPECT_TRUE(ws.InsertPicture(pic));
    TXLSPicture junk;
    junk.Data = QByteArray("GIF89a....");
    try {
        ws.InsertPicture(junk);
        ADD_FAILURE() << "a GIF is not taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The picture for sheet \"Sheet2\" is not a PNG, JPEG or BMP image"));
    }

    const QString path = dir.filePath(QStringLiteral("picture.xlsx"));
    book.SaveToFile(path);
    for (bool lo : {false, true}) {
        SCOPED_TRACE(lo ? "LibreOffice" : "openpyxl");
        const QJsonObject all = Check(path, lo);
        const QJsonArray images = all[QStringLiteral("Sheet2")].toObject()[QStringLiteral("images")].toArray();
        ASSERT_EQ(images.size(), 1);
        const QJsonObject img = images[0].toObject();
        EXPECT_EQ(img[QStringLiteral("col")].toInt(), 2);
        EXPECT_EQ(img[QStringLiteral("row")].toInt(), 4);
        EXPECT_EQ(Str(img[QStringLiteral("format")]), "png");
        EXPECT_TRUE(all[QStringLiteral("Sheet1")].toObject()[QStringLiteral("images")].toArray().isEmpty());
    }

    // The same on an .xls workbook: LibreOffice finds it at its cell, and so
    // does a load of the file, as a picture of the file's own drawing.
    TXLSComponent5 xls;
    xls.SetVersion(xvExcel97);
    xls.Add();
    xls.GetItems(1).SetAsFloat(0, 0, 1);
    EXPECT_TRUE(xls.GetItems(1).InsertPicture(pic));
    const QString xlsPath = dir.filePath(QStringLiteral("picture.xls"));
    xls.SaveToFile(xlsPath);
    const QJsonArray fromXls =
        Check(xlsPath, true)[QStringLiteral("Sheet2")].toObject()[QStringLiteral("images")].toArray();
    ASSERT_EQ(fromXls.size(), 1);
    EXPECT_EQ(fromXls[0].toObject()[QStringLiteral("col")].toInt(), 2);
    EXPECT_EQ(fromXls[0].toObject()[QStringLiteral("row")].toInt(), 4);
    TXLSComponent5 reread;
    reread.LoadFromFile(xlsPath);
    ASSERT_EQ(reread.GetItems(1).ModelSheet().Drawing().Pictures().size(), 1u);
    EXPECT_EQ(reread.GetItems(1).ModelSheet().Drawing().Pictures()[0]->Col, 2);
    EXPECT_EQ(reread.GetItems(1).ModelSheet().Drawing().Pictures()[0]->Data, png);
    // A workbook read with drawings of its own takes no new ones.
    EXPECT_THROW(reread.GetItems(0).InsertPicture(pic), Exception);
}

// A bitmap placed on an .xls workbook is stored as a bitmap, not labelled a
// PNG: LibreOffice finds it, and a load gives back the same file.
TEST(ExcelCompanions, BitmapPictureKeepsItsKindInXls) {
    // 24 bits a pixel, 6 x 3 pixels, rows padded to 20 bytes.
    QByteArray bmp("BM");
    auto le = [&bmp](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    le(54 + 60, 4);
    le(0, 4);
    le(54, 4);
    le(40, 4);
    le(6, 4);
    le(3, 4);
    le(1, 2);
    le(24, 2);
    le(0, 4);
    le(60, 4);
    le(2835, 4);
    le(2835, 4);
    le(0, 4);
    le(0, 4);
    for (int row = 0; row < 3; ++row)
        bmp += QByteArray::fromHex("0000ff00ff00ff0000ffffff000000808080") + QByteArray(2, '\0');
    ASSERT_EQ(ImageInfo(bmp).Extension, "bmp");

    QTemporaryDir dir;
    TXLSComponent5 xls;
    xls.SetVersion(xvExcel97);
    xls.GetItems(0).SetAsFloat(0, 0, 1);
    TXLSPicture pic;
    pic.Data = bmp;
    pic.Col = 1;
    pic.Row = 2;
    ASSERT_TRUE(xls.GetItems(0).InsertPicture(pic));
    const QString path = dir.filePath(QStringLiteral("bitmap.xls"));
    xls.SaveToFile(path);
    TXLSComponent5 reread;
    reread.LoadFromFile(path);
    const auto& pictures = reread.GetItems(0).ModelSheet().Drawing().Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->Extension, "bmp");
    EXPECT_EQ(pictures[0]->Data, bmp);
    const QJsonArray images =
        Check(path, true)[QStringLiteral("Sheet1")].toObject()[QStringLiteral("images")].toArray();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].toObject()[QStringLiteral("col")].toInt(), 1);
    EXPECT_EQ(images[0].toObject()[QStringLiteral("row")].toInt(), 2);
}

// An .xls workbook saved by LibreOffice: each sheet's note is a comment of
// its worksheet, the picture of the second sheet one of its pictures, which
// a save as .xlsx carries to openpyxl at its cell.
TEST(ExcelCompanions, XlsNotesAndPicturesAfterLoad) {
    QTemporaryDir dir;
    const QString xls = QString::fromUtf8(testsupport::ScriptOutput(Script, {QStringLiteral("notes-xls"), dir.path()}));
    ASSERT_TRUE(QFile::exists(xls)) << xls.toStdString();

    TXLSComponent5 book;
    book.LoadFromFile(xls);
    ASSERT_EQ(book.Version(), xvExcel97);
    ASSERT_EQ(book.GetCount(), 3);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        TXLSComments& comments = book.GetItems(s).Comments();
        ASSERT_EQ(comments.Count(), 1);
        EXPECT_EQ(comments.Items(0).Col, 1);
        EXPECT_EQ(comments.Items(0).Row, s + 1);
        EXPECT_EQ(comments.Items(0).Text, QStringLiteral("note %1").arg(s + 1));
    }
    EXPECT_TRUE(book.GetItems(0).ModelSheet().Drawing().Pictures().empty());
    ASSERT_EQ(book.GetItems(1).ModelSheet().Drawing().Pictures().size(), 1u);
    const TXc12Picture& pic = *book.GetItems(1).ModelSheet().Drawing().Pictures()[0];
    EXPECT_EQ(pic.Col, 2);
    EXPECT_EQ(pic.Row, 4);
    EXPECT_EQ(pic.Name, QStringLiteral("Pict2_1.png"));
    EXPECT_EQ(ImageInfo(pic.Data).Width, 48);

    // Written back as .xls the drawing records go as read; as .xlsx the picture goes along.
    book.SaveToFile(dir.filePath(QStringLiteral("again.xls")));
    TXLSComponent5 again;
    again.LoadFromFile(dir.filePath(QStringLiteral("again.xls")));
    EXPECT_EQ(again.GetItems(2).Comments().Count(), 1);
    EXPECT_EQ(again.GetItems(1).ModelSheet().Drawing().Pictures().size(), 1u);
    book.SetVersion(xvExcel2007);
    const QString xlsx = dir.filePath(QStringLiteral("pictures.xlsx"));
    book.SaveToFile(xlsx);
    const QJsonArray images = Check(xlsx)[QStringLiteral("Second")].toObject()[QStringLiteral("images")].toArray();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].toObject()[QStringLiteral("col")].toInt(), 2);
    EXPECT_EQ(images[0].toObject()[QStringLiteral("row")].toInt(), 4);
}

// Comments added through a sheet's comments object: one replaced, one
// deleted, on two sheets, one with a picture beside them. Written as .xlsx
// (comment part and note drawing) and as .xls (note, object, text and
// drawing records); openpyxl reads the .xlsx, LibreOffice both, and a load of
// the file finds them again.
TEST(ExcelCompanions, CommentsAddedAreWrittenAndReadBack) {
    QTemporaryDir dir;
    for (const bool xls : {false, true}) {
        SCOPED_TRACE(xls ? "xls" : "xlsx");
        TXLSComponent5 book;
        if (xls)
            book.SetVersion(xvExcel97);
        book.Add();
        TXLSComments& first = book.GetItems(0).Comments();
        book.GetItems(0).SetAsFloat(0, 0, 1);
        first.Add(1, 2, QStringLiteral("old text"), QStringLiteral("Ann"));
        first.Add(0, 0, QStringLiteral("to delete"), QStringLiteral("Bo"));
        first.Add(1, 2, QStringLiteral("Zoë's note\nline two"), QStringLiteral("Ann"));
        first.Add(3, 7, QStringLiteral("on an empty cell"), QStringLiteral("Cy"));
        ASSERT_EQ(first.IndexOf(0, 0), 1);
        first.Delete(first.IndexOf(0, 0));
        EXPECT_EQ(first.Count(), 2);
        EXPECT_EQ(first.Find(1, 2).Text, QStringLiteral("Zoë's note\nline two"));
        EXPECT_EQ(first.Find(0, 0).Col, -1);
        EXPECT_THROW(first.Add(-1, 0, QStringLiteral("x")), Exception);
        book.GetItems(1).Comments().Add(0, 0, QString(QStringLiteral("long ")).repeated(1000), QString());
        TXLSPicture pic;
        pic.Data = Png(8, 8);
        pic.Col = 4;
        pic.Row = 4;
        EXPECT_TRUE(book.GetItems(1).InsertPicture(pic));

        const QString path = dir.filePath(xls ? QStringLiteral("notes.xls") : QStringLiteral("notes.xlsx"));
        book.SaveToFile(path);
        for (const auto& [who, all] : PeerReads(path, xls)) {
            SCOPED_TRACE(who);
            const QJsonObject one = all[QStringLiteral("Sheet1")].toObject()[QStringLiteral("comments")].toObject();
            ASSERT_EQ(one.size(), 2) << QJsonDocument(one).toJson().toStdString();
            EXPECT_EQ(Str(one[QStringLiteral("B3")].toArray()[0]), "Zoë's note\nline two");
            EXPECT_EQ(Str(one[QStringLiteral("D8")].toArray()[0]), "on an empty cell");
            if (QString::fromLatin1(who) == QLatin1String("openpyxl")) {
                EXPECT_EQ(Str(one[QStringLiteral("B3")].toArray()[1]), "Ann");
            }
            const QJsonObject two = all[QStringLiteral("Sheet2")].toObject();
            EXPECT_EQ(Str(two[QStringLiteral("comments")].toObject()[QStringLiteral("A1")].toArray()[0]),
                      QString(QStringLiteral("long ")).repeated(1000).toStdString());
            EXPECT_EQ(two[QStringLiteral("images")].toArray().size(), 1);
        }
        TXLSComponent5 again;
        again.LoadFromFile(path);
        ASSERT_EQ(again.GetItems(0).Comments().Count(), 2);
        EXPECT_EQ(again.GetItems(0).Comments().Find(1, 2).Author, QStringLiteral("Ann"));
        EXPECT_EQ(again.GetItems(0).Comments().Find(3, 7).Text, QStringLiteral("on an empty cell"));
        EXPECT_EQ(again.GetItems(1).Comments().Count(), 1);
        if (xls) {
            // Saved again unchanged, the notes go as read; a changed one on a
            // sheet with drawings of its own is refused, naming the sheet.
            again.SaveToFile(dir.filePath(QStringLiteral("same.xls")));
            again.GetItems(0).Comments().Add(0, 0, QStringLiteral("new"));
            try {
                again.SaveToFile(dir.filePath(QStringLiteral("changed.xls")));
                ADD_FAILURE() << "saved";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("\"Sheet1\""))) << e.Message().toStdString();
            }
            EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("changed.xls"))));
        }
    }
}

// Comments made through the workbook interface, written as .xlsx: openpyxl
// parses their text runs in Tahoma 8, the author's "Name:" at the start bold
// and the rest plain; the text and author read back unchanged, and a second
// save adds no font.
TEST(ExcelCompanions, CommentsMadeHereTakeTheCommentFont) {
    QTemporaryDir dir;
    TXLSComponent5 book;
    book.Add();
    const struct {
        const char* Ref;
        int Col;
        const char* Text;
        const char* Author;
        std::vector<std::pair<const char*, bool>> Runs;
    } cases[] = {
        {"A1", 0, "Ann:\nchecked twice", "Ann", {{"Ann:", true}, {"\nchecked twice", false}}},
        {"B1", 1, "no author before it", "Bo", {{"no author before it", false}}},
        {"C1", 2, "Cy:", "Cy", {{"Cy:", true}}},
        {"D1", 3, "Ann: someone else's name", "Bo", {{"Ann: someone else's name", false}}},
        {"E1", 4, "nobody wrote it", "", {{"nobody wrote it", false}}},
    };
    TXLSComments& comments = book.GetItems(0).Comments();
    for (const auto& k : cases)
        comments.Add(k.Col, 0, QString::fromUtf8(k.Text), QString::fromUtf8(k.Author));
    const QString path = dir.filePath(QStringLiteral("fonts.xlsx"));
    book.SaveToFile(path);
    const TXc12Fonts& fonts = book.Manager().StyleSheet().Fonts();
    const int count = fonts.Count();
    book.SaveToFile(dir.filePath(QStringLiteral("again.xlsx")));
    EXPECT_EQ(fonts.Count(), count);

    const QJsonObject runs = testsupport::ScriptJson(Script, {QStringLiteral("comment-runs"), path});
    const QJsonObject read = Check(path)[QStringLiteral("Sheet1")].toObject()[QStringLiteral("comments")].toObject();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Ref);
        const QJsonArray got = runs[QString::fromLatin1(k.Ref)].toArray();
        ASSERT_EQ(got.size(), int(k.Runs.size())) << QJsonDocument(runs).toJson().toStdString();
        for (size_t i = 0; i < k.Runs.size(); ++i) {
            const QJsonArray r = got[int(i)].toArray();
            EXPECT_EQ(Str(r[0]), k.Runs[i].first);
            EXPECT_EQ(r[1].toBool(), k.Runs[i].second);
            EXPECT_EQ(Str(r[2]), "Tahoma");
            EXPECT_EQ(r[3].toDouble(), 8.0);
        }
        const QJsonArray one = read[QString::fromLatin1(k.Ref)].toArray();
        EXPECT_EQ(Str(one[0]), k.Text);
        if (*k.Author) {
            EXPECT_EQ(Str(one[1]), k.Author);
        }
    }
}

// A print area and a filter set on sheets whose names need quotes: the
// hidden names that hold them read back in openpyxl (.xlsx) and, through
// LibreOffice, from both .xls and .xlsx, an apostrophe in the name included.
TEST(ExcelCompanions, PrintAreaAndFilterOnQuotedSheetNames) {
    QTemporaryDir dir;
    const char* names[] = {"Plain1", "Two words", "Bob's list"};
    for (const bool xls : {false, true}) {
        SCOPED_TRACE(xls ? "xls" : "xlsx");
        TXLSComponent5 book;
        if (xls)
            book.SetVersion(xvExcel97);
        for (int s = 0; s < 3; ++s) {
            book.Add();
            TXLSWorksheet& ws = book.GetItems(s);
            ws.SetName(QString::fromUtf8(names[s]));
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 3; ++c)
                    ws.SetAsFloat(c, r, r * 3 + c);
            ws.PrintSettings().SetPrintArea(0, 0, 2, 5);
            ws.Autofilter().SetArea(0, 0, 2, 5);
        }
        const QString path = dir.filePath(xls ? QStringLiteral("quoted.xls") : QStringLiteral("quoted.xlsx"));
        book.SaveToFile(path);
        for (const auto& [who, all] : PeerReads(path, xls)) {
            SCOPED_TRACE(who);
            for (const char* name : names) {
                SCOPED_TRACE(name);
                const QJsonObject s = all[QString::fromUtf8(name)].toObject();
                ASSERT_FALSE(s.isEmpty()) << QJsonDocument(all).toJson().toStdString();
                EXPECT_EQ(Str(s[QStringLiteral("print_area")]), "$A$1:$C$6");
                EXPECT_EQ(Str(s[QStringLiteral("filter")]), "A1:C6");
            }
        }
    }
}

// A filter of an .xlsx sheet may come without its hidden _FilterDatabase
// name (openpyxl writes it, other producers leave it out): the loaded
// workbook holds the name, on the sheet's name quoted as a reference needs,
// and writes it beside the filter.
TEST(ExcelCompanions, FilterWithoutItsNameGetsItOnLoad) {
    QTemporaryDir dir;
    const QStringList sheets{QStringLiteral("Two words"), QStringLiteral("Bob's list"), QStringLiteral("Plain1")};
    const char* expected[] = {"'Two words'!$A$1:$C$4", "'Bob''s list'!$A$1:$C$4", "Plain1!$A$1:$C$4"};
    const QString source = QString::fromUtf8(
        testsupport::ScriptOutput(Script, QStringList{QStringLiteral("filters-unnamed"), dir.path()} + sheets));
    ASSERT_TRUE(QFile::exists(source)) << source.toStdString();
    ASSERT_TRUE(testsupport::ScriptJson(Script, {QStringLiteral("names"), source}).isEmpty());

    TXLSComponent5 book;
    book.LoadFromFile(source);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(expected[s]);
        const TXLSName* found = nullptr;
        for (int i = 0; i < book.Names().Count(); ++i) {
            const TXLSName* n = book.Names().Items(i);
            if (n->Name() == QLatin1String("_xlnm._FilterDatabase") && n->Scope() == s)
                found = n;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->Hidden);
        EXPECT_EQ(found->Definition().toStdString(), expected[s]);
    }
    const QString saved = dir.filePath(QStringLiteral("saved.xlsx"));
    book.SaveToFile(saved);
    const QJsonObject names = testsupport::ScriptJson(Script, {QStringLiteral("names"), saved});
    EXPECT_EQ(names.size(), 3) << QJsonDocument(names).toJson().toStdString();
    for (int s = 0; s < 3; ++s) {
        const QJsonArray n = names[QStringLiteral("_xlnm._FilterDatabase@%1").arg(s)].toArray();
        EXPECT_TRUE(n[0].toBool()) << expected[s];
        EXPECT_EQ(Str(n[1]), expected[s]);
    }
    for (const auto& [who, all] : PeerReads(saved, false)) {
        SCOPED_TRACE(who);
        for (const QString& name : sheets)
            EXPECT_EQ(Str(all[name].toObject()[QStringLiteral("filter")]), "A1:C4") << name.toStdString();
    }
    // The workbook as openpyxl wrote it, names included, keeps one name per filter.
    TXLSComponent5 named;
    named.LoadFromFile(dir.filePath(QStringLiteral("named.xlsx")));
    for (int s = 0; s < 3; ++s) {
        int count = 0;
        for (int i = 0; i < named.Names().Count(); ++i) {
            const TXLSName* n = named.Names().Items(i);
            count += n->Name() == QLatin1String("_xlnm._FilterDatabase") && n->Scope() == s ? 1 : 0;
        }
        EXPECT_EQ(count, 1) << expected[s];
    }
}
