// The quick ways of reading N-Triples and Turtle against the general ones:
// terms taken where they stand in the line against copies of them, and pages
// of S-P-O records kept in memory against the SQLite table.
#include <gtest/gtest.h>

#include "formats/rdf/UNtLoader.h"
#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"
#include "formats/rdf/UTurtleParser.h"
#include "tests/formats/rdf/RdfTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

using namespace rdftest;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace rdfquick {

class PagedAbove {
public:
    explicit PagedAbove(qint64 bytes) { TRdfFileStruct::SetLoadWholeLimit(bytes); }
    ~PagedAbove() { TRdfFileStruct::SetLoadWholeLimit(TRdfFileStruct::DefaultLoadWholeLimit); }
};

const QString LongText = QString(20000, QLatin1Char('x')) + QStringLiteral("\\u00e9") + QString(5000, QChar(0x4E2D));

// Lines of one file each (as the loader hands them on: trimmed, no comment
// lines); each file goes through both ways, line by line.
const QList<QStringList>& TrickyFiles() {
    static const QList<QStringList> files = {
        // escapes: valid, surrogate code points (kept as written), beyond U+10FFFF
        {R"(<urn:s> <urn:p> "\u00e9\U0001F600\t\n\r\b\f\"\'\\" .)", R"(<urn:s> <urn:p> "\uD800 and \uDFFF" .)",
         R"(<urn:s> <urn:p> "\U00110000 \U0010FFFF \u0000" .)", R"(<urn:s> <urn:p> "\\u00e9 is no escape" .)"},
        // language tags and datatypes
        {R"(<urn:s> <http://x.org/ns#label> "a"@en .)", R"(<urn:s> <http://x.org/ns#label> "b"@en-GB-x-1 .)",
         R"(<urn:s> <http://x.org/ns#label> "c"^^<http://www.w3.org/2001/XMLSchema#string> .)",
         R"(<urn:s> <http://x.org/ns#label> ""@de .)", R"(<urn:s> <http://x.org/ns#label> "" .)"},
        // predicates of every shape, "type" among them, IRIs with escapes and beyond ASCII
        {R"(<urn:s> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <urn:C> .)", R"(<urn:s> <urn:x:type> <urn:D> .)",
         R"(<urn:s> <https://x.org/a/type> "<urn:E>" .)", R"(<urn:s> <http://x.org/type> "typed"^^<urn:t> .)",
         R"(<urn:s> <http://x.org/type> "tagged"@en .)", R"(<urn:s\u00e9> <urn:p\U0001F600> <urn:o\u0041> .)",
         QString::fromUtf8("<urn:s\xc3\xa9> <http://x.org/\xe4\xb8\xad#n\xc3\xa9> <urn:\xe4\xb8\xad> .")},
        // blank nodes as subjects and objects, folded into their parent
        {R"(<urn:s> <urn:ns#p> _:b1 .)", R"(_:b1 <urn:ns#q> "v" .)", R"(_:b1 <urn:ns#r> _:b2 .)",
         R"(_:b2 <urn:ns#t> "deep" .)", R"(<urn:s> <urn:ns#p> _:b1 .)", R"(_:b1.x <urn:ns#q> "dot" .)",
         R"(<urn:t> <urn:ns#q> "_:b1" .)"},
        // comments, blanks between terms, literals holding "#", "." and "<>"
        {"<urn:s>\t<urn:p>\t\"v\"\t. # a comment", R"(<urn:s> <urn:p> "a # b . c" .#)", R"(<urn:s><urn:p>"tight".)",
         R"(<urn:s> <urn:p> "<not an iri>" .)"},
        // a long literal and subjects that change and come back
        {QStringLiteral("<urn:a> <urn:p> \"") + LongText + QStringLiteral("\" ."), R"(<urn:b> <urn:p> "1" .)",
         R"(<urn:a> <urn:p> "2" .)"},
        // damaged lines: each file fails at its last line
        {R"(<urn:s> <urn:p> "v" .)", R"(<urn:s> <urn:p> "v")"},
        {R"(<urn:s> <urn:p> "open .)"},
        {R"(<urn:s> <urn:p> "a\qb" .)"},
        {R"(<urn:s> <urn:p> "a\u00zz" .)"},
        {R"(<urn:s> <urn:p> "v" . junk)"},
        {R"(<urn:s> ex:p "v" .)"},
        {R"(<urn:s> <urn:p> "v"@ .)"},
        {R"(<urn:s> <urn:p> "v"^^ex:t .)"},
        {R"(<urn:s> <urn:p> <urn:a b> .)"},
        {R"(<urn:s> <urn:p> 'single' .)"},
        {R"(<urn:s> <urn:p> "v" <urn:g> .)"},
        {R"(<urn:s> <urn:p> _: .)"},
        {R"(<urn:s> <urn:p> .)"},
        {R"(<urn:s> <urn:p> "v" # no dot)"},
    };
    return files;
}

