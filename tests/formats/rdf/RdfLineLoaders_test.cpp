#include <QProcess>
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
        const QString syntax =
            source.endsWith(QLatin1String(".ttl")) ? QStringLiteral("turtle") : QStringLiteral("ntriples");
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

// Relative IRIs resolve against @base and BASE, each base against the one
// before and prefixes too, as rapper resolves them, in Turtle and in N3;
// before any base they stay as written.
TEST(RdfLineLoaders, RelativeIrisResolveAgainstTheBaseAsRapperDoes) {
    const QByteArray text =
        "<before> <p> <o> .\n"
        "@base <http://base.org/dir/doc> .\n"
        "@prefix ex: <ns#> .\n"
        "<rel> ex:p <#frag>, <../up?q=1>, <//host.org/x>, <http://abs.org/a/./b/../c>, <?y>, <>,\n"
        "  <g;x=1/../y>, <../../../g> .\n"
        "BASE <sub/>\n"
        "<s2> <p2> <o2> ; ex:q \"lit\"^^<type> .\n"
        "@base <http://other.org/> .\n"
        "<> ex:p <.>, ex:local .\n";
    TempDir dir;
    WriteBytes(dir.File(QStringLiteral("base.ttl")), text);
    WriteBytes(dir.File(QStringLiteral("base.n3")), text);
    QStringList theirs = PeerStatements(QStringLiteral("turtle"), dir.File(QStringLiteral("base.ttl")));
    ASSERT_EQ(theirs.size(), 13);
    // rapper reads the statement before any base against the file's own name
    EXPECT_EQ(theirs.removeIf([](const QString& t) { return t.endsWith(QLatin1String("/o")); }), 1);
    for (const char* name : {"base.ttl", "base.n3"}) {
        SCOPED_TRACE(name);
        TRdfFileStructCache::Clear();
        QStringList ours = OurStatements(dir.File(QLatin1String(name)));
        EXPECT_TRUE(ours.removeOne(QStringLiteral("before|p|o")));
        EXPECT_EQ(ours, theirs);
    }
}

// Statements in the shapes the Turtle grammar allows, made here: every
// object rapper reads is stored, and rows whose subject is no blank node
// agree with rapper's statements.
TEST(RdfLineLoaders, TurtleShapesAgreeWithRapper) {
    const char* head = "@prefix ex: <http://example.org/ns#> .\n";
    const struct {
        const char* Body;
        QList<QStringList> Rows;  // ours, S-P-O (empty: not checked)
    } cases[] = {
        // a blank node on one line, as the object and as the subject
        {"ex:s ex:p [ ex:q \"v\" ] .\n", {{"http://example.org/ns#s", "ex_p_ex_q", "v"}}},
        {"[ ex:p \"v\" ] .\n", {{"_:genid1", "ex_p", "v"}}},
        {"[] ex:p \"v\" ; ex:q \"w\" .\n", {{"_:genid1", "ex_p", "v"}, {"_:genid1", "ex_q", "w"}}},
        {"ex:s ex:p [ ex:q [ ex:r 1 ] ; ex:t \"x\" ], \"y\" .\n",
         {{"http://example.org/ns#s", "ex_p_ex_q_ex_r", "1"},
          {"http://example.org/ns#s", "ex_p_ex_t", "x"},
          {"http://example.org/ns#s", "ex_p", "y"}}},
        // two statements on one line, and one over several lines with comments
        {"ex:a ex:p \"1\" . ex:b ex:p \"2\" .\n",
         {{"http://example.org/ns#a", "ex_p", "1"}, {"http://example.org/ns#b", "ex_p", "2"}}},
        {"ex:a\n  ex:p # the predicate\n  \"1\" # the object\n  .\n", {{"http://example.org/ns#a", "ex_p", "1"}}},
        // long literals over lines, with quotes, "." and "#" inside
        {"ex:s ex:p \"\"\"line1\nline2 . with # and \"quotes\" \"\" '''\"\"\" .\n",
         {{"http://example.org/ns#s", "ex_p", "line1\nline2 . with # and \"quotes\" \"\" '''"}}},
        {"ex:s ex:p '''it's\nlong''', 'short' .\n",
         {{"http://example.org/ns#s", "ex_p", "it's\nlong"}, {"http://example.org/ns#s", "ex_p", "short"}}},
        {"ex:s ex:p \"tab\\tq\\\"\\u00e9\" .\n",
         {{"http://example.org/ns#s", "ex_p", QString::fromUtf8("tab\tq\"\u00e9")}}},
        // names with dots, numbers and booleans, a statement ending right after a name
        {"ex:a.b ex:p ex:c.d.\n", {{"http://example.org/ns#a.b", "ex_p", "http://example.org/ns#c.d"}}},
        {"ex:s ex:n 1.5, -2, 3e4, true .\n", {}},
        {"PREFIX ex2: <urn:y:>\nex2:s ex2:p \"v\" .\n", {{"urn:y:s", "ex2_p", "v"}}},
        {"ex:s ex:list ( \"a\" \"b\" ) .\n", {}},
        {"ex:s ex:p \"1\" ; ; ex:q \"2\" ; .\n",
         {{"http://example.org/ns#s", "ex_p", "1"}, {"http://example.org/ns#s", "ex_q", "2"}}},
    };
    TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const QString file = dir.File(QStringLiteral("shape%1.ttl").arg(n++));
        WriteBytes(file, QByteArray(head) + c.Body);
        TRdfFileStructCache::Clear();
        auto s = Loaded(file);
        const QList<QStringList> rows = ReadAll(*s, QStringLiteral("S-P-O"));
        if (!c.Rows.isEmpty()) {
            QList<QStringList> spo;
            for (const QStringList& r : rows)
                spo << r.mid(0, 3);
            EXPECT_EQ(spo, c.Rows) << c.Body;
        }
        // every object rapper reads that is no blank node, and no more
        QStringList ours, theirs;
        for (const QStringList& r : rows)
            if (!r[2].startsWith(QLatin1String("_:")))
                ours << Expand(*s, r[2]);
        // (a collection's items are its rdf:first objects; rdf:rest links them)
        for (const TPeerTriple& t : PeerTriples(QStringLiteral("turtle"), file))
            if (!t.Object.startsWith(QLatin1String("_:")) && !t.Predicate.endsWith(QLatin1String("#rest")))
                theirs << t.Object;
        ours.sort();
        theirs.sort();
        EXPECT_EQ(ours, theirs) << c.Body;
    }
}

