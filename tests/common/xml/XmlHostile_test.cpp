// Hostile and broken input ends in clean errors or partial trees, never in a
// crash, an expansion or a lookup outside the file.
#include <algorithm>
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "support/TestSupport.h"

TEST(XmlHostile, DeepNestingIsAClearError) {
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const QString message = testsupport::ExceptionMessage([&] { xmltest::Parse(deep); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("XML nesting is deeper than 1000 levels at line 1 (pos ")))
        << message.toStdString();

    std::string fine;
    for (int i = 0; i < 900; ++i)
        fine += "<a>";
    for (int i = 0; i < 900; ++i)
        fine += "</a>";
    auto doc = xmltest::Parse(fine);
    EXPECT_TRUE(doc->Faults().empty());
}

TEST(XmlHostile, DeepTreesAreFreedWithoutRecursion) {
    auto doc = std::make_unique<TXmlDocument>();
    TXmlNode* node = doc->Root();
    for (int i = 0; i < 300000; ++i)
        node = node->AddChild("a");
    doc.reset();  // a recursive free would overflow the stack here
    SUCCEED();
}

// Entities that expand beyond the cap, or refer to themselves, fail the load
// with a message naming the entity, before any value is expanded.
TEST(XmlHostile, EntityBombsFailCleanly) {
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lol'>";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k)
            laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        laughs += "'>";
    }
    laughs += "]><lolz>&lol9;</lolz>";
    const struct {
        std::string Text;
        const char* Message;
    } cases[] = {
        {laughs, "expands to more than 1048576 bytes"},
        {"<!DOCTYPE r [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><r>&a;</r>", "refers to itself"},
        {"<!DOCTYPE r [<!ENTITY a 'x&a;'>]><r/>", "refers to itself"},
        // a million references to a 1 KiB entity stay within the cap per entity
        // but not per value
        {"<!DOCTYPE r [<!ENTITY k '" + std::string(1000, 'k') + "'><!ENTITY m '" +
             [] {
                 std::string s;
                 for (int i = 0; i < 1000; ++i)
                     s += "&k;";
                 return s;
             }() +
             "'>]><r>" +
             [] {
                 std::string s;
                 for (int i = 0; i < 100; ++i)
                     s += "&m;";
                 return s;
             }() +
             "</r>",
         "bytes as its entities are expanded"},
    };
    for (const auto& c : cases) {
        const QString message = testsupport::ExceptionMessage([&] {
            auto doc = xmltest::Parse(c.Text);
            (void)doc->Root()->GetValue();
        });
        EXPECT_TRUE(message.contains(QLatin1String(c.Message))) << message.toStdString();
    }
}

// Each value within the caps, but together the entities of a small document
// give many times its size: past a floor of 8 MiB the text they add may be at
// most 100 times the document's size. The load counts what they add and
// fails past the bound, before any value is read; a document within it gives
// its values as often as they are read (they once counted again on every read).
TEST(XmlHostile, EntityExpansionAcrossTheDocumentIsBounded) {
    // m expands to 1,000,000 bytes
    const std::string head = "<!DOCTYPE r [<!ENTITY k '" + std::string(1000, 'k') + "'><!ENTITY m '" + [] {
        std::string s;
        for (int i = 0; i < 1000; ++i)
            s += "&k;";
        return s;
    }() + "'>]><r>";
    const struct {
        int Values;      // each one &m;
        size_t Padding;  // bytes of plain text that make the document larger
        bool Fails;
        bool InAttributes;
    } cases[] = {
        {8, 0, false, false},        // 8,000,000 bytes: under the floor
        {9, 0, true, false},         // the ninth passes the floor
        {9, 0, true, true},          // in attribute values alike
        {12, 150000, false, false},  // 12 MB from a document of more than 150 KB
        {30, 150000, true, false},   // past 100 times its size
    };
    for (const auto& c : cases) {
        std::string text = head + "<p>" + std::string(c.Padding, 'p') + "</p>";
        for (int i = 0; i < c.Values; ++i)
            text += c.InAttributes ? "<v a='&m;'/>" : "<v>&m;</v>";
        text += "</r>";
        const uint64_t bound = std::max<uint64_t>(8 << 20, 100 * text.size());
        std::unique_ptr<TXmlDocument> doc;
        const QString message = testsupport::ExceptionMessage([&] { doc = xmltest::Parse(text); });
        if (c.Fails) {
            EXPECT_FALSE(doc) << c.Values;
            EXPECT_TRUE(message.startsWith(QStringLiteral("The entities of the XML document expand to more than %1 "
                                                          "bytes, the most a document of %2 bytes may give")
                                               .arg(qulonglong(bound))
                                               .arg(text.size())))
                << message.toStdString();
            continue;
        }
        ASSERT_TRUE(doc) << message.toStdString();
        for (int round = 0; round < 3; ++round)
            for (int i = 1; i <= c.Values; ++i)
                ASSERT_EQ(xmltest::Child(doc->Root(), i)->GetValue().size(), size_t(1000000)) << round << " " << i;
    }
}

