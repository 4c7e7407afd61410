#include <gtest/gtest.h>

#include "formats/rdf/UNtLoader.h"
#include "formats/rdf/UTurtleLoader.h"
#include "formats/rdf/URdfTripleTable.h"
#include "tests/formats/rdf/RdfTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

using namespace rdftest;
using testsupport::DataPath;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

QString Fixture(const QString& name) { return DataPath(QStringLiteral("rdf/") + name); }

// Our S-P-O rows of a file, with prefixed names of the file's prefixes
// written out, so they compare with rapper's full IRIs.
struct TOurRow {
    QString Subject, Predicate, Object;
};

QString Expand(const TRdfFileStruct& s, const QString& term) {
    for (int i = 0; i < s.Prefixes().Count(); ++i)
        if (term.startsWith(s.Prefixes().Name(i) + QLatin1Char(':')))
            return s.Prefixes().Iri(i) + term.mid(s.Prefixes().Name(i).size() + 1);
    return term;
}

// The predicate's short name without the prefix part our Turtle reading keeps.
QString ShortPredicate(const TRdfFileStruct& s, const QString& predicate) {
    if (predicate == QLatin1String("a"))
        return QStringLiteral("type");
    for (int i = 0; i < s.Prefixes().Count(); ++i)
        if (predicate.startsWith(s.Prefixes().Name(i) + QLatin1Char('_')))
            return predicate.mid(s.Prefixes().Name(i).size() + 1);
    return predicate;
}

QStringList OurStatements(const QString& file) {
    auto s = Loaded(file);
    QStringList out;
    for (const QStringList& r : ReadAll(*s, QStringLiteral("S-P-O")))
        out << r[0] + QLatin1Char('|') + ShortPredicate(*s, r[1]) + QLatin1Char('|') + Expand(*s, r[2]);
    out.sort();
    return out;
}

// rapper's statements in the shape we store them: predicate short name, with
// "_" + the language tag for a tagged literal.
QStringList PeerStatements(const QString& syntax, const QString& file) {
    QStringList out;
    for (const TPeerTriple& t : PeerTriples(syntax, file)) {
        QString p = PeerLocalName(t.Predicate);
        if (!t.Language.isEmpty())
            p += QLatin1Char('_') + t.Language;
        out << t.Subject + QLatin1Char('|') + p + QLatin1Char('|') + t.Object;
    }
    out.sort();
    return out;
}

}  // namespace

// Our own fixtures and the same data as rapper writes it in Turtle, N-Triples
// and N-Quads: the same number of statements and the same terms as rapper reads.
TEST(RdfLineLoaders, StatementsAgreeWithRapper) {
    TempDir dir;
    const QString ttl = Fixture(QStringLiteral("library.ttl"));
    const QString nt = Fixture(QStringLiteral("people.nt"));
    const QStringList fromTurtle = PeerStatements(QStringLiteral("turtle"), ttl);
    ASSERT_EQ(fromTurtle.size(), 19);
    EXPECT_EQ(OurStatements(ttl), fromTurtle);
    EXPECT_EQ(OurStatements(nt), PeerStatements(QStringLiteral("ntriples"), nt));

    // rapper's own serialisations of the same statements
    for (const QString& source : {ttl, nt}) {
        const QString syntax = source.endsWith(QLatin1String(".ttl")) ? QStringLiteral("turtle") : QStringLiteral("ntriples");
        const QStringList expected = PeerStatements(syntax, source);
        const QList<QPair<QString, QString>> outputs = {{"turtle", "ttl"}, {"ntriples", "nt"}};
        for (const auto& [format, ext] : outputs) {
            const QString file = dir.File(QStringLiteral("peer.") + ext);
            WriteBytes(file, Rapper({QStringLiteral("-i"), syntax, QStringLiteral("-o"), format, source}).toUtf8());
            TRdfFileStructCache::Clear();
            EXPECT_EQ(OurStatements(file), expected) << source.toStdString() << " as " << format.toStdString();
        }
    }
}

TEST(RdfLineLoaders, NQuadsKeepFullPredicatesAndGraphs) {
    const QString nq = Fixture(QStringLiteral("graphs.nq"));
    auto s = Loaded(nq);
    const QList<QStringList> rows = ReadAll(*s, QStringLiteral("S-P-O"));
    const QList<TPeerTriple> peer = PeerTriples(QStringLiteral("nquads"), nq);
    ASSERT_EQ(rows.size(), peer.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], peer[i].Subject);
        EXPECT_EQ(rows[i][1], peer[i].Predicate);
        EXPECT_EQ(rows[i][2], peer[i].Object);
    }
    EXPECT_EQ(s->ColumnNames(), (QStringList{"subject", "predicate", "object", "graph_name"}));
    EXPECT_EQ(rows[0][3], QStringLiteral("http://example.org/g1"));
    EXPECT_EQ(rows[4][0], QStringLiteral("_:b1"));
    EXPECT_EQ(rows[4][2], QStringLiteral("a blank subject, with a comma"));
    EXPECT_EQ(rows[5][3], QString());  // no graph term
    EXPECT_EQ(s->ClassTypes(), (QStringList{"http://example.org/ns#Thing"}));
    // a language tag is the datatype; the predicate keeps its IRI
    EXPECT_EQ(rows[1][1], QStringLiteral("http://example.org/ns#name"));
}

