// Pens, brushes, colours and ANSI texts stored in child elements and
// attributes; the saved files are read back by xmllint.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "common/src/xml/UXmlDocument.h"
#include "common/src/xml/UXmlNode.h"
#include "platform/UAnsiCodePage.h"

namespace {

QString SaveAndQuery(TXmlDocument& doc, const QString& xpath) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drawing.xml"));
    doc.SaveToFile(file);
    return xmltest::XPath(file, xpath);
}

}  // namespace

TEST(XmlDrawingValues, PenWrittenAsChildrenAndReadBack) {
    TXmlDocument doc;
    TXmlNode* r = doc.Root();
    r->SetName("r");
    TxdPen pen;
    pen.Color = 0x0000FF;  // red
    pen.Mode = 6;
    pen.Style = 2;
    pen.Width = 3;
    r->SetChildFromPen("Pen", pen);
    EXPECT_EQ(SaveAndQuery(doc, QStringLiteral("string(/r/Pen/Color)")), QStringLiteral("$000000FF"));
    EXPECT_EQ(SaveAndQuery(doc, QStringLiteral("concat(/r/Pen/Mode,',',/r/Pen/Style,',',/r/Pen/Width)")),
              QStringLiteral("6,2,3"));

    TxdPen back;
    back.Width = 9;
    r->ChildToPen("Pen", back);
    EXPECT_EQ(back.Color, 0x0000FF);
    EXPECT_EQ(back.Mode, 6);
    EXPECT_EQ(back.Style, 2);
    EXPECT_EQ(back.Width, 3);

    // Writing again replaces the values instead of adding a second pen.
    pen.Width = 4;
    r->SetChildFromPen("Pen", pen);
    EXPECT_EQ(SaveAndQuery(doc, QStringLiteral("count(/r/Pen/Width)")), QStringLiteral("1"));
    r->ChildToPen("Pen", back);
    EXPECT_EQ(back.Width, 4);
}

TEST(XmlDrawingValues, PenAndBrushDefaults) {
    auto doc = xmltest::Parse("<r><Pen><Style>1</Style></Pen><Brush/></r>");
    TXmlNode* r = doc->Root();

    // A missing child resets the pen; a child without a value keeps the defaults.
    TxdPen pen{0x123456, 9, 9, 9};
    r->ChildToPen("None", pen);
    EXPECT_EQ(pen.Color, 0);
    EXPECT_EQ(pen.Mode, 4);
    EXPECT_EQ(pen.Style, 0);
    EXPECT_EQ(pen.Width, 1);
    pen = TxdPen{0x123456, 9, 9, 9};
    r->ChildToPen("Pen", pen);
    EXPECT_EQ(pen.Color, 0);
    EXPECT_EQ(pen.Mode, 4);
    EXPECT_EQ(pen.Style, 1);
    EXPECT_EQ(pen.Width, 1);

    TxdBrush brush;
    brush.Color = 0x00FF00;
    brush.Style = 5;
    brush.Bitmap = QByteArray("BM..");
    r->ChildToBrush("Brush", brush);
    EXPECT_EQ(brush.Color, 0xFFFFFF);
    EXPECT_EQ(brush.Style, 0);
    EXPECT_FALSE(brush.Bitmap.isEmpty()) << "a present brush keeps its bitmap";
    r->ChildToBrush("None", brush);
    EXPECT_TRUE(brush.Bitmap.isEmpty());
    EXPECT_EQ(brush.Color, 0xFFFFFF);
}

TEST(XmlDrawingValues, BrushWithoutDefaultsLeavesZerosOut) {
    TXmlDocument doc;
    doc.WriteDefaultValues = false;
    TXmlNode* r = doc.Root();
    r->SetName("r");
    TxdBrush brush;
    brush.Color = 0;  // black, the written default
    brush.Style = 2;
    r->SetChildFromBrush("Brush", brush);
    EXPECT_EQ(SaveAndQuery(doc, QStringLiteral("count(/r/Brush/Color)")), QStringLiteral("0"));
    EXPECT_EQ(SaveAndQuery(doc, QStringLiteral("string(/r/Brush/Style)")), QStringLiteral("2"));
    TxdBrush back;
    r->ChildToBrush("Brush", back);
    EXPECT_EQ(back.Color, 0xFFFFFF) << "an absent colour reads as white";
    EXPECT_EQ(back.Style, 2);
}

TEST(XmlDrawingValues, SystemColoursResolveToRgb) {
    struct Case {
        int32_t color;
        uint32_t rgb;
    };
    const Case cases[] = {
        {0x00FF8040, 0x00FF8040},           // plain colour unchanged
        {int32_t(0xFF000005), 0x00FFFFFF},  // window background
        {int32_t(0xFF00000D), 0x00FF9933},  // highlight, 0x3399FF with red in the low byte
        {int32_t(0xFF000018), 0x00E1FFFF},  // tooltip background
        {int32_t(0xFF0000FE), 0},           // no such system colour
        {int32_t(0x80000001), 0},           // not a colour
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlColorToRGB(c.color), c.rgb) << std::hex << c.color;

    TXmlDocument doc;
    TXmlNode* r = doc.Root();
    r->SetName("r");
    r->SetChildAsColor("c", int32_t(0xFF000005));
    EXPECT_EQ(r->ChildAsColorDef("c", 0), 0xFFFFFF);
    EXPECT_EQ(r->ChildAsStringDef("c", ""), "$00FFFFFF");
}

TEST(XmlDrawingValues, AnsiTextsGoThroughTheCodePage) {
    const QByteArray ansi("caf\xE9 \x80", 6);  // "café €" in Windows-1252
    ASSERT_EQ(AnsiCodePage::Name(), QStringLiteral("WINDOWS-1252"));
    TXmlDocument doc;
    TXmlNode* r = doc.Root();
    r->SetName("r");
    r->SetAttributeAsAnsiString("a", ansi, QByteArray());
    r->SetChildAsAnsiString("c", ansi, QByteArray());
    EXPECT_EQ(SaveAndQuery(doc, QStringLiteral("string(/r/@a)")), QStringLiteral("café €"));
    EXPECT_EQ(SaveAndQuery(doc, QStringLiteral("string(/r/c)")), QStringLiteral("café €"));
    EXPECT_EQ(r->AttributeAsAnsiStringDef("a", "d"), ansi);
    EXPECT_EQ(r->ChildAsAnsiStringDef("c", "d"), ansi);

    // Defaults: an empty attribute and a missing child give the default, an
    // empty child its empty value; a default value is not written when asked.
    r->AddAttribute("e", "");
    EXPECT_EQ(r->AttributeAsAnsiStringDef("e", "d\xE9"), QByteArray("d\xE9"));
    EXPECT_EQ(r->ChildAsAnsiStringDef("none", "d\xE9"), QByteArray("d\xE9"));
    r->SetChildAsString("empty", "", "x");
    EXPECT_EQ(r->ChildAsAnsiStringDef("empty", "d"), QByteArray());
    doc.WriteDefaultValues = false;
    r->SetAttributeAsAnsiString("n", "\xE9", "\xE9");
    r->SetChildAsAnsiString("n", "\xE9", "\xE9");
    EXPECT_FALSE(r->HasAttribute("n"));
    EXPECT_EQ(r->ChildByName("n"), nullptr);

    // A character the code page cannot hold reads back as '?'.
    r->SetValue("");
    r->SetAttributeAsString("g", "\xCE\xA9", "");  // Greek capital omega
    EXPECT_EQ(r->AttributeAsAnsiStringDef("g", ""), QByteArray("?"));
}
