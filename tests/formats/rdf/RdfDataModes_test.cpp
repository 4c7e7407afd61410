/*
 * Checks how loaded RDF files are read back, as single statements (S-P-O) or as one record per
 * subject (Relational). The tests write a small file into a temporary directory, load it, pick a
 * mode and class type, then compare rows, column names and totals with literal expectations. Three
 * things are shared by the whole process and outlive a test: the load-whole limit, the structure
 * cache and the debug log. So the limit is restored by a guard object, the cache is cleared around
 * its test, and the log is read from a remembered position. Two tests also query the SQLite
 * database behind a file to see whether the t_group table exists.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "formats/rdf/URdfDataModeStrategy.h"
#include "formats/rdf/URdfTripleTable.h"
#include "framework/core/UDebugHelper.h"
#include "framework/core/UMemoryLogAppender.h"
#include "tests/formats/rdf/RdfTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

using namespace rdftest;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Lowers the size up to which files load whole, for one test.
class SmallPages {
public:
    // The limit is static and not tied to one structure, so the guard has to be created before the
    // file under test is loaded.
    explicit SmallPages(qint64 bytes) { TRdfFileStruct::SetLoadWholeLimit(bytes); }
    // The destructor also runs when an ASSERT leaves the test early, so a failure cannot leak the
    // small limit into later tests. It restores the default, not the previous value, so an inner
    // guard would end the effect of an outer one.
    ~SmallPages() { TRdfFileStruct::SetLoadWholeLimit(TRdfFileStruct::DefaultLoadWholeLimit); }
};

QByteArray NTriplesLines(int count, int subjects = 0) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const int subject = subjects > 0 ? i % subjects : i;
        // qMax keeps the division valid when subjects is 0; the predicate number is then i itself.
        text += "<urn:s" + QByteArray::number(subject) + "> <urn:ns#p" + QByteArray::number(i / qMax(1, subjects)) +
                "> \"v" + QByteArray::number(i) + "\" .\n";
    }
    return text;
}

}  // namespace

// Covers the basic record shape: repeated values joined in one cell, missing ones left empty, and
// columns that depend on the class filter.
TEST(RdfDataModes, RelationalGroupsValuesPerSubject) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("people.nt"));
    WriteBytes(file,
               "<urn:alice> <urn:ns#type> <urn:ns#Person> .\n"
               "<urn:alice> <urn:ns#name> \"Alice\" .\n"
               "<urn:alice> <urn:ns#knows> <urn:bob> .\n"
               "<urn:alice> <urn:ns#knows> <urn:carol> .\n"
               "<urn:rex> <urn:ns#type> <urn:ns#Dog> .\n"
               "<urn:rex> <urn:ns#name> \"Rex\" .\n"
               "<urn:rex> <urn:ns#from> <urn:kennel> .\n"
               "<urn:bob> <urn:ns#name> \"Bob\" .\n");
    auto s = Loaded(file);
    // Classes come in the order of their first use in the file; bob has no type statement and adds
    // none.
    EXPECT_EQ(s->ClassTypes(), (QStringList{"urn:ns#Person", "urn:ns#Dog"}));

    // Two knows statements share a cell, joined by a comma in file order. The filter also narrows
    // the columns: from is used by rex alone, so it is absent here and appears in the unfiltered
    // read below.
    EXPECT_EQ(ReadAll(*s, QStringLiteral("Relational"), QStringLiteral("urn:ns#Person")),
              (QList<QStringList>{{"urn:alice", "urn:ns#Person", "Alice", "urn:bob,urn:carol"}}));
    EXPECT_EQ(s->DisplayNames(), (QStringList{"subject", "type", "name", "knows"}));
    EXPECT_EQ(s->GetTotalRows(), 1);

    const QList<QStringList> all = ReadAll(*s, QStringLiteral("Relational"));
    EXPECT_EQ(s->DisplayNames(), (QStringList{"subject", "type", "name", "knows", "from"}));
    // The unfiltered read keeps subjects without a type, so bob has an empty type cell instead of
    // being left out.
    const QList<QStringList> expected = {
        {"urn:alice", "urn:ns#Person", "Alice", "urn:bob,urn:carol", ""},
        {"urn:rex", "urn:ns#Dog", "Rex", "", "urn:kennel"},
        {"urn:bob", "", "Bob", "", ""},
    };
    EXPECT_EQ(all, expected);
    EXPECT_EQ(s->GetTotalRows(), 3);
    // The argument is the number of rows wanted: 2 gives the first two records, and 20 is more
    // than the file holds and gives all three.
    s->OpenPage(2);
    EXPECT_EQ(s->Rows(), expected.mid(0, 2));
    s->OpenPage(20);
    EXPECT_EQ(s->Rows().size(), 3);
    // The alias must be usable as an SQL name. The word from is reserved in SQL and gets the
    // prefix as_, while "-" and "." turn into "_".
    EXPECT_EQ(TRelationalStrategy::GetColumnAlias(QStringLiteral("urn:ns#from")), QStringLiteral("as_from"));
    EXPECT_EQ(TRelationalStrategy::GetColumnAlias(QStringLiteral("urn:ns#date-of.birth")),
              QStringLiteral("date_of_birth"));
}

// Filters and predicates are values, never SQL: a quote in either is plain text.
// A file that keeps each subject's statements together is read one subject
// at a time; one that spreads them is joined over the whole table, and the log
// says so. Both give the same records: values in the file's order (an empty
// literal too), subjects in the order of their first statement.
TEST(RdfDataModes, RelationalRecordsWhetherSubjectsAreTogetherOrSpread) {
    TempDir dir;
    const QByteArray together =
        "<urn:a> <urn:ns#type> <urn:ns#T> .\n"
        "<urn:a> <urn:ns#p> \"1\" .\n"
        "<urn:a> <urn:ns#p> \"\" .\n"
        "<urn:a> <urn:ns#q> \"x\"@en .\n"
        "<urn:b> <urn:ns#q> \"y\"@en .\n"
        "<urn:b> <urn:ns#q> \"z\"@en .\n"
        "<urn:c> <urn:ns#type> <urn:ns#T> .\n"
        "<urn:c> <urn:ns#p> \"3\"^^<urn:ns#int> .\n";
    // The same eight statements in another order. Subjects still first appear as a, b, c and
    // columns as type, p, q_en, p_1, so one expectation serves both files; a reordering that
    // changes either would need its own.
    const QByteArray spread =
        "<urn:a> <urn:ns#type> <urn:ns#T> .\n"
        "<urn:a> <urn:ns#p> \"1\" .\n"
        "<urn:b> <urn:ns#q> \"y\"@en .\n"
        "<urn:c> <urn:ns#type> <urn:ns#T> .\n"
        "<urn:a> <urn:ns#p> \"\" .\n"
        "<urn:b> <urn:ns#q> \"z\"@en .\n"
        "<urn:a> <urn:ns#q> \"x\"@en .\n"
        "<urn:c> <urn:ns#p> \"3\"^^<urn:ns#int> .\n";
    // The cell "1," is the value 1 followed by the empty literal, which still adds its comma. The
    // value 3 has a datatype, so it goes to p_1 and leaves c's p cell empty.
    const QList<QStringList> expected = {
        {"urn:a", "urn:ns#T", "1,", "x", ""}, {"urn:b", "", "", "y,z", ""}, {"urn:c", "urn:ns#T", "", "", "3"}};
    int n = 0;
    for (const QByteArray& text : {together, spread}) {
        const QString file = dir.File(QStringLiteral("f%1.nt").arg(++n));
        WriteBytes(file, text);
        // The log keeps the lines of earlier tests, so its length is taken before loading and just
        // the lines added since are searched.
        const int before = int(TDebugHelper::DebugLog()->Lines().size());
        auto s = Loaded(file);
        EXPECT_EQ(ReadAll(*s, QStringLiteral("Relational")), expected) << n;
        EXPECT_EQ(s->DisplayNames(), (QStringList{"subject", "type", "p", "q_en", "p_1"})) << n;
        const QStringList log = TDebugHelper::DebugLog()->Lines().mid(before);
        const bool noted = !log.filter(QStringLiteral("holds the whole table")).isEmpty();
        // The note must appear for the spread file and must be absent for the other, so both
        // directions are checked.
        EXPECT_EQ(noted, text == spread) << n;
        // Subject b has no type and drops out. The rows can be compared with the full ones because
        // a and c between them use all the columns.
        EXPECT_EQ(ReadAll(*s, QStringLiteral("Relational"), QStringLiteral("urn:ns#T")),
                  (QList<QStringList>{expected[0], expected[2]}))
            << n;
        EXPECT_EQ(s->GetTotalRows(), 2) << n;
        s->SetDataMode(QStringLiteral("Relational"));
        // An empty class type means no filter, so b is back in the page after the filtered read
        // above.
        s->SetClassType(QString());
        s->OpenPage(2);
        EXPECT_EQ(s->Rows(), expected.mid(0, 2)) << n;
    }
}

// Puts quotes in a class IRI, a predicate and a literal; the literal also carries a complete SQL
// statement that would drop t_spo if it were run as text.
TEST(RdfDataModes, ClassFilterAndPredicatesWithQuotes) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("quotes.nt"));
    WriteBytes(file,
               "<urn:a> <urn:ns#type> <urn:ns#Robot's> .\n"
               "<urn:a> <urn:ns#it's> \"x'); drop table t_spo; --\" .\n"
               "<urn:b> <urn:ns#type> <urn:ns#Other> .\n");
    auto s = Loaded(file);
    const QString filter = QStringLiteral("urn:ns#Robot's");
    EXPECT_EQ(ReadAll(*s, QStringLiteral("Relational"), filter),
              (QList<QStringList>{{"urn:a", filter, "x'); drop table t_spo; --"}}));
    // The column name is the part of the predicate after "#", with its quote kept.
    EXPECT_EQ(s->DisplayNames(), (QStringList{"subject", "type", "it's"}));
    EXPECT_EQ(s->GetTotalRows(), 1);
    // Reading the three statements again after the filtered query shows that t_spo is still there
    // and complete.
    EXPECT_EQ(ReadAll(*s, QStringLiteral("S-P-O")).size(), 3);
}

// More predicates than a join per predicate allows: one row per subject.
TEST(RdfDataModes, HundredPredicates) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("wide.nt"));
    // 300 lines over 3 subjects give each subject p0 to p99 once. The subjects alternate line by
    // line, so their statements are spread over the file.
    WriteBytes(file, NTriplesLines(300, 3));
    auto s = Loaded(file);
    const QList<QStringList> rows = ReadAll(*s, QStringLiteral("Relational"));
    // One subject column plus 100 predicates; there is no type statement and so no type column. It
    // is an ASSERT because the next line reads index 100.
    ASSERT_EQ(s->DisplayNames().size(), 101);
    EXPECT_EQ(s->DisplayNames()[100], QStringLiteral("p99"));
    ASSERT_EQ(rows.size(), 3);
    for (int subject = 0; subject < 3; ++subject) {
        ASSERT_EQ(rows[subject].size(), 101);
        EXPECT_EQ(rows[subject][0], QStringLiteral("urn:s%1").arg(subject));
        // Inverts the numbering of NTriplesLines: predicate p of a subject was written by line p *
        // 3 + subject. For p = 99 and subject 2 that is v299, the last line.
        for (int p = 0; p < 100; ++p)
            ASSERT_EQ(rows[subject][p + 1], QStringLiteral("v%1").arg(p * 3 + subject));
    }
}

// Two datatypes of one predicate give two columns, named p and p_1, and still
// one record per subject; names that repeat get _1, _2, ...
TEST(RdfDataModes, RepeatedColumnNames) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("names.nq"));
    WriteBytes(file,
               "<urn:s> <urn:a#name> \"x\" <urn:g> .\n"
               "<urn:s> <urn:b#name> \"y\" <urn:g> .\n"
               "<urn:s> <urn:c#name> \"z\" <urn:g> .\n"
               "<urn:s> <urn:a#size> \"5\"^^<urn:int> <urn:g> .\n"
               "<urn:s> <urn:a#size> \"big\" <urn:g> .\n"
               "<urn:t> <urn:a#size> \"7\"^^<urn:int> <urn:g> .\n");
    auto s = Loaded(file);
    const QList<QStringList> rows = ReadAll(*s, QStringLiteral("Relational"));
    // The first column to use a name keeps it plain. The integer size comes before the plain one
    // in the file, so it is size and the text value "big" falls under size_1; t's 7 is an integer
    // and lands in size too.
    EXPECT_EQ(s->DisplayNames(), (QStringList{"subject", "name", "name_1", "name_2", "size", "size_1"}));
    EXPECT_EQ(rows, (QList<QStringList>{{"urn:s", "x", "y", "z", "5", "big"}, {"urn:t", "", "", "", "7", ""}}));
}

// Subjects spread over the file are grouped in t_group, which lives from
// OpenAll to Close only. A subject's values of one predicate in two graphs
// make one record.
TEST(RdfDataModes, GroupedTableLivesWhileRecordsAreOpen) {
    TempDir dir;
    const QString file = dir.File(QStringLiteral("graphs.nq"));
    WriteBytes(file,
               "<urn:a> <urn:ns#p> \"1\" <urn:g1> .\n"
               "<urn:b> <urn:ns#p> \"2\" <urn:g1> .\n"
               "<urn:a> <urn:ns#p> \"3\" <urn:g2> .\n"
               "<urn:b> <urn:ns#type> <urn:ns#T> <urn:g2> .\n");
    auto s = Loaded(file);
    // Counts t_group in the catalogue of the database that holds this file's statements: 1 while
    // the table exists, else 0. A count query yields one row even when nothing matches, so a
    // single Step is enough.
    const auto groupedTables = [&s] {
        TRdfStatement query(s->Table()->Database(),
                            QStringLiteral("select count(*) from sqlite_master where name='t_group'"));
        query.Step();
        return query.Int(0);
    };
    // The values 1 and 3 of a come from g1 and g2 and share one cell; b takes its value from g1
    // and its type from g2.
    const QList<QStringList> all = {{"urn:a", "1,3", ""}, {"urn:b", "2", "urn:ns#T"}};
    s->SetDataMode(QStringLiteral("Relational"));
    s->SetClassType(QString());
    // A page is served without creating t_group, although the subjects are spread.
    s->OpenPage(1);
    EXPECT_EQ(s->Rows(), all.mid(0, 1));
    EXPECT_EQ(groupedTables(), 0);
    s->OpenAll();
    EXPECT_EQ(groupedTables(), 1);
    QStringList values;
    // Right after OpenAll the first record is current, so it can be read without moving on.
    s->ReadRowValues(values);
    EXPECT_EQ(values, all[0]);
    s->Close();
    EXPECT_EQ(groupedTables(), 0);
    // A full read after Close has to group the subjects afresh, and the count below shows that it
    // leaves no table behind either.
    EXPECT_EQ(ReadAll(*s, QStringLiteral("Relational")), all);
    EXPECT_EQ(ReadAll(*s, QStringLiteral("Relational"), QStringLiteral("urn:ns#T")), all.mid(1));
    EXPECT_EQ(groupedTables(), 0);
}

// A paged file delivers every statement once, across page edges, also when a
// page holds nothing but comments.
TEST(RdfDataModes, PagingDeliversEveryRowOnce) {
    TempDir dir;
    const QString nt = dir.File(QStringLiteral("paged.nt"));
    QByteArray text = NTriplesLines(2500, 2500);
    // The search text includes the closing ">", so it finds subject 1000 exactly. The 1200 comment
    // lines go between v999 and v1000, which leaves the values in order but shifts line numbers
    // away from row numbers.
    text.insert(text.indexOf("<urn:s1000>"), QByteArray("# comment\n").repeated(1200));
    WriteBytes(nt, text);
    QStringList ttlLines{QStringLiteral("@prefix ex: <urn:ex:> .")};
    // One arg call fills all three %1 markers. Each pass adds two text lines and two statements,
    // so the file has 901 lines and 900 statements.
    for (int i = 0; i < 450; ++i)
        ttlLines << QStringLiteral("ex:s%1 ex:p \"v%1\" ;\n    ex:q ex:o%1 .").arg(i);
    const QString ttl = dir.File(QStringLiteral("paged.ttl"));
    WriteBytes(ttl, ttlLines.join(QLatin1Char('\n')).toUtf8());
    // the same with a last statement that has no closing "."
    ttlLines << QStringLiteral("ex:unfinished ex:p \"never stored\" ;");
    const QString unfinished = dir.File(QStringLiteral("unfinished.ttl"));
    WriteBytes(unfinished, ttlLines.join(QLatin1Char('\n')).toUtf8());

    // The limit of 100 bytes is far below the size of these files, so they are read in pages. The
    // guard stays in force for all three files loaded below.
    SmallPages pages(100);
    auto s = Loaded(nt);
    EXPECT_FALSE(s->LoadWhole());
    s->SetDataMode(QStringLiteral("S-P-O"));
    EXPECT_TRUE(s->IsTotalEstimated());
    // 2500 statements plus 1200 comment lines: the estimate counts lines without parsing them, so
    // it exceeds the 2500 rows really delivered.
    EXPECT_EQ(s->GetTotalRows(), 3700);  // the line count
    const QList<QStringList> rows = ReadAll(*s, QStringLiteral("S-P-O"));
    ASSERT_EQ(rows.size(), 2500);
    // Row i must hold value i, which catches a lost, repeated or reordered row at a page edge at
    // the first place it happens.
    for (int i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i][2], QStringLiteral("v%1").arg(i));
    // Row numbers start at 0 and count statements, not lines: row 1500 holds v1500 although the
    // comments push it to a much later line.
    s->GotoRow(1500);
    QStringList values;
    s->ReadRowValues(values);
    EXPECT_EQ(values.value(2), QStringLiteral("v1500"));
    // Going past the end raises no error; it leaves the structure with no further rows.
    s->GotoRow(99999);
    EXPECT_FALSE(s->HasMore());

    // Relational mode reads the whole file, never one page of it.
    const QList<QStringList> subjects = ReadAll(*s, QStringLiteral("Relational"));
    EXPECT_EQ(subjects.size(), 2500);
    // In this mode the total is the number of subjects, not the line estimate of 3700.
    EXPECT_EQ(s->GetTotalRows(), 2500);

    auto t = Loaded(ttl);
    QList<QStringList> trows = ReadAll(*t, QStringLiteral("S-P-O"));
    ASSERT_EQ(trows.size(), 900);
    // a second pass starts at the first page, clean: the unfinished statement joins nothing
    trows = ReadAll(*t, QStringLiteral("S-P-O"));
    ASSERT_EQ(trows.size(), 900);
    // The subject's prefix is expanded to its IRI, while the predicate keeps the prefix and joins
    // it with "_".
    EXPECT_EQ(trows[0], (QStringList{"urn:ex:s0", "ex_p", "v0"}));
    // Each subject gives two neighbouring rows, its p value at 2 * i and its q object at 2 * i +
    // 1.
    for (int i = 0; i < 450; ++i) {
        ASSERT_EQ(trows[2 * i][2], QStringLiteral("v%1").arg(i));
        ASSERT_EQ(trows[2 * i + 1][2], QStringLiteral("urn:ex:o%1").arg(i));
    }

    // The unfinished statement is reported when the last page is read, never
    // dropped, on every pass.
    auto u = Loaded(unfinished);
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(testsupport::ExceptionMessage([&] { ReadAll(*u, QStringLiteral("S-P-O")); }),
                  QStringLiteral("Turtle syntax error at line 902, column 37 of ") + unfinished +
                      QStringLiteral(": \".\" expected, found the end of the statement"));
}

// Follows one file through the cache: reused while unchanged, loaded anew once changed, and
// dropped when newer files fill the cache.
TEST(RdfDataModes, CacheReloadsChangedFilesAndKeepsTwentyOne) {
    TempDir dir;
    // Entries left by earlier tests would count towards the limit and spoil the exact numbers
    // below.
    TRdfFileStructCache::Clear();
    const QString file = dir.File(QStringLiteral("c.nt"));
    WriteBytes(file, NTriplesLines(3));
    auto first = TRdfFileStructCache::GetFileStruct(file);
    EXPECT_EQ(TRdfFileStructCache::GetFileStruct(file), first);
    WriteBytes(file, NTriplesLines(5));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Both writes can fall within the resolution of file times, so the modification time is moved
    // 10 seconds ahead to make the change certain to show. The file has to be open for setFileTime
    // to work.
    f.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    f.close();
    auto second = TRdfFileStructCache::GetFileStruct(file);
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadAll(*second, QStringLiteral("S-P-O")).size(), 5);
    EXPECT_EQ(ReadAll(*first, QStringLiteral("S-P-O")).size(), 3);  // a holder keeps its structure

    // With c.nt these make 22 files, one more than the cache holds, so c.nt as the oldest entry is
    // the one to go.
    for (int i = 0; i < 21; ++i) {
        const QString other = dir.File(QStringLiteral("o%1.nt").arg(i));
        WriteBytes(other, NTriplesLines(1));
        TRdfFileStructCache::GetFileStruct(other);
    }
    EXPECT_EQ(TRdfFileStructCache::Count(), 21);
    // The evicted structure is still held by second, so the reloaded one cannot reuse its address
    // and the comparison is reliable.
    EXPECT_NE(TRdfFileStructCache::GetFileStruct(file), second);  // evicted, loaded again

    // a failed reload keeps nothing
    WriteBytes(dir.File(QStringLiteral("bad.trig")), "x");
    EXPECT_EQ(testsupport::ExceptionMessage(
                  [&] { TRdfFileStructCache::GetFileStruct(dir.File(QStringLiteral("bad.trig"))); }),
              QStringLiteral("Not supported RDF format"));
    // The cache outlives the test, so entries for its temporary files are not left to the next
    // one.
    TRdfFileStructCache::Clear();
}

// The Relational strategy groups a subject's values itself: from one ordered
// pass over t_spo when each subject's statements stand together, else in
// t_group. Its pages and its open records are the same either way.
TEST(RdfDataModes, RelationalStrategyGroupsWithoutATableWhenSubjectsStandTogether) {
    TempDir dir;
    const QString together = dir.File(QStringLiteral("together.nt"));
    WriteBytes(together,
               "<urn:a> <urn:ns#p> \"1\" .\n<urn:a> <urn:ns#p> \"3\" .\n"
               "<urn:b> <urn:ns#p> \"2\" .\n<urn:b> <urn:ns#q> \"x\" .\n");
    const QString spread = dir.File(QStringLiteral("spread.nt"));
    WriteBytes(spread,
               "<urn:a> <urn:ns#p> \"1\" .\n<urn:b> <urn:ns#p> \"2\" .\n"
               "<urn:a> <urn:ns#p> \"3\" .\n<urn:b> <urn:ns#q> \"x\" .\n");
    const QList<QStringList> expected = {{"urn:a", "1,3", ""}, {"urn:b", "2", "x"}};
    for (const QString& file : {together, spread}) {
        // True for the file whose subjects stand together, where the strategy can group in one
        // pass and needs no table.
        const bool grouped = file == together;
        auto s = Loaded(file);
        const auto groupedTables = [&s] {
            TRdfStatement query(s->Table()->Database(),
                                QStringLiteral("select count(*) from sqlite_master where name='t_group'"));
            query.Step();
            return query.Int(0);
        };
        // A strategy of the test's own, working on the same table as s, so that SubjectRows can be
        // looked at directly.
        TRelationalStrategy strategy;
        strategy.SetTable(s->Table());
        QStringList names;
        strategy.GetColumnNames(names);
        QList<QStringList> rows;
        strategy.OpenPage(1, rows);
        EXPECT_EQ(rows, expected.mid(0, 1)) << file.toStdString();
        EXPECT_EQ(groupedTables(), 0);
        TRdfStatement query;
        strategy.OpenAll(query);
        // SubjectRows is set when the strategy groups from the ordered pass and null when it reads
        // from t_group. It is checked before Close, while the records are open.
        EXPECT_EQ(strategy.SubjectRows() != nullptr, grouped) << file.toStdString();
        EXPECT_EQ(groupedTables(), grouped ? 0 : 1) << file.toStdString();
        strategy.Close(query);
        EXPECT_EQ(groupedTables(), 0);
        // The same file read through its own structure must give the same records as expected of
        // the strategy.
        EXPECT_EQ(ReadAll(*s, QStringLiteral("Relational")), expected) << file.toStdString();
    }
}
