// The element model on small parts: streamed rows and cells, reports of what
// it does not know, value conversions, kept markup and writing from scratch.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QXmlStreamReader>

#include "SmlTestUtil.h"
#include "common/src/base/UException.h"
#include "support/QtPrinters.h"

namespace {

// Feeds short XML strings to the element model and checks the fields, events and reports that come
// out, then the text that is written back. Reading goes through the LoadReports helper, which
// returns the messages raised on the way; writing goes through Save, or through RoundTrip for both
// directions at once. Rows, cells and defined names pass through events and are not looked up in
// the document afterwards, so their handlers must be set before loading or saving. Comparisons use
// Canonical where the form may vary and raw text where the exact form matters. The constant here
// declares the main and the r namespace for the parts built below.
const char* const kNs =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Puts the body in as it stands, so markup characters in its text must already be escaped.
// Prefixes other than r have to be declared within the body.
QByteArray Sheet(const char* body) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + kNs + ">" + body + "</worksheet>";
}

// The part argument chooses which document element is written; nothing needs to have been read
// first.
QByteArray Save(TXPGDocXLSX& doc, TSmlPart part) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.SaveToStream(out, part);
    return out.data();
}

// Handlers are set once, on the single row object of the sheet data, and fire for the cells of
// both rows. Values are copied out during the event because the next cell or row arrives through
// the same handlers.
TEST(SmlSheetData, RowsAndCellsArriveOneAtATime) {
    TXPGDocXLSX doc;
    // Row takes the row number as it stands while the cell is delivered, which shows whether the
    // row's attributes were read by then.
    struct TSeen {
        QString R, V, Formula;
        int T;
        bool FormulaPresent;
        uint32_t Row;
    };
    QList<TSeen> cells;
    QList<int> rowsAtCells;
    TCT_Row& row = *doc.GetWorksheet()->SheetData->Row;
    row.OnReadCell = [&](TCT_Cell& c) { cells.append({c.R, c.V, c.F->Content, c.T, c.F->IsPresent(), row.R}); };
    doc.GetWorksheet()->SheetData->OnReadRow = [&](TCT_Row& r) {
        // Packs two facts into one number: cells seen so far times 100, plus the row number. 203
        // means that two cells had arrived when row 3 was reported, and 404 that all four had by
        // row 4, so a row event follows the cells of its row.
        rowsAtCells.append(int(cells.size()) * 100 + int(r.R));
    };
    // Covers a shared string cell, a formula cell, an empty cell and an inline string whose type
    // is in capitals.
    const QStringList reports =
        smltest::LoadReports(doc, Sheet("<sheetData><row r=\"3\" spans=\"1:2\"><c r=\"A3\" t=\"s\"><v>7</v></c><c "
                                        "r=\"B3\"><f>A3*2</f><v>14</v></c></row>"
                                        "<row r=\"4\"><c/><c r=\"C4\" t=\"INLINESTR\"><is><t xml:space=\"preserve\">  "
                                        "two  </t></is></c></row></sheetData>"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    // Stops here on a wrong count, since the checks below index into the list.
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].R, "A3");
    EXPECT_EQ(cells[0].T, 4);  // s
    EXPECT_EQ(cells[0].V, "7");
    // The formula object can be read even when the cell has no f element; IsPresent tells the two
    // cases apart.
    EXPECT_FALSE(cells[0].FormulaPresent);
    EXPECT_EQ(cells[0].Row, 3u);  // the row's attributes are there before its cells
    EXPECT_EQ(cells[1].T, 1);     // n, the unset type
    EXPECT_TRUE(cells[1].FormulaPresent);
    EXPECT_EQ(cells[1].Formula, "A3*2");
    EXPECT_EQ(cells[1].V, "14");
    // An empty cell element is delivered once with every field unset.
    EXPECT_EQ(cells[2].R, "");
    EXPECT_EQ(cells[2].T, 1);
    EXPECT_EQ(cells[3].T, 6);  // inlineStr, letter case aside
    EXPECT_EQ(rowsAtCells, (QList<int>{203, 404}));
}

TEST(SmlSheetData, SharedFormulaWithoutTextIsPresent) {
    TXPGDocXLSX doc;
    // The four start values all differ from the expected ones, so a handler that is never called
    // makes the checks fail.
    bool present = false;
    int t = -1;
    uint32_t si = 1;
    QString text = "x";
    doc.GetWorksheet()->SheetData->Row->OnReadCell = [&](TCT_Cell& c) {
        present = c.F->IsPresent();
        t = c.F->T;
        si = c.F->Si;
        text = c.F->Content;
    };
    smltest::LoadReports(doc,
                         Sheet("<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"shared\" si=\"0\"/></c></row></sheetData>"));
    EXPECT_TRUE(present);
    // The member number of shared in the formula types.
    EXPECT_EQ(t, 3);
    // An index of 0 is a real index here, so presence cannot be judged from the number.
    EXPECT_EQ(si, 0u);
    EXPECT_EQ(text, "");
}

