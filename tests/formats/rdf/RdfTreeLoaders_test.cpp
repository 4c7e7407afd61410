#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>
#include <QSet>

#include "formats/rdf/URdfTripleTable.h"
#include "tests/formats/rdf/RdfTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

using namespace rdftest;
using testsupport::DataPath;
using testsupport::ExceptionMessage;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(RdfXmlLoader, ResourcesAndProperties) {
    auto s = Loaded(DataPath(QStringLiteral("rdf/people.rdf")));
    const QString alice = QStringLiteral("http://example.org/people#alice");
    const QList<QStringList> expected = {
        // the typed node's class first; each value of a property is a statement of its own
        {alice, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type", "http://xmlns.com/foaf/0.1/Person"},
        {alice, "http://xmlns.com/foaf/0.1/name", "Alice & Co"},
        {alice, "http://xmlns.com/foaf/0.1/knows", "http://example.org/people#bob"},
        {alice, "http://xmlns.com/foaf/0.1/knows", "http://example.org/people#carol"},
        {alice, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type", "http://xmlns.com/foaf/0.1/Agent"},
        {"bob", "http://xmlns.com/foaf/0.1/name", "Bob"},
        // a description without attributes is a blank node
        {"_:genid1", "http://xmlns.com/foaf/0.1/name", "nobody: a resource without attributes"},
    };
    EXPECT_EQ(ReadAll(*s, QStringLiteral("S-P-O")), expected);
    EXPECT_EQ(s->ClassTypes(), (QStringList{"http://xmlns.com/foaf/0.1/Person", "http://xmlns.com/foaf/0.1/Agent"}));
    EXPECT_EQ(s->Prefixes().IriOf(QStringLiteral("foaf")), QStringLiteral("http://xmlns.com/foaf/0.1/"));
    ReadAll(*s, QStringLiteral("Relational"));
    // Bob's name in English is a column of its own
    EXPECT_EQ(s->DisplayNames(), (QStringList{"subject", "type", "name", "knows", "name_1"}));
}

// rapper's RDF/XML, one description per statement: the same statements.
TEST(RdfXmlLoader, AgreesWithRapper) {
    TempDir dir;
    const QString rdf = dir.File(QStringLiteral("library.rdf"));
    WriteBytes(rdf, Rapper({QStringLiteral("-i"), QStringLiteral("turtle"), QStringLiteral("-o"),
                            QStringLiteral("rdfxml"), DataPath(QStringLiteral("rdf/library.ttl"))})
                        .toUtf8());
    const QList<TPeerTriple> peer = PeerTriples(QStringLiteral("rdfxml"), rdf);
    QStringList expected;
    for (const TPeerTriple& t : peer)
        expected << t.Subject + QLatin1Char('|') + t.Predicate + QLatin1Char('|') + t.Object;
    auto s = Loaded(rdf);
    QStringList ours;
    for (const QStringList& r : ReadAll(*s, QStringLiteral("S-P-O")))
        ours << r.join(QLatin1Char('|'));
    expected.sort();
    ours.sort();
    ASSERT_EQ(peer.size(), 19);
    EXPECT_EQ(ours, expected);
}

// Property attributes, typed nodes, blank nodes and relative IRIs under
// xml:base (on the root, on a node, on a property) give the statements rapper
// reads; blank nodes compare by the statements they hold.
TEST(RdfXmlLoader, AttributesTypedNodesAndBasesAgreeWithRapper) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("shapes.rdf"));
    WriteBytes(file,
               "<?xml version=\"1.0\"?>\n"
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"http://ex.org/ns#\"\n"
               "         xml:base=\"http://base.org/dir/doc\">\n"
               "  <rdf:Description rdf:about=\"http://ex.org/a\" ex:attr=\"v\" ex:other=\"w\"/>\n"
               "  <ex:Person rdf:about=\"alice\" ex:name=\"Alice\">\n"
               "    <ex:knows rdf:resource=\"#bob\"/>\n"
               "    <ex:page rdf:resource=\"../up/page?q=1#top\"/>\n"
               "    <ex:home xml:base=\"http://other.org/x/\" rdf:resource=\"y\"/>\n"
               "  </ex:Person>\n"
               "  <ex:Dog rdf:ID=\"rex\"><ex:age>3</ex:age></ex:Dog>\n"
               "  <rdf:Description xml:base=\"http://node.org/\" rdf:about=\"n\" rdf:type=\"T\">\n"
               "    <ex:link rdf:resource=\"/abs\"/>\n"
               "  </rdf:Description>\n"
               "  <rdf:Description ex:lonely=\"only an attribute\"/>\n"
               "  <ex:Thing><ex:label>typed blank</ex:label></ex:Thing>\n"
               "</rdf:RDF>\n");
    QStringList expected;
    for (const TPeerTriple& t : PeerTriples(QStringLiteral("rdfxml"), file))
        expected << (t.Subject.startsWith(QLatin1String("_:")) ? QStringLiteral("_") : t.Subject) + QLatin1Char('|') +
                        t.Predicate + QLatin1Char('|') + t.Object;
    QStringList ours;
    for (const QStringList& r : ReadAll(*Loaded(file), QStringLiteral("S-P-O")))
        ours << (r[0].startsWith(QLatin1String("_:")) ? QStringLiteral("_") : r[0]) + QLatin1Char('|') + r[1] +
                    QLatin1Char('|') + r[2];
    expected.sort();
    ours.sort();
    ASSERT_EQ(expected.size(), 14);
    EXPECT_EQ(ours, expected);
}

