// Error manager, cell references, colours, value lists, the small DOM and the element base.
#include <gtest/gtest.h>

#include <QBuffer>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/package/xpgPBase.h"
#include "spreadsheet/package/xpgPLists.h"
#include "spreadsheet/package/xpgPSimpleDOM.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "spreadsheet/package/xpgPErrors.h"
#include "spreadsheet/package/xpgPWriteXML.h"

namespace {

// The same call raises, is listed or reaches a handler depending on what is set: with neither
// SaveToList nor OnError the message comes as an exception, with SaveToList it is added to
// Messages.
TEST(ErrorManager, RaisesOnlyWhenNobodyTakesTheError) {
    TXLSErrorManager m;
    EXPECT_EQ(testsupport::ExceptionMessage([&] { m.Error("Sheet1", 3003); }),
              "E3003: There is allready a sheet with name \"Sheet1\"");
    m.SaveToList = true;
    // A percent sign in the argument must come out as it is and not be taken for another
    // placeholder.
    m.Error("50%s", 3003);
    EXPECT_EQ(m.Messages().last(), "E3003: There is allready a sheet with name \"50%s\"");
    EXPECT_EQ(m.ErrorCount(), 2);
    EXPECT_EQ(m.LastError, 3003);
    QString seen;
    TXLSErrorLevel level = TXLSErrorLevel::xelDebug;
    m.OnError = [&](TObject*, TXLSErrorLevel l, const QString& t) { level = l, seen = t; };
    m.Warning("x", 2001);
    // Warning 2001 does not reach the handler, while 6003 below does, so a handler can not count
    // on seeing each warning.
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(m.WarningCount(), 2);
    m.Warning("", 6003);
    EXPECT_EQ(level, TXLSErrorLevel::xelWarning);
    EXPECT_EQ(seen, "W6003: Workbook not empty. Data will be discarded when changing filetype.");
    EXPECT_EQ(TXLSErrorManager::GetMessageText("Sort", 6004),
              "6004: Sort can not be performed on multiple selected areas");
    // An unknown number gives no error, just the number with an empty text.
    EXPECT_EQ(TXLSErrorManager::GetMessageText("", 9999), "9999: ");
}

// Columns and rows count from 0 in the code and from 1 in the text: B3 is column 1, row 2. The
// last cell, XFD1048576, is column 16383 (2^14 - 1) and row 1048575 (2^20 - 1).
TEST(CellReferences, ParseAndFormat) {
    int c = -1, r = -1, c2, r2;
    EXPECT_TRUE(RefStrToColRow("A1", c, r));
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(RefStrToColRow("$B$3", c, r));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 2);
    EXPECT_TRUE(RefStrToColRow("XFD1048576", c, r));
    EXPECT_EQ(c, 16383);
    EXPECT_EQ(r, 1048575);
    // XFE is one column past the last, row 0 does not exist, lower case letters are refused, and
    // the last text has a row number too large for 32 bits.
    for (const char* bad : {"XFE1", "A0", "A", "a1", "", "1A", "AAAAA1", "A99999999999"})
        EXPECT_FALSE(RefStrToColRow(bad, c, r)) << bad;
    bool ac, ar;
    // The two flags are set apart for column and row: in A$10 the dollar sign stands before the
    // row, so ar is true and ac false.
    EXPECT_TRUE(RefStrToColRowAbs("A$10", c, r, ac, ar));
    EXPECT_EQ(r, 9);
    EXPECT_TRUE(ar);
    EXPECT_FALSE(ac);
    EXPECT_FALSE(RefStrToColRowAbs("A$", c, r, ac, ar));
    // The sheet name is passed over, and the four numbers come as first column, first row, last
    // column, last row.
    EXPECT_TRUE(AreaStrToColRows("Sheet1!B2:C5", c, r, c2, r2));
    EXPECT_EQ(QList<int>({c, r, c2, r2}), QList<int>({1, 1, 2, 4}));
    // Whole columns are filled out to the full row range 0 to 1048575, and whole rows below to the
    // full column range 0 to 16383.
    EXPECT_TRUE(AreaStrToColRows("A:C", c, r, c2, r2));
    EXPECT_EQ(QList<int>({c, r, c2, r2}), QList<int>({0, 0, 2, 1048575}));
    EXPECT_TRUE(AreaStrToColRows("3:5", c, r, c2, r2));
    EXPECT_EQ(QList<int>({c, r, c2, r2}), QList<int>({0, 2, 16383, 4}));
    // Column 27 is AB, since 26 is AA; the first flag puts the dollar sign before the column, the
    // second would put it before the row.
    EXPECT_EQ(ColRowToRefStrAbs(27, 4, true, false), "$AB5");
    QStringList cols;
    // These columns stand at the steps in letter count: 26 one-letter names end at 25, and 26 * 26
    // two-letter names more end at 701, so 702 is AAA.
    for (int col : {0, 25, 26, 701, 702, 16383})
        cols.append(ColRowToRefStr(col, 0));
    EXPECT_EQ(cols, (QStringList{"A1", "Z1", "AA1", "ZZ1", "AAA1", "XFD1"}));
    EXPECT_EQ(CellAreaToRefStr(MakeCellArea(0, 0, 2, 3)), "A1:C4");
    // A default made area gives an empty text and not a reference to A1.
    EXPECT_EQ(CellAreaToRefStr(TXLSCellArea()), "");
    // The packed form keeps the absolute marks in the top bits, 0x8000 of the column and
    // 0x80000000 of the row. With them taken off, 1 and 1 are B2, hence $B$2; the second corner
    // has no marks.
    EXPECT_EQ(ColRowsToRefStrPacked(0x8000 | 1, int(0x80000000u | 1), 2, 3), "$B$2:C4");
    // The count is one past the last error value, so it has no text of its own and gives the
    // fallback.
    EXPECT_EQ(CellErrorToErrorText(Xc12CellErrorCount), "_ERROR_ERROR_");
    EXPECT_EQ(ErrorTextToCellError("#N/A"), errNA);
    // The low five bits stay and the class bits become 0x20: 0x44 and 0x64 both have 4 in the low
    // bits and give 0x24. 0x1F has no class bits and comes back unchanged.
    EXPECT_EQ(TokenToRefClass(0x44), 0x24);
    EXPECT_EQ(TokenToRefClass(0x64), 0x24);
    EXPECT_EQ(TokenToRefClass(0x1F), 0x1F);
}

