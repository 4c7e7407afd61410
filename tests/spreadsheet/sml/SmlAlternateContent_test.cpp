// mc:AlternateContent among the children of the element classes: kept whole
// (choices and fallback) and written back in its place, also where its
// element is made again (list items added afresh, a child the model fills).
#include <gtest/gtest.h>

#include <QBuffer>

#include "SmlTestUtil.h"

namespace alternate_content {

// Sends worksheets, a workbook and a style sheet holding mc:AlternateContent blocks through the
// element model and looks at what is written. One test reads and writes each part with the
// round-trip helper and compares canonical forms. The other carries the blocks by hand into a
// second document whose list was rebuilt, then searches the saved bytes for markers in order.
// kRoot leaves the worksheet element open, so each part built on it must append its own closing
// tag; it also declares the mc, x14 and r prefixes that the snippets below use.
const QByteArray kRoot =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" mc:Ignorable=\"x14\">";

// Leaves mc:Fallback out altogether when no fallback is given, so a block with a choice alone
// differs from one with an empty fallback. The mc and x14 prefixes are not declared here; the part
// around the block has to do that.
QByteArray Alternate(const QByteArray& choice, const QByteArray& fallback = QByteArray()) {
    return "<mc:AlternateContent><mc:Choice Requires=\"x14\">" + choice + "</mc:Choice>" +
           (fallback.isEmpty() ? QByteArray() : "<mc:Fallback>" + fallback + "</mc:Fallback>") +
           "</mc:AlternateContent>";
}

// Mixes x14 markup into an element of the main vocabulary, so a choice that was read by the model
// and rebuilt from its fields would show a loss.
const QByteArray kOleChoice =
    "<oleObject progId=\"Package\" shapeId=\"1026\" r:id=\"rId4\"><objectPr defaultSize=\"0\" r:id=\"rId5\">"
    "<anchor moveWithCells=\"1\"><from><x14:col>4</x14:col></from></anchor></objectPr></oleObject>";
const QByteArray kOleFallback = "<oleObject progId=\"Package\" shapeId=\"1026\" r:id=\"rId4\"/>";
// Holds a block of its own inside the controls element. The tests wrap it in Alternate once more,
// which nests one block within another.
const QByteArray kControls =
    "<controls>" + Alternate("<control shapeId=\"1025\" r:id=\"rId3\" name=\"Check Box 1\"/>") + "</controls>";

// The buffer has to be open for writing before the document streams into it; the bytes are then
// taken from the buffer's own storage.
QByteArray Save(TXPGDocXLSX& doc, TSmlPart part) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.SaveToStream(out, part);
    return out.data();
}

// The written part as the canonical lines of its document element's children.
QString Body(const QByteArray& xml) { return smltest::Canonical(xml); }

