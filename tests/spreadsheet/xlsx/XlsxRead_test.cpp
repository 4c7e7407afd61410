// The XLSX reader over packages built by the tests: cell types and their
// edge cases, styles and strings named by index, formulas, and hostile
// packages that must fail with a clear message.
#include "XlsxPeerScript.h"
#include "XlsxReadTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/package/XLSOpcXlsx5.h"
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/xlsx/XLSReadXLSX.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xlsxread;

namespace {

// The outcome of one load. A failure is kept as text in Error, so a test can check the message,
// and an empty Error means that the load went through.
struct TLoaded {
    std::unique_ptr<TXLSComponent5> Book = std::make_unique<TXLSComponent5>();
    std::vector<std::pair<int, QString>> Warnings;
    QString Error;
};

TLoaded Load(const TParts& parts) {
    TLoaded r;
    r.Book->OnWarning = [&r](int code, const QString& text) { r.Warnings.emplace_back(code, text); };
    // Loading from bytes brings no path, so a name is set for messages to use. The case of the
    // missing workbook part looks for "test.xlsx" in the error.
    r.Book->SetFilename(QStringLiteral("test.xlsx"));
    try {
        // Only the library's own Exception becomes an Error text. Another kind of exception leaves
        // this function and fails the test.
        r.Book->LoadFromBytes(Zip(parts));
    } catch (const Exception& e) {
        r.Error = e.Message();
    }
    return r;
}

// The number r is written to the row element only. Cell references inside the given XML are not
// adjusted, so callers must keep them in step.
QString Row(const QByteArray& cells, int r = 1) {
    return QStringLiteral("<row r=\"%1\">").arg(r) + QString::fromUtf8(cells) + QStringLiteral("</row>");
}

QByteArray Data(const QString& rows) { return "<sheetData>" + rows.toUtf8() + "</sheetData>"; }

bool HasWarning(const TLoaded& l, int code) {
    for (const auto& w : l.Warnings)
        if (w.first == code)
            return true;
    return false;
}

}  // namespace

// One cell element, what the source sees of it: its text and its value.
struct TCellCase {
    const char* Name;
    QByteArray Cell;
    QString Text;
    // Compared as a QVariant, so the expected literal has to be a double, bool or string to suit
    // what the cell holds, while Text covers the string form.
    QVariant Value;
};

TEST(XlsxRead, CellValuesByType) {
    // The largest double shows why both columns are needed: its text has 15 significant digits
    // while its value keeps full precision. Dates become serials: noon on 2024-02-29 is 45351.5,
    // and 1900-03-01 is 61 because the 1900 system counts a 29 February 1900 as 60. 1904-01-01 is
    // 1462 here since the workbook does not ask for the 1904 system. A carriage return is decoded
    // from the XML reference and from the _x000D_ escape alike, and a formula without a cached
    // value reads as an empty string.
    const TCellCase cases[] = {
        {"number", "<c r=\"A1\"><v>1.5</v></c>", "1.5", 1.5},
        {"number with exponent", "<c r=\"A1\" t=\"n\"><v>-1E-3</v></c>", "-0.001", -0.001},
        {"largest double", "<c r=\"A1\"><v>1.7976931348623157E+308</v></c>", "1.79769313486232E308",
         1.7976931348623157e308},
        {"not a number reads 0", "<c r=\"A1\"><v>abc</v></c>", "0", 0.0},
        {"boolean TRUE", "<c r=\"A1\" t=\"b\"><v>TRUE</v></c>", "TRUE", true},
        {"boolean 1", "<c r=\"A1\" t=\"b\"><v>1</v></c>", "TRUE", true},
        {"boolean yes is false", "<c r=\"A1\" t=\"b\"><v>yes</v></c>", "FALSE", false},
        {"error #N/A", "<c r=\"A1\" t=\"e\"><v>#N/A</v></c>", "#N/A", "#N/A"},
        {"modern error #SPILL!", "<c r=\"A1\" t=\"e\"><v>#SPILL!</v></c>", "#SPILL!", "#SPILL!"},
        {"str cell", "<c r=\"A1\" t=\"str\"><v>text</v></c>", "text", "text"},
        {"inline string", "<c r=\"A1\" t=\"inlineStr\"><is><t>abc</t></is></c>", "abc", "abc"},
        {"rich inline string",
         "<c r=\"A1\" t=\"inlineStr\"><is><r><t>ab</t></r><r><rPr><b/></rPr><t>c</t></r></is></c>", "abc", "abc"},
        {"carriage return escapes", "<c r=\"A1\" t=\"inlineStr\"><is><t>a&#xD;b_x000D_c</t></is></c>", "a\rb\rc",
         "a\rb\rc"},
        {"date cell", "<c r=\"A1\" t=\"d\"><v>2024-02-29T12:00:00</v></c>", "45351.5", 45351.5},
        {"date-only cell", "<c r=\"A1\" t=\"d\"><v>1900-03-01</v></c>", "61", 61.0},
        {"formula with number", "<c r=\"A1\"><f>1+1</f><v>2</v></c>", "2", 2.0},
        {"formula with str result", "<c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>", "ab", "ab"},
        {"formula with error result", "<c r=\"A1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>", "#DIV/0!", "#DIV/0!"},
        {"formula with date result", "<c r=\"A1\" t=\"d\"><f>TODAY()</f><v>1904-01-01</v></c>", "1462", 1462.0},
        {"formula without value", "<c r=\"A1\"><f>A2</f></c>", "", ""},
    };
    for (const TCellCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLoaded l = Load(OneSheet(Data(Row(c.Cell))));
        // Ends the whole test at the first case that does not load, since the checks below need a
        // sheet.
        ASSERT_EQ(l.Error, "");
        ASSERT_EQ(l.Book->GetCount(), 1);
        TXLSWorksheet& ws = l.Book->GetItems(0);
        EXPECT_EQ(ws.GetAsString(0, 0), c.Text);
        EXPECT_EQ(ws.GetAsVariant(0, 0), c.Value);
    }
}

