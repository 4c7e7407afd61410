// A sheet read again from the open workbook goes through the byte-level
// sheetData reader: its cells, warnings and failures are those of the parser,
// and whatever that reader does not read itself it leaves to the parser.
#include "XlsxReadTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/xlsx/XLSReadXLSXData.h"

#include <gtest/gtest.h>

using namespace xlsxread;

namespace sheetdatabytes {

// The transitional SpreadsheetML namespace, for cases that write their own root. The strict one is
// spelled out in the single case that needs it.
const char* const Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The position of an xf here is the s value of a cell: s="1" takes the built-in date format 14,
// s="2" the custom date and time format 164, and a cell without s falls to index 0.
const QByteArray Styles =
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd hh:mm\"/></numFmts>"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"14\" fontId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\"/></cellXfs>";

// Shared strings are addressed from zero, so t="s" with a value of 0, 1 or 2 finds one of these.
// The case with index 9 relies on the table staying shorter than that.
const QByteArray Strings =
    "<si><t>first</t></si><si><t xml:space=\"preserve\"> two &amp; more </t></si>"
    "<si><r><t>rich</t></r><r><rPr><b/></rPr><t> run</t></r></si>";

// What one reading of the sheet gave, in a form two readings can be compared by. Cells holds one
// line of text per cell in the order they were handed on, so a lost, doubled or misplaced cell
// shows up as a difference.
struct TRun {
    QStringList Cells;
    QStringList Warnings;
    QString Error;
    int Fallbacks = 0;
};

// Turns a cell into one line: column and row counted from zero, a letter for the kind of value,
// the formula and the style. A1 holding 1.5 starts with "0,0 n:1.5 f=". Formula cells share the
// letter of their plain kind, as the formula is printed on its own.
QString Describe(const TXLSEventCell& e) {
    QString v;
    switch (e.GetCellType()) {
    case xctBoolean:
    case xctBooleanFormula: v = e.GetBoolean() ? QStringLiteral("b:1") : QStringLiteral("b:0"); break;
    case xctFloat:
    // Seventeen significant digits tell any two doubles apart, so even a difference in the last
    // bit between the two number conversions is seen.
    case xctFloatFormula: v = QStringLiteral("n:") + QString::number(e.GetFloat(), 'g', 17); break;
    case xctError:
    case xctErrorFormula: v = QStringLiteral("e:") + QString::number(e.GetError()); break;
    case xctString:
    case xctStringFormula: v = QStringLiteral("s:[") + e.GetString() + u']'; break;
    default: v = QStringLiteral("?"); break;
    }
    // The style is printed as a bare number that means something only within one open book, which
    // is why both readings compared are made from the same component.
    return QStringLiteral("%1,%2 %3 f=%4 xf=%5").arg(e.Col).arg(e.Row).arg(v, e.GetFormula()).arg(quintptr(e.Style));
}

// The sheet read again once through the parser and once through the byte reader.
std::pair<TRun, TRun> ReadBothWays(const TParts& parts) {
    // The component is set up before loading: the book has to stay open after the first read, or
    // ReadSheetAgain would have nothing to read from.
    TXLSComponent5 book;
    book.SetDirectRead(true);
    book.KeepOpen = true;
    book.SetFilename(QStringLiteral("test.xlsx"));
    // Tells the callbacks which result to fill. It is null during the first load, so the cells and
    // warnings of that load are not recorded; the callbacks capture it by reference and see each
    // later change.
    TRun* run = nullptr;
    // The first read stops at the first cell, as a sample would.
    book.SetOnReadCell([&run](TXLSEventCell& e) {
        if (run)
            run->Cells.append(Describe(e));
        else
            e.SkipSheet = true;
    });
    book.OnWarning = [&run](int code, const QString& text) {
        if (run)
            run->Warnings.append(QString::number(code) + u' ' + text);
    };
    TRun parsed, bytes;
    try {
        book.LoadFromBytes(Zip(parts));
    } catch (const Exception& e) {
        // The first read failed already: there is nothing to read again.
        parsed.Error = bytes.Error = e.Message();
        // Both results carry the same message and no fallbacks, so a case whose package fails at
        // loading compares as alike and must expect no fallback.
        return {parsed, bytes};
    }
    // The parser goes first and sets the standard, then the byte reader. Both the switch and the
    // counter are static, so they act on the whole process and not on this book alone.
    for (const bool fast : {false, true}) {
        run = fast ? &bytes : &parsed;
        TXLSXPackageReader::SheetDataByteReader = fast;
        // The counter runs on from one read to the next, so only its growth over this read belongs
        // to the run.
        const int before = TXLSXPackageReader::SheetDataFallbacks;
        try {
            EXPECT_TRUE(book.ReadSheetAgain(0));
        } catch (const Exception& e) {
            // Cells handed on before the failure stay in the run, so the comparison also covers
            // how far each reader got.
            run->Error = e.Message();
        }
        // Taken after the catch, so that a read which falls back and then fails, as with a broken
        // tag, still counts its fallback.
        run->Fallbacks = TXLSXPackageReader::SheetDataFallbacks - before;
    }
    // The static switch outlives this call; it is left on for the tests that run next.
    TXLSXPackageReader::SheetDataByteReader = true;
    return {parsed, bytes};
}

TParts Sheet(const QByteArray& body) { return OneSheet(body, Strings, Styles); }

// A worksheet of its own making: its root and namespaces as written.
TParts RawSheet(const QByteArray& xml) {
    // Starts from a normal package so that the shared strings and styles are there, then replaces
    // the worksheet part alone.
    TParts p = Sheet(QByteArray());
    p["xl/worksheets/sheet1.xml"] = xml;
    return p;
}

struct TCase {
    const char* Name;
    TParts Parts;
    bool Fallback;  // the byte reader leaves the sheet to the parser
};

// Checks that both readings agree and that the byte reader fell back exactly once or not at all,
// as the case says. The byte reader's run is returned because agreement alone would also pass if
// both were wrong in the same way; callers can check actual values on it.
TRun ExpectAlike(const TCase& c) {
    const auto [parsed, bytes] = ReadBothWays(c.Parts);
    EXPECT_EQ(bytes.Cells, parsed.Cells) << c.Name;
    EXPECT_EQ(bytes.Warnings, parsed.Warnings) << c.Name;
    EXPECT_EQ(bytes.Error, parsed.Error) << c.Name;
    EXPECT_EQ(bytes.Fallbacks, c.Fallback ? 1 : 0) << c.Name;
    EXPECT_EQ(parsed.Fallbacks, 0) << c.Name;
    return bytes;
}

// The dimension is the same whatever the rows hold, so many cases have cells outside A1:C3, such
// as O1 or row 20000, and still expect them to be read.
QByteArray SheetData(const QByteArray& rows) { return "<dimension ref=\"A1:C3\"/><sheetData>" + rows + "</sheetData>"; }

}  // namespace sheetdatabytes

