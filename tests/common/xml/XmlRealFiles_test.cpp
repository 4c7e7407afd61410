// Real files shipped by Debian packages read as xmllint reads them: element
// counts level by level, attribute counts, and the names, values and
// attributes of elements spread over each file.
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "XmlTestSupport.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "support/QtPrinters.h"

namespace {

// Node points into the document and is not owned, so an entry is of use only while that document
// lives.
struct TElementInfo {
    TxdElement* Node;
    QString Path;  // positional XPath: /*[1]/*[3]/...
    int Depth;
};

// Walks the tree with a stack of its own instead of recursion, parents before children, so the
// list is in document order. No root gives an empty list.
std::vector<TElementInfo> Elements(TXmlDocument& doc) {
    std::vector<TElementInfo> out;
    TxdElement* root = doc.Root();
    if (!root)
        return out;
    std::vector<TElementInfo> stack{{root, QStringLiteral("/*[1]"), 1}};
    while (!stack.empty()) {
        TElementInfo e = stack.back();
        stack.pop_back();
        out.push_back(e);
        std::vector<TElementInfo> children;
        // Only elements raise k, because an XPath star step counts elements alone: with text, a, a
        // comment and b as content, a is 1 and b is 2. Starting at the tag node count skips the
        // attributes.
        int k = 0;
        for (int i = e.Node->GetTagNodeCount(); i < e.Node->GetNodeCount(); ++i)
            if (auto* c = dynamic_cast<TxdElement*>(e.Node->GetNodes(i)); c && c->GetKind() == nkElement)
                children.push_back({c, e.Path + QStringLiteral("/*[%1]").arg(++k), e.Depth + 1});
        // The children go on in reverse, so the first child is on top and is taken next.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

QString NormalizeSpace(const QString& s) { return s.simplified(); }

// XPath does not count namespace declarations as attributes, so ours must leave them out. rfind
// from 0 can match only at the start of the name.
bool IsNamespaceDeclaration(const std::string& name) { return name == "xmlns" || name.rfind("xmlns:", 0) == 0; }

// Leaf elements whose value is their whole text, as xmllint's string() gives it.
bool IsPlainLeaf(const TxdElement* e) {
    // GetValue gives the first text while string() joins them all, so an element with two texts
    // would differ. One without content passes, with an empty value.
    int texts = 0;
    for (int i = e->GetTagNodeCount(); i < e->GetNodeCount(); ++i) {
        const TxdNodeKind k = e->GetNodes(i)->GetKind();
        if (k == nkCharData || k == nkCData)
            ++texts;
        else
            return false;
    }
    return texts <= 1;
}

// Two queries do the comparison, first the counts and then a sample of names and values, each a
// single concat() that returns one string. A failed ASSERT leaves this function only; the calling
// test goes on.
void CompareWithXmllint(const QString& file, bool recover = false) {
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString()
                                         << " is missing: scripts/setup.sh installs the package that ships it";
    TXmlDocument doc(nullptr, false, false);
    doc.LoadFromFile(file);
    EXPECT_TRUE(doc.Faults().empty()) << doc.Faults().front();
    const std::vector<TElementInfo> elements = Elements(doc);
    ASSERT_FALSE(elements.empty());

    // Elements per level and attributes in all.
    std::map<int, int> perDepth;
    int attributes = 0;
    for (const auto& e : elements) {
        ++perDepth[e.Depth];
        for (int i = 0; i < e.Node->GetAttributeCount(); ++i)
            if (!IsNamespaceDeclaration(e.Node->GetAttributeName(i)))
                ++attributes;
    }
    QStringList countParts;
    QString ours;
    QString levels;
    // The map runs from depth 1 upwards without gaps, as a child is one deeper than its parent, so
    // one more step per round gives the right level. One root with two children and three
    // attributes yields "1,2,3" on both sides.
    for (const auto& [depth, count] : perDepth) {
        levels += QStringLiteral("/*");
        countParts << QStringLiteral("count(%1)").arg(levels) << QStringLiteral("','");
        ours += QString::number(count) + QLatin1Char(',');
    }
    countParts << QStringLiteral("count(//@*)");
    ours += QString::number(attributes);
    EXPECT_EQ(
        xmltest::XPath(file, QStringLiteral("concat(") + countParts.join(QLatin1Char(',')) + QLatin1Char(')'), recover),
        ours);

    // Names and values of plain leaves, and attribute values, spread over the file.
    std::vector<const TElementInfo*> leaves;
    // These point into elements, which is const and so cannot move its entries.
    std::vector<const TElementInfo*> withAttributes;
    for (const auto& e : elements) {
        if (IsPlainLeaf(e.Node))
            leaves.push_back(&e);
        if (e.Node->GetAttributeCount() > 0)
            withAttributes.push_back(&e);
    }
    const QString sep = QStringLiteral("|~|");
    QStringList expr;
    QStringList expected;
    const size_t samples = 60;
    for (size_t i = 0; i < samples && !leaves.empty(); ++i) {
        // Spreads the 60 picks evenly: 120 leaves give 0, 2, 4 up to 118. With fewer than 60 some
        // are picked twice, which does no harm.
        const TElementInfo* e = leaves[i * leaves.size() / samples];
        expr << QStringLiteral("name(%1)").arg(e->Path) << QLatin1Char('\'') + sep + QLatin1Char('\'')
             << QStringLiteral("normalize-space(%1)").arg(e->Path) << QLatin1Char('\'') + sep + QLatin1Char('\'');
        expected << e->Node->GetNameUnicode() << NormalizeSpace(e->Node->GetValueUnicode());
    }
    for (size_t i = 0; i < samples && !withAttributes.empty(); ++i) {
        const TElementInfo* e = withAttributes[i * withAttributes.size() / samples];
        for (int a = 0; a < e->Node->GetAttributeCount(); ++a) {
            const std::string name = e->Node->GetAttributeName(a);
            // The xml prefix is known to XPath by itself; another prefix would need its namespace
            // registered, so such attributes are passed over.
            if (IsNamespaceDeclaration(name) || (name.find(':') != std::string::npos && name.rfind("xml:", 0) != 0))
                continue;
            if (recover && e->Node->GetAttributes(a)->GetValue().find('&') != std::string::npos)
                continue;  // xmllint drops a bare ampersand when it recovers
            // xmllint normalizes line breaks and tabs in attribute values to blanks
            expr << QStringLiteral("normalize-space(%1/@%2)").arg(e->Path, QString::fromStdString(name))
                 << QLatin1Char('\'') + sep + QLatin1Char('\'');
            expected << NormalizeSpace(e->Node->GetAttributes(a)->GetValueUnicode());
        }
    }
    // Drops the separator after the last item, or split would return one empty item more than
    // expected. At least one item must have been sampled.
    expr.removeLast();
    const QString result = xmltest::XPath(
        file, QStringLiteral("concat(") + expr.join(QLatin1Char(',')) + QStringLiteral(", '')"), recover);
    const QStringList got = result.split(sep);
    ASSERT_EQ(got.size(), expected.size()) << result.left(500).toStdString();
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "item " << i << " of " << file.toStdString();
}

}  // namespace

TEST(XmlRealFiles, SharedMimeInfoDatabase) {
    CompareWithXmllint(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"));
}

TEST(XmlRealFiles, FontconfigConfiguration) { CompareWithXmllint(QStringLiteral("/etc/fonts/fonts.conf")); }

TEST(XmlRealFiles, IsoCodesCountries) { CompareWithXmllint(QStringLiteral("/usr/share/xml/iso-codes/iso_3166-1.xml")); }

// This file has two bare ampersands ("Enewetak & Ujelang"): xmllint refuses it
// unless it recovers, and then drops them; we keep the text as written.
TEST(XmlRealFiles, IsoCodesSubdivisionsWithBareAmpersands) {
    const QString file = QStringLiteral("/usr/share/xml/iso-codes/iso_3166-2.xml");
    // Shows that recovery is still needed: without it xmllint gives no result for this file.
    EXPECT_EQ(xmltest::XPath(file, QStringLiteral("count(/*)")), QString()) << "xmllint now accepts the file";
    CompareWithXmllint(file, true);
    TXmlDocument doc(nullptr, false, false);
    doc.LoadFromFile(file);
    TxdNodeList found(false);
    doc.Root()->FindDescendants("iso_3166_2_entry", found);
    // The loop checks nothing if the entry is missing, so seen makes that a failure. The name is
    // checked here because the comparison above skips attributes with an ampersand when
    // recovering.
    bool seen = false;
    for (const TXmlNode* n : found.Items())
        if (n->GetAttributeValueByName("code") == "MH-ENI") {
            EXPECT_EQ(n->GetAttributeValueByName("name"), "Enewetak & Ujelang");
            seen = true;
        }
    EXPECT_TRUE(seen);
}

TEST(XmlRealFiles, IsoCodesLanguages) { CompareWithXmllint(QStringLiteral("/usr/share/xml/iso-codes/iso_639-3.xml")); }

TEST(XmlRealFiles, IsoCodesCurrencies) { CompareWithXmllint(QStringLiteral("/usr/share/xml/iso-codes/iso_4217.xml")); }