// Elements and attributes the reader does not know are warning 2001 of the
// error manager, which drops it: the cells read, no warning is given and
// none is counted.
TEST(XlsxRead, UnknownElementsAndAttributesLeaveNoTrace) {
    // Places one unknown at each level: an attribute on the cell, an element inside the cell, and
    // an element beside the row.
    TLoaded l = Load(OneSheet(Data(Row("<c r=\"A1\" odd=\"1\"><v>7</v><zz/></c>") + QStringLiteral("<yy/>"))));
    ASSERT_TRUE(l.Error.isEmpty()) << l.Error.toStdString();
    EXPECT_EQ(l.Book->GetItems(0).GetAsVariant(0, 0).toDouble(), 7.0);
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(l.Warnings.empty()) << l.Warnings.front().second.toStdString();
    EXPECT_EQ(l.Book->Manager().ErrorManager()->WarningCount(), 0);
    EXPECT_EQ(l.Book->Manager().ErrorManager()->LastError, 0);
}

TEST(XlsxRead, RowsAndCellsWithoutReferenceFollowTheOneBefore) {
    // After C2 the cell without a reference is D2. The row without a number follows row 2 and
    // becomes row 3, and its cells start again at column A. Row 10 is stated, so its cell is A10.
    TLoaded l =
        Load(OneSheet(Data(QStringLiteral("<row r=\"2\"><c r=\"C2\"><v>1</v></c><c><v>2</v></c></row>"
                                          "<row><c><v>3</v></c><c t=\"inlineStr\"><is><t>x</t></is></c></row>"
                                          "<row r=\"10\"><c><v>4</v></c></row>"))));
    ASSERT_EQ(l.Error, "");
    TXLSWorksheet& ws = l.Book->GetItems(0);
    // Arguments are column then row, both counted from zero, so C2 is (2, 1).
    EXPECT_EQ(ws.GetAsString(2, 1), "1");
    EXPECT_EQ(ws.GetAsString(3, 1), "2");
    EXPECT_EQ(ws.GetAsString(0, 2), "3");
    EXPECT_EQ(ws.GetAsString(1, 2), "x");
    EXPECT_EQ(ws.GetAsString(0, 9), "4");
}

TEST(XlsxRead, SharedStringsByIndexAndBadStyleIndexesClamped) {
    // The first two entries are equal on purpose: an index is a position in the table, so merging
    // duplicates while reading would shift the rich entry away from index 2.
    const QByteArray sst =
        "<si><t>first</t></si><si><t>first</t></si>"
        "<si><r><t>no props </t></r><r><rPr><b/><sz val=\"9\"/><rFont val=\"Nowhere Sans\"/></rPr><t>bold</t></r></si>";
    TLoaded l = Load(OneSheet(Data(Row("<c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>2</v></c>"
                                       "<c r=\"D1\" t=\"s\" s=\"40\"><v>0</v></c>")),
                              sst));
    ASSERT_EQ(l.Error, "");
    TXLSWorksheet& ws = l.Book->GetItems(0);
    EXPECT_EQ(ws.GetAsString(1 - 1, 0), "first");
    // A run whose font the style sheet lacks is read, its font added.
    EXPECT_EQ(ws.GetAsString(1, 0), "no props bold");
    EXPECT_EQ(ws.GetAsString(3, 0), "first");
    // Style 40 does not exist, as the package has no style sheet. The cell keeps its string and
    // the fault shows only as a warning.
    EXPECT_TRUE(HasWarning(l, xrwStyleIndex));
}