// A file that names its resources and their links by attributes of its own:
// the subject is the resource's first attribute, and a property without text
// or rdf:resource takes the value of its first attribute.
TEST(RdfXmlLoader, FirstAttributesNameResourcesAndValues) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("codes.rdf"));
    WriteBytes(file,
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"http://ex.org/ns#\">\n"
               "  <item code=\"A1\" kind=\"k\"><ex:ref to=\"B2\" at=\"x\"/><ex:name>first</ex:name></item>\n"
               "</rdf:RDF>\n");
    EXPECT_EQ(ReadAll(*Loaded(file), QStringLiteral("S-P-O")),
              (QList<QStringList>{{"A1", "http://ex.org/ns#ref", "B2"}, {"A1", "http://ex.org/ns#name", "first"}}));
}

TEST(RdfXmlLoader, PagesOfResources) {
    TempDir dir;
    QByteArray xml = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"urn:ex:\">\n";
    for (int i = 0; i < 450; ++i)
        xml += "<rdf:Description rdf:about=\"urn:s" + QByteArray::number(i) + "\"><ex:p>v" + QByteArray::number(i) +
               "</ex:p></rdf:Description>\n";
    xml += "</rdf:RDF>\n";
    const QString file = dir.File(QStringLiteral("paged.rdf"));
    WriteBytes(file, xml);
    TRdfFileStruct::SetLoadWholeLimit(100);
    auto s = Loaded(file);
    s->SetDataMode(QStringLiteral("S-P-O"));
    EXPECT_EQ(s->GetTotalRows(), 450);
    const QList<QStringList> rows = ReadAll(*s, QStringLiteral("S-P-O"));
    TRdfFileStruct::SetLoadWholeLimit(TRdfFileStruct::DefaultLoadWholeLimit);
    ASSERT_EQ(rows.size(), 450);
    for (int i = 0; i < 450; ++i)
        ASSERT_EQ(rows[i][2], QStringLiteral("v%1").arg(i));
}

