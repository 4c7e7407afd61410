// The XML pull reader and writer: events, decoding, limits and the writer's layout.
#include <gtest/gtest.h>

#include <QBuffer>

#include "SsTestUtil.h"
#include "common/src/base/UException.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPXML.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "spreadsheet/package/xpgPWriteXML.h"

namespace {

// Texts and names the reader reports, with the option switches of a test.
class TCollect : public TXpgReadXML {
public:
    QStringList Texts;
    QStringList Names;
    QList<uint32_t> Hashes;
    int Attributes = 0;
    QString SkipName;
protected:
    void BeginElement() override {
        Names.append(GetName());
        Hashes.append(GetTagHashA());
        Attributes += FAttributes.GetCount();
        if (HasText())
            Texts.append(GetText());
        // The name is recorded before the skip, so a skipped element is in Names itself while its
        // children are not.
        if (GetName() == SkipName)
            SkipElement();
    }
};

// Returns the number of bytes the reader took. The copy is there because QBuffer needs a byte
// array it may change.
int64_t Load(TXpgReadXML& r, const QByteArray& xml) {
    QByteArray copy = xml;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return r.LoadFromStream(b);
}

// Gives the message raised while reading, with the reader's limits on nesting and token length set
// by the caller. The token limit is in bytes: 256LL << 20 is 256 MB.
QString Error(const QByteArray& xml, int maxDepth = 1000, int64_t maxToken = 256LL << 20) {
    TCollect r;
    r.MaxDepth = maxDepth;
    r.MaxTokenSize = maxToken;
    return testsupport::ExceptionMessage([&] { Load(r, xml); });
}

struct TEventCase {
    // Becomes part of the test's name, where googletest takes letters, digits and underscores.
    const char* Name;
    QByteArray Xml;
    QString Events;
};

class PullEvents : public ::testing::TestWithParam<TEventCase> {};

TEST_P(PullEvents, MatchExpected) { EXPECT_EQ(sstest::EventDump(GetParam().Xml), GetParam().Events); }

// The expected text has one line per event: S start, A attribute, T text, E end. In line_ends, the
// tab and the \r\n inside an attribute value become one blank each, so x\ty\r\nz reads as "x y z",
// while the reference &#10; stays a real line end, which the dump shows as \n. In text, \r\n and a
// lone \r both become \n. Entities that are not predefined stay as written, also when a doctype
// declares them, and an invalid UTF-8 byte becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Reader, PullEvents,
    ::testing::Values(
        TEventCase{"cell", "<c r=\"A1\"><v>1</v></c>", "S {}c\nA {}r=A1\nS {}v\nT 1\nE\nE\n"},
        TEventCase{"empty_element", "<a b=\"1\"/>", "S {}a\nA {}b=1\nE\n"},
        // A prefixed part reads as one with a default namespace.
        TEventCase{"prefix", "<x:row xmlns:x=\"urn:a\"><x:c x:t=\"s\" t=\"n\"/></x:row>",
                   "S {urn:a}row\nS {urn:a}c\nA {urn:a}t=s\nA {}t=n\nE\nE\n"},
        TEventCase{"default_ns", "<row xmlns=\"urn:a\"><c/></row>", "S {urn:a}row\nS {urn:a}c\nE\nE\n"},
        TEventCase{"char_refs", "<t>&#65;&#x42;&lt;&amp;lt;&gt;&quot;&apos;</t>", "S {}t\nT AB<&lt;>\"'\nE\n"},
        TEventCase{"unknown_entity_kept", "<t>&nbsp;x AT&T; a & b</t>", "S {}t\nT &nbsp;x AT&T; a & b\nE\n"},
        TEventCase{"cdata", "<t>a<![CDATA[<b>&amp;]]>c</t>", "S {}t\nT a<b>&amp;c\nE\n"},
        TEventCase{"line_ends", "<t a=\"x\ty\r\nz\" b=\"&#10;\">a\r\nb\rc</t>",
                   "S {}t\nA {}a=x y z\nA {}b=\\n\nT a\\nb\\nc\nE\n"},
        TEventCase{"blanks_around_root", " \r\n<a/>\r\n \t<!-- c -->\n", "S {}a\nE\n"},
        TEventCase{"bom_decl_comment_pi",
                   "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><?pi x?><a/>", "S {}a\nE\n"},
        TEventCase{"doctype_not_expanded", "<!DOCTYPE x [<!ENTITY e \"boom\"> ]><x>&e;</x>", "S {}x\nT &e;\nE\n"},
        TEventCase{"xml_prefix", "<t xml:space=\"preserve\"> a </t>",
                   "S {}t\nA {http://www.w3.org/XML/1998/namespace}space=preserve\nT  a \nE\n"},
        TEventCase{"utf8_and_invalid", "<t>\xC3\xA9\xFF</t>", QString::fromUtf8("S {}t\nT \xC3\xA9\xEF\xBF\xBD\nE\n")},
        TEventCase{"single_quotes_and_blanks", "<a  b = 'x\"y' ></a >", "S {}a\nA {}b=x\"y\nE\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TErrorCase {
    const char* Name;
    QByteArray Xml;
    const char* Message;
};

class PullErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(PullErrors, RaiseClearError) {
    // The limits are small here, 8 levels and 1 MB, so that the nesting case and the attribute
    // value of 3 MB go over them.
    const QString msg = Error(GetParam().Xml, 8, 1 << 20);
    EXPECT_TRUE(msg.contains(QLatin1String(GetParam().Message))) << msg.toStdString();
    // The byte position is part of each of these messages, whatever the error is.
    EXPECT_TRUE(msg.contains(QLatin1String("(at byte "))) << msg.toStdString();
}

// Each Message is a piece of the error, not the whole. In text_after_root the position is that of
// the first char that is no blank: <a/> takes 4 bytes and \r\n 2, so the text starts at byte 6,
// counted from 0.
INSTANTIATE_TEST_SUITE_P(
    Reader, PullErrors,
    ::testing::Values(TErrorCase{"mismatch", "<a><b></a>", "end tag </a> does not match <b>"},
                      TErrorCase{"unclosed", "<a><b>text", "Unexcpected end of file in XML: element <b> is not closed"},
                      TErrorCase{"cut_in_tag", "<a><b x=\"1\"", "Unexcpected end of file in XML (at byte "},
                      TErrorCase{"stray_end", "<a/></b>", "end tag </b> without start tag"},
                      TErrorCase{"utf16_decl", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
                                 "Unsupported encoding of xml: \"UTF-16\". Must be utf-8"},
                      TErrorCase{"utf16_bom", "\xFF\xFE<\0a\0/\0>\0", "Must be utf-8"},
                      TErrorCase{"too_deep", "<a><a><a><a><a><a><a><a><a></a></a></a></a></a></a></a></a></a>",
                                 "nested deeper than 8"},
                      TErrorCase{"unquoted", "<a b=1/>", "attribute value not quoted"},
                      TErrorCase{"no_value", "<a b/>", "attribute without value"},
                      TErrorCase{"comment_open", "<a><!-- x </a>",
                                 "Unexcpected end of file in XML: comment not closed"},
                      TErrorCase{"token_cap", "<a b=\"" + QByteArray(3 << 20, 'x') + "\"/>", "XML token longer than"},
                      // Outside the document element only blanks and line ends may stand.
                      TErrorCase{"text_after_root", "<a/>\r\ngarbage text",
                                 "Syntax error in XML: can not find \"<\": text \"garbage text\" after the document "
                                 "element (at byte 6)"},
                      TErrorCase{"text_before_root", "<?xml version=\"1.0\"?>junk<a/>",
                                 "Syntax error in XML: can not find \"<\": text \"junk\" before the document element"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The same documents through the strict and the lenient parse: line ends
// before an element's text, unquoted values and attributes without a value.
// An expected text starting with "!" is the start of the strict parse's error.
TEST(PullReader, LenientParseToleratesLooseMarkup) {
    struct {
        const char* Name;
        QByteArray Xml;
        QString Strict, Lenient;
    } const cases[] = {
        {"line_ends_only", "<row>\r\n<c/></row>", "S {}row\nT \\n\nS {}c\nE\nE\n", "S {}row\nS {}c\nE\nE\n"},
        {"leading_line_ends", "<t>\r\n\n x\r\n</t>", "S {}t\nT \\n\\n x\\n\nE\n", "S {}t\nT  x\\n\nE\n"},
        {"blank_is_text", "<t>\r\n </t>", "S {}t\nT \\n \nE\n", "S {}t\nT  \nE\n"},
        {"cdata_after_line_ends", "<t>\n<![CDATA[<x>]]></t>", "S {}t\nT \\n<x>\nE\n", "S {}t\nT <x>\nE\n"},
        {"unquoted", "<a b=1 c = 'two' d=x/y/>", "!Syntax error in XML: attribute value not quoted",
         "S {}a\nA {}b=1\nA {}c=two\nA {}d=x/y\nE\n"},
        {"unquoted_to_end", "<a href=http://x/y>t</a>", "!Syntax error in XML: attribute value not quoted",
         "S {}a\nA {}href=http://x/y\nT t\nE\n"},
        {"without_value", "<a checked b=\"1\">t</a>", "!Syntax error in XML: attribute without value",
         "S {}a\nA {}b=1\nT t\nE\n"},
        {"stray_quote", "<a \"x y\" b='1'/>", "!Syntax error in XML: attribute without value", "S {}a\nA {}b=1\nE\n"},
        {"empty_value", "<a b=>t</a>", "!Syntax error in XML: attribute value not quoted", "S {}a\nA {}b=\nT t\nE\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The mark is cut off, and just the start is compared, since the message goes on with the
        // byte position.
        if (c.Strict.startsWith(QLatin1Char('!')))
            EXPECT_TRUE(Error(c.Xml).startsWith(c.Strict.mid(1))) << Error(c.Xml).toStdString();
        else
            EXPECT_EQ(sstest::EventDump(c.Xml), c.Strict);
        EXPECT_EQ(sstest::EventDump(c.Xml, true), c.Lenient);
    }
    // What no parse can take stays an error in the lenient one too.
    for (const QByteArray& xml : {QByteArray("<a <b/>"), QByteArray("<a><b></a>"), QByteArray("<a b='1/>")}) {
        TCollect r;
        QByteArray copy = xml;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        EXPECT_THROW(r.LoadFromStreamLenient(b), Exception) << xml.toStdString();
    }
}

// The attribute list shares the array it is given; entries added as text
// go after the tag's own and carry the hashes of their local names.
TEST(PullReader, AttributeListSharesTheReadersArray) {
    TXpgXmlAttributeArray array(2);
    array[0].Name = array[0].LocalName = QStringLiteral("r");
    array[0].Value = QStringLiteral("A1");
    array[1].Name = QStringLiteral("x:t");
    array[1].Value = QStringLiteral("s");
    TXpgXMLAttributeList list;
    // Takes the first of the two entries, so the second is in the array but not in the list.
    list.SetAttributes(array, 1);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAsText(0), QStringLiteral("r=\"A1\""));
    // Changed in the array after the list was given it: the list must show B2, so it holds no copy
    // of its own.
    array[0].Value = QStringLiteral("B2");
    EXPECT_EQ(list.GetValues(0), QStringLiteral("B2"));
    // The source is the array the list itself stands on. The two entries go to 1 and 2, and x:t
    // must arrive at 2 although it was read from slot 1, which the same call fills.
    list.AddList(array, 2);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAttributes(2), QStringLiteral("x:t"));
    EXPECT_EQ(list.GetLocalName(2), QStringLiteral("t"));
    // The entry came with no local name or hashes, so the list has worked out both from x:t.
    EXPECT_EQ(list.GetHashA(2), XmlStrHashA(QStringLiteral("t")));
    EXPECT_EQ(list.GetHashB(2), XmlStrHashB(QStringLiteral("t")));
    list.Add(QStringLiteral("v"), QStringLiteral("1"));
    EXPECT_EQ(list.GetAsText(3), QStringLiteral("v=\"1\""));
    // Adding has made the shared array longer; the size is tested first so that an array left
    // short fails the check and is not read past its end.
    EXPECT_EQ(array.size() >= 4 ? array[3].Name : QString(), QStringLiteral("v"));
    // Index 4 is one past the last entry and raises.
    EXPECT_THROW(list.GetValues(4), Exception);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(PullReader, GrowsForLongTokensAndManyAttributes) {
    // One value of 200,000 bytes, 300 more attributes in the same tag and a text of 3,000,000
    // bytes: the buffer and the attribute array must both grow while a token is under way, with
    // nothing lost.
    QByteArray xml = "<r a=\"" + QByteArray(200000, 'v') + "\"";
    for (int i = 0; i < 300; ++i)
        xml += " n" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    xml += ">" + QByteArray(3000000, 't') + "</r>";
    TCollect r;
    EXPECT_EQ(Load(r, xml), xml.size());
    // The 300 numbered attributes and the long one in front.
    EXPECT_EQ(r.Attributes, 301);
    ASSERT_EQ(r.Texts.size(), 1);
    EXPECT_EQ(r.Texts[0].size(), 3000000);
}

TEST(PullReader, DecodesXEscapesInTextOnly) {
    TCollect r;
    Load(r, "<t a=\"_x0041_\">_x0041__x000d_x_x005F_x0041_</t>");
    // _x0041_ gives A and _x000d_ a carriage return, the hex digits in either case. _x005F_ is an
    // escaped underscore: the x0041_ after it is not decoded again, so the text ends in a literal
    // _x0041_.
    EXPECT_EQ(r.Texts, QStringList{QStringLiteral("A\rx_x0041_")});
    r.DecodeXEscapes = false;
    r.Texts.clear();
    Load(r, "<t>_x0041_</t>");
    EXPECT_EQ(r.Texts, QStringList{QStringLiteral("_x0041_")});
}

TEST(PullReader, SkipsWholeSubtreeAndHashesLocalNames) {
    TCollect r;
    r.SkipName = QStringLiteral("skip");
    // The prefixed v is reported by its local name, so the two v elements have the same name and
    // hash.
    Load(r, "<root><skip><a><b/></a></skip><x:v xmlns:x=\"urn:x\">1</x:v><v>2</v></root>");
    EXPECT_EQ(r.Names, (QStringList{"root", "skip", "v", "v"}));
    EXPECT_EQ(r.Hashes[2], 118u);
    EXPECT_EQ(r.Hashes[3], 118u);
    // The hash is the sum of the char codes, so names with the same letters in another order share
    // it; a match needs a further check such as the second hash.
    EXPECT_EQ(XmlStrHashA(QStringLiteral("r:id")), 114u + 58 + 105 + 100);
}

TEST(PullReader, EmptyStreamGivesNoEvents) {
    TCollect r;
    EXPECT_EQ(Load(r, ""), 0);
    // Blanks alone are read and counted but are no error, even with no document element.
    EXPECT_EQ(Load(r, "\r\n"), 2);
    EXPECT_TRUE(r.Names.isEmpty());
}

// Every attribute as name=value, kept or only looked at, and the
// namespace of every element.
class TKeepAttributes : public TXpgReadXML {
public:
    bool Keep = true;
    QStringList Seen;
    QStringList Kept;
protected:
    void BeginElement() override {
        Seen.append(GetQName() + QLatin1Char('@') + GetNamespaceURI());
        for (int i = 0; i < FAttributes.GetCount(); ++i) {
            // A reference into the reader's own list, valid for this event. Seen gets new strings
            // built from it.
            const QString& v = FAttributes.GetValues(i);
            Seen.append(FAttributes.GetAttributes(i) + QLatin1Char('=') + v + QLatin1Char('@') +
                        FAttributes.GetNamespaceURI(i));
            if (Keep)
                Kept.append(v);
        }
    }
};

TEST(PullReader, AttributeValuesStayRightWhetherHandlersKeepThemOrNot) {
    // Values that come again and again among many that do not, in slots that
    // change hands between handlers that keep the values and ones that do not.
    QByteArray xml = "<r>";
    QStringList expected{"r@"};
    QStringList kept;
    for (int i = 0; i < 5000; ++i) {
        // Two of three values come from the seven digits 0 to 6 and repeat, the third is new each
        // time. For i = 5 the tag has a="5", b="x&amp;y" and c="1", for i = 6 a="v6", b="ref6" and
        // c="0".
        const QByteArray a = i % 3 ? QByteArray::number(i % 7) : "v" + QByteArray::number(i);
        const QByteArray b = i % 5 ? "ref" + QByteArray::number(i) : QByteArray("x&amp;y");
        const QByteArray c = QByteArray::number(i % 2);
        xml += "<c a=\"" + a + "\" b=\"" + b + "\" c=\"" + c + "\"/>";
        // The expected value is the decoded one, while the XML holds the entity.
        const QString bv = i % 5 ? QString::fromLatin1(b) : QStringLiteral("x&y");
        expected << "c@"
                 << "a=" + QString::fromLatin1(a) + "@"
                 << "b=" + bv + "@"
                 << "c=" + QString::fromLatin1(c) + "@";
        kept << QString::fromLatin1(a) << bv << QString::fromLatin1(c);
    }
    xml += "</r>";
    for (const bool keep : {true, false}) {
        for (int round = 0; round < 2; ++round) {
            TKeepAttributes r;
            r.Keep = keep;
            Load(r, xml);
            EXPECT_EQ(r.Seen, expected) << keep << round;
            if (keep)
                EXPECT_EQ(r.Kept, kept) << round;
        }
    }
    // One reader, its handler keeping values in one document and not in the next.
    TKeepAttributes r;
    for (int round = 0; round < 4; ++round) {
        // Rounds 0 and 2 keep the values, 1 and 3 do not, so slots left shared by one document are
        // used again in the next.
        r.Keep = round % 2 == 0;
        r.Seen.clear();
        r.Kept.clear();
        Load(r, xml);
        EXPECT_EQ(r.Seen, expected) << round;
        EXPECT_EQ(r.Kept, r.Keep ? kept : QStringList()) << round;
    }
}

TEST(PullReader, PrefixesBindForTheirElementOnly) {
    TKeepAttributes r;
    // p is urn:1, then urn:2 inside p:b, and must be urn:1 again at p:d. pp is declared on p:c
    // alone, so at pp:e it has no namespace, and it must not be taken for p, which its name starts
    // with. The default namespace of b holds for the c inside it and not for the c after it.
    Load(r,
         "<p:a xmlns:p=\"urn:1\" xmlns:q=\"urn:q\" q:x=\"1\">"
         "<p:b xmlns:p=\"urn:2\" p:y=\"2\"><p:c xmlns:pp=\"urn:3\" pp:z=\"3\"/></p:b>"
         "<p:d p:w=\"4\"/><pp:e/><b xmlns=\"urn:d\"><c/></b><c/></p:a>");
    // A prefixed declaration is reported in the xmlns namespace, while the plain xmlns has none.
    EXPECT_EQ(r.Seen, (QStringList{"p:a@urn:1", "xmlns:p=urn:1@http://www.w3.org/2000/xmlns/",
                                   "xmlns:q=urn:q@http://www.w3.org/2000/xmlns/", "q:x=1@urn:q", "p:b@urn:2",
                                   "xmlns:p=urn:2@http://www.w3.org/2000/xmlns/", "p:y=2@urn:2", "p:c@urn:2",
                                   "xmlns:pp=urn:3@http://www.w3.org/2000/xmlns/", "pp:z=3@urn:3", "p:d@urn:1",
                                   "p:w=4@urn:1", "pp:e@", "b@urn:d", "xmlns=urn:d@", "c@urn:d", "c@"}));
}

// A stream that states a size other than what it holds, as a zip entry whose
// header is wrong does.
class TStatedSizeBuffer : public QBuffer {
public:
    TStatedSizeBuffer(QByteArray* bytes, qint64 stated) : QBuffer(bytes), FStated(stated) {}
    // Just the stated size is changed; reading still gives the real bytes.
    qint64 size() const override { return FStated; }
private:
    qint64 FStated;
};

TEST(PullReader, ReadsAllAStreamHoldsWhateverSizeItStates) {
    QByteArray xml = "<r>";
    for (int i = 0; i < 20000; ++i)
        xml += "<c a=\"" + QByteArray::number(i) + "\"/>";
    xml += "</r>";
    // The document is 268,897 bytes long, so the first four sizes are too small, down to nothing,
    // and the last is twice the truth. A reader that took the size as the end would stop early or
    // wait for bytes that never come.
    for (const qint64 stated : {qint64(0), qint64(10), qint64(5000), qint64(70000), xml.size() * 2}) {
        QByteArray copy = xml;
        TStatedSizeBuffer b(&copy, stated);
        b.open(QIODevice::ReadOnly);
        TCollect r;
        EXPECT_EQ(r.LoadFromStream(b), xml.size()) << stated;
        // The 20,000 c elements and the r around them.
        EXPECT_EQ(r.Names.size(), 20001) << stated;
        EXPECT_EQ(r.Attributes, 20000) << stated;
    }
}

// Runs f on a fresh writer and returns what it wrote, without the XML declaration: BeginWrite ends
// that with the first \r, and the result starts after it.
QByteArray Written(const std::function<void(TXpgWriteXML&)>& f) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    TXpgWriteXML w;
    w.BeginWrite(b);
    f(w);
    return out.mid(out.indexOf('\r') + 1);
}

// Attributes are added before the tag they belong to, and the next tag takes them. With attributes
// there is a blank before the closing bracket, without them there is none.
TEST(XmlWriter, LayoutAndEscaping) {
    EXPECT_EQ(Written([](TXpgWriteXML& w) {
                  w.AddAttribute("r", "A1");
                  w.SimpleTag("c");
              }),
              QByteArray("<c r=\"A1\" />\r"));
    EXPECT_EQ(Written([](TXpgWriteXML& w) {
                  w.AddAttribute("v", "a<\"b'\t\n");
                  w.BeginTag("row");
                  w.WriteTextTag("t", "x&y");
                  // Needs no name: the writer keeps the open tags on a stack, which is why an
                  // EndTag with nothing open raises below.
                  w.EndTag();
              }),
              QByteArray("<row v=\"a&lt;&quot;b&apos;&#9;&#10;\" >\r<t>x&amp;y</t>\r</row>\r"));
    EXPECT_EQ(Written([](TXpgWriteXML& w) { w.WriteEmptyTag("a"); }), QByteArray("<a/>\r"));
    EXPECT_EQ(testsupport::ExceptionMessage([] { Written([](TXpgWriteXML& w) { w.EndTag(); }); }), "Empty stack");
    // Control characters as _xHHHH_, a literal escape protected, lone surrogates as U+FFFD.
    const QString text =
        QStringLiteral("a\x01") + QChar(0xD800) + QStringLiteral("b\r_x0041_") + QString::fromUtf8("\xF0\x9F\x98\x80");
    // The literal _x0041_ has its first underscore written as _x005F_, or a reader would decode it
    // to A. The last char is a proper surrogate pair and comes out as its four UTF-8 bytes.
    EXPECT_EQ(Written([&](TXpgWriteXML& w) { w.WriteTextTag("t", text); }),
              QByteArray("<t>a_x0001_\xEF\xBF\xBD"
                         "b_x000D__x005F_x0041_\xF0\x9F\x98\x80</t>\r"));
}

TEST(XmlWriter, LongTextsRoundTrip) {
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QChar(ushort(i % 0xD000 + 1)) + QStringLiteral("_x0020_ &<>\"'\r\n\t");
    const QByteArray xml = Written([&](TXpgWriteXML& w) { w.WriteTextTag("t", text); });
    TCollect r;
    Load(r, xml);
    ASSERT_EQ(r.Texts.size(), 1);
    // A plain comparison, so that a failure does not print two texts of 3.4 million chars.
    EXPECT_TRUE(r.Texts[0] == text);
}

TEST(XmlConverters, LocaleFreeValues) {
    // At most 15 significant digits are written, as 1.0 / 3 shows, and 0.1 comes out without the
    // noise of its binary form. 0.00001 is still plain while 1e-6 takes an exponent, written with
    // a capital E and no plus sign.
    EXPECT_EQ(XmlFloatToStr(0.1), "0.1");
    EXPECT_EQ(XmlFloatToStr(1e-6), "1E-6");
    EXPECT_EQ(XmlFloatToStr(1.5e20), "1.5E20");
    EXPECT_EQ(XmlFloatToStr(0.00001), "0.00001");
    EXPECT_EQ(XmlFloatToStr(-2.5), "-2.5");
    EXPECT_EQ(XmlFloatToStr(123456789012345.0), "123456789012345");
    EXPECT_EQ(XmlFloatToStr(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(XmlStrToFloat("1.5E3"), 1500.0);
    // The decimal sign is the point whatever the locale; a text that is no number gives 0 and does
    // not raise.
    EXPECT_EQ(XmlStrToFloat("1,5"), 0.0);
    EXPECT_TRUE(XmlStrToBool("T"));
    bool b = true;
    // "1" is refused as a boolean here; the Try form returns false where XmlStrToBool raises.
    EXPECT_FALSE(TryXmlStrToBool("1", b));
    EXPECT_EQ(testsupport::ExceptionMessage([] { XmlStrToBool("yes"); }), "Invalid boolean value \"yes\"");
    EXPECT_EQ(XmlStrToIntDef("#1F", 0), 31);
    // A number followed by other chars is no number: this call gives the default, while
    // XmlAttrStrToInt below gives 0.
    EXPECT_EQ(XmlStrToIntDef("12abc", 7), 7);
    EXPECT_EQ(XmlAttrStrToInt("12abc"), 0);
    // A leading blank is allowed, and hex may be marked with $ or 0x.
    EXPECT_EQ(XmlAttrStrToInt(" -5"), -5);
    EXPECT_EQ(XmlAttrStrToInt("$1F"), 31);
    EXPECT_EQ(XmlAttrStrToInt("0x10"), 16);
    // The milliseconds are dropped, not rounded: 6.789 seconds are written as 06.
    EXPECT_EQ(XmlDateTimeToStr(XmlEncodeDateTime(2021, 3, 2, 4, 5, 6, 789)), "2021-03-02T04:05:06Z");
    EXPECT_EQ(XmlDateTimeToStr(XmlStrToDateTime("2006-09-16T00:00:00Z")), "2006-09-16T00:00:00Z");
    QString v = QStringLiteral("\r\na\tb\r\nc\n");
    XmlNormalizeAttrValue(v);
    // Line ends at the start and end go and the one between b and c becomes a blank, while the tab
    // is taken out with nothing in its place.
    EXPECT_EQ(v, "ab c");
    // Filled up with zeros to six digits, in capitals.
    EXPECT_EQ(XmlIntToHex6(0xABC), "000ABC");
}

}  // namespace