// A cell naming a shared string the table lacks is never read as empty: the
// read fails naming the sheet and the cell.
TEST(XlsxRead, SharedStringIndexOutOfRangeFails) {
    const QByteArray sst = "<si><t>first</t></si><si><t>second</t></si>";
    struct Case {
        const char* Cell;
        const char* Expected;
    };
    // Index 2 is the first invalid one in a table of two entries, so it tests the exact bound. The
    // others cover a far index, a negative one, one that is no number, and a formula whose cached
    // result is a shared string.
    const std::vector<Case> cases = {
        {"<c r=\"C1\" t=\"s\"><v>2</v></c>",
         "Cell C1 names shared string \"2\", but the shared strings table has 2 entries"},
        {"<c r=\"B1\" t=\"s\"><v>999</v></c>", "Cell B1 names shared string \"999\""},
        {"<c r=\"A1\" t=\"s\"><v>-1</v></c>", "Cell A1 names shared string \"-1\""},
        {"<c r=\"A1\" t=\"s\"><v>x</v></c>", "Cell A1 names shared string \"x\""},
        {"<c r=\"D1\" t=\"s\"><f>A1</f><v>5</v></c>", "Cell D1 names shared string \"5\""},
    };
    for (const Case& k : cases) {
        TLoaded l = Load(OneSheet(Data(Row(k.Cell)), sst));
        // Both the sheet prefix and the cell's own message must be present. An empty Error,
        // meaning that the load passed, fails here too.
        EXPECT_TRUE(l.Error.contains(QStringLiteral("Sheet \"")) && l.Error.contains(QString::fromLatin1(k.Expected)))
            << k.Cell << ": " << l.Error.toStdString();
    }
}

TEST(XlsxRead, NumberFormatsAndTheDateSystem) {
    // The s attribute of a cell is a position in cellXfs. A1 takes entry 1 with number format 14,
    // and B1 takes entry 2 with the custom format 164, "0.000", which turns 2.5 into 2.500.
    const QByteArray styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"14\" fontId=\"0\"/>"
        "<xf numFmtId=\"164\" fontId=\"9\"/></cellXfs>";
    TParts parts =
        OneSheet(Data(Row("<c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2.5</v></c>")), {}, styles);
    TLoaded l = Load(parts);
    ASSERT_EQ(l.Error, "");
    EXPECT_EQ(l.Book->GetItems(0).GetAsFmtString(0, 0), "1900-01-01");
    EXPECT_EQ(l.Book->GetItems(0).GetAsFmtString(1, 0), "2.500");
    // fontId 9 names no font: a default font stands in, with a warning.
    EXPECT_TRUE(HasWarning(l, xrwStyleIndex));

    // A reference into the map, so the edit changes the package that is loaded again below. The
    // same stored value 1 now shows as 1904-01-02 instead of 1900-01-01, because the 1904 system
    // starts counting at 0.
    QByteArray& wb = parts["xl/workbook.xml"];
    wb.replace("<sheets>", "<workbookPr date1904=\"true\"/><sheets>");
    TLoaded mac = Load(parts);
    ASSERT_EQ(mac.Error, "");
    EXPECT_EQ(mac.Book->GetItems(0).GetAsFmtString(0, 0), "1904-01-02");
}