// External entities are never read: a reference to one stays as written.
TEST(XmlHostile, ExternalEntitiesStayUnread) {
    auto external = xmltest::Parse(
        "<!DOCTYPE r [<!ENTITY x SYSTEM 'file:///etc/passwd'><!ENTITY % p SYSTEM 'http://127.0.0.1:9/x'>%p;]>"
        "<r a='&x;'>&x;</r>");
    ASSERT_NE(external->Root(), nullptr);
    EXPECT_EQ(external->Root()->GetValue(), "&x;");
    EXPECT_EQ(external->Root()->GetAttributeValueByName("a"), "&x;");
}

TEST(XmlHostile, TruncatedFilesKeepWhatWasRead) {
    struct Case {
        const char* Text;
        int Containers;  // child elements of the root
    } cases[] = {
        {"<r><a>1</a><b>2", 2}, {"<r><a>1</a><b x='1", 2},   {"<r><a>1</a><b x=", 2},          {"<r><a>1</a><b", 2},
        {"<r><a>1</a><", 1},    {"<r><a>1</a><!-- open", 1}, {"<r><a>1</a><![CDATA[ open", 1}, {"<r><a>1</a></", 1},
        {"<r><a>1</a><?pi", 1}, {"<r><a>1</a><!DOCTYPE", 1},
    };
    for (const Case& c : cases) {
        auto doc = xmltest::Parse(c.Text);
        ASSERT_NE(doc->Root(), nullptr) << c.Text;
        EXPECT_EQ(doc->Root()->GetContainerCount(), c.Containers) << c.Text;
        EXPECT_EQ(xmltest::Child(doc->Root(), 0)->GetValue(), "1") << c.Text;
        EXPECT_FALSE(doc->Faults().empty()) << c.Text;
    }
}

TEST(XmlHostile, TruncatedDocumentTypes) {
    for (const char* text : {"<!DOCTYPE r [<!ATTLIST a b CDATA #IMPLIED", "<!DOCTYPE r [<!ENTITY e 'v", "<!DOCTYPE r [",
                             "<!DOCTYPE r PUBLIC 'p", "<!DOCTYPE r [ > ] % ", "<!DOCTYPE r [<!ELEMENT>]><r/>"}) {
        auto doc = xmltest::Parse(text);
        EXPECT_NE(doc->RootNodeList().FirstOfKind(nkDocType), nullptr) << text;
    }
}

TEST(XmlHostile, GarbageNeverCrashes) {
    const char* texts[] = {"<",
                           "<<<<",
                           "</",
                           "<!",
                           "<!-",
                           "<![",
                           "<?",
                           "<?xml",
                           "<a b",
                           "<a b c d e f>",
                           "<a b=c d=e>",
                           "<a/ >",
                           "<a></b></c></d>",
                           "]]>",
                           "&#x;&#;&",
                           "<a>\0b</a>",
                           "<!DOCTYPE a [<!X>]>",
                           "<a b='1' b='2'/>",
                           "\xEF\xBB\xBF",
                           "\xFE\xFF",
                           "<?xml?>"};
    for (const char* t : texts) {
        auto doc = xmltest::Parse(t);
        (void)doc->WriteToUtf8String();
    }
    SUCCEED();
}