// Positions count from 1; splitting takes the part before the first char.
TEST(SmallFunctions, CharPositionsAndSplitting) {
    // First and Last are -1 where the char is missing; splitting then gives the whole text as Head
    // and leaves nothing in Rest. In the first case the slashes stand at 3 and 14, and the split
    // is made at 3.
    const struct {
        char C;
        const char* Text;
        int First, Last;
        const char* Head;
        const char* Rest;
    } cases[] = {
        {'/', "xl/worksheets/sheet1.xml", 3, 14, "xl", "worksheets/sheet1.xml"},
        {'!', "'My sheet'!A1", 11, 11, "'My sheet'", "A1"},
        {'/', "/styles.xml", 1, 1, "", "styles.xml"},
        {':', "A1", -1, -1, "A1", ""},
        {':', "", -1, -1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(CharPos(QLatin1Char(c.C), text), c.First);
        EXPECT_EQ(CharLastPos(QLatin1Char(c.C), text), c.Last);
        // SplitAtChar changes its argument: it returns the head and leaves the rest in the
        // variable, so it works on a copy of the text.
        QString rest = text;
        EXPECT_EQ(SplitAtChar(QLatin1Char(c.C), rest), QString::fromUtf8(c.Head));
        EXPECT_EQ(rest, QString::fromUtf8(c.Rest));
    }
    // A '!' in the first place is no sheet name: the text is no area.
    int c1, r1, c2, r2;
    EXPECT_FALSE(AreaStrToColRows("!B2", c1, r1, c2, r2));
    EXPECT_TRUE(AreaStrToColRows("S!B2", c1, r1, c2, r2));
}

// Pop takes the values back last first, all 32 bits of each; an empty list
// refuses.
TEST(SmallFunctions, IntegerListPopsLastFirst) {
    TIntegerList l;
    for (int32_t v : {7, -1, INT32_MIN})
        l.Add(v);
    EXPECT_EQ(l.Pop(), INT32_MIN);
    EXPECT_EQ(uint32_t(l.Pop()), 0xFFFFFFFFu);
    // Add returns the index of the new item: after two pops just the 7 is left, so the 9 goes to
    // index 1.
    EXPECT_EQ(l.Add(9), 1);
    EXPECT_EQ(l.Pop(), 9);
    EXPECT_EQ(l.Pop(), 7);
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { l.Pop(); }), "Index out of range");
}

