/*
 * Checks the free functions that take RDF text apart, and the prefix list, without loading an RDF
 * file. Most tests walk a table of input and expected output and print the input on failure, since
 * every row fails at the same source line. The order runs from file names and local names through
 * comment stripping and object terms to prefixes and IRI resolution. The tests share no state, so
 * each can run alone.
 */
#include <gtest/gtest.h>

#include "formats/rdf/URdfIri.h"
#include "formats/rdf/URdfTerms.h"
#include "tests/support/QtPrinters.h"

TEST(RdfTerms, SyntaxFollowsTheExtensionAlone) {
    // Case is folded, so "data.TTL" is turtle. Only the file name's own extension counts:
    // "dir.ttl/x.nq" gives nquads. An unknown or absent extension falls back to xml.
    const QList<QPair<QString, QString>> cases = {
        {"data.TTL", "turtle"}, {"a.n3", "n3"},         {"a.nt", "ntriples"},       {"a.ntriples", "ntriples"},
        {"a.nq", "nquads"},     {"a.owl", "xml"},       {"a.rdfs", "xml"},          {"data.txt", "xml"},
        {"noext", "xml"},       {"a.jsonld", "jsonld"}, {"a.json", "jsonld"},       {"a.trig", "trig"},
        {"a.xhtml", "rdfa"},    {"a.trix", "trix"},     {"dir.ttl/x.nq", "nquads"},
    };
    for (const auto& [file, syntax] : cases)
        EXPECT_EQ(GetRdfSyntaxName(file), syntax) << file.toStdString();
}

TEST(RdfTerms, LocalNames) {
    // A prefixed name keeps its prefix, joined by an underscore, and only the first colon changes:
    // "urn:isbn:123" becomes "urn_isbn:123". An empty prefix leaves no underscore, and an http IRI
    // is cut after its last "#" or "/".
    const QList<QPair<QString, QString>> cases = {
        {"foaf:name", "foaf_name"},
        {"@type", "type"},
        {"<http://xmlns.com/foaf/0.1/name>", "name"},
        {"http://example.org/ns#name", "name"},
        {"https://example.org/a/b", "b"},
        {":local", "local"},
        {"plain", "plain"},
        {"urn:isbn:123", "urn_isbn:123"},
    };
    for (const auto& [term, local] : cases)
        EXPECT_EQ(GetRdfLocalName(term), local) << term.toStdString();
    // Unlike the property names above, a class name loses its prefix: "schema:Person" gives
    // "Person", not "schema_Person".
    EXPECT_EQ(GetRdfClassLocalName(QStringLiteral("schema:Person")), QStringLiteral("Person"));
    EXPECT_EQ(GetRdfClassLocalName(QStringLiteral("http://schema.org/Person")), QStringLiteral("Person"));
    EXPECT_EQ(StripAngleBrackets(QStringLiteral("<g>")), QStringLiteral("g"));
    // Brackets come off only as a pair.
    EXPECT_EQ(StripAngleBrackets(QStringLiteral("<g")), QStringLiteral("<g"));
}

