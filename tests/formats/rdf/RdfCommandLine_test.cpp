/*
 * Runs the command-line converter on RDF sources and checks its exit code, the records it writes
 * and its log. A test puts the source into a temporary directory, names it in the keys built by
 * RdfSessionKeys and hands both to Convert, which writes the session, runs it and reads the
 * results back. The keys hold bare file names, so source, destination, session and log must share
 * that directory. Expected record counts are one higher than the log's total, because the header
 * is a record too.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "support/E2ESupport.h"
#include "tests/support/QtPrinters.h"

using testsupport::DataPath;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// The mode goes into the session unchecked, so tests can pass misspelt ones. An empty classType
// selects no class: the Relational tests then expect one record for each subject, 5 for
// library.ttl, against 2 with "ex:Book".
QList<QPair<QString, QString>> RdfSessionKeys(const QString& source, const QString& dest, const QString& mode,
                                              const QString& classType = QString()) {
    // The tests read column names from the first record, so the header must stay on. The quote is
    // needed because values hold the delimiter, such as the comma-joined dc_subject of book2.
    return {
        {"ConvertType", "FileToFile"}, {"SourceType", "Rdf"},       {"DestType", "Csv"},  {"SourceFile", source},
        {"RdfDataMode", mode},         {"RdfClassType", classType}, {"DestFile", dest},   {"Encoding", "UTF-8"},
        {"DestDelimiter", ","},        {"DestQuotedBy", "\""},      {"DestHeader", "-1"}, {"LoadRowsType", "All"},
        {"ErrorsToAllow", "50"},
    };
}

// Convert fills this by position, so the order of the members must match its return statement.
struct TRun {
    int ExitCode = -1;
    QStringList Records;  // JSON arrays, header first
    QString Log;
};

// The delimiter only tells the reader how to split the output and must agree with the
// DestDelimiter key: "\t" here where the session says "TAB". A failed run is returned like any
// other, so callers assert ExitCode first and print Log.
TRun Convert(const TempDir& dir, const QList<QPair<QString, QString>>& keys, const QString& delimiter = ",") {
    const QString session = dir.File(QStringLiteral("job.qlx"));
    e2e::WriteSession(session, keys);
    const QString log = dir.File(QStringLiteral("run.log"));
    // Tests call this repeatedly with one directory. Without the removal, a run that wrote no log
    // would be judged by the text of the run before it.
    QFile::remove(log);
    const auto r = e2e::Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    QString dest;
    for (const auto& kv : keys)
        if (kv.first == QLatin1String("DestFile"))
            dest = kv.second;
    return {r.ExitCode, e2e::CsvRecords(dir.File(dest), delimiter), e2e::Text(log)};
}

}  // namespace

TEST(RdfCommandLine, BothDataModesOfTurtle) {
    TempDir dir;
    QFile::copy(DataPath(QStringLiteral("rdf/library.ttl")), dir.File(QStringLiteral("library.ttl")));

    const TRun spo =
        Convert(dir, RdfSessionKeys(QStringLiteral("library.ttl"), QStringLiteral("spo.csv"), QStringLiteral("S-P-O")));
    ASSERT_EQ(spo.ExitCode, 0) << spo.Log.toStdString();
    // 19 statements and the header.
    ASSERT_EQ(spo.Records.size(), 20);
    EXPECT_EQ(spo.Records[0], QStringLiteral(R"(["subject", "predicate", "object"])"));
    EXPECT_EQ(spo.Records[2],
              QStringLiteral(R"(["http://example.org/library#book1", "dc_title_fr", "Les Misérables"])"));
    EXPECT_TRUE(spo.Log.contains(QStringLiteral("Total Convert Records: 19"))) << spo.Log.toStdString();

    const TRun books = Convert(dir, RdfSessionKeys(QStringLiteral("library.ttl"), QStringLiteral("books.csv"),
                                                   QStringLiteral("Relational"), QStringLiteral("ex:Book")));
    ASSERT_EQ(books.ExitCode, 0) << books.Log.toStdString();
    // The columns are the union over both books, so a book has "" where only the other has a
    // value. Those book1 fills come first; dc_title, dc_subject and ex_pages_1 follow for book2.
    // Its three subjects share one field, joined by commas.
    const QStringList expected = {
        // ex:pages comes with two datatypes, so it has two columns
        R"(["subject", "a", "dc_title_fr", "dc_title_en", "dc_creator", "ex_pages", "ex_note", "dc_title", "dc_subject", )"
        R"("ex_pages_1"])",
        R"(["http://example.org/library#book1", "http://example.org/library#Book", "Les Misérables", "The Wretched", )"
        R"("http://example.org/library#hugo", "1463", "Issue #1 of the series; \"annotated\"", "", "", ""])",
        R"(["http://example.org/library#book2", "http://example.org/library#Book", "", "", "", "", "", )"
        R"("Notre-Dame de Paris", "http://example.org/library#paris,http://example.org/library#gothic,)"
        R"(http://example.org/library#history", "940"])",
    };
    EXPECT_EQ(books.Records, expected);
}

TEST(RdfCommandLine, BothDataModesOfNQuadsToTsv) {
    TempDir dir;
    QFile::copy(DataPath(QStringLiteral("rdf/graphs.nq")), dir.File(QStringLiteral("graphs.nq")));
    auto keys = RdfSessionKeys(QStringLiteral("graphs.nq"), QStringLiteral("out.tsv"), QStringLiteral("S-P-O"));
    // Both keys change together with the delimiter passed to Convert; the other keys stay as for
    // CSV.
    e2e::Set(keys, QStringLiteral("DestType"), QStringLiteral("Tsv"));
    e2e::Set(keys, QStringLiteral("DestDelimiter"), QStringLiteral("TAB"));
    const TRun spo = Convert(dir, keys, QStringLiteral("\t"));
    ASSERT_EQ(spo.ExitCode, 0) << spo.Log.toStdString();
    ASSERT_EQ(spo.Records.size(), 7);
    EXPECT_EQ(spo.Records[0], QStringLiteral(R"(["subject", "predicate", "object", "graph_name"])"));

    // The same list is used again, so this run writes over out.tsv. The Relational header has no
    // graph_name column.
    e2e::Set(keys, QStringLiteral("RdfDataMode"), QStringLiteral("Relational"));
    const TRun rel = Convert(dir, keys, QStringLiteral("\t"));
    ASSERT_EQ(rel.ExitCode, 0) << rel.Log.toStdString();
    EXPECT_EQ(rel.Records.value(0), QStringLiteral(R"(["subject", "p", "name", "type", "count", "label"])"));
    EXPECT_EQ(rel.Records.size(), 5);  // s1, s2, _:b1, s3
}

// Every line of a generated N-Triples file becomes one record.
void ConvertGenerated(int lines) {
    // The ASSERT macros return from the function they stand in, so it must be void, and a failure
    // ends only this helper. The tests below therefore do nothing after calling it.
    TempDir dir;
    const QString file = dir.File(QStringLiteral("big.nt"));
    {
        // The inner scope closes the file before the converter, a separate process, opens it;
        // buffered lines could otherwise be absent.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 0; i < lines; ++i) {
            chunk += "<http://example.org/item/" + QByteArray::number(i) + "> <http://example.org/ns#p" +
                     QByteArray::number(i % 7) + "> \"value " + QByteArray::number(i) + " with, a comma\" .\n";
            // Writing out at about 1 MiB keeps memory small however many lines are asked for. What
            // is left after the loop is written below it.
            if (chunk.size() > 1 << 20) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    const TRun run =
        Convert(dir, RdfSessionKeys(QStringLiteral("big.nt"), QStringLiteral("big.csv"), QStringLiteral("S-P-O")));
    ASSERT_EQ(run.ExitCode, 0) << run.Log.toStdString();
    ASSERT_EQ(run.Records.size(), lines + 1);
    EXPECT_EQ(run.Records[1], QStringLiteral(R"(["http://example.org/item/0", "p0", "value 0 with, a comma"])"));
    // Both %1 take the first argument. For 25000 lines the last index is 24999, and 24999 % 7 is
    // 2, so the record ends with "p2" and "value 24999 with, a comma".
    EXPECT_EQ(run.Records.last(), QStringLiteral(R"(["http://example.org/item/%1", "p%2", "value %1 with, a comma"])")
                                      .arg(lines - 1)
                                      .arg((lines - 1) % 7));
}

TEST(RdfCommandLine, GeneratedNTriplesGivesOneRecordPerLine) { ConvertGenerated(25000); }

// A line takes about 91 bytes, so 270000 of them make some 24.5 million bytes. The separate suite
// name lets a test filter leave this run out.
TEST(RdfCommandLineSlow, TwentyFiveMegabytesOfNTriplesArePagedWithoutLoss) { ConvertGenerated(270000); }

// Every syntax converts in both data modes from the command line.
TEST(RdfCommandLine, AllSixSyntaxesInBothModes) {
    struct Case {
        QString Fixture, Name;
        int Statements, Subjects;
    };
    // library.ttl is copied under a second name to run the same content with the .n3 extension, so
    // both rows expect equal counts.
    const QList<Case> cases = {
        {"library.ttl", "library.ttl", 19, 5}, {"library.ttl", "library.n3", 19, 5},
        {"people.nt", "people.nt", 12, 3},     {"graphs.nq", "graphs.nq", 6, 4},
        {"people.rdf", "people.rdf", 7, 3},    {"people.jsonld", "people.jsonld", 9, 3},
    };
    TempDir dir;
    for (const Case& c : cases) {
        QFile::copy(DataPath(QStringLiteral("rdf/") + c.Fixture), dir.File(c.Name));
        for (const QString mode : {"S-P-O", "Relational"}) {
            const TRun run = Convert(dir, RdfSessionKeys(c.Name, QStringLiteral("out.csv"), mode));
            ASSERT_EQ(run.ExitCode, 0) << c.Name.toStdString() << run.Log.toStdString();
            // For people.nt this is 12 statements or 3 subjects, giving 13 or 4 records with the
            // header.
            const int expected = mode == QLatin1String("S-P-O") ? c.Statements : c.Subjects;
            EXPECT_EQ(run.Records.size(), expected + 1) << c.Name.toStdString() << " " << mode.toStdString();
            EXPECT_TRUE(run.Log.contains(QStringLiteral("Total Convert Records: %1").arg(expected)))
                << run.Log.toStdString();
        }
    }
}

// A literal reaches the destination as the source holds it, angle brackets
// included; an IRI object loses its brackets as before.
TEST(RdfCommandLine, LiteralsKeepAngleBrackets) {
    // Each source states the same two things: a literal "<b>" and an IRI urn:o. The RDF/XML one
    // writes &lt;b&gt; because a bare "<" would open a tag.
    const struct {
        const char* Name;
        QByteArray Text;
    } cases[] = {
        {"lit.nt", "<urn:s> <urn:p> \"<b>\" .\n<urn:s> <urn:q> <urn:o> .\n"},
        {"lit.nq", "<urn:s> <urn:p> \"<b>\" <urn:g> .\n<urn:s> <urn:q> <urn:o> <urn:g> .\n"},
        {"lit.ttl", "<urn:s> <urn:p> \"<b>\" ; <urn:q> <urn:o> .\n"},
        {"lit.rdf", "<r xmlns:ex=\"urn:\"><c about=\"urn:s\"><ex:p>&lt;b&gt;</ex:p><ex:q>urn:o</ex:q></c></r>\n"},
        {"lit.jsonld", "{\"@id\": \"urn:s\", \"p\": \"<b>\", \"q\": {\"@id\": \"urn:o\"}}\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        WriteBytes(dir.File(QLatin1String(c.Name)), c.Text);
        const TRun run =
            Convert(dir, RdfSessionKeys(QLatin1String(c.Name), QStringLiteral("out.csv"), QStringLiteral("S-P-O")));
        ASSERT_EQ(run.ExitCode, 0) << c.Name << run.Log.toStdString();
        ASSERT_EQ(run.Records.size(), 3) << c.Name;
        // The pattern starts at the comma before the object, so it does not depend on how the
        // predicate is spelt, and it stops before the bracket because N-Quads records go on with
        // the graph.
        EXPECT_TRUE(run.Records[1].contains(QStringLiteral(R"(, "<b>")")))
            << c.Name << " " << run.Records[1].toStdString();
        EXPECT_TRUE(run.Records[2].contains(QStringLiteral(R"(, "urn:o")")))
            << c.Name << " " << run.Records[2].toStdString();
    }
}

// A class named as sessions of JSON-LD files once saved it, by its local name,
// selects the one class of that name; so does its IRI.
TEST(RdfCommandLine, AJsonLdClassByItsLocalNameSelectsIt) {
    TempDir dir;
    QFile::copy(DataPath(QStringLiteral("rdf/people.jsonld")), dir.File(QStringLiteral("people.jsonld")));
    for (const QString& name : {QStringLiteral("Person"), QStringLiteral("http://schema.org/Person")}) {
        const TRun run = Convert(dir, RdfSessionKeys(QStringLiteral("people.jsonld"), QStringLiteral("out.csv"),
                                                     QStringLiteral("Relational"), name));
        ASSERT_EQ(run.ExitCode, 0) << run.Log.toStdString();
        // The header and one person. The file has three subjects, so a class name that selected
        // nothing in particular would give 4 records.
        ASSERT_EQ(run.Records.size(), 2) << name.toStdString();
        EXPECT_TRUE(run.Records[1].startsWith(QStringLiteral(R"(["http://example.org/people#alice")")))
            << run.Records[1].toStdString();
    }
}

// Exactly "S-P-O" gives one record per statement; any other mode (an empty
// one, a session without the key, another spelling) the Relational records,
// with a warning naming the mode.
TEST(RdfCommandLine, EveryModeButSpoReadsRelational) {
    TempDir dir;
    QFile::copy(DataPath(QStringLiteral("rdf/library.ttl")), dir.File(QStringLiteral("library.ttl")));
    // Choosing ex:Book keeps the modes apart by size: 3 records in Relational, 20 in S-P-O.
    const auto keys = [](const QString& mode) {
        return RdfSessionKeys(QStringLiteral("library.ttl"), QStringLiteral("out.csv"), mode,
                              QStringLiteral("ex:Book"));
    };
    const TRun relational = Convert(dir, keys(QStringLiteral("Relational")));
    ASSERT_EQ(relational.ExitCode, 0) << relational.Log.toStdString();
    ASSERT_EQ(relational.Records.size(), 3);
    // The exact spelling must leave no warning; this run is also the baseline for the loop below.
    EXPECT_FALSE(relational.Log.contains(QStringLiteral("RdfDataMode"))) << relational.Log.toStdString();
    const TRun spo = Convert(dir, keys(QStringLiteral("S-P-O")));
    ASSERT_EQ(spo.ExitCode, 0) << spo.Log.toStdString();
    EXPECT_EQ(spo.Records.size(), 20);

    auto withoutKey = keys(QString());
    withoutKey.removeIf([](const auto& kv) { return kv.first == QLatin1String("RdfDataMode"); });
    // The first of each pair is the mode the warning must quote. A missing key is reported like an
    // empty one, as "", and "relational" shows that case matters.
    const QList<QPair<QString, QList<QPair<QString, QString>>>> others = {
        {"relational", keys(QStringLiteral("relational"))},
        {"", keys(QString())},
        {"SPO", keys(QStringLiteral("SPO"))},
        {"", withoutKey},
    };
    for (const auto& [mode, session] : others) {
        const TRun run = Convert(dir, session);
        ASSERT_EQ(run.ExitCode, 0) << run.Log.toStdString();
        EXPECT_EQ(run.Records, relational.Records) << mode.toStdString();
        EXPECT_TRUE(
            run.Log.contains(QStringLiteral("[warn]\tRdfDataMode \"") + mode +
                             QStringLiteral("\" is not \"S-P-O\": the records are read in the Relational mode")))
            << run.Log.toStdString();
    }
}