TEST(Colours, PaletteThemeAndTint) {
    TXc12Color c;
    c.Kind = 3;
    c.Index = 4;
    // The colour has its red in the lowest byte, so 0xBD814F is red 4F, green 81, blue BD; index
    // 10 below gives red as 0x0000FF.
    EXPECT_EQ(Xc12ColorToRGB(c), 0xBD814Fu);
    c.Tint = 0.5;
    const THSL before = RGBToHSL(0xBD814F);
    const THSL after = RGBToHSL(Xc12ColorToRGB(c));
    // A tint of 0.5 moves the lightness half of the way to 255: from about 134, half of BD plus
    // 4F, to about 194. The tolerance of 2 takes up the rounding of going to RGB and back.
    EXPECT_NEAR(after.L, (before.L + 255) / 2.0, 2);
    MakeXc12ColorIndexed(c, 70);
    // An index of 70 is brought down to 64, which gets a value with its high byte set and no
    // palette colour.
    EXPECT_EQ(c.Index, 64);
    EXPECT_EQ(c.Value, 0xF0000000u);
    MakeXc12ColorIndexed(c, 10);
    EXPECT_EQ(c.Value, 0x0000FFu);
    // The sum leaves out the closing inversion of the common CRC-32: that one gives 0x352441C2 for
    // "abc", and this is its complement. For the same reason an empty input gives the start value,
    // all bits set.
    EXPECT_EQ(CalcCRC32("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(CalcCRC32("", 0), 0xFFFFFFFFu);
}

TEST(ValueLists, JoinedAndSplit) {
    TStringXpgList s;
    s.Add("A1");
    s.Add("B2:C3");
    EXPECT_EQ(s.GetDelimitedText(), "A1 B2:C3");
    s.SetDelimitedText("A1  B2");
    // Two blanks in a row have an empty item between them; blanks are not run together.
    EXPECT_EQ(s.Items(), (QStringList{"A1", "", "B2"}));
    TBooleanXpgList b;
    int errors = 0;
    b.OnError = [&](TBaseXpgList&) { ++errors; };
    b.SetDelimitedText("true 1");
    // The "1" is no boolean for this list: it is reported to OnError and left out, and the item
    // before it stays.
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(errors, 1);
    b.Add(false);
    // The joined text writes booleans with a capital, while GetAsString gives them in lower case.
    EXPECT_EQ(b.GetDelimitedText(), "True False");
    EXPECT_EQ(b.GetAsString(1), "false");
    TLongwordXpgList l;
    l.Add(3);
    l.Add(4294967295u);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    TXpgWriteXML w;
    w.BeginWrite(buf);
    l.WriteElements(w, "vt:i4");
    // Just the end is compared because BeginWrite has put the XML declaration in front.
    EXPECT_TRUE(out.endsWith("<vt:i4>3</vt:i4>\r<vt:i4>4294967295</vt:i4>\r"));
    EXPECT_EQ(testsupport::ExceptionMessage([&] { l.AddAsString("x"); }), "'x' is not a valid integer value");
}

// Joined text to items and back: quotes group an item, a quote left open
// keeps the rest as written, another delimiter splits elsewhere.
TEST(ValueLists, QuotedItemsAndOtherDelimiters) {
    // Quotes are needed around an item that holds the delimiter, and a quote inside them is
    // doubled. An open quote is an ordinary char: A1 "B2 C3 gives the item "B2 C3 with its quote,
    // which joins as """B2 C3" because it now has to be quoted itself. With a comma as delimiter,
    // blanks belong to the item and call for no quotes.
    const struct {
        char Delimiter;
        const char* Text;
        QStringList Items;
        const char* Joined;
    } cases[] = {
        {' ', "A1 B2:C3", {"A1", "B2:C3"}, "A1 B2:C3"},
        {' ', " A1 ", {"", "A1", ""}, " A1 "},
        {' ', "\"A1 B2\" C3", {"A1 B2", "C3"}, "\"A1 B2\" C3"},
        {' ', "\"say \"\"hi\"\"\" x", {"say \"hi\"", "x"}, "\"say \"\"hi\"\"\" x"},
        {' ', "A1 \"B2 C3", {"A1", "\"B2 C3"}, "A1 \"\"\"B2 C3\""},
        {',', "1, 15, 0,2", {"1", " 15", " 0", "2"}, "1, 15, 0,2"},
        {',', "a b,c", {"a b", "c"}, "a b,c"},
    };
    for (const auto& c : cases) {
        TStringXpgList l;
        l.SetDelimiter(QLatin1Char(c.Delimiter));
        l.SetDelimitedText(QString::fromUtf8(c.Text));
        EXPECT_EQ(l.Items(), c.Items) << c.Text;
        EXPECT_EQ(l.GetDelimitedText(), QString::fromUtf8(c.Joined)) << c.Text;
    }
    TStringXpgList l;
    l.SetDelimitedText("A1 B2");
    l.SetAsString(1, "C3:D4");
    EXPECT_EQ(l.GetDelimitedText(), "A1 C3:D4");
}

TEST(SimpleDom, LoadFindAndSave) {
    TXpgSimpleDOM dom;
    dom.LoadFromString(
        "<cp:r xmlns:cp=\"u\">\r\n <a x=\"1\r\n2\" n=\"abc\">  text </a><b/><c><d>q</d></c></cp:r><second/>");
    TXpgDOMNode* r = dom.Root()->GetItems(0);
    EXPECT_EQ(r->Name, "cp:r");
    // The line end and blank before the first child are no text: blanks are trimmed here because
    // KeepBlanks is not set, which also makes "  text " into "text".
    EXPECT_EQ(r->Text, "");
    TXpgDOMNode* a = dom.Root()->FindPath("cp:r/a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Text, "text");
    EXPECT_EQ(a->Attributes.GetValue("x"), "1 2");
    EXPECT_EQ(a->Attributes.GetIntValue("missing", 7), 7);
    // The default is for a missing attribute; one that is there but holds no number gives 0.
    EXPECT_EQ(a->Attributes.GetIntValue("n", 7), 0);
    EXPECT_EQ(dom.Root()->FindPath("cp:r/c/d")->Text, "q");
    // A path that is not found gives nullptr, or raises when the second argument is true.
    EXPECT_EQ(dom.Root()->FindPath("cp:r/dcterms:modified"), nullptr);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { dom.Root()->FindPath("cp:r/dcterms:modified", true); }),
              "XML error: Can not find expected node \"dcterms:modified\"");
    auto copy = r->Clone();
    EXPECT_EQ(copy->GetCount(), 3);
    const QByteArray saved = dom.SaveToBytes();
    // Each line ends with a lone \r, a tag with attributes has a blank before its closing bracket,
    // and the second top-level element is not written.
    EXPECT_EQ(saved,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<cp:r xmlns:cp=\"u\" >\r"
                         "<a x=\"1 2\" n=\"abc\" >text</a>\r<b/>\r<c>\r<d>q</d>\r</c>\r</cp:r>\r"));
}