// A document that is not well-formed fails the load naming file, line and
// column; nothing of it is converted.
TEST(RdfXmlLoader, BadDocumentsRaiseClearErrors) {
    const QByteArray head =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"urn:ex:\">\n";
    QByteArray laughs = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c)
        laughs +=
            QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&").append(char(c - 1)).append(';').repeated(10) + "\">";
    laughs += "]><r>&j;</r>";
    const struct {
        const char* Name;
        QByteArray Text;
        QString Message;  // after the file name
    } cases[] = {
        {"mismatch.rdf", head + "<rdf:Description rdf:about=\"urn:s\"><ex:p>v</ex:q>\n</rdf:Description>\n</rdf:RDF>\n",
         "line 2, column 50: begin and end tag mismatch: \"ex:p\" and \"ex:q\""},
        {"truncated.rdf", head + "<rdf:Description rdf:about=\"urn:s\">\n  <ex:p>v</ex:p>\n",
         "line 4, column 1: stream terminated prematurely"},
        {"stray_lt.rdf",
         head + "<rdf:Description rdf:about=\"urn:s\"><ex:p>v</ex:p>\n< </rdf:Description>\n</rdf:RDF>\n",
         "line 3, column 3: \"<\" not followed by a name"},
        {"deep.rdf", QByteArray("<a>").repeated(300), "line 1, column 771: elements nested deeper than 256"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const QString file = dir.File(QLatin1String(c.Name));
        WriteBytes(file, c.Text);
        EXPECT_EQ(ExceptionMessage([&] { Loaded(file); }),
                  QStringLiteral("RDF/XML syntax error at ") + c.Message.section(QLatin1Char(':'), 0, 0) +
                      QStringLiteral(" of ") + file + QLatin1Char(':') + c.Message.section(QLatin1Char(':'), 1))
            << c.Name;
        QProcess rapper;
        rapper.start(QStringLiteral("rapper"),
                     {QStringLiteral("-q"), QStringLiteral("-i"), QStringLiteral("rdfxml"), file});
        ASSERT_TRUE(rapper.waitForFinished(60000));
        EXPECT_NE(rapper.exitCode(), 0) << c.Name << " is accepted by rapper";
    }
    // entity expansion is capped
    const QString bomb = dir.File(QStringLiteral("laughs.rdf"));
    WriteBytes(bomb, laughs);
    EXPECT_TRUE(
        ExceptionMessage([&] {
            Loaded(bomb);
        }).startsWith(QStringLiteral("File \"") + bomb + QStringLiteral("\": The XML document type cannot be used")));
    // an external entity is never fetched: its reference stays as written
    const QString external = dir.File(QStringLiteral("external.rdf"));
    WriteBytes(external,
               "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r><c ex:a=\"s\"><ex:p>&e;</ex:p></c></r>");
    EXPECT_EQ(ReadAll(*Loaded(external), QStringLiteral("S-P-O")), (QList<QStringList>{{"s", "ex:p", "&e;"}}));
    // a declaration alone holds no statement
    const QString empty = dir.File(QStringLiteral("empty.rdf"));
    WriteBytes(empty, "<?xml version=\"1.0\"?>");
    EXPECT_TRUE(ReadAll(*Loaded(empty), QStringLiteral("S-P-O")).isEmpty());
}

// A property holding a node element takes its name, each item of a collection
// is a value of its own in order (the items of rapper's list), and each node's
// own properties become rows of their own; content that
// names no node fails naming the file and the place instead of being dropped.
TEST(RdfXmlLoader, NestedNodesAndCollections) {
    const QByteArray head =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"urn:ex:\">\n"
        "<rdf:Description rdf:about=\"urn:a\">\n";
    const QByteArray tail = "</rdf:Description>\n</rdf:RDF>\n";
    TempDir dir;
    const QString file = dir.File(QStringLiteral("nested.rdf"));
    WriteBytes(file, head +
                         "  <ex:members rdf:parseType=\"Collection\">\n"
                         "    <rdf:Description rdf:about=\"urn:m1\"/>\n"
                         "    <rdf:Description rdf:about=\"urn:m2\"><ex:name>Two</ex:name></rdf:Description>\n"
                         "  </ex:members>\n"
                         "  <ex:knows><ex:Person rdf:about=\"urn:p\"><ex:name>P</ex:name></ex:Person></ex:knows>\n" +
                         tail);
    const QList<QStringList> expected = {
        {"urn:a", "urn:ex:members", "urn:m1"},
        {"urn:a", "urn:ex:members", "urn:m2"},
        {"urn:a", "urn:ex:knows", "urn:p"},
        {"urn:m2", "urn:ex:name", "Two"},
        // a nested typed node states its class too
        {"urn:p", "http://www.w3.org/1999/02/22-rdf-syntax-ns#type", "urn:ex:Person"},
        {"urn:p", "urn:ex:name", "P"},
    };
    EXPECT_EQ(ReadAll(*Loaded(file), QStringLiteral("S-P-O")), expected);
    QStringList items;
    for (const TPeerTriple& t : PeerTriples(QStringLiteral("rdfxml"), file))
        if (t.Predicate == QLatin1String("http://www.w3.org/1999/02/22-rdf-syntax-ns#first"))
            items << t.Object;
    EXPECT_EQ(items, (QStringList{"urn:m1", "urn:m2"}));

    const struct {
        const char* Name;
        QByteArray Body;
        const char* What;
    } cases[] = {
        {"resource.rdf", "  <ex:addr rdf:parseType=\"Resource\"><ex:city>X</ex:city></ex:addr>\n",
         "the property ex:addr of urn:a holds rdf:parseType=\"Resource\" content, which can not be read as one value"},
        {"blank.rdf", "  <ex:knows><rdf:Description><ex:name>Q</ex:name></rdf:Description></ex:knows>\n",
         "the property ex:knows of urn:a holds a node without rdf:about, rdf:ID or rdf:nodeID, which can not be "
         "read as one value"},
    };
    for (const auto& c : cases) {
        const QString bad = dir.File(QLatin1String(c.Name));
        WriteBytes(bad, head + c.Body + tail);
        const QString message = ExceptionMessage([&] { Loaded(bad); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("RDF/XML content ending at line 4, column ")) &&
                    message.endsWith(QStringLiteral(" of ") + bad + QStringLiteral(" can not be converted: ") +
                                     QLatin1String(c.What)))
            << message.toStdString();
        // rapper reads the nested statements from each: failing keeps them from being lost unsaid
        EXPECT_FALSE(PeerTriples(QStringLiteral("rdfxml"), bad).isEmpty()) << c.Name;
    }
}

