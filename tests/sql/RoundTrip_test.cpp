// Round trip into SQLite through the sqlite3 shell.
#include "framework/app/UDBConvertCmdLineProcessor.h"
#include "sql/KeyedData.h"
#include "sql/RoundTripData.h"
#include "sql/UDBConnection.h"
#include "sql/UDBObjectFactory.h"

using namespace roundtrip;

// ------------------------------------------------------------------- SQLite

namespace {

QString SqliteQuote(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

void SqliteCreate(const QString& db) {
    QStringList cols;
    for (const QString& c : ColumnNames())
        cols << SqliteQuote(c) + (c == QLatin1String("id")    ? QStringLiteral(" INTEGER PRIMARY KEY")
                                  : c == QLatin1String("num") ? QStringLiteral(" NUMERIC")
                                                              : QStringLiteral(" TEXT"));
    RunTool(QStringLiteral("sqlite3"), {db},
            ("CREATE TABLE " + SqliteQuote(kTable) + " (" + cols.join(',') + ");").toUtf8());
}

QStringList SqliteHexRows(const QString& db) {
    QStringList cols;
    for (const QString& c : ColumnNames())
        cols << QStringLiteral("hex(CAST(%1 AS BLOB))").arg(SqliteQuote(c));
    const QByteArray out =
        RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("|"), db},
                ("SELECT " + cols.join(',') + " FROM " + SqliteQuote(kTable) + " ORDER BY id;").toUtf8());
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.trimmed();
    return lines;
}

}  // namespace

TEST(SqliteRoundTrip, InsertThenUpsertGiveTheCsvBack) {
    TempDir dir;
    const RoundTripData d = WriteCsv(dir);
    const QString db = dir.File(QStringLiteral("rt.db"));
    SqliteCreate(db);
    // Dates in another shape come back in SQLite's own.
    const QString sql =
        Convert(dir, d, QStringLiteral("SQLite"), kTable, QString(), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
    RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db}, QByteArray(".read '") + sql.toUtf8() + "'\n");
    QStringList expected;
    for (const QStringList& row : d.Rows)
        expected << ExpectedHexRow(row, row.last());
    ExpectSameRows(SqliteHexRows(db), expected);

    // Every date written is one that SQLite's date() reads.
    const QByteArray bad =
        RunTool(QStringLiteral("sqlite3"), {db},
                ("SELECT count(*) FROM " + SqliteQuote(kTable) + " WHERE datetime(dt) IS NULL;").toUtf8());
    EXPECT_EQ(bad.trimmed(), "0");

    // Upsert of changed rows replaces them.
    RoundTripData changed = d;
    QByteArray bytes = CsvLine(ColumnNames());
    for (QStringList& row : changed.Rows) {
        std::swap(row[1], row[2]);
        bytes += CsvLine(row);
    }
    testsupport::WriteBytes(changed.Csv, bytes);
    const QString upsert = Convert(dir, changed, QStringLiteral("SQLite"), kTable, QStringLiteral("Upsert"),
                                   QStringLiteral("yyyy-mm-dd hh24:mi:ss"), QStringLiteral("upsert.sql"));
    RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db}, QByteArray(".read '") + upsert.toUtf8() + "'\n");
    expected.clear();
    for (const QStringList& row : changed.Rows)
        expected << ExpectedHexRow(row, row.last());
    ExpectSameRows(SqliteHexRows(db), expected);
}

TEST(SqliteRoundTrip, NumbersOutsideTheColumnsGrammarAreRejected) {
    TempDir dir;
    const NumberGrammarCase c = ConvertNumberGrammarCsv(dir, QStringLiteral("SQLite"));
    const QString db = dir.File(QStringLiteral("n.db"));
    const QByteArray got = RunTool(QStringLiteral("sqlite3"),
                                   {QStringLiteral("-bail"), QStringLiteral("-separator"), QStringLiteral("|"), db},
                                   QByteArray("CREATE TABLE N (id INTEGER, num NUMERIC);\n.read '") + c.Sql.toUtf8() +
                                       "'\nSELECT id, num FROM N ORDER BY id;\n");
    EXPECT_EQ(QString::fromUtf8(got).split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.Kept);
}