// A copy holds the source's whole tree in place of its own, and the two are
// apart afterwards; copying a document onto itself leaves it as it is.
TEST(SimpleDom, CopyReplacesTheTreeAndStandsApart) {
    TXpgSimpleDOM source;
    source.LoadFromString("<r a=\"1\" b=\"2\"><x>t</x><y><z q=\"v\"/></y></r><tail/>");
    const QByteArray saved = source.SaveToBytes();
    TXpgSimpleDOM copy;
    copy.LoadFromString("<old><gone/></old>");
    XpgCopyDOM(source, copy);
    EXPECT_EQ(copy.SaveToBytes(), saved);
    // The saved text leaves out a second top-level element, so tail is looked for in the tree
    // itself.
    ASSERT_EQ(copy.Root()->GetCount(), 2);
    EXPECT_EQ(copy.Root()->GetItems(1)->Name, "tail");
    TXpgDOMNode* z = copy.Root()->FindPath("r/y/z");
    ASSERT_TRUE(z);
    // The parents must be nodes of the copy; one left pointing into the source would be wrong as
    // soon as the source is gone.
    EXPECT_EQ(z->Parent, copy.Root()->FindPath("r/y"));
    z->Attributes.SetValue("q", "changed");
    copy.Root()->FindPath("r/x")->Text = "changed";
    EXPECT_EQ(source.SaveToBytes(), saved);
    XpgCopyDOM(source, source);
    EXPECT_EQ(source.SaveToBytes(), saved);
    // An empty source empties the target too, so nothing of the earlier tree is left.
    XpgCopyDOM(TXpgSimpleDOM(), copy);
    EXPECT_TRUE(copy.IsEmpty());
}