TEST(SmlAlternateContent, KeptInItsPlaceAsRead) {
    // The places differ on purpose: before the first child, between children, between list items,
    // as the sole item, and at the end with two blocks whose n values show whether their order
    // holds.
    const struct {
        const char* Name;
        QByteArray Part;
    } cases[] = {
        {"before every child", kRoot + Alternate("<x14:a/>") + "<sheetData/></worksheet>"},
        {"controls after the legacy drawing",
         kRoot + "<sheetData/><legacyDrawing r:id=\"rId2\"/>" + Alternate(kControls) + "</worksheet>"},
        {"among the items of a list", kRoot + "<sheetData/><oleObjects><oleObject progId=\"A\" shapeId=\"1\"/>" +
                                          Alternate(kOleChoice, kOleFallback) +
                                          "<oleObject progId=\"C\" shapeId=\"3\"/></oleObjects></worksheet>"},
        {"the only item of a list",
         kRoot + "<sheetData/><oleObjects>" + Alternate(kOleChoice, kOleFallback) + "</oleObjects></worksheet>"},
        {"two in a row, the last child", kRoot +
                                             "<sheetData/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                                             "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>" +
                                             Alternate("<x14:b n=\"1\"/>") + Alternate("<x14:b n=\"2\"/>") +
                                             "</worksheet>"},
        {"in a workbook",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><workbookPr/>"
         "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
         "xmlns:x15=\"urn:x15\"><mc:Choice Requires=\"x15\"><x15ac:absPath xmlns:x15ac=\"urn:x15ac\" url=\"C:\\d\\\"/>"
         "</mc:Choice></mc:AlternateContent><bookViews><workbookView/></bookViews></workbook>"},
        {"in a style sheet",
         "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" xmlns:x14=\"urn:x14\">"
         "<fonts count=\"1\"><font><sz val=\"11\"/></font>" +
             Alternate("<font><b/></font>", "<font/>") + "</fonts><cellStyles count=\"0\"/></styleSheet>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const smltest::TRoundTrip r = smltest::RoundTrip(c.Part);
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
        // The canonical form keeps the order of children in general, so a block that survives but
        // moves still fails here.
        EXPECT_EQ(Body(r.Written), Body(c.Part)) << r.Written.toStdString();
    }
}

// Kept alternate contents go where their content belongs, whatever the model
// adds before that place; the items of a list made afresh take them back
// from the element as read.
TEST(SmlAlternateContent, PlacedByTheirContentAndCopiedToElementsMadeAgain) {
    TXPGDocXLSX read;
    // The list is read as item A followed by a block, and the controls block follows the list.
    // There is no picture element yet.
    EXPECT_EQ(smltest::LoadReports(read, kRoot +
                                             "<sheetData/><legacyDrawing r:id=\"rId2\"/><oleObjects>"
                                             "<oleObject progId=\"A\" shapeId=\"1\"/>" +
                                             Alternate(kOleChoice, kOleFallback) + "</oleObjects>" +
                                             Alternate(kControls) + "</worksheet>"),
              QStringList());
    TXPGDocXLSX doc;
    // The kept blocks use prefixes that kRoot declares on the document element, so the new
    // document takes over the root's attributes as well.
    doc.Root()->Attributes = read.Root()->Attributes;
    TCT_Worksheet& ws = *doc.GetWorksheet();
    ws.Assign(*read.GetWorksheet());
    // Empties the list so that its items are new objects, not the copies made by Assign.
    ws.OleObjects->Clear();
    // One item was read but two are added. The block stood after the first item, so it is expected
    // between A and B and not at the end of the list.
    for (const char* id : {"A", "B"}) {
        TCT_OleObject& o = *ws.OleObjects->OleObject->Add();
        o.SetProgId(QString::fromLatin1(id));
        o.SetShapeId(1);
    }
    // Adds a child that the part as read did not have. It is written between legacyDrawing and
    // oleObjects, and the controls block must still come after the list.
    ws.Picture->SetR_id(QStringLiteral("rId9"));
    // Runs once the new items exist, with the worksheet as read for its source, so that the blocks
    // can be placed among those items.
    ws.CopyAlternates(*read.GetWorksheet());
    const QByteArray xml = Save(doc, TSmlPart::Worksheet);
    const QList<QByteArray> order = {"<legacyDrawing",     "<picture",     "<oleObjects",  "progId=\"A\"",
                                     "progId=\"Package\"", "<mc:Fallback", "progId=\"B\"", "</oleObjects>",
                                     "<controls>",         "Check Box 1"};
    qsizetype at = 0;
    for (const QByteArray& s : order) {
        // Each search starts at the previous hit, so a marker that occurs only earlier in the part
        // counts as missing.
        const qsizetype next = xml.indexOf(s, at);
        // Stops at the first missing marker; otherwise the -1 would become the start of the next
        // search.
        ASSERT_GE(next, 0) << s.toStdString() << " not after " << at << " in\n" << xml.toStdString();
        at = next;
    }
    // Written again unchanged, the part reads back the same.
    const smltest::TRoundTrip again = smltest::RoundTrip(xml);
    EXPECT_EQ(Body(again.Written), Body(xml));
}

}  // namespace alternate_content
