// How markup becomes a tree: values, names, tag regions, closing styles,
// end-tag repair, document types and what is written back.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using xmltest::Child;
using xmltest::Parse;

// Trimming takes the blanks next to the tags and leaves those around the decoded ampersand.
// KeepWhitespace turns off the trimming alone: the entity is still replaced.
TEST(XmlParse, ElementValuesAreTrimmedAndEntityReplaced) {
    auto doc = Parse("<a>  x &amp; y  </a>");
    EXPECT_EQ(doc->Root()->GetValue(), "x & y");
    auto keep = std::make_unique<TXmlDocument>(nullptr, false, false);
    keep->KeepWhitespace = true;
    keep->ReadFromString("<a>  x &amp; y  </a>");
    EXPECT_EQ(keep->Root()->GetValue(), "  x & y  ");
}

// A value's line breaks are XML's: a line feed, CR LF only by reference;
// KeepLineEnds off gives LineEndStyle's breaks.
TEST(XmlParse, LineBreaksOfValuesStayAsXmlGivesThem) {
    EXPECT_EQ(Parse("<a>line1\nline2</a>")->Root()->GetValue(), "line1\nline2");
    EXPECT_EQ(Parse("<a>line1\r\nline2</a>")->Root()->GetValue(), "line1\nline2");
    EXPECT_EQ(Parse("<a>line1&#13;&#10;line2</a>")->Root()->GetValue(), "line1\r\nline2");
    // The flag changes after the read and still shows in the value, so the conversion happens when
    // the value is fetched, not while parsing.
    auto doc = Parse("<a>line1\r\nline2</a>");
    doc->KeepLineEnds = false;
    EXPECT_EQ(doc->Root()->GetValue(), "line1\r\nline2");
}

// XML's own normalisation (2.11, 3.3.3): a lone CR is a line end like CR LF,
// wherever a chunk of the read ends; in an attribute value each blank is a
// space, a character reference gives its character.
TEST(XmlParse, LoneCrIsALineEndAndAttributeBlanksAreSpaces) {
    // CR CR counts as two line ends, CR LF as one. The CR after l4 becomes a line feed too, but it
    // touches the end tag and is trimmed.
    EXPECT_EQ(Parse("<a>l1\rl2\r\rl3\r\nl4\r</a>")->Root()->GetValue(), "l1\nl2\n\nl3\nl4");
    // Line ends are folded first, so the CR LF between 4 and 5 gives one space, not two. The tab,
    // CR and line feed given by reference survive as themselves.
    auto attributes = Parse("<a k=\"1\t2\n3\r4\r\n5&#9;6&#13;7&#10;8\"/>");
    EXPECT_EQ(attributes->Root()->GetAttributeValueByName("k"), "1 2 3 4 5\t6\r7\n8");
    // A break at each place around the end of the parser's first chunk (64 KiB).
    const size_t chunk = 64 * 1024;
    for (const char* brk : {"\r", "\r\n", "\r\r"}) {
        // The opening tag takes 3 bytes and at - 3 letters follow, so the break starts at byte
        // offset at. The loop moves it from 65524 to 65539: CR LF lies wholly before the edge at
        // 65536, is split by it when at is 65535, and lies wholly after it.
        for (size_t at = chunk - 12; at < chunk + 4; ++at) {
            std::string text = "<a>" + std::string(at - 3, 'x') + brk + "y</a>";
            // Two CRs are two line ends. If the CR were forgotten at a chunk's end, the split CR
            // LF would wrongly give two line feeds as well.
            const std::string expected = std::string(at - 3, 'x') + (std::string(brk) == "\r\r" ? "\n\n" : "\n") + "y";
            ASSERT_EQ(Parse(text)->Root()->GetValue(), expected) << at << " " << (std::string(brk) == "\r");
        }
    }
}