namespace {

// Rows as "subject|predicate|object", sorted, each blank node named by the
// statements around it (its properties, then the predicates that point to it).
QStringList CanonicalRows(const QList<QStringList>& rows) {
    const auto blank = [](const QString& term) { return term.startsWith(QLatin1String("_:")); };
    QHash<QString, QStringList> around;
    for (const QStringList& r : rows) {
        if (blank(r[0]))
            around[r[0]] << r[1] + QLatin1Char('=') + (blank(r[2]) ? QStringLiteral("_") : r[2]);
        if (blank(r[2]))
            around[r[2]] << QLatin1Char('<') + r[1];
    }
    const auto name = [&](const QString& term) {
        if (!blank(term))
            return term;
        QStringList signature = around.value(term);
        signature.sort();
        return QStringLiteral("_[") + signature.join(QLatin1Char(' ')) + QLatin1Char(']');
    };
    QStringList out;
    for (const QStringList& r : rows)
        out << name(r[0]) + QLatin1Char('|') + r[1] + QLatin1Char('|') + name(r[2]);
    out.sort();
    return out;
}

QList<QStringList> PeerRows(const QString& file) {
    QList<QStringList> rows;
    for (const TPeerTriple& t : PeerTriples(QStringLiteral("rdfxml"), file))
        rows.append({t.Subject, t.Predicate, t.Object});
    return rows;
}

}  // namespace

// A node element without rdf:about, rdf:ID or rdf:nodeID is a blank node of
// its own: xml:lang and namespace declarations name nothing and state
// nothing; a prefix declared on the node element (or its property) names its
// properties. The statements and subjects rapper reads.
TEST(RdfXmlLoader, UnnamedNodesAndLocalPrefixesAgreeWithRapper) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("unnamed.rdf"));
    WriteBytes(file,
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"http://ex.org/ns#\">\n"
               "  <rdf:Description xml:lang=\"en\"><ex:n>one</ex:n></rdf:Description>\n"
               "  <rdf:Description xml:lang=\"en\"><ex:n>two</ex:n></rdf:Description>\n"
               "  <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T1</dc:title>"
               "</rdf:Description>\n"
               "  <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T2</dc:title>"
               "</rdf:Description>\n"
               "  <ex:Doc xml:space=\"preserve\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:creator=\"me\">"
               "<title xmlns=\"http://def.org/\">T3</title><q:r xmlns:q=\"urn:q#\">R</q:r></ex:Doc>\n"
               "</rdf:RDF>\n");
    auto s = Loaded(file);
    const QList<QStringList> spo = ReadAll(*s, QStringLiteral("S-P-O"));
    const QList<QStringList> peer = PeerRows(file);
    ASSERT_EQ(peer.size(), 8);
    EXPECT_EQ(CanonicalRows(spo), CanonicalRows(peer));
    // one record per resource, none mixing two
    QSet<QString> subjects;
    for (const QStringList& r : peer)
        subjects.insert(r[0]);
    const QList<QStringList> records = ReadAll(*s, QStringLiteral("Relational"));
    EXPECT_EQ(records.size(), subjects.size());
    for (const QStringList& r : records)
        EXPECT_TRUE(r[0].startsWith(QLatin1String("_:genid"))) << r.join(QLatin1Char('|')).toStdString();

    // an empty property names its value by rdf:resource or rdf:nodeID, never by xml:lang; with
    // neither it is an empty literal, as rapper reads it
    const QString empty = dir.File(QStringLiteral("empty.rdf"));
    WriteBytes(empty,
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"http://ex.org/ns#\">\n"
               "  <rdf:Description rdf:about=\"urn:a\"><ex:p xml:lang=\"de\"/>"
               "<ex:q xml:lang=\"de\" rdf:resource=\"urn:b\"/><ex:r rdf:nodeID=\"n1\"/></rdf:Description>\n"
               "</rdf:RDF>\n");
    EXPECT_EQ(ReadAll(*Loaded(empty), QStringLiteral("S-P-O")),
              (QList<QStringList>{{"urn:a", "http://ex.org/ns#p", ""},
                                  {"urn:a", "http://ex.org/ns#q", "urn:b"},
                                  {"urn:a", "http://ex.org/ns#r", "_:n1"}}));
}