TEST(RdfLineLoaders, TurtleShapes) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("shapes.ttl"));
    WriteBytes(file,
               "@prefix ex: <urn:x:> .\n"
               "@prefix : <urn:default:> .\n"
               "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
               "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
               "ex:s a ex:Person .\n"
               "<urn:s> a <urn:C> .\n"
               "ex:s rdf:type ex:C .\n"
               "ex:s ex:name \"Bob\"@en .\n"
               "ex:s ex:age \"5\"^^xsd:int .\n"
               "ex:bob ex:address [\n"
               "    ex:city \"Paris\" ;\n"
               "] .\n"
               "xex:t ex:p ex:o .\n"
               "ex:s ex:p ex:never\n");
    auto s = Loaded(file);
    EXPECT_EQ(s->Prefixes().Count(), 3);  // no default prefix
    EXPECT_EQ(s->Prefixes().IriOf(QStringLiteral("ex")), QStringLiteral("urn:x:"));
    EXPECT_EQ(s->ClassTypes(), (QStringList{"ex:Person", "urn:C"}));
    const QList<QStringList> rows = ReadAll(*s, QStringLiteral("S-P-O"));
    const QList<QStringList> expected = {
        {"urn:x:s", "a", "ex:Person"},
        {"urn:s", "a", "urn:C"},
        {"urn:x:s", "rdf_type", "ex:C"},
        {"urn:x:s", "ex_name_en", "Bob"},
        {"urn:x:s", "ex_age", "5"},
        {"urn:x:bob", "ex_address_ex_city", "Paris"},
        // a prefix expands only at the start of a term
        {"xex:t", "ex_p", "ex:o"},
    };
    EXPECT_EQ(rows, expected);
    auto* table = s->Table();
    TRdfStatement q(table->Database(), QStringLiteral("select object_datatype from t_spo where object='5' or object='Bob'"));
    QStringList types;
    while (q.Step())
        types << q.Text(0);
    EXPECT_EQ(types, (QStringList{"en", "xsd:int"}));
}

TEST(RdfLineLoaders, NTriplesBlankNodesFoldIntoTheirParent) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("blank.nt"));
    WriteBytes(file,
               "<urn:s> <urn:ns#p> _:b1 .\n"
               "_:b1 <urn:ns#q> \"v\" .\n"
               "_:b1 <urn:ns#r> _:b2 .\n"
               "_:b2 <urn:ns#t> \"deep\" .\n"
               "_:orphan <urn:ns#q> \"_:not a node\" .\n"
               "<urn:s> <urn:ns#mail> \"a@b.org\" .\n");
    auto s = Loaded(file);
    const QList<QStringList> expected = {
        {"urn:s", "p", "v"}, {"urn:s", "p", "deep"}, {"_:orphan", "q", "_:not a node"}, {"urn:s", "mail", "a@b.org"}};
    EXPECT_EQ(ReadAll(*s, QStringLiteral("S-P-O")), expected);
}

// A file of prefixes and comments only loads nothing and estimates no rows.
TEST(RdfLineLoaders, TurtleOfPrefixesOnlyIsEmpty) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("prefixes.ttl"));
    WriteBytes(file, "@prefix ex: <urn:x:> .\n# nothing else\n");
    TRdfFileStruct::SetLoadWholeLimit(10);
    auto s = Loaded(file);
    TRdfFileStruct::SetLoadWholeLimit(TRdfFileStruct::DefaultLoadWholeLimit);
    s->SetDataMode(QStringLiteral("S-P-O"));
    EXPECT_TRUE(s->IsTotalEstimated());
    EXPECT_EQ(s->GetTotalRows(), 0);
    EXPECT_TRUE(ReadAll(*s, QStringLiteral("S-P-O")).isEmpty());
}

TEST(RdfLineLoaders, UnsupportedSyntaxes) {
    TempDir dir;
    for (const QString name : {"data.trig", "page.html", "x.trix"}) {
        WriteBytes(dir.File(name), "x");
        EXPECT_EQ(testsupport::ExceptionMessage([&] { Loaded(dir.File(name)); }), QStringLiteral("Not supported RDF format"));
    }
}

TEST(RdfLineLoaders, NQuadsEncodings) {
    TempDir dir;
    const QString line = QStringLiteral("<urn:s> <urn:p> \"Grüße\" <urn:g> .\n");
    const QString utf16 = dir.File(QStringLiteral("utf16.nq"));
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    WriteBytes(utf16, bytes);
    const QString utf8 = dir.File(QStringLiteral("utf8.nq"));
    WriteBytes(utf8, "\xEF\xBB\xBF" + line.toUtf8());
    for (const QString& file : {utf16, utf8}) {
        auto s = Loaded(file);
        EXPECT_EQ(ReadAll(*s, QStringLiteral("S-P-O")), (QList<QStringList>{{"urn:s", "urn:p", "Grüße", "urn:g"}}))
            << file.toStdString();
    }
}