// xml:space="preserve" keeps a value's edge blanks, also blanks alone; the
// nearest element that says xml:space decides; elsewhere values are trimmed.
TEST(XmlParse, PreservedSpaceKeepsTheBlanksOfValues) {
    // The root preserves, b and d switch back to the default, and e preserves again inside d. So f
    // is trimmed although the root says preserve, because d is nearer.
    auto doc = Parse(
        "<r xml:space='preserve'><a> a </a><b xml:space='default'> b </b><c>   </c>"
        "<d xml:space='default'><e xml:space='preserve'>\te </e><f> f </f></d></r>");
    const TXmlNode* r = doc->Root();
    const struct {
        const char* Path;
        const char* Value;
    } cases[] = {{"a", " a "}, {"b", "b"}, {"c", "   "}, {"d/e", "\te "}, {"d/f", "f"}};
    for (const auto& c : cases) {
        const TXmlNode* n = r;
        for (const QString& name : QString::fromLatin1(c.Path).split(u'/'))
            n = n->ChildByName(name.toStdString());
        ASSERT_TRUE(n) << c.Path;
        EXPECT_EQ(n->GetValue(), c.Value) << c.Path;
        std::string scratch;
        EXPECT_EQ(std::string(n->ValueUtf8(scratch)), c.Value) << c.Path;
        EXPECT_EQ(n->GetValueUnicode(), QString::fromUtf8(c.Value)) << c.Path;
    }
    EXPECT_EQ(Parse("<r><a> a </a><c>   </c></r>")->Root()->ChildByName("a")->GetValue(), "a");
}

// The UTF-16 value skips GetValue's copies where it can; it must be the same text.
TEST(XmlParse, UnicodeValuesEqualTheValues) {
    const std::string big(70000, 'v');
    const char* const texts[] = {
        "<a k=\"  x y \">  x y  </a>",
        "<a k=\"x &amp; y\">x &amp; y</a>",
        "<a k=\"l1\nl2\">l1\nl2</a>",
        "<a k=\"l1\r\nl2\">\n l1\r\nl2 \n</a>",
        "<a k=\"caf\xC3\xA9 &#233;\"> caf\xC3\xA9 </a>",
        "<a k=''><![CDATA[ <b> &amp; ]]></a>",
        "<a k='\t'><![CDATA[ plain ]]></a>",
        "<a><b/>after</a>",
        "<a>&#xD;&#xA;x</a>",
    };
    for (const char* text : texts) {
        // The two low bits of style are the flags: 0 sets neither, 1 only KeepWhitespace, 2 only
        // KeepLineEnds, 3 both.
        for (int style = 0; style < 4; ++style) {
            auto doc = std::make_unique<TXmlDocument>(nullptr, false, false);
            doc->KeepWhitespace = style & 1;
            doc->KeepLineEnds = style & 2;
            doc->ReadFromString(text);
            // LineEndStyle is switched on a tree already read, so a UTF-16 value that did not
            // follow the switch would differ from GetValue here.
            for (int lineEnds = 0; lineEnds < 2; ++lineEnds) {
                doc->LineEndStyle = lineEnds;
                const TXmlNode* root = doc->Root();
                ASSERT_TRUE(root) << text;
                EXPECT_EQ(root->GetValueUnicode(), QString::fromStdString(root->GetValue())) << text << " " << style;
                if (const TXmlNode* k = root->GetAttributeByName("k")) {
                    EXPECT_EQ(k->GetValueUnicode(), QString::fromStdString(k->GetValue())) << text << " " << style;
                }
            }
        }
    }
    const auto doc = Parse("<a k=\"" + big + "\"> " + big + " </a>");
    EXPECT_EQ(doc->Root()->GetValueUnicode(), QString::fromStdString(big));
    EXPECT_EQ(doc->Root()->GetAttributeByName("k")->GetValueUnicode(), QString::fromStdString(big));
}

// Markup and references inside CDATA stay as written, but its edge blanks are trimmed like those
// of other text. The opening is accepted in lower case too.
TEST(XmlParse, CDataIsTheValueAndStaysRaw) {
    EXPECT_EQ(Parse("<a><![CDATA[ <b> ]]></a>")->Root()->GetValue(), "<b>");
    EXPECT_EQ(Parse("<a><![cdata[&amp;]]></a>")->Root()->GetValue(), "&amp;");
}

// Text after a child does not join the value: the three nodes are text, b, text, and the first
// text counts. An element holding just a child has an empty value and is still not IsEmpty.
TEST(XmlParse, FirstTextCarriesTheValue) {
    auto doc = Parse("<a>first<b/>second</a>");
    EXPECT_EQ(doc->Root()->GetValue(), "first");
    EXPECT_EQ(doc->Root()->GetNodeCount(), 3);
    auto empty = Parse("<a><b/></a>");
    EXPECT_EQ(empty->Root()->GetValue(), "");
    EXPECT_FALSE(empty->Root()->IsEmpty());
}