// An XML literal keeps its whole content as written, markup included, in
// both data modes; where rapper writes it in the same form, the same text.
TEST(RdfXmlLoader, XmlLiteralsKeepTheirContent) {
    struct Case {
        QString Name;
        QByteArray Content;
    };
    const QList<Case> cases = {
        {"p", "Hello <b>world</b>"},
        {"q", "<b>world</b> and more"},
        {"r", "\n  <span class=\"x\">a &amp; b &lt; c</span>\n  tail <i>i</i> "},
        {"s", "x &amp; y"},
    };
    QByteArray xml =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"urn:ex#\">\n"
        "<rdf:Description rdf:about=\"urn:a\">\n";
    for (const Case& c : cases)
        xml +=
            "  <ex:" + c.Name.toUtf8() + " rdf:parseType=\"Literal\">" + c.Content + "</ex:" + c.Name.toUtf8() + ">\n";
    // as written where rapper writes another form: a namespace it declares, an empty element, a comment
    const QByteArray written = "<ex:i  a='1'>t &#65;</ex:i><br/><!--c--><![CDATA[<raw>]]><?pi x?>";
    xml += "  <ex:t rdf:parseType=\"Literal\">" + written + "</ex:t>\n</rdf:Description>\n</rdf:RDF>\n";
    TempDir dir;
    const QString file = dir.File(QStringLiteral("literals.rdf"));
    WriteBytes(file, xml);

    QHash<QString, QString> peer;
    for (const TPeerTriple& t : PeerTriples(QStringLiteral("rdfxml"), file)) {
        EXPECT_EQ(t.Datatype, QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#XMLLiteral"));
        peer.insert(t.Predicate.mid(7), t.Object);
    }
    ASSERT_EQ(peer.size(), cases.size() + 1);
    auto s = Loaded(file);
    QList<QStringList> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(peer.value(c.Name), QString::fromUtf8(c.Content)) << c.Name.toStdString();
        expected.append({"urn:a", "urn:ex#" + c.Name, QString::fromUtf8(c.Content)});
    }
    expected.append({"urn:a", "urn:ex#t", QString::fromUtf8(written)});
    EXPECT_EQ(ReadAll(*s, QStringLiteral("S-P-O")), expected);
    const QList<QStringList> records = ReadAll(*s, QStringLiteral("Relational"));
    EXPECT_EQ(s->DisplayNames(), (QStringList{"subject", "p", "q", "r", "s", "t"}));
    ASSERT_EQ(records.size(), 1);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(records[0].value(i + 1), expected[i][2]);
}

TEST(JsonLdLoader, NodesLinksAndTypes) {
    auto s = Loaded(DataPath(QStringLiteral("rdf/people.jsonld")));
    const QString alice = QStringLiteral("http://example.org/people#alice");
    const QList<QStringList> expected = {
        // the class by its IRI, the context's prefix expanded
        {alice, "type", "http://schema.org/Person"},
        {alice, "name", "Alice \"Al\" Smith"},
        {alice, "tags", "a"},
        {alice, "tags", "b"},
        {"_:b0", "city", "Paris"},
        {"_:b0", "zip", "75001"},
        {alice, "address", "_:b0"},
        {"http://example.org/people#bob", "name", "Bob"},
        {alice, "knows", "http://example.org/people#bob"},
    };
    EXPECT_EQ(ReadAll(*s, QStringLiteral("S-P-O")), expected);
    EXPECT_EQ(s->ClassTypes(), (QStringList{"http://schema.org/Person"}));
    EXPECT_EQ(s->Prefixes().IriOf(QStringLiteral("schema")), QStringLiteral("http://schema.org/"));
    // a second pass names its blank nodes alike
    s->GotoRow(0);
    EXPECT_EQ(ReadAll(*s, QStringLiteral("S-P-O")), expected);
}