struct TLoadResult {
    QList<QStringList> Rows;  // every column of t_spo
    QStringList ClassTypes;
    QString Error;
};

TLoadResult LoadLines(const QStringList& lines, bool quick) {
    TRdfPrefixList prefixes;
    TRdfClassTypeList classTypes;
    TRdfTripleTable table;
    TNtLoader loader(QStringLiteral("lines.nt"));
    loader.Attach(&prefixes, &classTypes, &table, true);
    TLoadResult result;
    result.Error = testsupport::ExceptionMessage([&] {
        for (const QString& line : lines)
            quick ? loader.ParseLine(line) : loader.ParseLineTerms(line);
    });
    table.Flush();
    TRdfStatement q(table.Database(), QStringLiteral("select * from t_spo order by rowid"));
    QStringList values;
    while (q.Step()) {
        q.ReadRow(values);
        result.Rows << values;
    }
    result.ClassTypes = classTypes.Items();
    return result;
}

QByteArray FileText(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toUtf8() + '\n'; }

}  // namespace rdfquick

using namespace rdfquick;

// The terms the parser finds where they stand are the terms it copies, and
// both ways refuse the same lines.
TEST(RdfQuickPaths, TermSpansAreTheCopiedTerms) {
    for (const QStringList& file : TrickyFiles()) {
        for (const QString& line : file) {
            for (const bool quads : {false, true}) {
                QStringList terms;
                const QString error = ParseNTriplesLine(line, quads, terms);
                TNTriplesTermSpans spans;
                const bool ok = ScanNTriplesLine(line, quads, spans);
                EXPECT_EQ(ok, error.isEmpty()) << line.left(200).toStdString();
                QStringList spanned;
                for (int i = 0; ok && i < spans.Count; ++i)
                    spanned << line.mid(spans.From[i], spans.To[i] - spans.From[i]);
                EXPECT_EQ(spanned, terms) << line.left(200).toStdString();
            }
        }
    }
}

// Every statement, class type and error message of the quick way is that of
// the general way, the datatype included.
TEST(RdfQuickPaths, NTriplesLinesGiveWhatTheGeneralWayGives) {
    int failing = 0;
    for (const QStringList& file : TrickyFiles()) {
        const TLoadResult general = LoadLines(file, false);
        const TLoadResult quick = LoadLines(file, true);
        const std::string name = file.last().left(100).toStdString();
        EXPECT_EQ(quick.Rows, general.Rows) << name;
        EXPECT_EQ(quick.ClassTypes, general.ClassTypes) << name;
        EXPECT_EQ(quick.Error, general.Error) << name;
        if (general.Error != QLatin1String("(no exception)")) {
            ++failing;
            EXPECT_TRUE(
                general.Error.startsWith(QLatin1String("N-Triples syntax error at line 0 of lines.nt, column ")))
                << general.Error.toStdString();
        }
    }
    EXPECT_EQ(failing, 14);
    // a few values written out
    const TLoadResult escapes = LoadLines(TrickyFiles()[0], true);
    ASSERT_EQ(escapes.Rows.size(), 4);
    EXPECT_EQ(escapes.Rows[0][2], QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80\t\n\r\b\f\"'\\"));
    EXPECT_EQ(escapes.Rows[1][2], QStringLiteral("\\uD800 and \\uDFFF"));
    EXPECT_EQ(escapes.Rows[3][2], QStringLiteral("\\u00e9 is no escape"));
    const TLoadResult tags = LoadLines(TrickyFiles()[1], true);
    ASSERT_EQ(tags.Rows.size(), 5);
    EXPECT_EQ(tags.Rows[1], (QStringList{"urn:s", "label_en-GB-x-1", "b", "", "en-GB-x-1"}));
    EXPECT_EQ(tags.Rows[2][4], QStringLiteral("http://www.w3.org/2001/XMLSchema#string"));
    const TLoadResult types = LoadLines(TrickyFiles()[2], true);
    EXPECT_EQ(types.ClassTypes, (QStringList{"urn:C", "urn:E"}));
}