// Repeated names and names that differ only in case, which SQLite takes for
// one column, are numbered: every value reaches a column of its own, in each
// mode, and the run log names each column written under another name.
TEST(SqliteRoundTrip, ClashingColumnNamesKeepEveryValue) {
    for (const QString& mode : {QStringLiteral("Insert"), QStringLiteral("Upsert")}) {
        TempDir dir;
        const QString sql = ConvertClashingNamesCsv(dir, QStringLiteral("SQLite"), mode,
                                                    {"3 \"1st\" as \"1st_2\"", "5 \"name\" as \"name_2\""});
        const QByteArray got = RunTool(
            QStringLiteral("sqlite3"), {QStringLiteral("-bail"), dir.File(QStringLiteral("c.db"))},
            QByteArray("CREATE TABLE T (id INTEGER PRIMARY KEY, \"1st\" TEXT, \"1st_2\" TEXT, Name TEXT, name_2 TEXT);"
                       "\n.read '") +
                sql.toUtf8() + "'\nSELECT * FROM T ORDER BY id;\n");
        EXPECT_EQ(QString::fromUtf8(got).trimmed(), kClashingNamesRows) << mode.toStdString();
    }
}

struct SqliteDateCase {
    const char* mask;
    const char* value;
    const char* stored;
};

// Dates in many shapes reach SQLite in its canonical text, which date() reads.
TEST(SqliteRoundTrip, DatesInManyFormats) {
    const SqliteDateCase cases[] = {
        {"mm/dd/yyyy", "3/5/2021", "2021-03-05"},
        {"dd mon yyyy", "05 Jan 2021", "2021-01-05"},
        {"yyyymmdd", "19991231", "1999-12-31"},
        {"mon dd yyyy hh:miAM", "Jan 5 2021 10:11PM", "2021-01-05 22:11"},
        {"yyyy-mm-ddThh24:mi:ss.fffZ", "2021-03-15T10:11:12.345Z", "2021-03-15 10:11:12.345"},
        {"dd.mm.yyyy", "7.3.2021", "2021-03-07"},
        {"detect per record", "2021/3/9", "2021-03-09"},
        {"mm/dd/yyyy hh:mi:ss AM", "12/31/2020 12:05:00 AM", "2020-12-31 00:05:00"},
    };
    for (const SqliteDateCase& c : cases) {
        TempDir dir;
        const QString csv = dir.File(QStringLiteral("in.csv"));
        testsupport::WriteBytes(csv, CsvLine({QStringLiteral("d")}) + CsvLine({QString::fromLatin1(c.value)}));
        const QString out = dir.File(QStringLiteral("out.sql"));
        WriteSession(dir.File(QStringLiteral("s.qlx")),
                     SqlSessionKeys(csv, out, QStringLiteral("SQLite"), QStringLiteral("T"), QStringLiteral("Insert"),
                                    QString(), QStringLiteral("d**%1*").arg(QString::fromLatin1(c.mask))));
        testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx"))});
        const QString db = dir.File(QStringLiteral("d.db"));
        const QByteArray got = RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db},
                                       QByteArray("CREATE TABLE T (d TEXT);\n.read '") + out.toUtf8() +
                                           "'\nSELECT d, datetime(d) IS NOT NULL FROM T;\n");
        EXPECT_EQ(QString::fromUtf8(got).trimmed(), QString::fromLatin1(c.stored) + QStringLiteral("|1")) << c.mask;
    }
}

// A year and month reach SQLite as they are, with no day made up; sqlite3
// stores the text as given.
TEST(SqliteRoundTrip, YearAndMonthGetNoDay) {
    TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(csv, CsvLine({QStringLiteral("d")}) + CsvLine({QStringLiteral("2021-03")}) +
                                     CsvLine({QStringLiteral("1999-12")}));
    const QString out = dir.File(QStringLiteral("out.sql"));
    WriteSession(dir.File(QStringLiteral("s.qlx")),
                 SqlSessionKeys(csv, out, QStringLiteral("SQLite"), QStringLiteral("T"), QStringLiteral("Insert"),
                                QString(), QStringLiteral("d**yyyy-mm*")));
    testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx"))});
    EXPECT_TRUE(testsupport::ReadBytes(out).contains("'2021-03'")) << testsupport::ReadBytes(out).toStdString();
    const QString db = dir.File(QStringLiteral("d.db"));
    const QByteArray got = RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db},
                                   QByteArray("CREATE TABLE T (d TEXT);\n.read '") + out.toUtf8() +
                                       "'\nSELECT d, typeof(d) FROM T ORDER BY rowid;\n");
    EXPECT_EQ(QString::fromUtf8(got).trimmed(), QStringLiteral("2021-03|text\n1999-12|text"));
}