// A "#" starts a comment only outside IRIs and quoted literals.
TEST(RdfTerms, CommentsRespectLiteralsAndIris) {
    // The blanks before a removed comment go too. An escaped quote does not close its literal, nor
    // does a single quote inside a triple-quoted one.
    const QList<QPair<QString, QString>> cases = {
        {R"(ex:s ex:p "a # b" .  # note)", R"(ex:s ex:p "a # b" .)"},
        {R"(<http://x/ns#a> <http://x/ns#b> "c" . # note)", R"(<http://x/ns#a> <http://x/ns#b> "c" .)"},
        {R"(ex:s ex:p 'it''s # "q"' ;)", R"(ex:s ex:p 'it''s # "q"' ;)"},
        {R"(ex:s ex:p """long # "quoted" text""" .)", R"(ex:s ex:p """long # "quoted" text""" .)"},
        {R"(ex:s ex:p "esc \" # still inside" .)", R"(ex:s ex:p "esc \" # still inside" .)"},
        {"ex:s ex:p ex:o # comment ; with . marks", "ex:s ex:p ex:o"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(StripTrailingComment(line), expected) << line.toStdString();
}

TEST(RdfTerms, ObjectTerms) {
    struct Case {
        // Datatype stays as written, prefixed or in angle brackets; nothing expands it here.
        QString Term, Value, Datatype, Language;
        // Tells the empty literal, whose Value is also empty, from a term that is no literal.
        bool Literal;
    };
    // An "@" inside the quotes starts no language tag. The raw strings hand the backslash escapes
    // to the parser undecoded, and an unclosed literal runs to the end of the text.
    const QList<Case> cases = {
        {R"("Bob"@en)", "Bob", "", "en", true},
        {R"("5"^^xsd:int)", "5", "xsd:int", "", true},
        {R"("5"^^<http://www.w3.org/2001/XMLSchema#int>)", "5", "<http://www.w3.org/2001/XMLSchema#int>", "", true},
        {R"("bob@example.org")", "bob@example.org", "", "", true},
        {R"("a\"b\\c\u00E9\n")", "a\"b\\c\u00e9\n", "", "", true},
        {R"('single')", "single", "", "", true},
        {R"("""x "y" z""")", "x \"y\" z", "", "", true},
        {R"("")", "", "", "", true},
        {"ex:o", "ex:o", "", "", false},
        {"<mailto:a@b.org>", "<mailto:a@b.org>", "", "", false},
        {R"("unclosed)", "unclosed", "", "", true},
    };
    for (const auto& c : cases) {
        const TRdfObjectTerm t = ParseObjectTerm(c.Term);
        EXPECT_EQ(t.Value, c.Value) << c.Term.toStdString();
        EXPECT_EQ(t.Datatype, c.Datatype) << c.Term.toStdString();
        EXPECT_EQ(t.Language, c.Language) << c.Term.toStdString();
        EXPECT_EQ(t.Literal, c.Literal) << c.Term.toStdString();
    }
    // Commas inside quotes or angle brackets do not split, items are trimmed, and the trailing
    // comma adds no empty item.
    EXPECT_EQ(SplitObjectList(R"(ex:a, "b, c"@en ,<urn:x,y>, )"), (QStringList{"ex:a", R"("b, c"@en)", "<urn:x,y>"}));
}

TEST(RdfTerms, PrefixNamesCompareWithoutCase) {
    TRdfPrefixList list;
    list.Set(QStringLiteral("ex"), QStringLiteral("urn:a:"));
    // Replaces the IRI stored under "ex", so three calls leave two entries.
    list.Set(QStringLiteral("EX"), QStringLiteral("urn:b:"));
    list.Set(QStringLiteral("x"), QStringLiteral("urn:x:"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IriOf(QStringLiteral("Ex")), QStringLiteral("urn:b:"));
    // Setting a null IRI removes the entry.
    list.Set(QStringLiteral("ex"), QString());
    EXPECT_EQ(list.Count(), 1);
}

// The examples of RFC 3986 section 5.4 against its base, and the corner
// cases of an empty or relative base.
TEST(RdfTerms, RelativeReferencesResolveAsRfc3986Says) {
    // A relative path replaces the last segment, "d;p": "../g" merges to "/b/c/../g" and reduces
    // to "/b/g".
    const QString base = QStringLiteral("http://a/b/c/d;p?q");
    // Surplus ".." steps stop at the root, and dots after "?" or "#" are left alone. "http:g" has
    // a scheme, so it stays whole although the base shares that scheme.
    const QList<QPair<const char*, const char*>> cases = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
        {"http://x.org/a/./b/../c", "http://x.org/a/c"},
    };
    for (const auto& [reference, target] : cases)
        EXPECT_EQ(ResolveIri(base, QString::fromUtf8(reference)), QString::fromUtf8(target)) << reference;
    // With no base the reference comes back untouched, its dot segments included.
    EXPECT_EQ(ResolveIri(QString(), QStringLiteral("../rel")), QStringLiteral("../rel"));
    // A base with a host but no path gains the slash between them.
    EXPECT_EQ(ResolveIri(QStringLiteral("http://h.org"), QStringLiteral("x")), QStringLiteral("http://h.org/x"));
    EXPECT_EQ(ResolveIri(QStringLiteral("dir/doc"), QStringLiteral("x#f")), QStringLiteral("dir/x#f"));
    EXPECT_EQ(IriWithoutFragment(u"http://a/b#c"), u"http://a/b");
}