// A statement that breaks the grammar (rapper refuses it too) fails the load
// with its line and column; nothing of it is converted.
TEST(RdfLineLoaders, BrokenStatementsFailNamingTheirPlace) {
    const struct {
        const char* Name;
        const char* Text;
        const char* Message;
        bool RapperRefuses = true;
    } cases[] = {
        {"unclosed.ttl", "@prefix ex: <urn:x:> .\nex:s ex:p \"open .\nex:t ex:p \"v\" .\n",
         "Turtle syntax error at line 2, column 11 of "},
        {"no_object.ttl", "@prefix ex: <urn:x:> .\nex:s ex:p .\n", "Turtle syntax error at line 2, column 11 of "},
        {"literal_predicate.ttl", "@prefix ex: <urn:x:> .\nex:s \"p\" ex:o .\n",
         "Turtle syntax error at line 2, column 6 of "},
        {"no_final_dot.ttl", "@prefix ex: <urn:x:> .\nex:s ex:p ex:o .\nex:s ex:p ex:never\n",
         "Turtle syntax error at line 3, column "},
        {"iri_with_blank.ttl", "@prefix ex: <urn:x:> .\nex:s ex:p <urn:a b> .\n",
         "Turtle syntax error at line 2, column 17 of "},
        {"missing_semicolon.ttl", "@prefix ex: <urn:x:> .\nex:s ex:p \"v\" ex:q \"w\" .\n",
         "Turtle syntax error at line 2, column 15 of "},
        {"open_bracket.ttl", "@prefix ex: <urn:x:> .\nex:s ex:p [ ex:q \"v\" .\n", "Turtle syntax error at line 2"},
        {"bad_escape.ttl", "@prefix ex: <urn:x:> .\nex:s ex:p \"a\\qb\" .\n",
         "Turtle syntax error at line 2, column 13 of "},
        // rapper lets a line without its final "." pass
        {"no_dot.nt", "<urn:s> <urn:p> \"v\" .\n<urn:s> <urn:p> \"v\"\n", "N-Triples syntax error at line 2 of ",
         false},
        {"no_object.nt", "<urn:s> <urn:p> .\n", "N-Triples syntax error at line 1 of "},
        {"prefixed.nt", "<urn:s> ex:p \"v\" .\n", "N-Triples syntax error at line 1 of "},
        {"trailing.nt", "<urn:s> <urn:p> \"v\" . junk\n", "N-Triples syntax error at line 1 of "},
        {"empty_tag.nt", "<urn:s> <urn:p> \"v\"@ .\n", "N-Triples syntax error at line 1 of "},
        {"open_literal.nq", "<urn:s> <urn:p> \"v <urn:g> .\n", "N-Quads syntax error at line 1 of "},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const QString file = dir.File(QLatin1String(c.Name));
        WriteBytes(file, c.Text);
        TRdfFileStructCache::Clear();
        const QString message = testsupport::ExceptionMessage([&] {
            auto s = Loaded(file);
            ReadAll(*s, QStringLiteral("S-P-O"));
        });
        EXPECT_TRUE(message.startsWith(QLatin1String(c.Message))) << c.Name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        // rapper refuses the same text
        if (!c.RapperRefuses)
            continue;
        QProcess p;
        const QString syntax = file.endsWith(QLatin1String(".ttl"))  ? QStringLiteral("turtle")
                               : file.endsWith(QLatin1String(".nq")) ? QStringLiteral("nquads")
                                                                     : QStringLiteral("ntriples");
        p.start(QStringLiteral("rapper"), {QStringLiteral("-q"), QStringLiteral("-i"), syntax, file});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_NE(p.exitCode(), 0) << c.Name << " is accepted by rapper";
    }
}

