// The XLSX writer through the workbook component: every value, type and
// number format read back by openpyxl, LibreOffice and the npm xlsx package;
// every written part parsed by the element model without an unknown name.
#include "XlsxWriterSupport.h"

#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSWriteSheetData5.h"
#include "spreadsheet/xlsx/XLSWriteSheetNames5.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace xlsxpeers;

namespace {

// A cell format over a number format code, kept by the style sheet.
int DateXF(TXLSComponent5& c, const QString& code, int id) {
    TXc12DataStyleSheet& ss = c.Manager().StyleSheet();
    // Up to 49 the number format is looked up by its id and the code is ignored, which is why
    // callers pass an empty one for 14 and 10. Above that the code is registered under the given
    // id, as for 164.
    TXc12NumberFormat* nf = id <= 49 ? ss.NumFmts().GetItems(id) : ss.NumFmts().SetFormatAt(code, id);
    TXc12XF* xf = ss.XFs().Add();
    xf->SetNumberFormat(nf);
    xf->SetFont(ss.Fonts().GetDefault());
    xf->SetFill(ss.Fills().GetDefault());
    xf->SetBorder(ss.Borders().GetDefault());
    xf->SetApply(0x01);
    xf->SetKept(true);
    nf->SetKept(true);
    // The index is what StoreFloat takes to tie a cell to this format.
    return xf->Index;
}

// 32767 characters is the longest text an Excel cell can hold. The failure messages below cut
// their output because of this value.
const QString LongText = QString(32767, u'x');
// Both symbols lie outside the basic plane: four bytes each in UTF-8, but a surrogate pair in a
// QString, so a writer working one UTF-16 unit at a time would break them.
const QString NonBmp = QString::fromUtf8("clef \xF0\x9D\x84\x9E and smile \xF0\x9F\x98\x80");

// One workbook with the cases: sheet "Values" holds, per row, a kind in
// column A and the value in column B.
void FillValues(TXLSComponent5& c) {
    // The row order is a contract with the reader tests, which expect B1 to be 42, B12 to be the
    // text "plain" and B23 to be the error. A case inserted in the middle shifts all later rows in
    // their expected lists.
    TXLSWorksheet& ws = c.GetItems(0);
    ws.SetName(QStringLiteral("Values"));
    TXLSCellMMU& cells = ws.ModelSheet().Cells();
    int row = 0;
    // Columns come before rows and both count from 0. Only the second call advances row, so the
    // kind and its value stand side by side: the first number goes to A1 and B1.
    auto num = [&](double v) {
        ws.SetAsString(0, row, QStringLiteral("number"));
        ws.SetAsFloat(1, row++, v);
    };
    num(42);
    num(-2.5);
    num(0.1);
    num(1.0 / 3.0);
    // This sum is not the double 0.3: it needs 17 significant digits, 0.30000000000000004, to read
    // back unchanged.
    num(0.1 + 0.2);
    num(1e20);
    num(1.5e-5);
    num(-2.25e20);
    // The value is above 2 to the power 53, so the double itself is only the nearest one, and
    // openpyxl shows it as 1.2345678901234568e+17.
    num(123456789012345678.0);
    // The largest finite double and, next, the smallest positive one (5e-324) test both ends of
    // the range, where a careless conversion gives infinity or 0.
    num(std::numeric_limits<double>::max());
    num(std::numeric_limits<double>::denorm_min());
    auto text = [&](const QString& v) {
        ws.SetAsString(0, row, QStringLiteral("text"));
        ws.SetAsString(1, row++, v);
    };
    text(QStringLiteral("plain"));
    // XML readers may drop outer blanks in a text unless the writer marks them as kept, so this
    // row shows whether they survive.
    text(QStringLiteral("  spaces around  "));
    text(QStringLiteral("<tag> & \"quotes\" 'apos'"));
    text(NonBmp);
    // A text that looks like a number must stay a text. openpyxl and the npm package report its
    // type as s; a number would also lose the final zero.
    text(QStringLiteral("12.50"));
    text(LongText);
    ws.SetAsString(0, row, QStringLiteral("bool"));
    cells.SetBoolean(1, row++, 0, true);
    ws.SetAsString(0, row, QStringLiteral("bool"));
    cells.SetBoolean(1, row++, 0, false);
    ws.SetAsString(0, row, QStringLiteral("date"));
    // Dates are stored as day numbers, and only the number format makes a reader show them as
    // dates.
    cells.StoreFloat(1, row++, DateXF(c, QString(), 14), 45292);  // 2024-01-01
    ws.SetAsString(0, row, QStringLiteral("datetime"));
    // The fraction is the time of day: 0.75 of 24 hours is 18:00 on the same date.
    cells.StoreFloat(1, row++, DateXF(c, QStringLiteral("yyyy-mm-dd hh:mm:ss"), 164), 45292.75);
    ws.SetAsString(0, row, QStringLiteral("percent"));
    // The stored value stays 0.125; the format 0.00% makes LibreOffice show 12.50%.
    cells.StoreFloat(1, row++, DateXF(c, QString(), 10), 0.125);
    ws.SetAsString(0, row, QStringLiteral("error"));
    cells.SetError(1, row++, 0, errDiv0);
}

QString WriteWorkbook(TXLSComponent5& c, const QString& path) {
    c.SaveToFile(path);
    return path;
}

}  // namespace