TEST(XlsxRead, SharedFormulasAreKeptBySiAndMoved) {
    // The masters are B2 with si 1 and C2 with si 0, out of order so that a lookup by order of
    // appearance would fail. B3 lies one row below its master, so A2*2+$A$1 becomes A3*2+$A$1 with
    // the pinned part unchanged. D9 is written inside row 4, yet is stored at its own reference,
    // outside B2:B4.
    TLoaded l = Load(OneSheet(Data(
        Row("<c r=\"B2\"><f t=\"shared\" ref=\"B2:B4\" si=\"1\">A2*2+$A$1</f><v>1</v></c>"
            "<c r=\"C2\"><f t=\"shared\" ref=\"C2:C3\" si=\"0\">SUM(A2:B2)</f><v>5</v></c>",
            2) +
        Row("<c r=\"B3\"><f t=\"shared\" si=\"1\"/><v>2</v></c><c r=\"C3\"><f t=\"shared\" si=\"0\"/><v>6</v></c>", 3) +
        Row("<c r=\"B4\"><f t=\"shared\" si=\"1\"/><v>3</v></c><c r=\"D9\"><f t=\"shared\" si=\"1\"/><v>4</v></c>"
            "<c r=\"E4\"><f t=\"shared\" si=\"7\"/><v>5</v></c>",
            4))));
    ASSERT_EQ(l.Error, "");
    TXLSCellMMU& cells = l.Book->GetItems(0).ModelSheet().Cells();
    auto formula = [&](int col, int row) {
        TXLSCellItem item;
        return cells.FindCell(col, row, item) ? cells.GetFormulaText(item) : QStringLiteral("<none>");
    };
    EXPECT_EQ(formula(1, 2), "A3*2+$A$1");
    EXPECT_EQ(formula(1, 3), "A4*2+$A$1");
    EXPECT_EQ(formula(2, 2), "SUM(A3:B3)");
    EXPECT_EQ(formula(3, 8), "");  // outside the master's area: its value only
    EXPECT_EQ(formula(4, 3), "");  // no master with that si
    EXPECT_EQ(l.Book->GetItems(0).GetAsString(3, 8), "4");
    EXPECT_EQ(l.Book->GetItems(0).GetAsString(4, 3), "5");
}

// The list is kept by index: the largest si costs one entry, a master without
// an area covers its own cell only, and a later master replaces the earlier.
TEST(XlsxRead, SharedFormulaListByIndex) {
    TXLSSharedFormulaList list;
    EXPECT_EQ(list.GetItems(0), nullptr);
    // The corners arrive in reverse, 4,12 before 2,9, and must be stored in order: Col1 is 2 and
    // Row2 is 12. Column 4 is still covered and column 5 is not.
    list.Add(4294967295u, 9, 2, QStringLiteral("A1"), true, 4, 12, 2, 9);
    ASSERT_EQ(list.Count(), 1);
    const TXLSSharedFormula* f = list.GetItems(4294967295u);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Col1, 2);
    EXPECT_EQ(f->Row2, 12);
    EXPECT_TRUE(f->Covers(4, 12));
    EXPECT_FALSE(f->Covers(5, 12));
    // The flag false says that no area was given, so the zeros after it must be ignored: the entry
    // covers (1, 1) and not (0, 0).
    list.Add(3, 1, 1, QStringLiteral("B2"), false, 0, 0, 0, 0);
    EXPECT_TRUE(list.GetItems(3)->Covers(1, 1));
    EXPECT_FALSE(list.GetItems(3)->Covers(0, 0));
    list.Add(3, 5, 5, QStringLiteral("C3"), false, 0, 0, 0, 0);
    // Index 3 was added twice but counts once, and together with the largest index that makes two
    // entries.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItems(3)->Formula(), "C3");
    EXPECT_EQ(list.GetItems(3)->MasterRow, 5);

    // The same largest index taken through the reader, to show that it survives parsing as an
    // unsigned 32-bit number. B2 is one row below the master, so A1+1 becomes A2+1.
    TLoaded l =
        Load(OneSheet(Data(Row("<c r=\"B1\"><f t=\"shared\" ref=\"B1:B2\" si=\"4294967295\">A1+1</f><v>1</v></c>", 1) +
                           Row("<c r=\"B2\"><f t=\"shared\" si=\"4294967295\"/><v>2</v></c>", 2))));
    ASSERT_EQ(l.Error, "");
    TXLSCellMMU& cells = l.Book->GetItems(0).ModelSheet().Cells();
    TXLSCellItem item;
    ASSERT_TRUE(cells.FindCell(1, 1, item));
    EXPECT_EQ(cells.GetFormulaText(item), "A2+1");
}

