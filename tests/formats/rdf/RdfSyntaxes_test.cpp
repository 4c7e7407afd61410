// One graph written by rdflib (python3-rdflib) in every syntax gives the same
// statements and the same records, in both data modes; RDF/XML keeps each
// statement on its own and expands the entities of its document type as
// rapper does.
#include <gtest/gtest.h>

#include <QProcess>

#include "tests/formats/rdf/RdfTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

using namespace rdftest;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// A class, a name with a comma beside another, links repeated, labels in two
// languages, a typed value.
const char* const kOneGraph = R"(@prefix ex: <http://example.org/> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
ex:bob a ex:Person ;
    ex:name "Bob", "Smith, Robert" ;
    ex:knows ex:alice, ex:carol ;
    ex:label "Robert"@en, "Robért"@fr ;
    ex:age "42"^^xsd:integer .
ex:alice ex:name "Alice" ;
    ex:knows ex:bob .
)";

// Writes the graph with rdflib in the format; false when rdflib fails.
bool WriteWithRdflib(const QString& turtle, const QString& format, const QString& out) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, rdflib\n"
                            "g = rdflib.ConjunctiveGraph() if sys.argv[2] == 'nquads' else rdflib.Graph()\n"
                            "g.parse(sys.argv[1], format='turtle')\n"
                            "g.serialize(destination=sys.argv[3], format=sys.argv[2])\n"),
             turtle, format, out});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3-rdflib is needed (scripts/setup.sh installs it): "
                      << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// The predicate by its local name, without the language a syntax may add
// ("label_en"): the syntaxes name predicates in their own ways, Turtle by the
// prefixed name ("ex_knows") and rdf:type by "a".
QString PredicateKey(const QString& predicate) {
    QString name = PeerLocalName(predicate);
    if (name == QLatin1String("a"))
        name = QStringLiteral("type");
    if (name.startsWith(QLatin1String("ex_")))
        name.remove(0, 3);
    for (const char* language : {"_en", "_fr"})
        if (name.endsWith(QLatin1String(language)))
            name.chop(2 + 1);
    return name;
}

// S-P-O records as "subject|predicate|object", sorted.
QStringList SpoKeys(const QList<QStringList>& rows) {
    QStringList out;
    for (const QStringList& r : rows)
        out << r.value(0) + QLatin1Char('|') + PredicateKey(r.value(1)) + QLatin1Char('|') + r.value(2);
    out.sort();
    return out;
}

// Relational records as the subject and its values, each cell's joined
// values in order and the cells sorted: the syntaxes order them in their own ways.
QStringList SubjectKeys(const QList<QStringList>& rows) {
    QStringList out;
    for (const QStringList& r : rows) {
        QStringList cells;
        for (qsizetype i = 1; i < r.size(); ++i) {
            if (r[i].isEmpty())
                continue;
            QStringList parts = r[i].split(QLatin1Char(','));
            parts.sort();
            cells << parts.join(QLatin1Char(','));
        }
        cells.sort();
        out << r.value(0) + QStringLiteral(": ") + cells.join(QStringLiteral(" ; "));
    }
    out.sort();
    return out;
}

}  // namespace

TEST(RdfSyntaxes, OneGraphGivesTheSameRecordsInEverySyntax) {
    TempDir dir;
    const QString turtle = dir.File(QStringLiteral("source.ttl"));
    WriteBytes(turtle, kOneGraph);
    const struct {
        const char* Format;
        const char* File;
    } syntaxes[] = {
        {"xml", "graph.rdf"},   {"turtle", "graph.ttl"},     {"nt", "graph.nt"},
        {"nquads", "graph.nq"}, {"json-ld", "graph.jsonld"},
    };
    // rapper's statements of the RDF/XML rdflib writes
    const QString rdfXml = dir.File(QStringLiteral("graph.rdf"));
    ASSERT_TRUE(WriteWithRdflib(turtle, QStringLiteral("xml"), rdfXml));
    QStringList peer;
    for (const TPeerTriple& t : PeerTriples(QStringLiteral("rdfxml"), rdfXml))
        peer << t.Subject + QLatin1Char('|') + PredicateKey(t.Predicate) + QLatin1Char('|') + t.Object;
    peer.sort();
    ASSERT_EQ(peer.size(), 10);

    QStringList firstSubjects;
    for (const auto& syntax : syntaxes) {
        SCOPED_TRACE(syntax.Format);
        const QString file = dir.File(QLatin1String(syntax.File));
        ASSERT_TRUE(WriteWithRdflib(turtle, QLatin1String(syntax.Format), file));
        auto s = Loaded(file);
        const QStringList statements = SpoKeys(ReadAll(*s, QStringLiteral("S-P-O")));
        const QStringList subjects = SubjectKeys(ReadAll(*s, QStringLiteral("Relational")));
        EXPECT_EQ(statements.size(), peer.size());
        EXPECT_EQ(subjects.size(), 2);
        // every object as rapper gives it: a class or a link by its IRI
        EXPECT_EQ(statements, peer);
        if (firstSubjects.isEmpty())
            firstSubjects = subjects;
        EXPECT_EQ(subjects, firstSubjects);
    }
    // each name its own value beside the other
    EXPECT_TRUE(firstSubjects.join(QLatin1Char('\n')).contains(QStringLiteral(" Robert,Bob,Smith")))
        << firstSubjects.join(QLatin1Char('\n')).toStdString();
}