TEST(JsonLdLoader, AliasesGraphsAndBlankRoots) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("alias.jsonld"));
    WriteBytes(file, R"({"@graph": [
        {"@context": {"name": "@id"}, "name": "urn:n1", "label": "first"},
        {"@id": "urn:n2", "label": "second", "type": "http://example.org/Thing"}
      ]})");
    auto s = Loaded(file);
    EXPECT_EQ(ReadAll(*s, QStringLiteral("S-P-O")),
              (QList<QStringList>{{"urn:n1", "label", "first"},
                                  {"urn:n2", "label", "second"},
                                  {"urn:n2", "type", "http://example.org/Thing"}}));

    const QString blank = dir.File(QStringLiteral("blank.json"));
    WriteBytes(blank, R"({"@context": {"id": "@id"}, "label": "x", "child": {"name": "y"}})");
    auto b = Loaded(blank);
    EXPECT_EQ(ReadAll(*b, QStringLiteral("S-P-O")),
              (QList<QStringList>{{"_:b0", "label", "x"}, {"_:b1", "name", "y"}, {"_:b0", "child", "_:b1"}}));

    const QString bad = dir.File(QStringLiteral("bad.jsonld"));
    WriteBytes(bad, R"({"@id": {"nested": 1}, "x": 1})");
    EXPECT_EQ(
        ExceptionMessage([&] { Loaded(bad); }),
        QStringLiteral("Not a value: the JSON-LD node name at \"/@id\" of ") + bad + QStringLiteral(" is an object"));
}

// The "@base" of a context resolves the relative node IRIs of its object and
// of the objects inside it; a nested base resolves against the outer one;
// blank node labels and absolute IRIs stay as written.
TEST(JsonLdLoader, RelativeNodeIrisResolveAgainstTheBase) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("base.jsonld"));
    WriteBytes(file, R"({"@context": {"@base": "http://base.org/dir/doc"},
      "@graph": [
        {"@id": "alice", "knows": {"@id": "#bob"}, "name": "Alice"},
        {"@id": "_:b7", "name": "blank"},
        {"@context": {"@base": "../other/"}, "@id": "x", "see": {"@id": "y"}},
        {"@id": "http://abs.org/z", "name": "abs"}
      ]})");
    EXPECT_EQ(ReadAll(*Loaded(file), QStringLiteral("S-P-O")),
              (QList<QStringList>{{"http://base.org/dir/alice", "knows", "http://base.org/dir/doc#bob"},
                                  {"http://base.org/dir/alice", "name", "Alice"},
                                  {"_:b7", "name", "blank"},
                                  {"http://base.org/other/x", "see", "http://base.org/other/y"},
                                  {"http://abs.org/z", "name", "abs"}}));
}

// Text that is not JSON fails the load naming file, line and column.
TEST(JsonLdLoader, BadJsonRaisesClearErrors) {
    const QList<QPair<QByteArray, QString>> cases = {
        {"{\"a\": }", "line 1, column 7: Missing element value"},
        {"{\"a\": 1,\n \"b\" 2}", "line 2, column 6: Invalid object pair name separator character \"2\""},
        {"[1, 2", "line 1, column 1: The file ends inside the array that begins at line 1, col 1"},
        {"{\"a\": \"abc",
         "line 1, column 7: Unterminated UnicodeString; the file ends inside the string that begins "
         "at line 1, col 7"},
        {"{\"a\":",
         "line 1, column 6: Missing element value; the file ends inside the object that begins at line 1, "
         "col 1"},
        {"{}\n\n  x", "line 3, column 3: Unexpected text after the value \"x\""},
        {"{\"a\": \"\\q\"}", "line 1, column 9: Invalid character \"q\" after escape"},
        {QByteArray("[").repeated(600), "line 1, column 513: Nesting deeper than 512 levels"},
    };
    TempDir dir;
    for (const auto& [text, message] : cases) {
        const QString file = dir.File(QStringLiteral("t.jsonld"));
        WriteBytes(file, text);
        TRdfFileStructCache::Clear();
        EXPECT_EQ(ExceptionMessage([&] { Loaded(file); }),
                  QStringLiteral("JSON-LD syntax error at ") + message.section(QLatin1Char(':'), 0, 0) +
                      QStringLiteral(" of ") + file + QLatin1Char(':') + message.section(QLatin1Char(':'), 1))
            << text.toStdString();
    }
}