TEST(XlsxRead, ShiftFormulaMovesRelativeReferencesOnly) {
    // A dollar sign pins only the part it precedes: moved by two columns and three rows, $A1
    // becomes $A4 and A$1 becomes C$1. Text that merely looks like a reference must stay: a quoted
    // string, a quoted sheet name, the function names LOG10 and ATAN2, and a column name in a
    // table reference. A move off the grid gives #REF!, be it left of column A or below the last
    // row, 1048576.
    struct TCase {
        QString In;
        int DCol, DRow;
        QString Out;
    } cases[] = {
        {"A1+B2", 1, 1, "B2+C3"},
        {"$A1+A$1+$A$1", 2, 3, "$A4+C$1+$A$1"},
        {"SUM(A1:A10)*LOG10(B1)", 0, 1, "SUM(A2:A11)*LOG10(B2)"},
        {"\"A1\"&'Sheet A1'!A1", 0, 1, "\"A1\"&'Sheet A1'!A2"},
        {"Sheet1!B2", -1, 0, "Sheet1!A2"},
        {"A1", -1, 0, "#REF!"},
        {"XFD1048576", 0, 1, "#REF!"},
        {"Table1[Col A1]+ATAN2(1,2)", 1, 1, "Table1[Col A1]+ATAN2(1,2)"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TXLSReadXLSX::ShiftFormula(c.In, c.DCol, c.DRow), c.Out) << c.In.toStdString();
}

TEST(XlsxRead, IsoDatesInBothDateSystems) {
    // In the 1900 system 28 February is 59 and 1 March is 61, so serial 60 is skipped. The 1904
    // system starts at 0, which makes noon on its second day 1.5. A time alone gives just the
    // fraction of a day, and text that is empty or no date is refused.
    struct TCase {
        QString Text;
        bool Mac;
        bool Ok;
        double Serial;
    } cases[] = {
        {"1900-01-01", false, true, 1},  {"1900-02-28", false, true, 59},
        {"1900-03-01", false, true, 61}, {"2024-02-29T06:00:00", false, true, 45351.25},
        {"1904-01-01", true, true, 0},   {"1904-01-02T12:00:00Z", true, true, 1.5},
        {"12:00:00", false, true, 0.5},  {"not a date", false, false, 0},
        {"", false, false, 0},
    };
    for (const TCase& c : cases) {
        // Starts at a value that no case expects, so a call that reports success without setting
        // the serial is noticed. After a refusal the serial is not checked.
        double serial = -1;
        EXPECT_EQ(TXLSReadXLSX::IsoToSerial(c.Text, c.Mac, serial), c.Ok) << c.Text.toStdString();
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(serial, c.Serial) << c.Text.toStdString();
        }
    }
}