// A DOM whose root, made by its CreateRootNode, makes nodes of its own class.
class TTaggedNode : public TXpgDOMNode {
public:
    using TXpgDOMNode::TXpgDOMNode;
    // Nodes are made by the node they go under, so this one override passes the class on through
    // loading and Clone.
    std::unique_ptr<TXpgDOMNode> CreateNode(TXpgDOMNode* parent) const override {
        return std::make_unique<TTaggedNode>(parent);
    }
};
class TTaggedDom : public TXpgSimpleDOM {
protected:
    std::unique_ptr<TXpgDOMNode> CreateRootNode() const override { return std::make_unique<TTaggedNode>(); }
};
bool Tagged(const TXpgDOMNode* node) { return dynamic_cast<const TTaggedNode*>(node) != nullptr; }

TEST(SimpleDom, RootNodeClassMakesTheTree) {
    TTaggedDom dom;
    dom.LoadFromString("<r><a><b/></a></r>");
    EXPECT_TRUE(Tagged(dom.Root()));
    EXPECT_EQ(dom.Root()->Name, "__ROOT__");
    EXPECT_TRUE(Tagged(dom.Root()->FindPath("r/a/b")));
    EXPECT_TRUE(Tagged(dom.Root()->FindPath("r/a")->Clone().get()));
    TXpgSimpleDOM plain;
    // The counterpart: without the override the nodes are plain, so Tagged does tell the two
    // apart.
    plain.LoadFromString("<r/>");
    EXPECT_FALSE(Tagged(plain.Root()->GetItems(0)));
}

// The lenient load: an element's text loses its leading line ends (text of
// line ends alone is none), and unquoted values are read.
TEST(SimpleDom, LenientLoadDropsLeadingLineEndsOfText) {
    const QByteArray xml = "<r>\r\n<a x=1 y='2'>\r\n  v</a>\r\n<b>\r\n</b></r>";
    TXpgSimpleDOM dom;
    // With blanks kept, "  v" shows that the lenient load takes off just the line ends and not the
    // blanks after them.
    dom.KeepBlanks = true;
    QByteArray copy = xml;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(dom.LoadFromStreamLenient(in), xml.size());
    EXPECT_EQ(dom.Root()->FindPath("r")->Text, "");
    EXPECT_EQ(dom.Root()->FindPath("r/a")->Text, "  v");
    EXPECT_EQ(dom.Root()->FindPath("r/a")->Attributes.GetValue("x"), "1");
    EXPECT_EQ(dom.Root()->FindPath("r/b")->Text, "");
    EXPECT_THROW(dom.LoadFromBytes(xml), Exception);  // the strict load refuses x=1
    EXPECT_NE(dom.Root()->FindPath("r"), nullptr);    // and keeps what it read
    EXPECT_EQ(dom.Root()->FindPath("r/a"), nullptr);
    // The strict load keeps the line end as text, with \r\n made into a single \n.
    dom.LoadFromBytes("<r>\r\n<b>\r\n</b></r>");
    EXPECT_EQ(dom.Root()->FindPath("r/b")->Text, "\n");
}