// JSON-LD with full IRIs as keys: the statements rdflib (python3-rdflib) reads.
TEST(JsonLdLoader, AgreesWithRdflib) {
    const QString file = DataPath(QStringLiteral("rdf/graph_of_people.jsonld"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, rdflib\n"
                            "g = rdflib.Graph(); g.parse(sys.argv[1], format='json-ld')\n"
                            "for s, p, o in g: print(f'{s}|{p}|{o}'.replace('\\n', ' '))\n"),
             file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << "python3-rdflib is needed (scripts/setup.sh installs it): "
                               << p.readAllStandardError().toStdString();
    QStringList expected;
    for (QString line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts[1] == QLatin1String("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"))
            line = parts[0] + QStringLiteral("|type|") + parts[2];
        expected << line;
    }
    QStringList ours;
    auto s = Loaded(file);
    for (const QStringList& r : ReadAll(*s, QStringLiteral("S-P-O")))
        ours << r.join(QLatin1Char('|'));
    expected.sort();
    ours.sort();
    ASSERT_EQ(expected.size(), 8);
    EXPECT_EQ(ours, expected);
}

namespace {

// The statements rdflib (python3-rdflib) reads from a JSON-LD file, one
// "subject|predicate|object|language|datatype" line each; a list stands as
// its items in order, each a value of the property that holds the list (the
// empty list as rdf:nil).
QStringList RdflibStatements(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, rdflib\n"
                            "from rdflib.namespace import RDF\n"
                            "g = rdflib.Graph(); g.parse(sys.argv[1], format='json-ld')\n"
                            "def term(t):\n"
                            "    return '_:' + str(t) if isinstance(t, rdflib.BNode) else str(t)\n"
                            "def line(s, p, o):\n"
                            "    lang = getattr(o, 'language', None) or ''\n"
                            "    dt = getattr(o, 'datatype', None) or ''\n"
                            "    print(f'{term(s)}|{p}|{term(o)}|{lang}|{dt}')\n"
                            "for s, p, o in g:\n"
                            "    if (s, RDF.first, None) in g or s == RDF.nil:\n"
                            "        continue\n"
                            "    if (o, RDF.first, None) in g:\n"
                            "        for item in g.items(o): line(s, p, item)\n"
                            "    else:\n"
                            "        line(s, p, o)\n"),
             file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3-rdflib is needed (scripts/setup.sh installs it): "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// Value objects keep their language and datatype, lists and sets their items
// in order: the statements rdflib reads, none lost.
TEST(JsonLdLoader, ValuesListsAndLanguagesAgreeWithRdflib) {
    const QString file = DataPath(QStringLiteral("rdf/values_lists_and_languages.jsonld"));
    QStringList expected;
    for (const QString& line : RdflibStatements(file)) {
        const QStringList f = line.split(QLatin1Char('|'));
        // a language tag joins the predicate and fills the datatype field
        const QString predicate = f[3].isEmpty() ? f[1] : f[1] + QLatin1Char('_') + f[3];
        expected << QStringList{f[0], predicate, f[2], f[3].isEmpty() ? f[4] : f[3]}.join(QLatin1Char('|'));
    }
    auto s = Loaded(file);
    ReadAll(*s, QStringLiteral("S-P-O"));
    s->Table()->Flush();
    TRdfStatement q(s->Table()->Database(),
                    QStringLiteral("select subject, predicate, object, object_datatype from t_spo order by rowid"));
    QStringList ours, values;
    while (q.Step()) {
        q.ReadRow(values);
        ours << values.join(QLatin1Char('|'));
    }
    // the list's items keep their order, a repeated one included
    const QString chapters = QStringLiteral("|http://example.org/v#chapters|");
    QStringList ourChapters = ours.filter(chapters), theirChapters = expected.filter(chapters);
    EXPECT_EQ(ourChapters, theirChapters);
    ASSERT_EQ(ourChapters.size(), 4);
    expected.sort();
    ours.sort();
    EXPECT_EQ(ours, expected);
    EXPECT_TRUE(
        ours.contains(QStringLiteral("http://example.org/b#trial|http://purl.org/dc/terms/title_de|Der Process|de")));
    EXPECT_TRUE(ours.contains(QStringLiteral(
        "http://example.org/b#trial|http://example.org/v#pages|256|http://www.w3.org/2001/XMLSchema#integer")));
    EXPECT_TRUE(s->ClassTypes().isEmpty());  // a datatype is no class
}

// A keyword the table cannot hold fails the load naming the file, the keyword
// and its place; rdflib reads statements from each, so dropping it would lose them.
TEST(JsonLdLoader, KeywordsThatCannotBeConvertedRaiseClearErrors) {
    const struct {
        const char* Text;
        const char* Message;  // before " of " and the file
    } cases[] = {
        {R"({"@id": "urn:a", "@reverse": {"urn:p": {"@id": "urn:b"}}})",
         R"(JSON-LD keyword "@reverse" at "/@reverse")"},
        {R"({"@id": "urn:a", "urn:p": {"@value": "x", "@language": "ar", "@direction": "rtl"}})",
         R"(JSON-LD keyword "@direction" at "/urn:p/@direction")"},
        {R"({"@id": "urn:a", "urn:p": "x", "@included": [{"@id": "urn:b", "urn:p": "y"}]})",
         R"(JSON-LD keyword "@included" at "/@included")"},
        {R"({"@id": "urn:a", "urn:p": {"@value": {"k": 1}, "@type": "@json"}})",
         R"(Not a value: the JSON-LD value at "/urn:p/@value")"},
    };
    TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const QString file = dir.File(QStringLiteral("k%1.jsonld").arg(n++));
        WriteBytes(file, c.Text);
        TRdfFileStructCache::Clear();
        const QString message = ExceptionMessage([&] { ReadAll(*Loaded(file), QStringLiteral("S-P-O")); });
        EXPECT_TRUE(message.startsWith(QLatin1String(c.Message) + QStringLiteral(" of ") + file))
            << c.Text << "\n"
            << message.toStdString();
        EXPECT_FALSE(RdflibStatements(file).isEmpty()) << c.Text;
    }
}