TEST(XlsxRead, MergedCellsHyperlinksAndDimension) {
    // The range "nonsense" must be dropped without failing the load, whatever the count attribute
    // says. The two hyperlinks take different ways: the first finds its target through
    // relationship rId7, while the second carries its location directly.
    TParts parts = OneSheet(
        "<dimension ref=\"A1:XFD1048576\"/>" + Data(Row("<c r=\"A1\"><v>1</v></c>")) +
        "<mergeCells count=\"2\"><mergeCell ref=\"A1:B2\"/><mergeCell ref=\"nonsense\"/></mergeCells>"
        "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId7\"/><hyperlink ref=\"B1\" location=\"Sheet1!A1\"/></hyperlinks>");
    // Relationship ids are resolved per part, so rId7 has to be defined in the sheet's own
    // relationships and not in those of the workbook.
    parts["xl/worksheets/_rels/sheet1.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId7\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
        "Target=\"https://example.org/a\" TargetMode=\"External\"/></Relationships>";
    TLoaded l = Load(parts);
    ASSERT_EQ(l.Error, "");
    TXc12DataWorksheet& ws = l.Book->GetItems(0).ModelSheet();
    ASSERT_EQ(ws.MergedCells().Count(), 1);
    // The corners are counted from zero and inclusive, so A1:B2 is 0, 0, 1, 1.
    EXPECT_TRUE(ws.MergedCells().GetItems(0)->Equals(0, 0, 1, 1));
    ASSERT_EQ(ws.Hyperlinks().Count(), 2);
    EXPECT_EQ(ws.Hyperlinks().Hyperlink(0)->Address, "https://example.org/a");
    EXPECT_EQ(ws.Hyperlinks().Hyperlink(1)->Address, "Sheet1!A1");
    // A stated used area of the whole grid costs nothing; the source counts the cells it has.
    l.Book->GetItems(0).CalcDimensions();
    EXPECT_EQ(l.Book->GetItems(0).GetLastRow(), 0);
}

TEST(XlsxRead, MacroSheetsAreSkipped) {
    TParts parts = OneSheet(Data(Row("<c r=\"A1\"><v>1</v></c>")));
    // The sheet entry looks like any other. What sets it apart is the relationship type and the
    // root element of its part, so all three places are edited to keep the package consistent.
    parts["xl/workbook.xml"].replace("</sheets>", "<sheet name=\"Mac\" sheetId=\"2\" r:id=\"rId9\"/></sheets>");
    parts["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>",
        "<Relationship Id=\"rId9\" "
        "Type=\"http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet\" "
        "Target=\"macrosheets/sheet2.xml\"/></Relationships>");
    parts["xl/macrosheets/sheet2.xml"] =
        "<xm:macrosheet xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"/>";
    TLoaded l = Load(parts);
    ASSERT_EQ(l.Error, "");
    // The skipped sheet takes no place in the list, so the only trace of it is the warning.
    ASSERT_EQ(l.Book->GetCount(), 1);
    EXPECT_EQ(l.Book->GetItems(0).GetName(), "Sheet1");
    EXPECT_TRUE(HasWarning(l, xrwSkippedSheet));
}

// Packages that must fail with a message naming what is wrong.
TEST(XlsxRead, HostilePackagesFailCleanly) {
    // Spoil edits a healthy package in place, and Message is a part of the error text that must
    // come back.
    struct TCase {
        const char* Name;
        std::function<void(TParts&)> Spoil;
        QString Message;
    };
    // Limits are tested one step past the end: XFE follows the last column XFD, and row 1048577
    // follows the last row. Chopping 30 bytes removes exactly the closing tags of row, sheetData
    // and worksheet (6 + 12 + 12), so the cell itself is whole and only the end is missing. The
    // last case packs 40 MB of spaces, which deflate to a tiny fraction of that size.
    const TCase cases[] = {
        {"no workbook relationship", [](TParts& p) { p.erase("_rels/.rels"); }, "Can not find workbook"},
        {"workbook part missing", [](TParts& p) { p.erase("xl/workbook.xml"); }, "test.xlsx"},
        {"worksheet part missing", [](TParts& p) { p.erase("xl/worksheets/sheet1.xml"); }, "Sheet1"},
        {"sheet naming no relationship",
         [](TParts& p) { p["xl/workbook.xml"].replace("r:id=\"rId1\"", "r:id=\"rId42\""); }, "rId42"},
        {"worksheet not XML", [](TParts& p) { p["xl/worksheets/sheet1.xml"] = QByteArray(64, '\x01'); },
         "xl/worksheets/sheet1.xml"},
        {"truncated worksheet", [](TParts& p) { p["xl/worksheets/sheet1.xml"].chop(30); }, "xl/worksheets/sheet1.xml"},
        {"cell beyond the last column",
         [](TParts& p) { p["xl/worksheets/sheet1.xml"].replace("r=\"A1\"", "r=\"XFE1\""); }, "XFE1"},
        {"row beyond the last row",
         [](TParts& p) { p["xl/worksheets/sheet1.xml"].replace("row r=\"1\"", "row r=\"1048577\""); }, "1048577"},
        {"cells without reference beyond the last column",
         [](TParts& p) {
             // XFD1 is a valid cell in the last column, 16384. The cell appended after it has no
             // reference, so it would follow in column 16385.
             p["xl/worksheets/sheet1.xml"].replace("r=\"A1\"", "r=\"XFD1\"").replace("</row>", "<c><v>2</v></c></row>");
         },
         "columns"},
        {"unknown cached error",
         [](TParts& p) {
             // The two edits give an error cell with a formula whose cached value is "#n/a". Error
             // names are matched with their case, so the lower-case form is refused.
             p["xl/worksheets/sheet1.xml"].replace("<v>1</v>", "<f>X()</f><v>#n/a</v>").replace("<c r", "<c t=\"e\" r");
         },
         "Invalid error value"},
        {"shared strings not XML",
         [](TParts& p) {
             // OneSheet was called without shared strings, so the relationship must be added along
             // with the part. Without it nothing would lead from the workbook to the broken bytes.
             p["xl/sharedStrings.xml"] = "\x01\x02";
             p["xl/_rels/workbook.xml.rels"].replace(
                 "</Relationships>",
                 "<Relationship Id=\"rId3\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                 "Target=\"sharedStrings.xml\"/></Relationships>");
         },
         "xl/sharedStrings.xml"},
        {"zip bomb", [](TParts& p) { p["xl/worksheets/sheet1.xml"] = QByteArray(40 * 1024 * 1024, ' '); }, "zip bomb"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each case, so that the damage done by one does not carry over to the
        // next.
        TParts parts = OneSheet(Data(Row("<c r=\"A1\"><v>1</v></c>")));
        c.Spoil(parts);
        TLoaded l = Load(parts);
        EXPECT_TRUE(l.Error.contains(c.Message)) << l.Error.toStdString();
    }
}

TEST(XlsxRead, TheKindIsSniffedFromTheBytesNotTheName) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("really_a_package.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Zip(OneSheet(Data(Row("<c r=\"A1\" t=\"inlineStr\"><is><t>sniffed</t></is></c>")))));
    // Closed before loading, so that the buffered bytes are on disk when the component opens the
    // file by name.
    f.close();
    TXLSComponent5 book;
    // Goes through LoadFromFile and not the Load helper, because the misleading extension exists
    // only when there is a path.
    book.LoadFromFile(path);
    EXPECT_EQ(book.Version(), xvExcel2007);
    EXPECT_EQ(book.GetItems(0).GetAsString(0, 0), "sniffed");
}