// Decoding runs once, so an escaped ampersand followed by "lt;" gives the text of a reference, not
// a less-than sign. References to code point 0, to a surrogate (D800) and beyond 10FFFF name no
// XML character and stay as written, as do undeclared names, names in the wrong case and a
// reference without its semicolon.
TEST(XmlParse, CharacterReferencesAreDecodedOthersKept) {
    struct Case {
        const char* Text;
        const char* Value;
    } cases[] = {
        {"<a x='1&#65;'/>", "1A"},
        {"<a x='&#xE9;&#233;'/>", "\xC3\xA9\xC3\xA9"},
        {"<a x='&#x1F600;'/>", "\xF0\x9F\x98\x80"},
        {"<a x='&#0;&#xD800;&#x110000;'/>", "&#0;&#xD800;&#x110000;"},
        {"<a x='&amp;lt;'/>", "&lt;"},
        {"<a x='&ent;&AMP;'/>", "&ent;&AMP;"},
        {"<a x='a & b;c'/>", "a & b;c"},
        {"<a x='&amp'/>", "&amp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.Text)->Root()->GetAttributeValueByName("x"), c.Value) << c.Text;
}

// An attribute can be found by a spelling that HasAttribute denies. The folding goes beyond ASCII:
// C3 84 and C3 A4 are capital and small a with umlaut in UTF-8.
TEST(XmlParse, NamesMatchWithoutCaseButHasAttributeIsExact) {
    auto doc = Parse("<a ID='1'/>");
    ASSERT_NE(doc->Root()->GetAttributeByName("id"), nullptr);
    EXPECT_FALSE(doc->Root()->HasAttribute("id"));
    EXPECT_TRUE(doc->Root()->HasAttribute("ID"));
    auto umlaut = Parse("<\xC3\x84pfel/>");
    EXPECT_TRUE(umlaut->Root()->NameMatches("\xC3\xA4PFEL"));
}

// Attributes come before content among an element's nodes, so the list has the attribute first.
// GetContainers counts elements alone, which makes b its item 0. An index out of range, above or
// below, gives null.
TEST(XmlParse, ChildrenByNameIncludesAttributes) {
    auto doc = Parse("<a b='1'><b>2</b></a>");
    TxdNodeList list(false);
    doc->Root()->ChildrenByName("b", &list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->GetKind(), nkAttribute);
    EXPECT_EQ(list[1]->GetKind(), nkElement);
    EXPECT_EQ(doc->Root()->GetContainers(0), list[1]);
    EXPECT_EQ(doc->Root()->GetAttributes(5), nullptr);
    EXPECT_EQ(doc->Root()->GetNodes(-1), nullptr);
}

TEST(XmlParse, PathsAndDescendants) {
    auto doc = Parse("<a><b><c/></b></a>");
    TXmlNode* c = Child(Child(doc->Root(), 0), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPath(), "/a/b/c");
    EXPECT_EQ(doc->Root()->FindDescendant("/a/b/c"), c);
    EXPECT_EQ(doc->Root()->FindDescendant("C"), c);
}

TEST(XmlParse, TextNodesRefuseChildren) {
    auto doc = Parse("<a>t</a>");
    TXmlNode* text = doc->Root()->GetNodes(0);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { text->AddChild("x"); }), "cannot add node to this type of element");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { TXmlNode n(nullptr); }), "XML owner is not assigned");
}

TEST(XmlParse, TagRegionAndClosingStyles) {
    auto doc = Parse("<r><a/><b></b><c x='1' y='2'>t</c></r>");
    auto* a = static_cast<TxdElement*>(Child(doc->Root(), 0));
    auto* b = static_cast<TxdElement*>(Child(doc->Root(), 1));
    auto* c = static_cast<TxdElement*>(Child(doc->Root(), 2));
    // With ElementCloseStyle at 0 an element reports the form it was read in: 2 for the single
    // closed tag of a, 1 for the tag pair of b.
    doc->ElementCloseStyle = 0;
    EXPECT_EQ(a->GetClosingStyle(), 2);
    EXPECT_EQ(b->GetClosingStyle(), 1);
    EXPECT_EQ(a->GetTagNodeCount(), 0);
    // Attributes take the first places, so c has x at 0, y at 1 and its text at 2. The tag node
    // count is thus also the index where the content begins.
    EXPECT_EQ(c->GetTagNodeCount(), 2);
    EXPECT_EQ(c->ValueIndex(), 2);
    EXPECT_EQ(c->GetValue(), "t");
}