// Writing rows and cells filled by the write events.
TEST(SmlSheetData, WritesWhatTheEventsAnswer) {
    TXPGDocXLSX doc;
    TCT_Worksheet& ws = *doc.GetWorksheet();
    int rows = 0, cells = 0;
    // Returning without touching more ends the rows, so the flag has to come in as false. Calls
    // with rows at 0, 1 and 2 each answer a row, and the fourth call ends the writing.
    ws.SheetData->OnWriteRow = [&](TCT_Row& r, bool& more) {
        if (rows == 3)
            return;
        // Without this, the second row would go out with the number that the first one was given.
        r.Clear();
        if (rows != 1)
            r.R = uint32_t(rows + 1);  // the second row has no attribute: not written
        ++rows;
        // The cell counter starts again for each row; otherwise the rows after the first would
        // have no cells.
        cells = 0;
        more = true;
    };
    // Unlike the row handler, this one does not clear its object. The third cell is expected to be
    // empty, so each call must receive a cell without the values of the one before.
    ws.SheetData->Row->OnWriteCell = [&](TCT_Cell& c, bool& more) {
        if (cells == 3)
            return;
        ++cells;
        if (cells == 1) {
            c.R = "A1";
            c.V = "2";
            c.F->Content = "1+1";
        } else if (cells == 2) {
            c.R = "B1";
            c.T = 4;
            c.V = "0";
        }  // the third cell has nothing set: not written
        // Set for the third cell too: an empty cell is skipped but does not end the row, while the
        // fourth call does by leaving more alone.
        more = true;
    };
    const QString xml = QString::fromUtf8(Save(doc, TSmlPart::Worksheet));
    // Matches only rows with an attribute, because of the blank after the name: rows 1 and 3.
    EXPECT_EQ(xml.count("<row "), 2);
    // Exact text on purpose: lines end in a carriage return, a blank stands before the closing
    // bracket, and the formula comes before the value. No t is written, as the type was not set.
    EXPECT_TRUE(xml.contains("<c r=\"A1\" >\r<f>1+1</f>\r<v>2</v>\r</c>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<c r=\"B1\" t=\"s\" >")) << xml.toStdString();
    // The formula was given only its text, so no shared index may appear beside it.
    EXPECT_FALSE(xml.contains("si=")) << xml.toStdString();
    // Two rows with two cells each. The cells of the row that is not written are missing along
    // with it.
    EXPECT_EQ(xml.count("<c "), 4);
    // The r prefix is declared although no root attributes were read or set.
    EXPECT_TRUE(xml.contains("xmlns:r=")) << xml.toStdString();
}