// An element with one known child kind, to show the reader's dispatch.
class TKid : public TXPGBase {
public:
    explicit TKid(TXPGDocBase* o) : TXPGBase(o) {}
    // Attributes are matched by local name, and the others are reported under their full name. The
    // xmlns:p of the test goes to UnknownAttribute as well but leaves no message.
    void HandleAttributes(TXpgXMLAttributeList& a) override {
        for (int i = 0; i < a.GetCount(); ++i)
            if (a.GetLocalName(i) == QLatin1String("v"))
                V = a.GetValues(i);
            else
                UnknownAttribute(a.GetAttributes(i));
    }
    QString V;
};
class TTop : public TXPGBase {
public:
    explicit TTop(TXPGDocBase* o) : TXPGBase(o), Kid(o) {}
    // The returned object receives the element; nullptr makes the reader report it and skip its
    // subtree. Kid is a member, so a repeated element would land in the same object.
    TXPGBase* HandleElement(TXPGReader& r) override { return r.NameIs("kid") ? &Kid : nullptr; }
    TKid Kid;
};
// Stands above the document element: the reader asks it who handles "top".
class TRoot : public TXPGBase {
public:
    explicit TRoot(TXPGDocBase* o) : TXPGBase(o), Top(o) {}
    TXPGBase* HandleElement(TXPGReader& r) override { return r.NameIs("top") ? &Top : nullptr; }
    TTop Top;
};

TEST(ElementBase, UnknownSubtreesSkippedAndReported) {
    TXPGDocBase doc;
    TRoot root(&doc);
    TXPGReader reader(doc.Errors, root);
    QStringList messages;
    doc.Errors.OnError = [&](TXpgPErrors& e) { messages.append(e.LastMessage); };
    // The first kid lies inside the unknown element, so its "no" must never reach Kid. The second
    // has a prefix and is still found, since NameIs goes by the local name.
    QByteArray xml = "<top><odd><kid v=\"no\"/></odd><p:kid xmlns:p=\"u\" v=\"yes\" w=\"1\"/></top>";
    QBuffer b(&xml);
    b.open(QIODevice::ReadOnly);
    reader.LoadFromStream(b);
    EXPECT_EQ(root.Top.Kid.V, "yes");
    EXPECT_TRUE(root.Top.Kid.IsPresent());
    EXPECT_EQ(messages, (QStringList{"Row 0: Unknown Element \"odd\"", "Row 0: Unknown Attribute \"w\""}));
}

TEST(ElementBase, EnumerationsPerType) {
    // Case does not matter in the lookup.
    EXPECT_EQ(TXPGBase::StrToEnum(TSmlEnum::ST_PaneState, "FROZEN"), 1);
    EXPECT_EQ(TXPGBase::StrToEnum(TSmlEnum::ST_CellType, "inlineStr"), 6);
    // Per type: a member of another type with the same key prefix is no member here.
    EXPECT_EQ(TXPGBase::TryStrToEnum(TSmlEnum::ST_CellType, "num"), -1);
    // An unknown text gives 0, the same as the first member; a caller who must tell them apart
    // uses TryStrToEnum, which gives -1.
    EXPECT_EQ(TXPGBase::StrToEnum(TSmlEnum::ST_CellType, "bogus"), 0);
    EXPECT_EQ(TXPGBase::EnumToStr(TSmlEnum::ST_TargetScreenSize, 10), "1920x1200");
    // An index past the last member gives an empty text.
    EXPECT_EQ(TXPGBase::EnumToStr(TSmlEnum::ST_CellType, 40), "");
    EXPECT_EQ(kSmlEnumDefs[int(TSmlEnum::ST_XmlDataType)].Count, 45);
}

}  // namespace