// A macro-enabled workbook reads like any other; its macro project is not data.
TEST(XlsxRead, MacroEnabledWorkbook) {
    TParts parts = OneSheet(Data(Row("<c r=\"A1\"><v>7</v></c>")));
    parts["[Content_Types].xml"].replace("spreadsheetml.sheet.main+xml", "sheet.macroEnabled.main+xml");
    parts["[Content_Types].xml"].replace(
        "</Types>", "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/></Types>");
    parts["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>",
        "<Relationship Id=\"rId8\" Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
        "Target=\"vbaProject.bin\"/></Relationships>");
    // Filled up to 512 bytes, 8 + 504. The test asks only that its presence does not disturb
    // reading the cell.
    parts["xl/vbaProject.bin"] = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');
    TLoaded l = Load(parts);
    ASSERT_EQ(l.Error, "");
    EXPECT_EQ(l.Book->GetItems(0).GetAsString(0, 0), "7");
}

// Array formulas (their other cells present or not) and a data table come
// back with their type, range and inputs, as openpyxl reads the written file;
// the other cells of an array or table hold values only.
TEST(XlsxRead, ArrayAndDataTableFormulasAreWrittenBack) {
    // B2 and E2 are present with values while C2 is left out, so the range of an array is covered
    // both with and without its other cell.
    TLoaded l = Load(
        OneSheet(Data(Row("<c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1:B2\">A1:A2*2</f><v>2</v></c>"
                          "<c r=\"C1\"><f t=\"array\" ref=\"C1:C2\">A1:A2*3</f><v>3</v></c>"
                          "<c r=\"E1\"><f t=\"dataTable\" ref=\"E1:E2\" dt2D=\"0\" dtr=\"1\" r1=\"A1\"/><v>7</v></c>",
                          1) +
                      Row("<c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>4</v></c><c r=\"E2\"><v>8</v></c>", 2))));
    ASSERT_EQ(l.Error, "");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("arrays.xlsx"));
    {
        // The inner block closes the file before Python opens it. Otherwise the end of the package
        // could still sit in the buffer.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(l.Book->SaveToBytes());
    }
    QProcess p;
    // The script looks at the saved file in two ways: it prints the attributes of each f element
    // from the raw XML, then the values that openpyxl sees in the other cells. Attributes are
    // sorted, so their order in the file does not matter.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile,openpyxl\n"
                            "import xml.etree.ElementTree as ET\n"
                            "ns='{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
                            "z=zipfile.ZipFile(sys.argv[1])\n"
                            "name=[n for n in z.namelist() if n.startswith('xl/worksheets/sheet')][0]\n"
                            "for c in ET.fromstring(z.read(name)).iter(ns+'c'):\n"
                            "    f=c.find(ns+'f')\n"
                            "    if f is not None: print(c.get('r'), sorted(f.attrib.items()), f.text)\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                            "for c in ['B2','C2','E2']: print(c, ws[c].value)\n"),
             path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // E1 prints None because a data table has inputs but no formula text, and its dt2D="0" is
    // expected to be gone after writing. C2 stays None, so saving must not invent a cell for it,
    // while B2 and E2 keep 4 and 8 as plain values.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              QStringLiteral("B1 [('ref', 'B1:B2'), ('t', 'array')] A1:A2*2\n"
                             "C1 [('ref', 'C1:C2'), ('t', 'array')] A1:A2*3\n"
                             "E1 [('dtr', '1'), ('r1', 'A1'), ('ref', 'E1:E2'), ('t', 'dataTable')] None\n"
                             "B2 4\nC2 None\nE2 8\n"));
}