TEST(SmlDocument, NothingAssignedWritesTheDeclarationAlone) {
    TXPGDocXLSX doc;
    const QByteArray xml = Save(doc, TSmlPart::Workbook);
    // With no content there is not even an empty workbook element after the declaration.
    EXPECT_EQ(xml, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"));
}

// What is reported while reading, and what the known parts of the element still take.
struct TReportCase {
    // Also becomes the name of the test case, so it must be unique and consist of letters, digits
    // and underscores.
    const char* Name;
    // Goes inside the worksheet element that Sheet supplies.
    const char* Body;
    // The exact messages in their order; an empty list means that the input passes without a
    // report.
    QStringList Reports;
};

class SmlReports : public ::testing::TestWithParam<TReportCase> {};

TEST_P(SmlReports, ReportsWhatItDoesNotKnow) {
    TXPGDocXLSX doc;
    const QStringList reports = smltest::LoadReports(doc, Sheet(GetParam().Body));
    EXPECT_EQ(reports, GetParam().Reports);
}

// An unknown child gives one message: neither its attributes nor the bar inside it are reported.
// Elements are matched by namespace and not by prefix, so x:pane is known while q:pane is a
// stranger in spite of its local name. Attributes of another namespace and the content of ext
// raise no report, whereas an extLst inside a cell does.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmlReports,
    ::testing::Values(
        TReportCase{
            "unknownAttribute",
            "<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"2\" foo=\"1\"/></sheetView></sheetViews>",
            {"Row 0: Unknown Attribute \"foo\""}},
        TReportCase{
            "unknownChild",
            "<sheetViews><sheetView workbookViewId=\"0\"><foo tabSelected=\"1\"><bar/></foo></sheetView></sheetViews>",
            {"Row 0: Unknown Element \"foo\""}},
        TReportCase{"otherPrefixSameNamespace",
                    "<sheetViews xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetView "
                    "workbookViewId=\"0\">"
                    "<x:pane xSplit=\"2\"/></x:sheetView></sheetViews>",
                    {}},
        TReportCase{"otherNamespace",
                    "<sheetViews><sheetView xmlns:q=\"urn:q\" workbookViewId=\"0\"><q:pane/></sheetView></sheetViews>",
                    {"Row 0: Unknown Element \"q:pane\""}},
        TReportCase{"cellExtLst",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><extLst/></c></row></sheetData>",
                    {"Row 0: Unknown Element \"extLst\""}},
        TReportCase{"foreignAttributeKept",
                    "<sheetFormatPr xmlns:x14ac=\"urn:x14ac\" defaultRowHeight=\"15\" x14ac:dyDescent=\"0.25\"/>",
                    {}},
        TReportCase{
            "extensionContentKept",
            "<extLst><ext uri=\"{X}\" xmlns:x14=\"urn:x14\"><x14:a b=\"1\"><x14:c>t</x14:c></x14:a></ext></extLst>",
            {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SmlReports, KnownAttributesOfAnUnknownChildAreNotTaken) {
    TXPGDocXLSX doc;
    smltest::LoadReports(
        doc,
        Sheet("<sheetViews><sheetView workbookViewId=\"0\"><foo tabSelected=\"1\"/><pane xSplit=\"2.5\" foo=\"1\"/>"
              "</sheetView></sheetViews>"));
    TCT_SheetView* v = doc.GetWorksheet()->SheetViews->SheetView->GetItems(0);
    // The tabSelected stood on foo, so it must not end up in the sheet view that contains foo.
    EXPECT_FALSE(v->TabSelected);
    // The pane comes after the unknown child and carries an unknown attribute itself; neither may
    // stop its own value from being read.
    EXPECT_EQ(v->Pane->XSplit, 2.5);
}

// Classes with two attribute names of one byte sum (showRowCol and hiddenRows,
// countASubtotal and stdDevSubtotal, lho and lfo ...) store each attribute in
// its own field, report a stranger and write back what they read.
TEST(SmlAttributes, NamesOfOneByteSumKeepTheirOwnFields) {
    // The bytes of countASubtotal and stdDevSubtotal add up alike: countA and stdDev both give 618
    // and the rest is the same. Each name is set on one reference only, so a mix-up shows in both.
    const char* const views =
        "<sheetViews><sheetView workbookViewId=\"0\"><pivotSelection><pivotArea><references count=\"2\">"
        "<reference field=\"1\" countASubtotal=\"1\"/><reference field=\"2\" stdDevSubtotal=\"1\" "
        "foo=\"1\"/></references></pivotArea></pivotSelection></sheetView></sheetViews>";
    // showRowCol and hiddenRows both add up to 1047. The first view sets them to opposite values
    // and the second gives hiddenRows alone.
    const char* const custom =
        "<customSheetViews><customSheetView guid=\"{00000000-0000-0000-0000-000000000001}\" showRowCol=\"0\" "
        "hiddenRows=\"1\"/><customSheetView guid=\"{00000000-0000-0000-0000-000000000002}\" "
        "hiddenRows=\"0\" hiddenColumns=\"1\"/></customSheetViews>";
    // Three different numbers, so a value stored in a neighbour's field is noticed.
    const char* const hf = "<drawingHF r:id=\"rId3\" lho=\"5\" lfo=\"0\" cho=\"7\"/>";
    // The joined string is a temporary that lives to the end of this statement, which is long
    // enough because Sheet copies the text into its result.
    const QByteArray sheet = Sheet((std::string(views) + custom + hf).c_str());
    TXPGDocXLSX doc;
    // The stranger sits on the second reference, whose known attributes are still expected below.
    EXPECT_EQ(smltest::LoadReports(doc, sheet), QStringList{"Row 0: Unknown Attribute \"foo\""});
    TCT_Worksheet* w = doc.GetWorksheet();
    TCT_PivotAreaReferenceXpgList& refs =
        *w->SheetViews->SheetView->GetItems(0)->PivotSelection->GetItems(0)->PivotArea->References->Reference;
    ASSERT_EQ(refs.Count(), 2);
    EXPECT_TRUE(refs.GetItems(0)->CountASubtotal);
    EXPECT_FALSE(refs.GetItems(0)->StdDevSubtotal);
    EXPECT_FALSE(refs.GetItems(1)->CountASubtotal);
    EXPECT_TRUE(refs.GetItems(1)->StdDevSubtotal);
    EXPECT_EQ(refs.GetItems(1)->Field, 2u);
    TCT_CustomSheetViewXpgList& cv = *w->CustomSheetViews->CustomSheetView;
    ASSERT_EQ(cv.Count(), 2);
    EXPECT_FALSE(cv.GetItems(0)->ShowRowCol);
    EXPECT_TRUE(cv.GetItems(0)->HiddenRows);
    // The second view does not mention showRowCol, so this is the value of the unset attribute. A
    // hiddenRows of 0 stored in the wrong field would make it false.
    EXPECT_TRUE(cv.GetItems(1)->ShowRowCol);
    EXPECT_FALSE(cv.GetItems(1)->HiddenRows);
    EXPECT_TRUE(cv.GetItems(1)->HiddenColumns);
    EXPECT_EQ(w->DrawingHF->R_id, "rId3");
    EXPECT_EQ(w->DrawingHF->Lho, 5u);
    EXPECT_EQ(w->DrawingHF->Lfo, 0u);
    EXPECT_EQ(w->DrawingHF->Cho, 7u);

    // Leaves out the views with foo, since no errors are expected from this round trip.
    const QByteArray part = Sheet(("<sheetData/>" + std::string(custom) + hf).c_str());
    const smltest::TRoundTrip rt = smltest::RoundTrip(part);
    EXPECT_TRUE(rt.Errors.isEmpty()) << rt.Errors.join('\n').toStdString();
    EXPECT_EQ(smltest::Canonical(rt.Written), smltest::Canonical(part));
}

// Values that do not convert give false, 0 or the first member; enumerations ignore letter case.
TEST(SmlConversions, AttributeValues) {
    TXPGDocXLSX doc;
    // Each attribute tries one form of a value, and all stand on one sheet view and its pane, so a
    // value that fails must not disturb the ones after it.
    smltest::LoadReports(doc, Sheet("<sheetViews><sheetView showGridLines=\"yes\" rightToLeft=\"TRUE\" "
                                    "tabSelected=\"t\" showZeros=\"0\" zoomScale=\"12abc\" "
                                    "workbookViewId=\"x1F\"><pane xSplit=\"1,5\" ySplit=\"1.5E3\" state=\"FROZEN\" "
                                    "activePane=\"nowhere\"/></sheetView></sheetViews>"));
    TCT_SheetView* v = doc.GetWorksheet()->SheetViews->SheetView->GetItems(0);
    EXPECT_FALSE(v->ShowGridLines);
    EXPECT_TRUE(v->RightToLeft);
    // A single t is enough for true, while yes above gives false.
    EXPECT_TRUE(v->TabSelected);
    EXPECT_FALSE(v->ShowZeros);
    // Digits followed by letters fail as a whole: the result is 0 and not 12.
    EXPECT_EQ(v->ZoomScale, 0u);
    // A leading x marks hexadecimal, so 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(v->WorkbookViewId, 31u);
    // Only a point separates decimals. With a comma the whole value is 0, not 1 or 1.5.
    EXPECT_EQ(v->Pane->XSplit, 0.0);
    EXPECT_EQ(v->Pane->YSplit, 1500.0);
    EXPECT_EQ(v->Pane->State, 1);       // frozen
    EXPECT_EQ(v->Pane->ActivePane, 0);  // not a member
}

// Parts written back hold what they held, in forms the element model keeps
// beyond its fields: empty elements, attributes at their default, markup of
// other vocabularies, blanks of shared strings, prefixes declared below the root.
TEST(SmlRoundTrip, KeepsWhatTheFileSaid) {
    // Each entry is a complete part with its own document element, from which the kind of part is
    // found. The worksheet also binds a second prefix, r2, to the relationships namespace, so that
    // its hyperlink id is known by namespace alone.
    const QByteArray parts[] = {
        Sheet("<sheetPr><outlinePr summaryBelow=\"1\"/><pageSetUpPr/></sheetPr><sheetViews><sheetView "
              "showGridLines=\"true\" "
              "workbookViewId=\"0\"><selection/></sheetView></sheetViews><sheetFormatPr xmlns:x14ac=\"urn:x14ac\" "
              "defaultRowHeight=\"15\" x14ac:dyDescent=\"0.25\"/><sheetData><row r=\"1\" xmlns:x14ac=\"urn:x14ac\" "
              "x14ac:dyDescent=\"0.3\"><c r=\"A1\" s=\"0\" t=\"n\"><v>1</v></c></row></sheetData>"
              "<hyperlinks><hyperlink xmlns:r2=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
              "ref=\"A1\" r2:id=\"rId1\"/></hyperlinks><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
              "bottom=\"0.75\" "
              "header=\"0.3\" footer=\"0.3\"/><headerFooter><oddHeader>&amp;LLeft &amp;&amp; "
              "more</oddHeader><evenFooter/>"
              "</headerFooter><extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
              "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:conditionalFormattings>"
              "<x14:conditionalFormatting xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:cfRule "
              "type=\"dataBar\">"
              "<x14:dataBar minLength=\"0\"><x14:cfvo "
              "type=\"autoMin\"/></x14:dataBar></x14:cfRule><xm:sqref>A1:A3</xm:sqref>"
              "</x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>"),
        QByteArray("<sst ") + kNs +
            " count=\"2\" uniqueCount=\"2\"><si><t xml:space=\"preserve\">  lead and trail  </t></si>"
            "<si><r><rPr><b/><sz val=\"11\"/></rPr><t>bold</t></r><r><t xml:space=\"preserve\"> "
            "rest</t></r></si></sst>",
        QByteArray("<workbook ") + kNs +
            "><sheets><sheet name=\"A &amp; B\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
            "<definedNames><definedName name=\"x\" localSheetId=\"0\">'A &amp; B'!$A$1</definedName>"
            "<definedName name=\"y\" hidden=\"0\">1</definedName></definedNames><calcPr calcId=\"0\"/></workbook>",
        QByteArray("<dialogsheet ") + kNs +
            "><sheetPr codeName=\"D\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
            "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
            "footer=\"0.3\"/><drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId2\"/></dialogsheet>",
        QByteArray("<styleSheet ") + kNs +
            "><fonts count=\"1\"><font><b val=\"0\"/><u/><color indexed=\"0\"/><sz val=\"10.5\"/>"
            "</font></fonts><fills count=\"1\"><fill><gradientFill degree=\"90\"><stop position=\"0\">"
            "<color theme=\"1\" tint=\"-0.25\"/></stop></gradientFill></fill></fills><borders count=\"1\">"
            "<border outline=\"0\"><start style=\"thin\"/><end/><left/><diagonal/></border></borders>"
            "<dxfs count=\"1\"><dxf><font><i/></font><fill><patternFill patternType=\"none\"/></fill></dxf></dxfs>"
            "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\"/><colors><indexedColors>"
            "<rgbColor rgb=\"FF000000\"/></indexedColors><mruColors><color rgb=\"FFFF0000\"/></mruColors>"
            "</colors></styleSheet>",
        QByteArray("<comments ") + kNs +
            "><authors><author>Ann</author><author/></authors><commentList><comment ref=\"A1\" authorId=\"1\">"
            "<text><t>note</t></text></comment></commentList></comments>",
    };
    for (const QByteArray& part : parts) {
        const smltest::TRoundTrip rt = smltest::RoundTrip(part);
        // None would mean that the document element was not recognised as a part at all.
        EXPECT_NE(rt.Kind, TSmlPart::None);
        EXPECT_TRUE(rt.Errors.isEmpty()) << rt.Errors.join('\n').toStdString();
        EXPECT_EQ(smltest::Canonical(rt.Written), smltest::Canonical(part)) << rt.Written.toStdString();
    }
}

// Colours are written as upper-case hexadecimal of all eight digits, the
// alpha byte included when it is 0: a reader such as Gnumeric takes a
// six-digit value for black.
TEST(SmlRoundTrip, ColoursKeepTheirEightDigits) {
    // The pairs cover a value that stays as it is, lower-case digits with a zero alpha byte, a
    // short value that is filled up with zeros on the left, and a first digit above 7, which needs
    // all 32 bits.
    const struct {
        const char* Read;
        const char* Written;
    } cases[] = {{"FFFF0000", "FFFF0000"}, {"0000ff00", "0000FF00"}, {"1", "00000001"}, {"80123456", "80123456"}};
    for (const auto& c : cases) {
        const QByteArray rgb = QByteArray("rgb=\"") + c.Read + "\"";
        // The same colour is placed in rgbColor and in color, as both elements have to write it in
        // this form.
        const QByteArray part = QByteArray("<styleSheet ") + kNs + "><colors><indexedColors><rgbColor " + rgb +
                                "/></indexedColors><mruColors><color " + rgb + "/></mruColors></colors></styleSheet>";
        const smltest::TRoundTrip rt = smltest::RoundTrip(part);
        // Includes the blank and the end of the tag, so nothing may follow the eight digits.
        const QByteArray written = QByteArray("rgb=\"") + c.Written + "\" />";
        EXPECT_TRUE(rt.Written.contains("<rgbColor " + written)) << rt.Written.toStdString();
        EXPECT_TRUE(rt.Written.contains("<color " + written)) << rt.Written.toStdString();
    }
}

// The document element's namespace declarations as a reader of XML sees them.
QStringList Declarations(const QByteArray& xml) {
    // Reads up to the first start element and no further. The end of the input or an error also
    // ends the loop, because atEnd is then true.
    QXmlStreamReader r(xml);
    while (!r.atEnd() && r.readNext() != QXmlStreamReader::StartElement) {
    }
    QStringList out;
    for (const QXmlStreamNamespaceDeclaration& d : r.namespaceDeclarations())
        out << d.prefix().toString() + u'=' + d.namespaceUri().toString();
    // An error comes back as a single text, which keeps a broken part from looking like one
    // without declarations.
    return r.hasError() ? QStringList{r.errorString()} : out;
}

// The root's declarations are written back as they were read, their values
// escaped where they hold markup characters.
TEST(SmlRoundTrip, RootDeclarationsKeepTheirValues) {
    // Written as they stand in the source of the part. The tab and the line feed are character
    // references because XML turns the bare characters in an attribute value into blanks, so a
    // writer that puts them out unescaped changes the value.
    const char* const values[] = {"urn:a&amp;b", "urn:&quot;q&quot;", "urn:&lt;x&gt;'y'", "urn:t&#9;u&#10;v"};
    for (const char* value : values) {
        const QByteArray part = QByteArray("<worksheet ") + kNs + " xmlns:q=\"" + value + "\"><sheetData/></worksheet>";
        const smltest::TRoundTrip rt = smltest::RoundTrip(part);
        ASSERT_EQ(rt.Kind, TSmlPart::Worksheet) << value;
        // Lists are compared, so the order of the declarations counts as well as their values.
        EXPECT_EQ(Declarations(rt.Written), Declarations(part)) << rt.Written.toStdString();
        // The default namespace, r and q. This also rules out that both sides are equal merely
        // because both failed with the same error text.
        EXPECT_EQ(Declarations(part).size(), 3) << value;
    }
}

// Checks the helper that the round trips above rest on: were it too lenient, their comparisons
// would prove nothing.
TEST(SmlCanonical, TellsDifferentPartsApart) {
    // Prefix, attribute order, 1 against 1.0, true against 1, the blank line between elements and
    // the short form of an empty element make no difference.
    EXPECT_EQ(smltest::Canonical("<a xmlns='u' x='1' y='true'><b/>\n</a>"),
              smltest::Canonical("<p:a xmlns:p='u' y='1' x='1.0'><p:b></p:b></p:a>"));
    EXPECT_NE(smltest::Canonical("<a x='1'/>"), smltest::Canonical("<a x='2'/>"));
    // The order of children counts in general; the children of font, below, are the exception.
    EXPECT_NE(smltest::Canonical("<a><b/><c/></a>"), smltest::Canonical("<a><c/><b/></a>"));
    // Blanks at the edge of a text are content, unlike those between elements.
    EXPECT_NE(smltest::Canonical("<t> x</t>"), smltest::Canonical("<t>x</t>"));
    EXPECT_EQ(smltest::Canonical("<font><b/><sz val='1'/></font>"),
              smltest::Canonical("<font><sz val='1'/><b/></font>"));
}

// Bad input raises a clear exception; deep nesting is bounded.
TEST(SmlDocument, BadInputRaises) {
    // The second entry repeats an 11-character piece 5000 times, which opens 10000 elements one
    // inside the other. The filler is as long as the piece that replaces it. The last two have a
    // complete worksheet first, so the error has to come from what follows it.
    const QByteArray cases[] = {
        Sheet("<sheetData><row r=\"1\"></sheetData>"),
        QByteArray("<worksheet ") + kNs + ">" + QByteArray(5000 * 11, 'x').replace(QByteArray(11, 'x'), "<extLst><a>"),
        // Markup after the document element.
        Sheet("<sheetData/>") + "\n<row r=\"9\"><c r=\"A9\"><v>9</v></c></row>",
        Sheet("<sheetData/>") + "\r\ngarbage text",
    };
    for (const QByteArray& c : cases) {
        // A new document for each input, so nothing read before a failure carries over to the
        // next.
        TXPGDocXLSX doc;
        EXPECT_THROW(smltest::LoadReports(doc, c), Exception);
    }
}

TEST(SmlDocument, PartRootIsChosenByItsName) {
    TXPGDocXLSX doc;
    smltest::LoadReports(doc, QByteArray("<table ") + kNs +
                                  " id=\"1\" ref=\"A1:B2\" displayName=\"T\"><tableColumns count=\"1\">"
                                  "<tableColumn id=\"1\" name=\"a\"/></tableColumns></table>");
    // Read tells which part the document element turned out to be; the part's own object then
    // holds the content.
    EXPECT_EQ(doc.Root()->Read, TSmlPart::Table);
    EXPECT_EQ(doc.GetTable()->DisplayName, "T");
    EXPECT_EQ(doc.GetTable()->TableColumns->TableColumn->Count(), 1);
    TXPGDocXLSX other;
    const QStringList reports = smltest::LoadReports(other, "<x:worksheet xmlns:x=\"urn:not-sml\"/>");
    // The local name is right but the namespace is not, so no part is chosen and the element is
    // reported like any unknown one.
    EXPECT_EQ(other.Root()->Read, TSmlPart::None);
    EXPECT_EQ(reports, QStringList{"Row 0: Unknown Element \"x:worksheet\""});
}

// The byte sum of the root's name picks the part root; a name that shares the
// sum is no part root, and a prefix of the part's namespace is passed over.
TEST(SmlDocument, PartRootNeedsItsSumAndItsName) {
    struct TCase {
        QByteArray Xml;
        TSmlPart Read;
        QStringList Reports;
    };
    const QByteArray sml = "\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // The names wroksheet and tabel swap two letters of a real part name, which leaves the sum of
    // their bytes the same. Only the comparison of the names themselves can turn them away.
    const TCase cases[] = {
        {"<wroksheet xmlns=" + sml + "/>", TSmlPart::None, {"Row 0: Unknown Element \"wroksheet\""}},
        {"<tabel xmlns=" + sml + "/>", TSmlPart::None, {"Row 0: Unknown Element \"tabel\""}},
        {"<x:worksheet xmlns:x=" + sml + "/>", TSmlPart::Worksheet, {}},
        {"<sst xmlns=" + sml + " count=\"0\"/>", TSmlPart::Sst, {}},
    };
    for (const TCase& c : cases) {
        TXPGDocXLSX doc;
        const QStringList reports = smltest::LoadReports(doc, c.Xml);
        EXPECT_EQ(doc.Root()->Read, c.Read) << c.Xml.constData();
        EXPECT_EQ(reports, c.Reports) << c.Xml.constData();
    }
}

}  // namespace

namespace {

TEST(SmlWorkbook, DefinedNamesStreamPerElement) {
    TXPGDocXLSX doc;
    TCT_Workbook& wb = *doc.GetWorkbook();
    QStringList seen;
    QString current;
    // Collects the names of the element being read. The text is handed on and emptied when that
    // element is done, so the names of two elements do not run together.
    wb.DefinedNames->OnReadName = [&](TCT_DefinedName& n) { current += n.Name + '=' + n.Content + ';'; };
    // Comes after the names of its element: the first call finds a and b collected, the second
    // only c.
    wb.OnReadDefinedNames = [&](TCT_DefinedNames&) {
        seen.append(current);
        current.clear();
    };
    smltest::LoadReports(doc, QByteArray("<workbook ") + kNs +
                                  "><definedNames><definedName name=\"a\">1</definedName>"
                                  "<definedName name=\"b\">2</definedName></definedNames>"
                                  "<definedNames><definedName name=\"c\">3</definedName></definedNames></workbook>");
    EXPECT_EQ(seen, (QStringList{"a=1;b=2;", "c=3;"}));
    // Without the write event no definedNames element is written; each true answer writes one.
    wb.Sheets->Sheet->Add()->SetName("S");
    // The names read above are not written back, since they went through the events and saving
    // asks the write events for them. The sheet just added gives the workbook some content to
    // write.
    EXPECT_FALSE(QString::fromUtf8(Save(doc, TSmlPart::Workbook)).contains("definedNames"));
    int asked = 0, names = 0;
    // The first two questions are answered with true and the third with false, which gives two
    // elements.
    wb.OnWriteDefinedNames = [&](TCT_DefinedNames&, bool& more) { more = ++asked <= 2; };
    // The event can also come with a null name. The handler then only agrees to go on; it must
    // return before touching the name and does not count the call.
    wb.DefinedNames->OnWriteName = [&](TCT_DefinedName* n, bool& more) {
        more = true;
        if (!n)
            return;
        // Calls with a name alternate between filling it and ending the list: 0 writes, 1 stops, 2
        // writes, 3 stops. That makes one name for each of the two elements.
        if (names++ % 2) {
            more = false;
            return;
        }
        n->Name = "n";
        n->Content = "$A$1";
    };
    const QString xml = QString::fromUtf8(Save(doc, TSmlPart::Workbook));
    EXPECT_EQ(xml.count("<definedNames>"), 2) << xml.toStdString();
    EXPECT_EQ(xml.count("<definedName name=\"n\" >$A$1</definedName>"), 2) << xml.toStdString();
}

}  // namespace

namespace {

// A font property present without val is on (an underline single); absent it is off.
TEST(SmlFont, PresenceOfAPropertySaysItsValue) {
    TXPGDocXLSX doc;
    // The first font has a bare property, one switched off by its val and one left out, which are
    // the three states to be told apart.
    smltest::LoadReports(doc, QByteArray("<styleSheet ") + kNs +
                                  "><fonts count=\"2\"><font><b/><i val=\"0\"/><u/><sz val=\"11\"/></font>"
                                  "<font><u val=\"doubleAccounting\"/></font></fonts></styleSheet>");
    TCT_Fonts& fonts = *doc.GetStyleSheet()->Fonts;
    ASSERT_EQ(fonts.Font->Count(), 2);
    TCT_Font& f = *fonts.Font->GetItems(0);
    EXPECT_TRUE(f.B->Val);
    EXPECT_FALSE(f.I->Val);
    // Off and absent share the value false, so only IsPresent shows that the i element was there.
    EXPECT_TRUE(f.I->IsPresent());
    EXPECT_FALSE(f.Strike->Val);
    EXPECT_FALSE(f.Strike->IsPresent());
    EXPECT_EQ(f.U->Val, E_ST_UnderlineValues_single);
    // The underline value is an enumeration, so the number is the position of the name among its
    // members.
    EXPECT_EQ(fonts.Font->GetItems(1)->U->Val, 3);  // doubleAccounting
    EXPECT_EQ(fonts.Font->GetItems(1)->B->Val, false);
    // Written back as read; a property set on a fresh font is written as the bare element.
    TCT_Font* added = fonts.Font->Add();
    // Assigning a value is all a new font needs for the element to be written.
    added->Strike->Val = true;
    added->U->Val = E_ST_UnderlineValues_single;
    const QString xml = QString::fromUtf8(Save(doc, TSmlPart::StyleSheet));
    // The i element keeps its val, since the bare element would mean that the property is on.
    EXPECT_TRUE(xml.contains("<font>\r<b/>\r<i val=\"0\" />\r<sz val=\"11\" />\r<u/>\r</font>")) << xml.toStdString();
    // Neither property carries a val here, because true and a single underline are what the bare
    // elements mean.
    EXPECT_TRUE(xml.contains("<font>\r<strike/>\r<u/>\r</font>")) << xml.toStdString();
}

}  // namespace

namespace {

// A page break list's count is the number of its breaks, whatever count was
// read (which is passed over without a report).
TEST(SmlPageBreaks, CountIsTheNumberOfBreaks) {
    // The first case reads 5 for two breaks and writes 2; the second has no count and gains one.
    // The third has no breaks, so count becomes 0 while manualBreakCount stays at 1 as read: only
    // count is worked out afresh. The last shows the same inside a custom view.
    const struct {
        const char* Read;
        const char* Written;
    } cases[] = {
        {"<rowBreaks count=\"5\" manualBreakCount=\"2\"><brk id=\"3\" max=\"16383\" man=\"1\"/>"
         "<brk id=\"7\" max=\"16383\" man=\"1\"/></rowBreaks>",
         "<rowBreaks count=\"2\" manualBreakCount=\"2\" >"},
        {"<colBreaks><brk id=\"4\"/></colBreaks>", "<colBreaks count=\"1\" >"},
        {"<rowBreaks count=\"3\" manualBreakCount=\"1\"/>", "<rowBreaks count=\"0\" manualBreakCount=\"1\" />"},
        {"<customSheetViews><customSheetView guid=\"{00000000-0000-0000-0000-000000000001}\">"
         "<colBreaks count=\"9\"><brk id=\"2\" man=\"1\"/></colBreaks></customSheetView></customSheetViews>",
         "<colBreaks count=\"1\" >"},
    };
    for (const auto& c : cases) {
        TXPGDocXLSX doc;
        EXPECT_EQ(smltest::LoadReports(doc, Sheet(c.Read)), QStringList()) << c.Read;
        const QByteArray xml = Save(doc, TSmlPart::Worksheet);
        EXPECT_TRUE(xml.contains(c.Written)) << xml.toStdString();
        // The blank and the lower-case c keep manualBreakCount out of the match. A single hit
        // means that the count as read is not written beside the new one.
        EXPECT_EQ(xml.count(" count="), 1) << xml.toStdString();
    }
}

}  // namespace

// The unit's start fills the enumeration name table before any document
// exists; its end frees the table, and a later lookup fills it again.
TEST(SmlDocumentUnit, StartFillsAndEndFreesTheEnumerationTable) {
    // No document is made in this test, so the entries must come from the start of the unit or
    // from an earlier lookup.
    EXPECT_GT(TXPGBase::EnumNameCount(), 0);
    const int filled = TXPGBase::EnumNameCount();
    // Both spellings have to find the same member, as lookups pass over letter case.
    EXPECT_EQ(TXPGBase::TryStrToEnum(TSmlEnum::ST_CellType, QStringLiteral("inlineStr")),
              TXPGBase::TryStrToEnum(TSmlEnum::ST_CellType, QStringLiteral("INLINESTR")));
    XpgParserXLSXFinalization();
    EXPECT_EQ(TXPGBase::EnumNameCount(), 0);
    XpgParserXLSXInitialization();
    EXPECT_EQ(TXPGBase::EnumNameCount(), filled);
    // Starting again with a full table must not add the names a second time.
    XpgParserXLSXInitialization();
    EXPECT_EQ(TXPGBase::EnumNameCount(), filled);
    XpgParserXLSXFinalization();
    // The table is empty at this point, so the first of these lookups has to fill it before it can
    // find the name. The two functions agree on a name that exists.
    EXPECT_EQ(TXPGBase::StrToEnum(TSmlEnum::ST_CellType, QStringLiteral("s")),
              TXPGBase::TryStrToEnum(TSmlEnum::ST_CellType, QStringLiteral("s")));
    // The whole table is back and not just the type asked for, which also leaves it filled for the
    // tests that run afterwards.
    EXPECT_EQ(TXPGBase::EnumNameCount(), filled);
}
