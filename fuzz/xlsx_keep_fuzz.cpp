// XLSX kept parts: a workbook whose sheet relates to parts the reader does not
// consume, and carries views, protection and print settings, is read and
// written back, then the result read again. The first
// byte picks what the rest of the input becomes: 'R' the sheet's
// relationships, 'D' the drawing's relationships, 'W' the worksheet, 'C' the
// content types, 'T' the table part, 'M' the comments part, 'V' the VML
// drawing of the comments, 'S' the style sheet (differential formats, table
// styles and colours are read into the model and written from it), 'P' the
// sheet's pivot table part (its cache kept by the workbook), 'H' a chart sheet
// after the worksheet; 'Z' hands the rest over as the whole package.
#include <cstddef>
#include <cstdint>
#include <map>

#include "common/src/base/UException.h"
#include "fuzz/FuzzAsanOptions.h"
#include "fuzz/LargeTargetFlags.h"
#include "fuzz/PackageFuzzCommon.h"
#include "spreadsheet/excel/XLSComponent5.h"

namespace {

// The base workbook whose sheet has a drawing with an image, and a drawing
// relationship that points back at the drawing.
std::map<QString, QByteArray> BaseParts() {
    // The opening tag shared by the four .rels parts written out below; each adds its own entries
    // and the closing tag.
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Held as a QByteArray so that + can join it to string literals on either side.
    const QByteArray rel = kXlsxRel;
    // Assignments below add parts to the common base or replace them. The workbook and its
    // relationships are edited in place instead, so the base must already hold the closing tags
    // searched for: replace() leaves the text as it was, without any sign, when it finds no match.
    std::map<QString, QByteArray> p = XlsxBaseParts();
    // Types are given by extension alone, with no entry for a single part. Each XML part is
    // therefore plain application/xml here, and what it is shows only in the type of the
    // relationship leading to it. A part with a new extension needs a line of its own.
    p["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>";
    // The indexes in this part count from 0 and depend on each other: the second cell format takes
    // fill 1, the gradient, and the table style's two elements take differential formats 0 and 1.
    // Removing or reordering an entry means renumbering its users and correcting the count
    // attributes.
    p["xl/styles.xml"] =
        QByteArray("<styleSheet xmlns=\"") + kXlsxMain +
        "\"><fills count=\"2\"><fill><patternFill/></fill><fill><gradientFill degree=\"90\"><stop position=\"0\">"
        "<color rgb=\"FF92D050\"/></stop><stop position=\"1\"><color theme=\"4\"/></stop></gradientFill></fill></fills>"
        "<cellXfs count=\"2\"><xf/><xf fillId=\"1\"/></cellXfs><dxfs count=\"2\"><dxf><font><b val=\"0\"/><color "
        "rgb=\"FF9C0006\"/></font><fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill><border><left "
        "style=\"thin\"/></border><protection locked=\"0\"/></dxf><dxf><numFmt numFmtId=\"170\" formatCode=\"0.0\"/>"
        "</dxf></dxfs><tableStyles count=\"1\" defaultTableStyle=\"TableStyleMedium9\"><tableStyle name=\"House\" "
        "pivot=\"0\" count=\"2\"><tableStyleElement type=\"wholeTable\" dxfId=\"0\"/><tableStyleElement "
        "type=\"headerRow\" size=\"2\" dxfId=\"1\"/></tableStyle></tableStyles><colors><mruColors><color "
        "rgb=\"FF7030A0\"/><color indexed=\"10\"/></mruColors></colors></styleSheet>";
    // The elements stand in the order the worksheet schema lays down, so a new one has to go in
    // its proper place. The pane values agree with each other: one column and two rows are frozen,
    // which makes B3 the first cell that scrolls. Cell A1 holds no text itself but index 0 into
    // the shared strings, which come from the common base. The ids rId1, rId2 and rId3 near the
    // end must match the sheet's relationships.
    p["xl/worksheets/sheet1.xml"] =
        QByteArray("<worksheet xmlns=\"") + kXlsxMain + "\" xmlns:r=\"" + rel +
        "\"><sheetPr codeName=\"S\"><tabColor theme=\"4\"/><outlinePr summaryBelow=\"0\"/>"
        "<pageSetUpPr fitToPage=\"1\"/></sheetPr><sheetViews><sheetView zoomScale=\"85\" workbookViewId=\"0\">"
        "<pane xSplit=\"1\" ySplit=\"2\" topLeftCell=\"B3\" activePane=\"bottomRight\" state=\"frozen\"/>"
        "<selection pane=\"bottomRight\" activeCell=\"C4\" sqref=\"C4:D5 F6\"/><pivotSelection pane=\"topRight\" "
        "axis=\"axisRow\"><pivotArea field=\"-2\" type=\"data\" offset=\"A1\"><references count=\"1\"><reference "
        "field=\"1\" count=\"2\"><x v=\"0\"/><x v=\"3\"/></reference></references></pivotArea></pivotSelection>"
        "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"14.4\"/>"
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>"
        "<sheetProtection password=\"CF75\" sheet=\"1\" formatColumns=\"0\"/><protectedRanges><protectedRange "
        "sqref=\"A1:B2\" name=\"P\"/></protectedRanges><scenarios current=\"0\"><scenario name=\"S\" count=\"1\">"
        "<inputCells r=\"A1\" val=\"3\"/></scenario></scenarios>"
        "<autoFilter ref=\"A1:B3\"><filterColumn colId=\"0\"><filters><filter val=\"a\"/></filters>"
        "</filterColumn></autoFilter><dataConsolidate function=\"max\"><dataRefs count=\"1\"><dataRef "
        "ref=\"A1:B2\" sheet=\"S\"/></dataRefs></dataConsolidate><customSheetViews><customSheetView "
        "guid=\"{2B1F3C64-5A0D-4E7B-9C1D-0F3A6B7C8D9E}\" scale=\"90\"><pane ySplit=\"1\" state=\"frozen\"/>"
        "<selection sqref=\"A2\"/><rowBreaks count=\"1\"><brk id=\"4\" max=\"16383\" man=\"1\"/></rowBreaks>"
        "<pageSetup orientation=\"landscape\"/><autoFilter ref=\"A1:B3\"/></customSheetView></customSheetViews>"
        "<phoneticPr fontId=\"1\" type=\"noConversion\"/><conditionalFormatting sqref=\"A1:A3\"><cfRule "
        "type=\"colorScale\" "
        "priority=\"1\"><colorScale><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FFFF0000\"/>"
        "<color theme=\"4\" tint=\"0.5\"/></colorScale></cfRule></conditionalFormatting>"
        "<dataValidations count=\"1\"><dataValidation type=\"list\" sqref=\"B1:B3\"><formula1>\"x,y\""
        "</formula1></dataValidation></dataValidations>"
        "<printOptions gridLines=\"1\"/><pageMargins left=\"0.5\" right=\"0.5\" top=\"1\" bottom=\"1\" "
        "header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"9\" scale=\"80\"/><headerFooter><oddHeader>&amp;CH"
        "</oddHeader></headerFooter><colBreaks count=\"1\"><brk id=\"2\" man=\"1\"/></colBreaks><ignoredErrors>"
        "<ignoredError sqref=\"A1\" numberStoredAsText=\"1\"/></ignoredErrors>"
        "<drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId3\"/>"
        "<tableParts count=\"1\"><tablePart r:id=\"rId2\"/></tableParts></worksheet>";
    // Targets are relative to the folder of the sheet, so ../drawings/drawing1.xml means
    // xl/drawings/drawing1.xml. The worksheet names rId1 to rId3 in its own XML; the comments,
    // rId4, are found only by the type of their relationship.
    p["xl/worksheets/_rels/sheet1.xml.rels"] =
        rels + "<Relationship Id=\"rId1\" Type=\"" + rel + "/drawing\" Target=\"../drawings/drawing1.xml\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + rel + "/table\" Target=\"../tables/table1.xml\"/>" +
        "<Relationship Id=\"rId3\" Type=\"" + rel + "/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>" +
        "<Relationship Id=\"rId4\" Type=\"" + rel + "/comments\" Target=\"../comments1.xml\"/></Relationships>";
    // The range A1:B3 is two columns wide and so needs exactly two tableColumn entries. Row 1 is
    // the header, and the calculated column's formula refers to row 2, the first row of data.
    p["xl/tables/table1.xml"] =
        QByteArray("<table xmlns=\"") + kXlsxMain +
        "\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:B3\"><autoFilter ref=\"A1:B3\"/>"
        "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"a\"/><tableColumn id=\"2\" name=\"b\">"
        "<calculatedColumnFormula>A2*2</calculatedColumnFormula></tableColumn></tableColumns>"
        "<tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>";
    // Two runs, one formatted and one not, make this rich text, so the formatting has to be
    // carried along with the characters. The authorId is an index into the authors list, from 0.
    p["xl/comments1.xml"] =
        QByteArray("<comments xmlns=\"") + kXlsxMain +
        "\"><authors><author>A</author></authors><commentList><comment ref=\"B2\" authorId=\"0\">"
        "<text><r><rPr><b/><sz val=\"9\"/></rPr><t>bold</t></r><r><t> plain</t></r></text></comment>"
        "</commentList></comments>";
    // The box of the comment above. Row and Column count from 0, so 1 and 1 mean B2, the cell the
    // comment names; if one is moved, the other has to follow.
    p["xl/drawings/vmlDrawing1.vml"] =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
        "<v:shape id=\"_x0000_s1025\" fillcolor=\"#ffffe1\"><x:ClientData ObjectType=\"Note\">"
        "<x:Anchor>2, 15, 0, 10, 4, 31, 4, "
        "9</x:Anchor><x:Row>1</x:Row><x:Column>1</x:Column></x:ClientData></v:shape></xml>";
    // The drawing is empty and uses neither of its relationships, so the image hangs on the .rels
    // part alone.
    p["xl/drawings/drawing1.xml"] =
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"/>";
    // With rId2 leading back to drawing1.xml, following relationships from part to part never ends
    // by itself: the code that gathers parts has to notice those it already has.
    p["xl/drawings/_rels/drawing1.xml.rels"] =
        rels + "<Relationship Id=\"rId1\" Type=\"" + rel + "/image\" Target=\"../media/image1.png\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + rel + "/drawing\" Target=\"drawing1.xml\"/></Relationships>";
    // Four bytes, just the start of a PNG signature and no picture. The hex escape ends at P,
    // which is not a hex digit.
    p["xl/media/image1.png"] = "\x89PNG";
    // Adds the pivot table to the sheet's relationships. This edits the text assigned above, so it
    // must stay after that assignment. The sheet's XML does not mention rId5; only the
    // relationship ties the pivot table to the sheet.
    p["xl/worksheets/_rels/sheet1.xml.rels"].replace(
        "</Relationships>", "<Relationship Id=\"rId5\" Type=\"" + rel +
                                "/pivotTable\" Target=\"../pivotTables/pivotTable1.xml\"/></Relationships>");
    // The cacheId of 4 has to equal the one in the workbook's pivotCaches list below, and the
    // single pivotField answers to the single cacheField of the cache definition.
    p["xl/pivotTables/pivotTable1.xml"] =
        QByteArray("<pivotTableDefinition xmlns=\"") + kXlsxMain +
        "\" name=\"P\" cacheId=\"4\" dataCaption=\"Values\"><location ref=\"D1:E3\" firstHeaderRow=\"1\" "
        "firstDataRow=\"1\" firstDataCol=\"1\"/><pivotFields count=\"1\"><pivotField axis=\"axisRow\" "
        "showAll=\"0\"><items count=\"1\"><item x=\"0\"/></items></pivotField></pivotFields><rowFields "
        "count=\"1\"><field x=\"0\"/></rowFields></pivotTableDefinition>";
    // The pivot table reaches its cache definition through this relationship, while the workbook
    // reaches the same part through rId7: one part with two ways in.
    p["xl/pivotTables/_rels/pivotTable1.xml.rels"] =
        rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
        "/pivotCacheDefinition\" Target=\"../pivotCache/pivotCacheDefinition1.xml\"/></Relationships>";
    p["xl/pivotCache/pivotCacheDefinition1.xml"] =
        QByteArray("<pivotCacheDefinition xmlns=\"") + kXlsxMain +
        "\"><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:A2\" sheet=\"S\"/></cacheSource>"
        "<cacheFields count=\"1\"><cacheField name=\"a\"><sharedItems/></cacheField></cacheFields>"
        "</pivotCacheDefinition>";
    // The ids rId7 and rId8 must not be in use already among the relationships of the common base,
    // since an id may occur only once in a .rels part.
    p["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>", "<Relationship Id=\"rId7\" Type=\"" + rel +
                                "/pivotCacheDefinition\" Target=\"pivotCache/pivotCacheDefinition1.xml\"/>"
                                "<Relationship Id=\"rId8\" Type=\"" +
                                rel + "/chartsheet\" Target=\"chartsheets/sheet2.xml\"/></Relationships>");
    // Lists the chart sheet after the sheets of the base and declares the pivot cache. The r:
    // prefix is not declared in the inserted text, so the base's workbook element has to declare
    // it.
    p["xl/workbook.xml"].replace("</sheets>",
                                 "<sheet name=\"C\" sheetId=\"2\" r:id=\"rId8\"/></sheets>"
                                 "<pivotCaches><pivotCache cacheId=\"4\" r:id=\"rId7\"/></pivotCaches>");
    p["xl/chartsheets/sheet2.xml"] =
        QByteArray("<chartsheet xmlns=\"") + kXlsxMain + "\" xmlns:r=\"" + rel +
        "\"><sheetPr><tabColor rgb=\"FF00B050\"/></sheetPr><sheetViews><sheetView zoomScale=\"90\" "
        "workbookViewId=\"0\"/></sheetViews><sheetProtection content=\"1\" objects=\"1\"/><pageMargins left=\"0.7\" "
        "right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/><pageSetup "
        "orientation=\"landscape\"/><headerFooter><oddHeader>&amp;CH</oddHeader></headerFooter><drawing "
        "r:id=\"rId1\"/></chartsheet>";
    // The chart sheet shares drawing1.xml with the worksheet, so a kept part here belongs to two
    // sheets at once.
    p["xl/chartsheets/_rels/sheet2.xml.rels"] = rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                                "/drawing\" Target=\"../drawings/drawing1.xml\"/>"
                                                "</Relationships>";
    return p;
}

QByteArray Package(char kind, const QByteArray& body) {
    // Built on the first call and kept for the life of the process, so later inputs only pay for
    // putting in one part. It must stay unchanged between calls, or one input would affect the
    // next.
    static const TSplicedPackage base(BaseParts());
    // Stands for 'W' and for any first byte without a case below. An input "Tabc", for instance,
    // makes the table part the three bytes "abc" and leaves the others as they were.
    const char* part = "xl/worksheets/sheet1.xml";
    switch (kind) {
    case 'R': part = "xl/worksheets/_rels/sheet1.xml.rels"; break;
    case 'D': part = "xl/drawings/_rels/drawing1.xml.rels"; break;
    case 'C': part = "[Content_Types].xml"; break;
    case 'T': part = "xl/tables/table1.xml"; break;
    case 'M': part = "xl/comments1.xml"; break;
    case 'V': part = "xl/drawings/vmlDrawing1.vml"; break;
    case 'S': part = "xl/styles.xml"; break;
    case 'P': part = "xl/pivotTables/pivotTable1.xml"; break;
    case 'H': part = "xl/chartsheets/sheet2.xml"; break;
    default: break;
    }
    return base.With(QString::fromLatin1(part), body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The kind byte must exist before it is read, and size - 1 would wrap round for an empty
    // input.
    if (size < 1)
        return 0;
    const char kind = char(data[0]);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        TXLSComponent5 book;
        // With 'Z' the bytes are opened as they are, so the zip container itself is also under
        // test; with other kinds the damage is confined to one part.
        book.LoadFromBytes(kind == 'Z' ? body : Package(kind, body));
        // Reached only if the input loaded. Nothing is compared afterwards: an Exception from
        // loading, saving or loading again ends the run quietly, while a crash or another kind of
        // exception stops the fuzzer.
        const QByteArray written = book.SaveToBytes();
        // A new object, so the second reading depends on the written bytes alone and not on what
        // the first left in memory.
        TXLSComponent5 again;
        again.LoadFromBytes(written);
    } catch (const Exception&) {
    }
    return 0;
}