// Number texts: the shortest form that reads back as the same double.
TEST(XlsxWriter, NumberText) {
    // The table holds both points where the notation changes: 0.0001 is plain but 0.00001 becomes
    // 1E-5, and a 15-digit integer is plain but 1e15 becomes 1E15. The exponent has a capital E,
    // no plus sign and no leading zeros.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0, "0"},
        {42, "42"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-5, "1.5E-5"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {-2.25e20, "-2.25E20"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(XlsxWriterNumberText(k.Value), QString::fromLatin1(k.Text)) << k.Text;
        // Reading the text back must give exactly the same double, so no tolerance is used. It
        // also guards the table against an expected text that is too short.
        EXPECT_EQ(XlsxWriterNumberText(k.Value).toDouble(), k.Value) << k.Text;
    }
}

TEST(XlsxWriter, SheetNamesSanitisedAndUnique) {
    const QString long40 = QString(40, u'n');
    // Each forbidden character becomes one underscore, so "]:" gives two. A name left empty after
    // trimming becomes Sheet1, and names are cut to 31 characters. Duplicates are found ignoring
    // case and get a number, for which the name is shortened: 29 characters plus "_2" make 31
    // again.
    const struct {
        QStringList In;
        QStringList Out;
    } cases[] = {
        {{QStringLiteral("a[b]:c*d?e/f\\g")}, {QStringLiteral("a_b__c_d_e_f_g")}},
        {{QString()}, {QStringLiteral("Sheet1")}},
        {{QStringLiteral("   ")}, {QStringLiteral("Sheet1")}},
        {{QStringLiteral("'quoted'")}, {QStringLiteral("quoted")}},
        {{long40}, {QString(31, u'n')}},
        {{QStringLiteral("Data"), QStringLiteral("DATA"), QStringLiteral("data")},
         {QStringLiteral("Data"), QStringLiteral("DATA_2"), QStringLiteral("data_3")}},
        {{long40, long40}, {QString(31, u'n'), QString(29, u'n') + QStringLiteral("_2")}},
        {{QStringLiteral("#REF!")}, {QStringLiteral("#REF!")}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(XlsxWriterSheetNames(k.In), k.Out) << k.In.join(u',').toStdString();
}

// The parts of a small workbook, exact where they are fixed by the data.
TEST(XlsxWriter, SmallPartsExactBytes) {
    QTemporaryDir dir;
    TXLSComponent5 c;
    TXLSWorksheet& ws = c.GetItems(0);
    // A1 and A3 hold the same text and row 2 stays empty, so one small sheet shows both the
    // sharing of strings and the skipping of empty rows.
    ws.SetAsString(0, 0, QStringLiteral("a"));
    ws.SetAsFloat(1, 0, 1.5);
    ws.SetAsString(0, 2, QStringLiteral("a"));
    const QString path = WriteWorkbook(c, dir.filePath(QStringLiteral("small.xlsx")));
    // PartNames sorts, so the comparison does not depend on the order in which the parts were
    // written. A part too many fails it as much as a missing one.
    EXPECT_EQ(PartNames(path),
              (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                           QStringLiteral("docProps/app.xml"), QStringLiteral("docProps/core.xml"),
                           QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/sharedStrings.xml"),
                           QStringLiteral("xl/styles.xml"), QStringLiteral("xl/theme/theme1.xml"),
                           QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/worksheets/sheet1.xml")}));
    const QByteArray sst = PartBytes(path, QStringLiteral("xl/sharedStrings.xml"));
    // Two cells hold "a", yet the table has a single item.
    EXPECT_TRUE(sst.contains(" count=\"1\" ><si><t>a</t></si></sst>")) << sst.toStdString();
    const QByteArray sheet = PartBytes(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    // The dimension is the box around the filled cells A1, B1 and A3; its corner B3 is itself
    // empty.
    EXPECT_TRUE(sheet.contains("<dimension ref=\"A1:B3\" />")) << sheet.toStdString();
    // Text cells carry t="s" and the index 0 into the shared strings, while the number has no t
    // because a number is the default type. Row 2 is left out altogether, so a reader must go by
    // the r attributes and not by position.
    EXPECT_TRUE(
        sheet.contains("<sheetData><row r=\"1\" ht=\"15\" ><c r=\"A1\" t=\"s\" ><v>0</v></c><c r=\"B1\" >"
                       "<v>1.5</v></c></row><row r=\"3\" ht=\"15\" ><c r=\"A3\" t=\"s\" ><v>0</v></c></row>"
                       "</sheetData>"))
        << sheet.toStdString();
    const QByteArray app = PartBytes(path, QStringLiteral("docProps/app.xml"));
    EXPECT_TRUE(app.contains("<Application>Microsoft Excel</Application>")) << app.toStdString();
    const QByteArray wb = PartBytes(path, QStringLiteral("xl/workbook.xml"));
    // The expected text stops after "rId" because the number of the relationship is not fixed by
    // the data.
    EXPECT_TRUE(wb.contains("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId")) << wb.toStdString();
    const QByteArray types = PartBytes(path, QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(types.contains("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"));
}

// Every SpreadsheetML part written parses in the element model with no name
// outside its schema table.
TEST(XlsxWriter, PartsFollowTheElementModel) {
    QTemporaryDir dir;
    TXLSComponent5 c;
    FillValues(c);
    // The second sheet is there so that sheet2.xml exists; its one cell is C5.
    c.Add().SetName(QStringLiteral("Second"));
    c.GetItems(1).SetAsString(2, 4, QStringLiteral("x"));
    const QString path = WriteWorkbook(c, dir.filePath(QStringLiteral("model.xlsx")));
    for (const QString& part :
         {QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/styles.xml"), QStringLiteral("xl/sharedStrings.xml"),
          QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml")}) {
        QByteArray bytes = PartBytes(path, part);
        // A part that could not be read ends the test here, before an empty buffer is handed to
        // the parser.
        ASSERT_FALSE(bytes.isEmpty()) << part.toStdString();
        // QBuffer works on the byte array itself and makes no copy, so bytes has to outlive it.
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        // A new document for each part keeps the error count and last message from carrying over
        // to the next one.
        TXPGDocXLSX doc;
        doc.LoadFromStream(b);
        EXPECT_EQ(doc.Errors.Count, 0) << part.toStdString() << ": " << doc.Errors.LastMessage.toStdString();
    }
}

// openpyxl reads every value with its type and number format.
TEST(XlsxWriter, OpenpyxlReadsEveryValue) {
    QTemporaryDir dir;
    TXLSComponent5 c;
    FillValues(c);
    const QString path = WriteWorkbook(c, dir.filePath(QStringLiteral("values.xlsx")));
    const QStringList lines = Openpyxl(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList b;
    // The sheet title and the kinds in column A start with other letters, so this leaves just the
    // value lines, in row order.
    for (const QString& l : lines)
        if (l.startsWith(u'B'))
            b << l;
    // The values are written as Python's repr gives them: 1e+20 with a sign, and the text holding
    // both kinds of quote in single quotes with the inner ones escaped. Format 14 is built in, so
    // each reader names it from its own table: mm-dd-yy here, m/d/yy in the npm package.
    const QStringList expected = {
        QStringLiteral("B1|n|42|General"),
        QStringLiteral("B2|n|-2.5|General"),
        QStringLiteral("B3|n|0.1|General"),
        QStringLiteral("B4|n|0.3333333333333333|General"),
        QStringLiteral("B5|n|0.30000000000000004|General"),
        QStringLiteral("B6|n|1e+20|General"),
        QStringLiteral("B7|n|1.5e-05|General"),
        QStringLiteral("B8|n|-2.25e+20|General"),
        QStringLiteral("B9|n|1.2345678901234568e+17|General"),
        QStringLiteral("B10|n|1.7976931348623157e+308|General"),
        QStringLiteral("B11|n|5e-324|General"),
        QStringLiteral("B12|s|'plain'|General"),
        QStringLiteral("B13|s|'  spaces around  '|General"),
        QStringLiteral("B14|s|'<tag> & \"quotes\" \\'apos\\''|General"),
        QStringLiteral("B15|s|'") + NonBmp + QStringLiteral("'|General"),
        QStringLiteral("B16|s|'12.50'|General"),
        QStringLiteral("B17|s|'") + LongText + QStringLiteral("'|General"),
        QStringLiteral("B18|b|True|General"),
        QStringLiteral("B19|b|False|General"),
        QStringLiteral("B20|d|datetime.datetime(2024, 1, 1, 0, 0)|mm-dd-yy"),
        QStringLiteral("B21|d|datetime.datetime(2024, 1, 1, 18, 0)|yyyy-mm-dd hh:mm:ss"),
        QStringLiteral("B22|n|0.125|0.00%"),
        QStringLiteral("B23|e|'#DIV/0!'|General"),
    };
    // The loop below indexes both lists, so a differing count has to stop the test first. The
    // message is cut because one line holds 32767 characters.
    ASSERT_EQ(b.size(), expected.size()) << lines.join(u'\n').left(3000).toStdString();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(b[i], expected[i]);
    EXPECT_EQ(lines.value(0), QStringLiteral("Values"));
}

// LibreOffice converts the workbook to CSV with the values as formatted.
TEST(XlsxWriter, LibreOfficeReadsEveryValue) {
    QTemporaryDir dir;
    TXLSComponent5 c;
    FillValues(c);
    const QString path = WriteWorkbook(c, dir.filePath(QStringLiteral("values.xlsx")));
    QStringList rows = LibreOfficeCsv(path, dir.path()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The text was split at line feeds alone, so a carriage return left from a CRLF line end is
    // taken off here.
    for (QString& r : rows)
        if (r.endsWith(u'\r'))
            r.chop(1);
    // The CSV holds what the cell shows, not what is stored: the General format rounds 0.1 + 0.2
    // to 0.3 and a third to 15 digits. Full precision and types are therefore the business of the
    // other two readers. Only the text with double quotes is quoted, with its inner quotes
    // doubled.
    const QStringList expected = {
        QStringLiteral("number,42"),
        QStringLiteral("number,-2.5"),
        QStringLiteral("number,0.1"),
        QStringLiteral("number,0.333333333333333"),
        QStringLiteral("number,0.3"),
        QStringLiteral("number,1E+020"),
        QStringLiteral("number,0.000015"),
        QStringLiteral("number,-2.25E+020"),
        QStringLiteral("number,1.23456789012346E+017"),
        QStringLiteral("number,1.7976931348623157E+308"),
        QStringLiteral("number,5E-324"),
        QStringLiteral("text,plain"),
        QStringLiteral("text,  spaces around  "),
        QStringLiteral("text,\"<tag> & \"\"quotes\"\" 'apos'\""),
        QStringLiteral("text,") + NonBmp,
        QStringLiteral("text,12.50"),
        QStringLiteral("text,") + LongText,
        QStringLiteral("bool,TRUE"),
        QStringLiteral("bool,FALSE"),
        QStringLiteral("date,1/1/2024"),
        QStringLiteral("datetime,2024-01-01 18:00:00"),
        QStringLiteral("percent,12.50%"),
        QStringLiteral("error,#DIV/0!"),
    };
    ASSERT_EQ(rows.size(), expected.size()) << rows.join(u'\n').left(2000).toStdString();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << rows[i].left(200).toStdString();
}

// The npm xlsx package reads the values with their types and formats.
TEST(XlsxWriter, SheetJsReadsEveryValue) {
    QTemporaryDir dir;
    TXLSComponent5 c;
    FillValues(c);
    const QString path = WriteWorkbook(c, dir.filePath(QStringLiteral("values.xlsx")));
    const QString out = SheetJs(path);
    // This is a selection of rows rather than the full list. Dates stay plain day numbers here,
    // since the script does not ask for date objects, and an error cell is given by its numeric
    // code, 7 for #DIV/0!.
    for (const QString& line :
         {QStringLiteral("B1|n|42|General"), QStringLiteral("B5|n|0.30000000000000004|General"),
          QStringLiteral("B10|n|1.7976931348623157e+308|General"), QStringLiteral("B11|n|5e-324|General"),
          QStringLiteral("B12|s|\"plain\"|General"), QStringLiteral("B13|s|\"  spaces around  \"|General"),
          QStringLiteral("B14|s|\"<tag> & \\\"quotes\\\" 'apos'\"|General"),
          QStringLiteral("B15|s|\"") + NonBmp + QStringLiteral("\"|General"), QStringLiteral("B16|s|\"12.50\"|General"),
          QStringLiteral("B18|b|true|General"), QStringLiteral("B19|b|false|General"),
          QStringLiteral("B20|n|45292|m/d/yy"), QStringLiteral("B21|n|45292.75|yyyy-mm-dd hh:mm:ss"),
          QStringLiteral("B22|n|0.125|0.00%"), QStringLiteral("B23|e|7|General")})
        EXPECT_TRUE(out.contains(QLatin1Char('\n') + line + QLatin1Char('\n'))) << line.toStdString() << "\n"
                                                                                << out.left(1500).toStdString();
    // The long text is checked apart from the others so that a failure does not print all of it.
    EXPECT_TRUE(out.contains(QStringLiteral("B17|s|\"") + LongText + QLatin1Char('"')));
}

// Saving: an existing file is kept as .bak; a failed save leaves the old
// file; .xlsb is refused; .xlsm gets the macro-enabled content type.
TEST(XlsxWriter, SaveKeepsBackupAndRefusesXlsb) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    {
        // The inner block closes the file, so the old content is on disk before the save replaces
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    TXLSComponent5 c;
    c.GetItems(0).SetAsString(0, 0, QStringLiteral("new"));
    c.SaveToFile(path);
    QFile bak(path + QStringLiteral(".bak"));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), QByteArray("old content"));
    EXPECT_TRUE(Openpyxl(path).contains(QStringLiteral("A1|s|'new'|General")));
    // The pattern matches whatever stands beside book.xlsx with a further suffix, so a temporary
    // file left by the save would show up next to the backup.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.xlsx.*")}, QDir::Files).join(u',') ==
                QStringLiteral("book.xlsx.bak"));

    const QString xlsb = dir.filePath(QStringLiteral("book.xlsb"));
    // The failure line is reached only if SaveToFile returns normally; the exception must also
    // name the suffix so that the user learns why.
    try {
        c.SaveToFile(xlsb);
        ADD_FAILURE() << "an .xlsb destination was written";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral(".xlsb"))) << e.Message().toStdString();
    }
    // The refusal has to come before the destination is created.
    EXPECT_FALSE(QFile::exists(xlsb));

    const QString xlsm = dir.filePath(QStringLiteral("book.xlsm"));
    // The same component is saved again after the refused attempt, which shows that neither the
    // first save nor the exception spoiled its contents.
    c.SaveToFile(xlsm);
    EXPECT_TRUE(PartBytes(xlsm, QStringLiteral("[Content_Types].xml"))
                    .contains("application/vnd.ms-excel.sheet.macroEnabled.main+xml"));
    // keep_vba makes openpyxl open the file as a macro-enabled workbook. The comparison uses
    // startsWith because print adds a line break.
    EXPECT_TRUE(
        Python("import sys,openpyxl\nprint(openpyxl.load_workbook(sys.argv[1], keep_vba=True).active['A1'].value)\n",
               {xlsm})
            .startsWith(QStringLiteral("new")));
}

// Sheet names and the dimension as written: sanitised names stand in the
// workbook and in docProps/app.xml; the dimension follows the cells, not a
// stale stored area.
TEST(XlsxWriter, SheetNamesAndDimension) {
    QTemporaryDir dir;
    TXLSComponent5 c;
    // The names are put straight into the model instead of through SetName, so it is the writer
    // that has to clean them. "a/b" becomes "a_b", which equals "A_B" ignoring case, so the second
    // sheet is written as "A_B_2".
    c.GetItems(0).ModelSheet().Name = QStringLiteral("a/b");
    c.Add();
    c.GetItems(1).ModelSheet().Name = QStringLiteral("A_B");
    c.GetItems(1).SetAsString(3, 9, QStringLiteral("x"));
    // Set after the cell was stored, this area claims A1 alone, while the only filled cell is D10
    // (column 3, row 9).
    c.GetItems(1).ModelSheet().SetDimension(MakeCellArea(0, 0, 0, 0));
    const QString path = WriteWorkbook(c, dir.filePath(QStringLiteral("names.xlsx")));
    // The first sheet has no cells, so its title is followed directly by the second title.
    EXPECT_EQ(Openpyxl(path), QStringLiteral("a_b\nA_B_2\nD10|s|'x'|General\n"));
    EXPECT_TRUE(PartBytes(path, QStringLiteral("xl/worksheets/sheet2.xml")).contains("<dimension ref=\"D10\" />"));
    const QByteArray app = PartBytes(path, QStringLiteral("docProps/app.xml"));
    EXPECT_TRUE(app.contains("<vt:lpstr>a_b</vt:lpstr><vt:lpstr>A_B_2</vt:lpstr>")) << app.toStdString();
}

// Columns, merged areas and both kinds of hyperlink as openpyxl reads them.
TEST(XlsxWriter, ColumnsMergedCellsAndHyperlinks) {
    QTemporaryDir dir;
    TXLSComponent5 c;
    TXc12DataWorksheet& sheet = c.GetItems(0).ModelSheet();
    c.GetItems(0).SetAsString(0, 0, QStringLiteral("link"));
    c.GetItems(0).SetAsString(0, 1, QStringLiteral("inside"));
    TXc12Column* col = sheet.Columns().Add(nullptr);
    // Columns count from 0 in the model and from 1 in the file, so 0 to 2 is read back as 1 to 3.
    col->Min = 0;
    col->Max = 2;
    col->Width = 9.5;
    col->Flags = 0x04;
    // The order is column, row, column, row: 1, 3, 2, 4 is B4:C5.
    sheet.MergedCells().AddMerged(MakeCellArea(1, 3, 2, 4));
    TXc12Hyperlink* web = sheet.Hyperlinks().AddHyperlink();
    web->SetCol1(0), web->SetRow1(0), web->SetCol2(0), web->SetRow2(0);
    // The ampersand has to be escaped in the XML and come back as a single character when openpyxl
    // reads the target.
    web->SetAddress(QStringLiteral("https://example.org/a?b=1&c=2"));
    web->Tooltip = QStringLiteral("tip");
    TXc12Hyperlink* place = sheet.Hyperlinks().AddHyperlink();
    place->SetCol1(0), place->SetRow1(1), place->SetCol2(0), place->SetRow2(1);
    // The address decides the kind of link; a place in the workbook is then marked as such.
    place->SetAddress(QStringLiteral("Sheet1!C3"));
    place->Type = 4;
    const QString path = WriteWorkbook(c, dir.filePath(QStringLiteral("links.xlsx")));
    const QString out = Python(R"(
import sys, openpyxl
s = openpyxl.load_workbook(sys.argv[1]).active
print(s.column_dimensions['A'].width, s.column_dimensions['A'].min, s.column_dimensions['A'].max)
print([str(r) for r in s.merged_cells.ranges])
print(s['A1'].hyperlink.target, s['A1'].hyperlink.tooltip)
print(s['A2'].hyperlink.location, s['A2'].hyperlink.target)
)",
                               {path});
    // The web link comes back as a target with its tooltip. The link inside the workbook has a
    // location and no target, which is why None is printed last.
    EXPECT_EQ(out, QStringLiteral("9.5 1 3\n['B4:C5']\nhttps://example.org/a?b=1&c=2 tip\nSheet1!C3 None\n"));
    // An outside address is kept in the sheet's relationships part and not in the sheet itself, so
    // that part must exist and mark the target as external.
    const QByteArray rels = PartBytes(path, QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"));
    EXPECT_TRUE(rels.contains("TargetMode=\"External\"")) << rels.toStdString();
}

// The widest digit of a workbook's default font, as the library measures it,
// is the width of a character in the columns LibreOffice shows for that font:
// a column 20 characters wide is 20 digit widths, to within a pixel a
// character (the screen draws a font at whole pixels, LibreOffice at its
// exact size).
TEST(XlsxWriter, DigitWidthOfTheDefaultFontAgreesWithLibreOfficeColumns) {
    const struct {
        const char* Face;
        double Size;
        int DigitWidth;
    } cases[] = {
        {"Arial", 10, 7},           {"Arial", 20, 15},       {"Courier New", 10, 8},
        {"Times New Roman", 12, 8}, {"DejaVu Sans", 11, 10},
    };
    QTemporaryDir dir;
    QStringList paths;
    for (const auto& k : cases) {
        TXLSComponent5 c;
        TXc12Fonts& fonts = c.Manager().StyleSheet().Fonts();
        // Name, size and scheme are all set before MaxDigitWidth is asked, as the width depends on
        // the final font.
        fonts.GetDefault()->SetName(QString::fromLatin1(k.Face));
        fonts.GetDefault()->SetSize(k.Size);
        fonts.GetDefault()->SetScheme(0);  // the name, not the theme's font
        EXPECT_EQ(fonts.MaxDigitWidth(), k.DigitWidth) << k.Face << " " << k.Size;
        TXc12Column* col = c.GetItems(0).ModelSheet().Columns().Add(nullptr);
        // Only column A gets a width, the one that LibreOfficeFirstColumnInches reads.
        col->Min = col->Max = 0;
        col->Width = 20;
        c.GetItems(0).SetAsString(0, 0, QStringLiteral("0123456789"));
        // The number of paths so far makes each file name unique, as the shared conversion folder
        // needs: digits-0, digits-1 and so on.
        paths << WriteWorkbook(c, dir.filePath(QStringLiteral("digits-%1.xlsx").arg(paths.size())));
    }
    const QList<double> inches = LibreOfficeFirstColumnInches(paths, dir.path());
    ASSERT_EQ(inches.size(), paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Inches become pixels at 96 to the inch and are divided by the 20 characters: a column of
        // 1.4583 inches is 140 pixels, or 7 for each. A width that was not found counts as 0 and
        // fails, since the smallest expected width is 7.
        const double perCharacter = inches[i] * 96 / 20;
        EXPECT_NEAR(perCharacter, cases[i].DigitWidth, 1.0) << cases[i].Face << " " << cases[i].Size;
    }
}