using namespace sheetdatabytes;

// What the byte reader reads itself: each kind of value, text with
// references, preserved blanks and line ends, styles, formulas, rows and cells
// without a reference, and foreign attributes.
TEST(XlsxSheetDataBytes, ReadsAsTheParserReads) {
    // The checks after the loop pick runs by position (0, 1 and 4), so a case added before one of
    // those shifts them.
    const TCase cases[] = {
        {"values by type",
         Sheet(SheetData("<row r=\"1\" spans=\"1:7\" xml:lang=\"en\"><c r=\"A1\"><v>1.5</v></c>"
                         "<c r=\"B1\" t=\"b\"><v>1</v></c><c r=\"C1\" t=\"b\"><v>0</v></c>"
                         "<c r=\"D1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"E1\" t=\"e\"><v>#N/A</v></c>"
                         "<c r=\"F1\" t=\"s\"><v>1</v></c><c r=\"G1\" t=\"s\"><v>2</v></c>"
                         "<c r=\"H1\" t=\"str\"><v>text</v></c><c r=\"I1\" t=\"str\"><v></v></c>"
                         "<c r=\"J1\" t=\"d\"><v>2024-02-29T12:00:00</v></c><c r=\"K1\"><v>-1E+300</v></c>"
                         "<c r=\"L1\" s=\"1\"><v>45000</v></c><c r=\"M1\" s=\"2\"><v>45000.5</v></c>"
                         "<c r=\"N1\" s=\"1\" t=\"n\"/><c r=\"O1\" t=\"inlineStr\"><is><t>inline</t></is></c></row>")),
         false},
        {"references and blanks",
         Sheet(SheetData(
             "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a&lt;b&amp;c&gt;d&quot;e&apos;f&#65;&#x42;&#x263A;</v></c>"
             "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  two\r\nlines\r</t></is></c>"
             "<c r=\"C1\" t=\"str\"><v>&unknown; &#xZZ; &amp</v></c>"
             "<c r=\"D1\" t=\"str\"><v>tab_x0009_here _x00e9_ _xZZZZ_</v></c>"
             "<c r=\"E1\" t=\"inlineStr\"><is><t>caf\xc3\xa9 \xe2\x82\xac</t></is></c>"
             "<c r=\"F1\" t=\"inlineStr\"><is><t/></is><v>fallback value</v></c>"
             "<c r=\"G1\" t=\"inlineStr\"><is/></c></row>")),
         false},
        {"rows and cells without a reference",
         Sheet(SheetData("<row><c><v>1</v></c><c t=\"str\"><v>x</v></c></row><row><c r=\"\"><v>2</v></c></row>"
                         "<row r=\"7\"><c><v>3</v></c><c r=\"E7\"><v>4</v></c><c><v>5</v></c></row><row/>"
                         "<row><c r=\"B9\"><v>6</v></c></row><row r=\"0\"><c/><c><v>7</v></c></row>")),
         false},
        {"formulas",
         Sheet(SheetData("<row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c>"
                         "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>4</v></c>"
                         "<c r=\"C1\" t=\"str\"><f ca=\"1\">\"a\"&amp;\"b\"</f><v>ab</v></c></row>"
                         "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>0</v></c>"
                         "<c r=\"C2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"D2\" t=\"b\"><f "
                         "aca=\"false\">TRUE()</f><v>1</v></c>"
                         "</row><row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"></f></c>"
                         "<c r=\"C3\"><f t=\"array\" ref=\"C3\">SUM(A1:A2)</f><v>2</v></c></row>")),
         false},
        {"prefixed namespace as .NET writers give it",
         RawSheet(QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><x:worksheet xmlns:x=\"") + Main +
                  "\" xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"><x:dimension "
                  "ref=\"A1:B2\"/>"
                  "<x:sheetData><x:row r=\"1\" x14ac:dyDescent=\"0.25\"><x:c r=\"A1\" t=\"inlineStr\">"
                  "<x:is><x:t>one</x:t></x:is></x:c><x:c r=\"B1\"><x:v>1</x:v></x:c></x:row><x:row r=\"2\">"
                  "<x:c r=\"A2\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B2\"><x:f>B1+1</x:f><x:v>2</x:v></x:c>"
                  "</x:row></x:sheetData><x:mergeCells count=\"1\"><x:mergeCell ref=\"A1:B1\"/></x:mergeCells>"
                  "</x:worksheet>"),
         false},
        {"strict namespace and tags with blanks",
         RawSheet("<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\">\r\n<!-- made by hand -->"
                  "<sheetData >\n <row r = '1' >\n  <c r='A1' t = 'str' ><v >x</v ></c >\n </row >\n</sheetData >"
                  "<foo/></worksheet>"),
         false},
        {"head and tail warnings",
         Sheet("<cols><col min=\"0\" max=\"2\"/></cols><sheetPr><bogus/></sheetPr>" +
               SheetData("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>") +
               "<mergeCells><mergeCell ref=\"nowhere\"/></mergeCells><hyperlinks><hyperlink ref=\"\"/></hyperlinks>"),
         false},
        {"an empty sheet", Sheet(SheetData("")), false},
    };
    std::vector<TRun> runs;
    for (const TCase& c : cases)
        runs.push_back(ExpectAlike(c));
    // N1 has no value.
    EXPECT_EQ(runs[0].Cells.size(), 14);
    // Stops here if nothing was read, since the lines below index into the list.
    ASSERT_FALSE(runs[1].Cells.isEmpty());
    // Named references and numeric ones, decimal or hexadecimal, are resolved: &#65; gives A,
    // &#x42; gives B and &#x263A; the smiling face.
    EXPECT_TRUE(runs[1].Cells[0].startsWith(QStringLiteral("0,0 s:[a<b&c>d\"e'fAB\u263A]")))
        << runs[1].Cells[0].toStdString();
    // XML turns both a CR LF pair and a lone CR into a single LF, so the byte reader has to do
    // this itself, while the leading blanks stay.
    EXPECT_TRUE(runs[1].Cells[1].startsWith(QStringLiteral("1,0 s:[  two\nlines\n]")))
        << runs[1].Cells[1].toStdString();
    // The _xHHHH_ escapes of the format are decoded in the cell text: _x0009_ becomes a tab and
    // _x00e9_ an e with acute accent. _xZZZZ_ has no hexadecimal digits and stays as written.
    EXPECT_TRUE(runs[1].Cells[3].startsWith(QStringLiteral("3,0 s:[tab\there \u00e9 _xZZZZ_]")))
        << runs[1].Cells[3].toStdString();
    ASSERT_EQ(runs[4].Cells.size(), 4);
    EXPECT_TRUE(runs[4].Cells[0].startsWith(QStringLiteral("0,0 s:[one]"))) << runs[4].Cells[0].toStdString();
    // B2 is column 1, row 1. Its value and formula are found although each element name carries
    // the x: prefix.
    EXPECT_TRUE(runs[4].Cells[3].startsWith(QStringLiteral("1,1 n:2 f=B1+1"))) << runs[4].Cells[3].toStdString();
}