// Bytes that are not UTF-8 read as U+FFFD, never as ANSI, and the loader keeps
// the offset of the first.
TEST(RdfLineLoaders, InvalidUtf8IsReplacedAndItsOffsetKept) {
    const struct {
        const char* Name;
        QByteArray Text;
        qint64 Offset;
    } cases[] = {
        {"latin1.nt", "<urn:s> <urn:p> \"ok\" .\n<urn:s> <urn:p> \"caf\xE9\" .\n", 43},
        {"latin1.ttl", "<urn:s> <urn:p> \"caf\xE9\", \"x\xC3\" .\n", 20},
        {"latin1.nq", "<urn:s> <urn:p> \"caf\xE9\" <urn:g> .\n", 20},
        {"latin1.rdf", "<r><c a=\"urn:s\">\n<p>caf\xE9</p></c></r>\n", 23},
        {"latin1.jsonld", "{\"@id\": \"urn:s\",\n \"p\": \"caf\xE9\"}\n", 27},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const QString file = dir.File(QLatin1String(c.Name));
        WriteBytes(file, c.Text);
        TRdfFileStructCache::Clear();
        auto s = Loaded(file);
        const QList<QStringList> rows = ReadAll(*s, QStringLiteral("S-P-O"));
        ASSERT_FALSE(rows.isEmpty()) << c.Name;
        EXPECT_TRUE(rows.last()[2].contains(QChar(0xFFFD)) || rows.first()[2].contains(QChar(0xFFFD))) << c.Name;
        for (const QStringList& r : rows)
            EXPECT_FALSE(r[2].contains(QChar(0xE9))) << c.Name;  // no ANSI reading
        EXPECT_EQ(s->FirstInvalidUtf8Offset(), c.Offset) << c.Name;
    }
}

// Statements that share or span lines agree with rapper on every subject
// that is no blank node; the blank node that is a subject keeps its value.
TEST(RdfLineLoaders, StatementsSharingLinesAgreeWithRapper) {
    const QString ttl = Fixture(QStringLiteral("statements_sharing_lines.ttl"));
    auto s = Loaded(ttl);
    QStringList ours;
    for (const QStringList& r : ReadAll(*s, QStringLiteral("S-P-O")))
        ours << r[0] + QLatin1Char('|') + ShortPredicate(*s, r[1]) + QLatin1Char('|') + Expand(*s, r[2]);
    ours.sort();
    EXPECT_EQ(ours, (QStringList{"_:genid1|name|nobody", "http://example.org/ns#ann|address_ex_city|Oslo",
                                 "http://example.org/ns#ann|bio|First line.\nSecond line # not a comment.",
                                 "http://example.org/ns#ann|name|Ann", "http://example.org/ns#bob|name|Bob"}));
    QStringList theirs;
    for (const TPeerTriple& t : PeerTriples(QStringLiteral("turtle"), ttl))
        if (!t.Subject.startsWith(QLatin1String("_:")) && !t.Object.startsWith(QLatin1String("_:")))
            theirs << t.Subject + QLatin1Char('|') + PeerLocalName(t.Predicate) + QLatin1Char('|') + t.Object;
    theirs.sort();
    QStringList oursPlain;
    for (const QString& row : ours)
        if (!row.startsWith(QLatin1String("_:")) && !row.contains(QLatin1String("|address_")))
            oursPlain << row;
    EXPECT_EQ(oursPlain, theirs);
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
               "xex:t ex:p ex:o .\n");
    auto s = Loaded(file);
    EXPECT_EQ(s->Prefixes().Count(), 3);  // no default prefix
    EXPECT_EQ(s->Prefixes().IriOf(QStringLiteral("ex")), QStringLiteral("urn:x:"));
    EXPECT_EQ(s->ClassTypes(), (QStringList{"urn:x:Person", "urn:C"}));
    const QList<QStringList> rows = ReadAll(*s, QStringLiteral("S-P-O"));
    const QList<QStringList> expected = {
        // an object's prefixed name expands as the subject's does
        {"urn:x:s", "a", "urn:x:Person"},
        {"urn:s", "a", "urn:C"},
        {"urn:x:s", "rdf_type", "urn:x:C"},
        {"urn:x:s", "ex_name_en", "Bob"},
        {"urn:x:s", "ex_age", "5"},
        {"urn:x:bob", "ex_address_ex_city", "Paris"},
        // a prefix expands only at the start of a term
        {"xex:t", "ex_p", "urn:x:o"},
    };
    EXPECT_EQ(rows, expected);
    auto* table = s->Table();
    TRdfStatement q(table->Database(),
                    QStringLiteral("select object_datatype from t_spo where object='5' or object='Bob'"));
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
        EXPECT_EQ(testsupport::ExceptionMessage([&] { Loaded(dir.File(name)); }),
                  QStringLiteral("Not supported RDF format"));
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