// The script the SQLite destination writes, run by the command line's own
// script runner, gives the same rows as the sqlite3 shell's .read.
TEST(SqliteRoundTrip, ScriptRunFromTheCommandLineGivesTheCsvBack) {
    TempDir dir;
    const RoundTripData d = WriteCsv(dir);
    const QString ours = dir.File(QStringLiteral("ours.db")), shell = dir.File(QStringLiteral("shell.db"));
    SqliteCreate(ours);
    SqliteCreate(shell);
    const QString sql =
        Convert(dir, d, QStringLiteral("SQLite"), kTable, QString(), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
    TDBObjectFactory factory(QStringLiteral("SQLite"));
    TDBConvertCmdLineProcessor processor;
    processor.SetSourceDatabase(&factory);
    processor.SetTargetDatabase(nullptr);
    const QString log = dir.File(QStringLiteral("run.log"));
    EXPECT_EQ(processor.Execute(
                  {QStringLiteral("sql=") + sql, QStringLiteral("database=") + ours, QStringLiteral("logfile=") + log}),
              0)
        << testsupport::ReadBytes(log).toStdString();
    factory.GetConnection()->Close();
    RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), shell}, QByteArray(".read '") + sql.toUtf8() + "'\n");
    QStringList expected;
    for (const QStringList& row : d.Rows)
        expected << ExpectedHexRow(row, row.last());
    ExpectSameRows(SqliteHexRows(ours), expected);
    EXPECT_EQ(SqliteHexRows(ours), SqliteHexRows(shell));
}

// Texts of thousands of line breaks, and one of a few megabytes, load through
// "sqlite3 -bail" as they stand: each line break as the CSV holds it.
TEST(SqliteRoundTrip, TextsOfManyLineBreaksLoadWhole) {
    QString big;
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += QStringLiteral("line %1 {r} it's\r\n").arg(i) + (i % 7 == 0 ? QStringLiteral("cr\ralone\n") : QString());
    const QStringList texts = {QString(3000, QLatin1Char('\r')), QString(3000, QLatin1Char('\n')),
                               QStringLiteral("\r\n").repeated(3000),
                               QStringLiteral("a\r\r\nb\n\rc{r}\r\n{r1}\r").repeated(1000), big};
    TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv")), out = dir.File(QStringLiteral("out.sql"));
    QByteArray bytes = CsvLine({QStringLiteral("id"), QStringLiteral("t")});
    for (int i = 0; i < texts.size(); ++i)
        bytes += CsvLine({QString::number(i + 1), texts[i]});
    testsupport::WriteBytes(csv, bytes);
    WriteSession(dir.File(QStringLiteral("s.qlx")),
                 SqlSessionKeys(csv, out, QStringLiteral("SQLite"), QStringLiteral("T"), QStringLiteral("Insert")));
    const auto r = testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx"))});
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    const QString db = dir.File(QStringLiteral("t.db"));
    const QByteArray got = RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db},
                                   QByteArray("CREATE TABLE T (id INTEGER, t TEXT);\n.read '") + out.toUtf8() +
                                       "'\nSELECT id || '|' || hex(t) FROM T ORDER BY id;\n");
    const QStringList rows = QString::fromUtf8(got).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(rows[i] == QString::number(i + 1) + QLatin1Char('|') + Hex(texts[i]))
            << "text " << i + 1 << ": " << rows[i].left(200).toStdString();
}

// A second of 60 or more is no zone: its record goes to the bad-row file,
// the others reach SQLite with their clock.
TEST(SqliteRoundTrip, ImpossibleSecondsAreRefusedNotReadAsAZone) {
    TempDir dir;
    const ImpossibleSecondsCase c = ConvertImpossibleSecondsCsv(dir, QStringLiteral("SQLite"));
    const QByteArray got = RunTool(QStringLiteral("sqlite3"),
                                   {QStringLiteral("-bail"), QStringLiteral("-separator"), QStringLiteral("|"),
                                    dir.File(QStringLiteral("sec.db"))},
                                   QByteArray("CREATE TABLE S (id INTEGER, at TEXT, tz TEXT);\n.read '") +
                                       c.Sql.toUtf8() + "'\nSELECT id, at, tz FROM S ORDER BY id;\n");
    EXPECT_EQ(QString::fromUtf8(got).split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.Kept);
}

namespace {

// Converts the CSV into SQL for SQLite (table T) and runs it with the sqlite3
// shell after the statement that makes T; the output of the query that follows.
QByteArray CsvThroughSqlite(const TempDir& dir, const QByteArray& csvBytes, const QByteArray& create,
                            const QByteArray& query) {
    const QString csv = dir.File(QStringLiteral("in.csv")), sql = dir.File(QStringLiteral("in.sql"));
    testsupport::WriteBytes(csv, csvBytes);
    WriteSession(dir.File(QStringLiteral("in.qlx")),
                 SqlSessionKeys(csv, sql, QStringLiteral("SQLite"), QStringLiteral("T"), QStringLiteral("Insert")));
    const auto r = testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("in.qlx"))});
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    return RunTool(
        QStringLiteral("sqlite3"),
        {QStringLiteral("-bail"), QStringLiteral("-separator"), QStringLiteral("|"), dir.File(QStringLiteral("t.db"))},
        create + "\n.read '" + sql.toUtf8() + "'\n" + query + "\n");
}

}  // namespace