// What the byte reader leaves to the parser, at the start of the sheet data
// and after cells it has handed on: those are not handed on twice, and the
// warnings and failures are the parser's.
TEST(XlsxSheetDataBytes, LeavesTheRestToTheParser) {
    // Two cells that come ahead of the troublesome part in the cases below. If the parser, on
    // taking over, handed them on again, the cell lists would differ.
    const QByteArray before = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"str\"><v>b</v></c></row>";
    // A fallback is not the same as an error: row 1048577, one past the last row, and string index
    // 9 are dealt with by the byte reader itself, while column XFE, one past the last column XFD,
    // goes to the parser. Damage after the sheet data also causes a fallback, though the cells
    // have all gone by.
    const TCase cases[] = {
        {"rich inline text",
         Sheet(SheetData(before +
                         "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r></is></c></row>")),
         true},
        {"a comment", Sheet(SheetData(before + "<!-- c --><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>")), true},
        {"CDATA", Sheet(SheetData(before + "<row r=\"2\"><c r=\"A2\" t=\"str\"><v><![CDATA[<x>]]></v></c></row>")),
         true},
        {"an unknown attribute",
         Sheet(SheetData(before + "<row r=\"2\"><c r=\"A2\" bogus=\"1\"><v>2</v></c><c><v>3</v></c></row>")), true},
        {"an unknown element", Sheet(SheetData(before + "<row r=\"2\"><x/><c r=\"A2\"><v>2</v></c></row>")), true},
        {"a namespace declared inside",
         Sheet(SheetData(before + "<row r=\"2\" xmlns:y=\"" + Main + "\"><y:c r=\"A2\"><y:v>2</y:v></y:c></row>")),
         true},
        {"an unbound prefix", Sheet(SheetData(before + "<row r=\"2\"><c u:r=\"C2\"><v>2</v></c></row>")), true},
        {"a lower-case reference", Sheet(SheetData(before + "<row r=\"2\"><c r=\"c2\"><v>2</v></c></row>")), true},
        {"a reference off the sheet", Sheet(SheetData(before + "<row r=\"2\"><c r=\"XFE2\"><v>2</v></c></row>")), true},
        {"a row off the sheet", Sheet(SheetData(before + "<row r=\"1048577\"><c><v>2</v></c></row>")), false},
        {"a style index with blanks", Sheet(SheetData(before + "<row r=\"2\"><c r=\"A2\" s=\" 1\"><v>2</v></c></row>")),
         true},
        {"a shared string index out of range", Sheet(SheetData(before + "<row r=\"2\"><c t=\"s\"><v>9</v></c></row>")),
         false},
        {"a broken tag", Sheet(SheetData(before + "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=3>")), true},
        {"a mismatched end tag", Sheet(SheetData(before + "<row r=\"2\"><c r=\"A2\"><v>2</w></c></row>")), true},
        {"a break past the sheet data",
         RawSheet(QByteArray("<worksheet xmlns=\"") + Main + "\"><sheetData>" + before +
                  "</sheetData><mergeCells><mergeCell ref=\"A1:B1\"></mergeCells>"),
         true},
        {"a part cut short", RawSheet(QByteArray("<worksheet xmlns=\"") + Main + "\"><sheetData>" + before + "<row"),
         true},
        {"a document type",
         RawSheet(QByteArray("<!DOCTYPE worksheet><worksheet xmlns=\"") + Main + "\"><sheetData>" + before +
                  "</sheetData></worksheet>"),
         false},
    };
    for (const TCase& c : cases)
        ExpectAlike(c);
}