// Written back, what the model can not tell from a default stays as read: a
// differential format's border attributes given at their default (LibreOffice
// writes diagonalUp="false"), page-setup counts past the model's range
// (exceljs writes 4294967295 for an unknown resolution), and a sheet without
// views gets none added (exceljs leaves them out). Also with a sheet added.
TEST(XlsxRead, AttributesBeyondTheModelAreWrittenBackAsRead) {
    const auto part = xlsxpeer::PartOf;
    // Styles goes into the style sheet and SheetTail into the worksheet, and Want is the exact
    // text expected in Part. The comparison is by bytes, so it depends on the writer's attribute
    // order and on its space before the closing bracket. Values may be respelled, as "false" comes
    // back as "0", but an attribute that was given must not vanish and one that was not given must
    // not appear.
    const struct {
        const char* Name;
        QByteArray Styles, SheetTail;
        const char* Part;
        QByteArray Want;
    } cases[] = {
        {"border attributes at their default",
         "<dxfs count=\"2\"><dxf><font><b val=\"1\"/></font><border diagonalUp=\"false\" diagonalDown=\"false\">"
         "<left/><bottom style=\"thin\"/></border></dxf><dxf><border outline=\"1\"/></dxf></dxfs>",
         {},
         "xl/styles.xml",
         "<border diagonalUp=\"0\" diagonalDown=\"0\" ><left/><bottom style=\"thin\" /></border></dxf><dxf><border "
         "outline=\"1\" /></dxf>"},
        {"a border attribute set",
         "<dxfs count=\"1\"><dxf><border diagonalDown=\"1\" outline=\"0\"><diagonal style=\"thin\"/></border>"
         "</dxf></dxfs>",
         {},
         "xl/styles.xml",
         "<border diagonalDown=\"1\" outline=\"0\" ><diagonal style=\"thin\" /></border>"},
        {"page setup counts past the range",
         {},
         "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
         "<pageSetup orientation=\"landscape\" horizontalDpi=\"4294967295\" verticalDpi=\"4294967295\" "
         "copies=\"3000000000\" scale=\"100\"/>",
         "xl/worksheets/sheet1.xml",
         "<pageSetup scale=\"100\" orientation=\"landscape\" horizontalDpi=\"4294967295\" "
         "verticalDpi=\"4294967295\" copies=\"3000000000\" />"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TParts parts = OneSheet(Data(Row("<c r=\"A1\"><v>1</v></c>")), {}, c.Styles);
        // The tail has to follow sheetData directly, ahead of the closing worksheet tag. For the
        // cases without a tail the edit changes nothing.
        parts["xl/worksheets/sheet1.xml"].replace("</sheetData>", "</sheetData>" + c.SheetTail);
        TLoaded l = Load(parts);
        ASSERT_EQ(l.Error, "");
        const QByteArray once = l.Book->SaveToBytes();
        EXPECT_TRUE(part(once, QString::fromLatin1(c.Part)).contains(c.Want));
        // The search text is also the start of "sheetViews", so neither the container nor a view
        // may have been written.
        EXPECT_FALSE(part(once, QStringLiteral("xl/worksheets/sheet1.xml")).contains("sheetView"));
        // The same book is saved again after it has grown by a sheet, to show that what was kept
        // from reading survives both an earlier save and a change elsewhere in the workbook.
        l.Book->Add();
        const QByteArray twice = l.Book->SaveToBytes();
        const QByteArray again = part(twice, QString::fromLatin1(c.Part));
        EXPECT_TRUE(again.contains(c.Want)) << again.toStdString();
        EXPECT_FALSE(part(twice, QStringLiteral("xl/worksheets/sheet1.xml")).contains("sheetView"));
        // The sheet added has its view.
        EXPECT_TRUE(part(twice, QStringLiteral("xl/worksheets/sheet2.xml")).contains("<sheetView "));
    }
    // The model holds the clamped count; changed there, it is written anew.
    TParts parts = OneSheet(Data(Row("<c r=\"A1\"><v>1</v></c>")));
    // 4294967295 does not fit a signed 32-bit field, so the model holds INT32_MAX, 2147483647,
    // while the text as read is kept for writing.
    parts["xl/worksheets/sheet1.xml"].replace("</sheetData>", "</sheetData><pageSetup horizontalDpi=\"4294967295\"/>");
    TLoaded l = Load(parts);
    ASSERT_EQ(l.Error, "");
    TXc12PageSetup& setup = l.Book->GetItems(0).ModelSheet().PageSetup();
    EXPECT_EQ(setup.HorizontalDpi, INT32_MAX);
    // Once the field no longer holds the clamped value, the new number must win over the text that
    // was read, so 300 is written.
    setup.HorizontalDpi = 300;
    EXPECT_TRUE(part(l.Book->SaveToBytes(), QStringLiteral("xl/worksheets/sheet1.xml"))
                    .contains("<pageSetup horizontalDpi=\"300\" />"));
}