// Pages kept in memory give the records the database gives for the whole
// file, for every syntax read line by line; previews and jumps too.
TEST(RdfQuickPaths, PagesInMemoryGiveTheRecordsOfTheDatabase) {
    QStringList nt;
    for (int i = 0; i < 6; ++i)
        for (const QString& line : TrickyFiles()[i])
            nt << line;
    for (int i = 0; i < 2500; ++i)
        nt << QStringLiteral("<urn:s%1> <urn:ns#p%2> \"v%3\"@en .").arg(i / 7).arg(i % 7).arg(i);
    QStringList nq = {R"(<urn:s> <urn:p> "v" <urn:g> .)", R"(<urn:s> <urn:p> "w" .)",
                      R"(_:b <urn:p> "\u00e9"@fr <urn:g2> .)"};
    for (int i = 0; i < 1500; ++i)
        nq << QStringLiteral("<urn:s%1> <urn:ns#p> <urn:o%2> <urn:g%3> .").arg(i).arg(i).arg(i % 3);
    QStringList ttl = {"@prefix ex: <urn:x:> .", "ex:s ex:p \"1\" ; ex:q [ ex:r \"2\" ] .", "@prefix ex: <urn:y:> .",
                       "ex:s ex:p \"3\" .", "<urn:s> a ex:C ."};
    for (int i = 0; i < 800; ++i)
        ttl << QStringLiteral("ex:s%1 ex:p \"\"\"long\n%2\"\"\" ; ex:q ex:o%2, %2 .").arg(i / 3).arg(i);
    TempDir dir;
    const QList<QPair<QString, QByteArray>> files = {
        {"tricky.nt", FileText(nt)}, {"graphs.nq", FileText(nq)}, {"prefixes.ttl", FileText(ttl)}};
    for (const auto& [name, text] : files) {
        const QString file = dir.File(name);
        WriteBytes(file, text);
        TRdfFileStructCache::Clear();
        auto whole = Loaded(file);
        ASSERT_TRUE(whole->LoadWhole());
        const QList<QStringList> expected = ReadAll(*whole, QStringLiteral("S-P-O"));
        whole->OpenPage(25);
        const QList<QStringList> preview = whole->Rows();
        PagedAbove small(64);
        auto paged = Loaded(file);
        ASSERT_FALSE(paged->LoadWhole());
        ASSERT_TRUE(paged->Table()->PageInMemory());
        paged->OpenPage(25);
        EXPECT_EQ(paged->Rows(), preview) << name.toStdString();
        EXPECT_EQ(ReadAll(*paged, QStringLiteral("S-P-O")), expected) << name.toStdString();
        // a second pass starts over from the first page
        EXPECT_EQ(ReadAll(*paged, QStringLiteral("S-P-O")), expected) << name.toStdString();
        paged->GotoRow(1234);
        QStringList values;
        paged->ReadRowValues(values);
        EXPECT_EQ(values, expected.value(1234)) << name.toStdString();
        // Relational mode and back
        EXPECT_EQ(ReadAll(*paged, QStringLiteral("Relational")), ReadAll(*whole, QStringLiteral("Relational")));
        EXPECT_EQ(ReadAll(*paged, QStringLiteral("S-P-O")), expected) << name.toStdString();
        EXPECT_EQ(paged->ClassTypes(), whole->ClassTypes());
    }
}

// A value that does not survive UTF-8 (a lone surrogate in a UTF-16 file)
// comes out of a page in memory as it comes out of the database.
TEST(RdfQuickPaths, PagesInMemoryStoreAsTheDatabaseDoes) {
    TempDir dir;
    QString text = QStringLiteral("<urn:s> <urn:p> \"a") + QChar(0xD800) + QStringLiteral("b\" .\n");
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("<urn:s> <urn:p> \"pair ") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("\" .\n");
    const QString file = dir.File(QStringLiteral("utf16.nt"));
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    WriteBytes(file, bytes);
    auto whole = Loaded(file);
    const QList<QStringList> expected = ReadAll(*whole, QStringLiteral("S-P-O"));
    ASSERT_EQ(expected.size(), 51);
    EXPECT_FALSE(expected[0][2].contains(QChar(0xD800)));
    PagedAbove small(64);
    TRdfFileStructCache::Clear();
    auto paged = Loaded(file);
    EXPECT_EQ(ReadAll(*paged, QStringLiteral("S-P-O")), expected);
}

// A prefix set again changes the subjects after it, even the same prefixed name.
TEST(RdfQuickPaths, TurtleSubjectsFollowPrefixesSetAgain) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("again.ttl"));
    WriteBytes(file,
               "@prefix ex: <urn:a:> .\n"
               "ex:s ex:p \"1\" ; ex:q \"2\" .\n"
               "@prefix ex: <urn:b:> .\n"
               "ex:s ex:p \"3\" .\n"
               "PREFIX ex: <urn:c:>\n"
               "ex:s ex:p \"4\" .\n"
               "<urn:d:s> ex:p \"5\" .\n"
               "ex:s ex:p \"6\" .\n");
    auto s = Loaded(file);
    const QList<QStringList> expected = {{"urn:a:s", "ex_p", "1"}, {"urn:a:s", "ex_q", "2"}, {"urn:b:s", "ex_p", "3"},
                                         {"urn:c:s", "ex_p", "4"}, {"urn:d:s", "ex_p", "5"}, {"urn:c:s", "ex_p", "6"}};
    EXPECT_EQ(ReadAll(*s, QStringLiteral("S-P-O")), expected);
}
