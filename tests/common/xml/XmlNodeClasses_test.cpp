// Making nodes: the named constructors of every node class, and a document
// whose elements are of a class of its own.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "support/TestSupport.h"

using xmltest::Parse;

namespace {

// A node made with a name and a value: what it then reads, or the message it raised.
template <class T>
std::string Made(TXmlDocument& doc, const std::string& name, const std::string& value) {
    try {
        auto node = TXmlNode::CreateNameValue<T>(&doc, name, value);
        return node->GetName() + "=" + node->GetValue();
    } catch (const Exception& e) {
        return e.Message().toStdString();
    }
}

class TMarkedElement : public TxdElement {
public:
    using TxdElement::TxdElement;
};

class TMarkedDocument : public TXmlDocument {
public:
    TMarkedDocument() : TXmlDocument(nullptr, false, false) {}
    TxdElementClass ElementClass() const override {
        return [](TXmlDocument* document) -> TxdElement* { return new TMarkedElement(document); };
    }
};

bool Marked(const TXmlNode* node) { return dynamic_cast<const TMarkedElement*>(node) != nullptr; }

}  // namespace

// Each class takes the name and the value as its own SetName and SetValue do:
// an element and an attribute keep both (the value escaped as it is stored),
// a text node keeps its kind name, a declaration takes neither.
TEST(XmlNodeClasses, NamedConstructorsSetNameThenValue) {
    TXmlDocument doc(nullptr, false, false);
    EXPECT_EQ(Made<TxdElement>(doc, "item", "a < b"), "item=a < b");
    EXPECT_EQ(Made<TxdAttribute>(doc, "id", "\"7\""), "id=\"7\"");
    EXPECT_EQ(Made<TxdCharData>(doc, "ignored", "x &amp; y"), "CharData=x &amp; y");
    EXPECT_EQ(Made<TxdCData>(doc, "", "<raw>"), "CData=<raw>");
    EXPECT_EQ(Made<TxdDeclaration>(doc, "xml", "1"), "cannot set name on this type of element");
    EXPECT_EQ(TXmlNode::CreateName<TxdElement>(&doc, "only")->GetValue(), "");
    EXPECT_EQ(testsupport::ExceptionMessage([] { TXmlNode::CreateName<TxdElement>(nullptr, "x"); }),
              "XML owner is not assigned");
    // The attribute operations make their attributes the same way.
    auto element = TXmlNode::CreateName<TxdElement>(&doc, "e");
    element->AddAttribute("a", "1 & 2");
    element->SetAttributeValueByName("b", "<3>");
    EXPECT_EQ(element->GetAttributeValueByName("a"), "1 & 2");
    EXPECT_EQ(element->GetAttributeValueByName("B"), "<3>");
}

// The document's element class makes every element: those parsed, at the top
// and inside, those added, and the root element of New.
TEST(XmlNodeClasses, ElementClassMakesTheDocumentsElements) {
    TMarkedDocument doc;
    doc.ReadFromString("<?xml version='1.0'?><a x='1'><b/><c>text<d/></c></a>");
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_TRUE(Marked(doc.Root()));
    EXPECT_TRUE(Marked(xmltest::Child(doc.Root(), 0)));
    EXPECT_TRUE(Marked(xmltest::Child(xmltest::Child(doc.Root(), 1), 0)));
    EXPECT_FALSE(Marked(doc.Root()->GetAttributes(0)));
    EXPECT_TRUE(Marked(doc.Root()->AddChild("e")));
    doc.New();
    EXPECT_TRUE(Marked(doc.Root()));
    // The base document makes plain elements.
    auto plain = Parse("<a><b/></a>");
    EXPECT_FALSE(Marked(xmltest::Child(plain->Root(), 0)));
    const std::unique_ptr<TxdElement> made(plain->ElementClass()(plain.get()));
    EXPECT_FALSE(Marked(made.get()));
    EXPECT_EQ(made->Document(), plain.get());
}