// SQLite reads an integer past 64 bits, or a decimal of more digits than a
// double holds, as the nearest double: such numbers of a numeric column go as
// text, which a column without a type keeps as written; the others stay numbers
// (the reals as the exact doubles of 0.1, the largest and the smallest).
TEST(SqliteRoundTrip, NumbersADoubleWouldChangeStayText) {
    TempDir dir;
    QByteArray bytes = CsvLine({QStringLiteral("id"), QStringLiteral("num")});
    const QStringList values = {"1",
                                "2",
                                "3",
                                "4",
                                "5",
                                "6",
                                "7",
                                "8",
                                "9",
                                "10",  // the sample: plain numbers
                                "9223372036854775807",
                                "-9223372036854775808",
                                "9223372036854775808",
                                "18446744073709551616",
                                "0.1",
                                "0.12345678901234567890",
                                "1e400",
                                "1.7976931348623157e308",
                                "123456789012345678.5",
                                "5e-324"};
    for (int i = 0; i < values.size(); ++i)
        bytes += CsvLine({QString::number(i + 1), values[i]});
    const QByteArray got = CsvThroughSqlite(dir, bytes, "CREATE TABLE T (id INTEGER, num);",
                                            "SELECT id, typeof(num), CASE typeof(num) WHEN 'real' THEN ieee754(num) "
                                            "ELSE num END FROM T WHERE id > 10 ORDER BY id;");
    EXPECT_EQ(
        QString::fromUtf8(got).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        QStringList({"11|integer|9223372036854775807", "12|integer|-9223372036854775808", "13|text|9223372036854775808",
                     "14|text|18446744073709551616", "15|real|ieee754(3602879701896397,-55)",
                     "16|text|0.12345678901234567890", "17|text|1e400", "18|real|ieee754(9007199254740991,971)",
                     "19|text|123456789012345678.5", "20|real|ieee754(1,-1074)"}));
}

// Types go by name, and names match without case: a number column and a text
// column of one name are both written as texts, so "TRUE" stays TRUE.
TEST(SqliteRoundTrip, ColumnsOfOneNameKeepTheirValuesWhateverTheirTypes) {
    TempDir dir;
    const QByteArray got = CsvThroughSqlite(dir, "id,v,V\r\n1,5,TRUE\r\n2,6,FALSE\r\n", "CREATE TABLE T (id, v, V_2);",
                                            "SELECT id, v, V_2 FROM T ORDER BY id;");
    EXPECT_EQ(QString::fromUtf8(got).trimmed(), QStringLiteral("1|5|TRUE\n2|6|FALSE"));
}

// Update and Upsert change only what the source says: the rows of a key,
// updated in place (the generated id and the column no session names kept),
// a key without an index, codes with leading zeros as text, a key spelt
// otherwise than its column, and keys written as null refused.
TEST(SqliteRoundTrip, UpdateAndUpsertChangeOnlyWhatTheSourceSays) {
    TempDir dir;
    const QString db = dir.File(QStringLiteral("k.db"));
    RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db},
            "CREATE TABLE K (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE, grp TEXT, note TEXT, at TEXT, "
            "amount);\n"
            "INSERT INTO K (code, grp, note, at, amount) VALUES ('7','g1','keep me 1','2020-01-01 00:00:00',1),"
            "('007','g1','keep me 2','2020-01-01 00:00:00',2),('042','g2','untouched','2020-01-01 00:00:00',3);\n");
    // Each script runs twice: the second run changes nothing.
    for (const keyed::KeyedSession& s : keyed::Sessions()) {
        const QString sql =
            keyed::ConvertKeyed(dir, s, QStringLiteral("SQLite"), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
        for (int run = 0; run < 2; ++run)
            RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db},
                    QByteArray(".read '") + sql.toUtf8() + "'\n");
    }
    const QByteArray got = RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("|"), db},
                                   "SELECT id, code, grp, note, at, amount FROM K ORDER BY id;");
    // Numbers a double would change stay text.
    EXPECT_EQ(QString::fromUtf8(got).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              keyed::ExpectedRows({"1.2345678901234567890e3", "9007199254740993e0", "3", "50", "5"}));
}