// "@context" is never data, whatever stands beside it: a top-level node links
// to each object member, and so does a nested node with a context of its own.
// The statements rdflib reads, by the terms' local names; a term the context
// does not define is kept, where rdflib drops it.
TEST(JsonLdLoader, ContextsAndTopNodesAgreeWithRdflib) {
    const QString terms = QStringLiteral(R"("name": "http://schema.org/name", "knows": "http://schema.org/knows",
        "spouse": "http://schema.org/spouse")");
    const struct {
        const char* Shape;
        QString Text;
        QStringList Kept;  // beyond rdflib's
    } cases[] = {
        {"only an object beside the context",
         R"({"@context": {)" + terms + R"(}, "knows": {"@id": "http://ex/b", "name": "Bob"}})",
         {}},
        {"two objects beside the context",
         R"({"@context": {)" + terms + R"(}, "knows": {"@id": "http://ex/b", "name": "Bob"},
             "spouse": {"name": "Carol"}})",
         {}},
        {"contexts in an array of nodes",
         R"([{"@context": {)" + terms + R"(}, "knows": {"@id": "http://ex/b"}},
             {"@context": {"name": "http://schema.org/name"}, "@id": "http://ex/c", "name": "C"}])",
         {}},
        {"a nested node with a context and only objects",
         R"({"@context": {)" + terms + R"(}, "@id": "http://ex/a",
             "knows": {"@context": {"spouse": "http://schema.org/spouse"},
                       "spouse": {"@id": "http://ex/c", "name": "C"}}})",
         {}},
        {"a context of two parts",
         R"({"@context": [{"knows": "http://schema.org/knows"}, {"name": "http://schema.org/name"}],
             "knows": {"@id": "http://ex/b", "name": "Bob"}})",
         {}},
        {"graph nodes of objects only",
         R"({"@context": {)" + terms + R"(}, "@graph": [{"knows": {"@id": "http://ex/b", "name": "B"}}]})",
         {}},
        {"a term the context does not define",
         R"({"@context": {"knows": "http://schema.org/knows"}, "knows": {"@id": "http://ex/b", "nick": "B"}})",
         {"http://ex/b|nick|B"}},
    };
    TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const QString file = dir.File(QStringLiteral("shape%1.jsonld").arg(n++));
        WriteBytes(file, c.Text.toUtf8());
        QList<QStringList> expected;
        for (const QString& line : RdflibStatements(file)) {
            const QStringList f = line.split(QLatin1Char('|'));
            expected.append({f[0], PeerLocalName(f[1]), f[2]});
        }
        for (const QString& kept : c.Kept)
            expected.append(kept.split(QLatin1Char('|')));
        TRdfFileStructCache::Clear();
        auto s = Loaded(file);
        EXPECT_EQ(CanonicalRows(ReadAll(*s, QStringLiteral("S-P-O"))), CanonicalRows(expected)) << c.Shape;
        for (const QStringList& r : ReadAll(*s, QStringLiteral("S-P-O")))
            EXPECT_FALSE(r[2].startsWith(QLatin1String("http://schema.org/"))) << c.Shape;
    }
}