// Rows enough to cross the reader's blocks many times, the parser taking
// over near the end: every cell once, in order.
TEST(XlsxSheetDataBytes, LongSheetsAcrossBlocks) {
    // The first pass has nothing the byte reader must leave alone; the second has a single rich
    // text cell late in the sheet.
    for (const bool rich : {false, true}) {
        QByteArray rows;
        for (int r = 1; r <= 20000; ++r) {
            // Only the first cell of a row has a reference; the other two get their columns by
            // following it. The &amp; puts a reference to resolve in each row, wherever a block
            // happens to end.
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                    QByteArray::number(r * 7) + "</v></c><c t=\"inlineStr\"><is><t>row &amp; " + QByteArray::number(r) +
                    "</t></is></c><c t=\"s\"><v>" + QByteArray::number(r % 2) + "</v></c>";
            // This is a fourth cell in its row, with 18999 * 3 + 3 = 57000 cells before it that
            // must not be handed on twice.
            if (rich && r == 19000)
                rows += "<c t=\"inlineStr\"><is><r><t>x</t></r></is></c>";
            rows += "</row>";
        }
        const auto [parsed, bytes] = ReadBothWays(Sheet(SheetData(rows)));
        // Three cells in each of 20000 rows, and the rich one in the second pass. It is an
        // assertion because the last check indexes the list.
        ASSERT_EQ(parsed.Cells.size(), 60000 + (rich ? 1 : 0));
        EXPECT_EQ(bytes.Cells, parsed.Cells);
        EXPECT_EQ(bytes.Fallbacks, rich ? 1 : 0);
        // Index 3 is the first cell of the second row, after the three of row 1: A2 with 2 * 7 =
        // 14 and an empty formula.
        EXPECT_TRUE(parsed.Cells[3].startsWith(QStringLiteral("0,1 n:14 f= "))) << parsed.Cells[3].toStdString();
    }
}