// One blank has to part the name from the attribute; the second is the extra one. When kept it is
// node 0 and the attribute node 1, so attributes need not start at node 0.
TEST(XmlParse, ExtraBlanksInATagMakeWhitespaceNodesOnlyWhenKept) {
    EXPECT_EQ(Parse("<a  x='1'/>")->Root()->GetNodeCount(), 1);
    auto doc = std::make_unique<TXmlDocument>(nullptr, false, false);
    doc->KeepWhitespace = true;
    doc->ReadFromString("<a  x='1'/>");
    ASSERT_EQ(doc->Root()->GetNodeCount(), 2);
    EXPECT_EQ(doc->Root()->GetNodes(0)->GetKind(), nkWhiteSpace);
}

// Without repair the wrong end tag closes the innermost open element: it ends b, the tail falls to
// a, and the last tag ends a.
TEST(XmlParse, MismatchedEndTagWithAndWithoutRepair) {
    auto plain = Parse("<a><b></a>tail</a>");
    TXmlNode* b = Child(plain->Root(), 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(plain->Root()->GetNodeCount(), 2);  // the text after b's end is a's
    EXPECT_GE(plain->FaultCount(), 1);

    auto doc = std::make_unique<TXmlDocument>(nullptr, false, false);
    // Set before the read, since the repair moves nodes while the tree is built: b and c end up
    // side by side in a.
    doc->RepairEndTagMismatch = true;
    doc->ReadFromString("<a><b><c></a>");
    ASSERT_NE(doc->Root(), nullptr);
    // c moved from b to a
    ASSERT_EQ(doc->Root()->GetContainerCount(), 2);
    EXPECT_EQ(Child(doc->Root(), 1)->GetName(), "c");
}

// No open element is called x, so the repair can find no partner in b or a. The read must still
// return, with a as the root.
TEST(XmlParse, RepairAtTheTopLevelEnds) {
    auto doc = std::make_unique<TXmlDocument>(nullptr, false, false);
    doc->RepairEndTagMismatch = true;
    doc->ReadFromString("<a><b></x><c/></a>");
    ASSERT_NE(doc->Root(), nullptr);
    EXPECT_EQ(doc->Root()->GetName(), "a");
}

TEST(XmlParse, DeclarationInsideAnElementStopsItsContent) {
    auto doc = Parse("<a>x<?xml version='1.0'?></a>");
    EXPECT_EQ(doc->Root()->GetValue(), "x");
    EXPECT_FALSE(doc->Faults().empty());
}

TEST(XmlParse, DocumentTypes) {
    auto sys = Parse("<!DOCTYPE r SYSTEM 'r.dtd'><r/>");
    // A static_cast of null is null, so the check below also catches a document type that was not
    // found.
    auto* dt = static_cast<TxdDocType*>(sys->RootNodeList().FirstOfKind(nkDocType));
    ASSERT_NE(dt, nullptr);
    EXPECT_EQ(dt->GetName(), "r");
    EXPECT_EQ(dt->ExternalId()->GetRawValue(), "SYSTEM");
    EXPECT_EQ(dt->SystemLiteral()->GetRawValue(), "r.dtd");
    EXPECT_EQ(dt->SystemLiteral()->QuoteChar, '\'');
    ASSERT_NE(sys->Root(), nullptr);

    auto ent = Parse("<!DOCTYPE r [<!ENTITY e 'v'>]><r>&e;</r>");
    dt = static_cast<TxdDocType*>(ent->RootNodeList().FirstOfKind(nkDocType));
    ASSERT_NE(dt, nullptr);
    ASSERT_EQ(dt->GetNodeCount(), 1);
    EXPECT_EQ(dt->GetNodes(0)->GetName(), "e");
    EXPECT_EQ(dt->GetNodes(0)->GetKind(), nkDtdEntity);
    auto* literal = static_cast<TxdQuotedText*>(dt->GetNodes(0)->GetNodes(0));
    EXPECT_EQ(literal->GetRawValue(), "v");
    EXPECT_EQ(ent->Root()->GetValue(), "v");
}

// Internal entities expand in element text and attribute values as xmllint
// expands them (--noent); parameter and external entities do not.
TEST(XmlParse, InternalEntitiesExpandAsXmllintExpandsThem) {
    // The order of declarations does not matter: a uses b, declared after it, and gives xBy. Of
    // two declarations with the same name the first wins. In c the character references become AB
    // and the escaped ampersand is decoded once, which leaves the text of an ampersand reference
    // in the value.
    const struct {
        const char* Subset;
        const char* Body;
        const char* Value;
        const char* Attribute;
    } cases[] = {
        {"<!ENTITY co \"Acme\">", "<r a='&co;'>&co; Ltd</r>", "Acme Ltd", "Acme"},
        {"<!ENTITY a \"x&b;y\"><!ENTITY b 'B'>", "<r a='[&a;]'>&a;&a;</r>", "xByxBy", "[xBy]"},
        {"<!ENTITY c '&#65;&#x42;&amp;amp;'>", "<r a='&c;'>&c;</r>", "AB&amp;", "AB&amp;"},
        {"<!ENTITY d 'first'><!ENTITY d 'second'>", "<r a='&d;'>&d;</r>", "first", "first"},
        {"<!ENTITY % p 'param'><!ENTITY q 'general'>", "<r a='&q;'>&q; &amp; more</r>", "general & more", "general"},
        {"<!ENTITY s \"it's\">", "<r a=\"&s;\">&s;</r>", "it's", "it's"},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const std::string text = std::string("<!DOCTYPE r [") + c.Subset + "]>" + c.Body;
        auto doc = Parse(text);
        ASSERT_NE(doc->Root(), nullptr) << text;
        EXPECT_EQ(doc->Root()->GetValue(), c.Value) << text;
        EXPECT_EQ(doc->Root()->GetAttributeValueByName("a"), c.Attribute) << text;
        const QString path = dir.File(QString::number(n++) + QStringLiteral(".xml"));
        testsupport::WriteBytes(path, QByteArray::fromStdString(text));
        EXPECT_EQ(xmltest::XPath(path, QStringLiteral("string(/r)"), false, true), QString::fromUtf8(c.Value)) << text;
        EXPECT_EQ(xmltest::XPath(path, QStringLiteral("string(/r/@a)"), false, true), QString::fromUtf8(c.Attribute))
            << text;
    }
}

// A "<" that no name follows stops the parse there with a fault naming the
// place: no element without a name is made of it.
TEST(XmlParse, StrayLessThanStopsTheParse) {
    const struct {
        const char* Text;
        int Containers;
        const char* Fault;
    } cases[] = {
        {"<r><a>1</a>< <a>2</a></r>", 1, "\"<\" not followed by a name at line 1 (pos 11)"},
        {"<r><a>1</a>\n<1/><a>2</a></r>", 1, "\"<\" not followed by a name at line 2 (pos 12)"},
        {"<r><a>1</a><=x/></r>", 1, "\"<\" not followed by a name at line 1 (pos 11)"},
        {"<r><_a>1</_a><:b/><\xC3\xA9/></r>", 3, nullptr},
    };
    for (const auto& c : cases) {
        auto doc = Parse(c.Text);
        ASSERT_NE(doc->Root(), nullptr) << c.Text;
        EXPECT_EQ(doc->Root()->GetContainerCount(), c.Containers) << c.Text;
        for (int i = 0; i < doc->Root()->GetContainerCount(); ++i)
            EXPECT_FALSE(Child(doc->Root(), i)->GetName().empty()) << c.Text;
        if (!c.Fault) {
            EXPECT_TRUE(doc->Faults().empty()) << c.Text;
            continue;
        }
        ASSERT_FALSE(doc->Faults().empty()) << c.Text;
        EXPECT_EQ(doc->Faults().front(), c.Fault) << c.Text;
    }
}

// The subset holds signs that could end a declaration too early: a greater-than sign in a quoted
// default and in a comment, nested brackets, a parameter reference between declarations. The body
// must still be read, without a fault.
TEST(XmlParse, DeclarationsWithContentModelsNeverAbortAValidFile) {
    const std::string text =
        "<!DOCTYPE r [\n"
        "  <!ELEMENT r (a?, b*, (c|d)+)>\n"
        "  <!ATTLIST a id ID #IMPLIED kind (x|y) 'x' note CDATA \"a > b\">\n"
        "  <!-- a comment with > and ? -->\n"
        "  <!ENTITY % pe 'x'>\n"
        "  %pe;\n"
        "  <!NOTATION n SYSTEM 'n/x'>\n"
        "  <?pi data?>\n"
        "]>\n"
        "<r><a>1</a></r>";
    auto doc = Parse(text);
    ASSERT_NE(doc->Root(), nullptr);
    EXPECT_EQ(Child(doc->Root(), 0)->GetValue(), "1");
    auto* dt = doc->RootNodeList().FirstOfKind(nkDocType);
    ASSERT_NE(dt, nullptr);
    EXPECT_EQ(dt->GetNodes(0)->GetKind(), nkDtdElement);
    EXPECT_EQ(dt->GetNodes(0)->GetValue(), "(a?, b*, (c|d)+)");
    EXPECT_EQ(dt->GetNodes(1)->GetKind(), nkDtdAttList);
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(doc->Faults().empty()) << doc->Faults().front();
}

TEST(XmlParse, StrayEndTagAtRootLevelStops) {
    auto doc = Parse("<a/></b><c/>");
    EXPECT_EQ(doc->RootContainerCount(), 1);
    ASSERT_FALSE(doc->Faults().empty());
    EXPECT_NE(doc->Faults().front().find("unsupported tag (\"EndTag\")"), std::string::npos);
}

// The blanks at the start make no node, so the four are instruction, comment, text and r. The name
// xml-model begins with xml and is still an instruction, not the declaration.
TEST(XmlParse, RootLevelTextAndInstructions) {
    auto doc = Parse("  \r\n <?pi x?><!--c-->text<r/>");
    ASSERT_EQ(doc->RootNodeList().Count(), 4);
    EXPECT_EQ(doc->RootNodeList()[0]->GetKind(), nkInstruction);
    EXPECT_EQ(doc->RootNodeList()[1]->GetKind(), nkComment);
    EXPECT_EQ(doc->RootNodeList()[2]->GetKind(), nkCharData);
    EXPECT_EQ(doc->RootNodeList()[2]->GetValue(), "text");
    auto model = Parse("<?xml-model href='m.rng'?><r/>");
    EXPECT_EQ(model->RootNodeList()[0]->GetKind(), nkInstruction);
}

// Layout 1 breaks an element with children over lines and indents the child by a tab, while b,
// with text alone, stays on one line. The layout applies at writing, so one tree serves both.
TEST(XmlParse, WritesTheReadableLayout) {
    auto doc = Parse("<a><b>1</b></a>");
    doc->OutputLayout = 1;
    EXPECT_EQ(doc->WriteToUtf8String(), "<a>\r\n\t<b>1</b>\r\n</a>\r\n");
    doc->OutputLayout = 0;
    EXPECT_EQ(doc->WriteToUtf8String(), "<a><b>1</b></a>");
}

TEST(XmlParse, WrittenDocumentsReadBackTheSame) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--c--><r a=\"1 &amp; 2\"><x>&lt;y&gt;</x><![CDATA[raw <]]><e/>"
        "</r>";
    auto doc = Parse(text);
    EXPECT_EQ(doc->WriteToUtf8String(), text);
}

// The text is set before the attribute, so k has to go in front of a node already there to stay in
// the tag region; WriteChildValue then adds c behind the text.
TEST(XmlParse, EditingKeepsValueAndTagRegion) {
    TXmlDocument doc;
    TXmlNode* root = doc.Root();
    root->SetName("r");
    root->SetValue("v & w");
    root->SetAttributeValueByName("k", "1");
    root->WriteChildValue("c", "x");
    EXPECT_EQ(root->GetValue(), "v & w");
    EXPECT_EQ(doc.WriteToUtf8String(), "<r k=\"1\">v &amp; w<c>x</c></r>");
    root->SetValue("");
    EXPECT_EQ(root->GetValue(), "");
    TxdDeclaration declaration(&doc);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { declaration.SetValue("x"); }),
              "cannot set value on this type of element");
}