// The general entities of the internal document type expand in text and in
// attribute values as rapper expands them; an external one is never read.
TEST(RdfSyntaxes, RdfXmlEntitiesExpandAsRapperExpandsThem) {
    TempDir dir;
    const QString secret = dir.File(QStringLiteral("secret.txt"));
    WriteBytes(secret, "SECRET");
    const QString file = dir.File(QStringLiteral("entities.rdf"));
    const QByteArray head =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE rdf:RDF [\n"
        "  <!ENTITY ex \"http://example.org/\">\n"
        "  <!ENTITY v \"hello\">\n"
        "  <!ENTITY both \"&v; &amp; more\">\n"
        "  <!ENTITY ext SYSTEM \"file://" +
        secret.toUtf8() + "\">\n]>\n";
    const QByteArray body =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"&ex;\">\n"
        "  <rdf:Description rdf:about=\"&ex;bob\" ex:nick=\"&v;!\">\n"
        "    <ex:greeting>&v; world</ex:greeting>\n"
        "    <ex:note>&both;</ex:note>\n"
        "    <ex:knows rdf:resource=\"&ex;alice\"/>\n"
        "  </rdf:Description>\n"
        "</rdf:RDF>\n";
    WriteBytes(file, head + body);
    QStringList expected;
    for (const TPeerTriple& t : PeerTriples(QStringLiteral("rdfxml"), file))
        expected << t.Subject + QLatin1Char('|') + t.Predicate + QLatin1Char('|') + t.Object;
    expected.sort();
    ASSERT_EQ(expected.size(), 4);
    ASSERT_TRUE(expected.contains(QStringLiteral("http://example.org/bob|http://example.org/greeting|hello world")));
    QStringList ours;
    for (const QStringList& r : ReadAll(*Loaded(file), QStringLiteral("S-P-O")))
        ours << r.join(QLatin1Char('|'));
    ours.sort();
    EXPECT_EQ(ours, expected);

    // a reference to the external entity is not read: it stays as written
    const QString external = dir.File(QStringLiteral("external.rdf"));
    WriteBytes(external, head + QByteArray(body).replace("&both;", "&ext;"));
    const QStringList rows = SpoKeys(ReadAll(*Loaded(external), QStringLiteral("S-P-O")));
    EXPECT_FALSE(rows.join(QLatin1Char('\n')).contains(QLatin1String("SECRET"))) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("http://example.org/bob|note|&ext;"))) << rows.join('\n').toStdString();
}

// An empty list is rdf:nil, a statement of its own, in every syntax, as rapper
// reads it; the statement beside it stays.
TEST(RdfSyntaxes, AnEmptyListIsRdfNil) {
    const struct {
        const char* File;
        const char* Text;
        const char* Peer;  // rapper's syntax; empty: none
    } cases[] = {
        {"empty.ttl", "@prefix ex: <urn:ex#> .\n<urn:a> ex:m () ; ex:n \"x\" .\n", "turtle"},
        {"empty.rdf",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"urn:ex#\">\n"
         "<rdf:Description rdf:about=\"urn:a\"><ex:m rdf:parseType=\"Collection\"/><ex:n>x</ex:n></rdf:Description>\n"
         "</rdf:RDF>\n",
         "rdfxml"},
        {"empty.jsonld", R"({"@id": "urn:a", "urn:ex#m": {"@list": []}, "urn:ex#n": "x"})", ""},
    };
    const QStringList expected = {"urn:a|m|http://www.w3.org/1999/02/22-rdf-syntax-ns#nil", "urn:a|n|x"};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const QString file = dir.File(QLatin1String(c.File));
        WriteBytes(file, c.Text);
        if (*c.Peer) {
            QStringList peer;
            for (const TPeerTriple& t : PeerTriples(QLatin1String(c.Peer), file))
                peer << t.Subject + QLatin1Char('|') + PredicateKey(t.Predicate) + QLatin1Char('|') + t.Object;
            peer.sort();
            EXPECT_EQ(peer, expected);
        }
        EXPECT_EQ(SpoKeys(ReadAll(*Loaded(file), QStringLiteral("S-P-O"))), expected);
    }
}