// Sheets damaged at random places (a fixed sequence): whatever the parser
// makes of each, the byte reader makes the same.
TEST(XlsxSheetDataBytes, DamagedSheetsReadAlike) {
    // A sound sheet that packs in many of the constructs tested above, so that an edit is likely
    // to hit something of interest. The root, the dimension and the merged cells are part of it
    // and can be damaged too.
    const QByteArray sound =
        QByteArray("<worksheet xmlns=\"") + Main +
        "\" xmlns:q=\"urn:q\"><dimension ref=\"A1:C3\"/><sheetData><row r=\"1\" q:a=\"1\"><c r=\"A1\" t=\"s\">"
        "<v>1</v></c><c r=\"B1\" s=\"1\"><v>45000</v></c><c t=\"inlineStr\"><is><t xml:space=\"preserve\"> a&amp;b"
        "_x0041_</t></is></c></row><row><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c><c><f t=\"shared\" "
        "ref=\"C2:C3\" si=\"0\">A2*2</f><v>2</v></c></row><row r=\"3\"><c r=\"C3\"><f t=\"shared\" si=\"0\"/>"
        "<v>4</v></c><c t=\"str\"><v>x &#x263A; y</v></c></row></sheetData><mergeCells><mergeCell ref=\"A1:B1\"/>"
        "</mergeCells></worksheet>";
    // Characters with a meaning in markup, references, attribute names, cell references and
    // numbers: they make near misses more often than arbitrary bytes would.
    const char noise[] = "<>/=\"' &;#x_:rcvfist0123456789ABZ\r\n";
    uint32_t seed = 12345;
    // A linear congruential generator; the unsigned arithmetic wraps at 32 bits by definition, so
    // the sequence is the same on every platform. The low bits of such a generator repeat after
    // short periods, so they are shifted out, and the 24 bits left always fit an int.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    int differing = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray xml = sound;
        const int edits = 1 + int(next() % 3);
        for (int e = 0; e < edits; ++e) {
            // The size is taken anew for each edit because inserting and removing change it. At
            // most three bytes go, so it cannot reach zero.
            const int at = int(next() % uint32_t(xml.size()));
            // The minus one leaves out the terminating zero of the array. The character is drawn
            // even when the edit turns out to be a removal; changing the number or order of draws
            // would change all later rounds.
            const char c = noise[next() % (sizeof noise - 1)];
            switch (next() % 3) {
            case 0: xml[at] = c; break;
            case 1: xml.insert(at, c); break;
            default: xml.remove(at, 1); break;
            }
        }
        const auto [parsed, bytes] = ReadBothWays(RawSheet(xml));
        // ExpectAlike is not used here, as nobody can say beforehand whether a randomly damaged
        // sheet makes the byte reader fall back; only the outcomes are compared.
        if (bytes.Cells != parsed.Cells || bytes.Warnings != parsed.Warnings || bytes.Error != parsed.Error) {
            ++differing;
            // The whole damaged sheet is printed, so that a failing round can be turned into a
            // case of its own.
            ADD_FAILURE() << "round " << round << ": " << xml.toStdString();
        }
        // Ends the test at the fourth differing round, as one fault tends to show up in many
        // rounds and each prints a full sheet.
        if (differing > 3)
            break;
    }
}
