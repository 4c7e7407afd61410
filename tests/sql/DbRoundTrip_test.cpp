// Round trips into PostgreSQL 15 and MariaDB servers on 127.0.0.1, which
// scripts/start-test-databases.sh starts (scripts/test.sh does it for CI).
#include "sql/EngineClients.h"
#include "sql/KeyedData.h"
#include "sql/RoundTripData.h"

using namespace roundtrip;
using namespace engines;

namespace {

// The rows of a changed CSV: two text columns swap places.
RoundTripData ChangeRows(const RoundTripData& d) {
    RoundTripData changed = d;
    QByteArray bytes = CsvLine(ColumnNames());
    for (QStringList& row : changed.Rows) {
        // Only cells 1 and 2 trade places; cell 0 and the rest stay, so each row remains the same
        // record with other contents.
        std::swap(row[1], row[2]);
        bytes += CsvLine(row);
    }
    // The copy carries the same Csv path, so this overwrites the file of d. The first conversion
    // must therefore be done before ChangeRows is called, while d.Rows itself keeps the old
    // values.
    testsupport::WriteBytes(changed.Csv, bytes);
    return changed;
}

QStringList ExpectedRows(const RoundTripData& d) {
    // Built from the rows in memory, not from the CSV, so the result for d stays right after its
    // file has been overwritten.
    QStringList expected;
    for (const QStringList& row : d.Rows)
        expected << ExpectedHexRow(row, row.last());
    return expected;
}

// ------------------------------------------------------------------ PostgreSQL

QStringList PgHexRows(const QProcessEnvironment& env, const QString& db) {
    // Each cell is read as the hex of its UTF-8 bytes, so bars, line breaks and quotes inside a
    // value cannot be taken for the borders of cells or rows.
    QStringList cells;
    for (const QString& c : ColumnNames()) {
        // The date goes through a fixed to_char format because a cast to text would follow the
        // session's date style.
        const QString text = c == QLatin1String("dt")
                                 ? QStringLiteral("to_char(%1,'YYYY-MM-DD HH24:MI:SS')").arg(PgQuote(c))
                                 : PgQuote(c) + QStringLiteral("::text");
        // In PostgreSQL, joining with || gives null as soon as one part is null, so one null cell
        // would blank the whole row. With coalesce it becomes an empty cell, which also means that
        // null and empty text look alike here.
        cells << QStringLiteral("coalesce(upper(encode(convert_to(%1,'UTF8'),'hex')),'')").arg(text);
    }
    return Lines(Psql(
        env, db, {},
        ("SELECT " + cells.join(QStringLiteral("||'|'||")) + " FROM " + PgQuote(kTable) + " ORDER BY id;").toUtf8()));
}

void PgRoundTrip(bool standardStrings) {
    // The flag is shared by both engines' round trips and keeps the value of the last one, so each
    // sets it before it asks for column names or writes the CSV.
    NamesWithoutNonBmp() = false;
    // With standard_conforming_strings off, a backslash in a plain '...' literal starts an escape;
    // with it on, it is an ordinary character. The conversion below is not told which holds, so
    // one form of script has to load under both.
    const QProcessEnvironment env = PgEnv(standardStrings);
    if (qEnvironmentVariable("QUORLANE_TEST_PG_PORT").isEmpty())
        return;
    TempDir dir;
    const QString db = UniqueName("rt");
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(db)});
    QStringList cols;
    // The primary key on id is what lets the upsert below recognise rows that are already there.
    for (const QString& c : ColumnNames())
        cols << PgQuote(c) + (c == QLatin1String("id")   ? QStringLiteral(" integer PRIMARY KEY")
                              : c == QLatin1String("dt") ? QStringLiteral(" timestamp")
                                                         : QStringLiteral(" text"));
    Psql(env, db, {}, ("CREATE TABLE " + PgQuote(kTable) + " (" + cols.join(',') + ");").toUtf8());

    const RoundTripData d = WriteCsv(dir);
    const QString sql =
        Convert(dir, d, QStringLiteral("PostgreSQL"), kTable, QString(), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
    Psql(env, db, {QStringLiteral("-f"), sql});
    // Compares before the file is changed, so an error in the first load is not mixed up with one
    // in the upsert.
    ExpectSameRows(PgHexRows(env, db), ExpectedRows(d));

    const RoundTripData changed = ChangeRows(d);
    // The first script used a date format in small letters, this one in capitals; both must lead
    // to the same stored times.
    const QString upsert = Convert(dir, changed, QStringLiteral("PostgreSQL"), kTable, QStringLiteral("Upsert"),
                                   QStringLiteral("YYYY-MM-DD HH24:MI:SS"), QStringLiteral("upsert.sql"));
    Psql(env, db, {QStringLiteral("-f"), upsert});
    // The table must now hold the changed rows and no others: an upsert that changed nothing would
    // still show the two columns in their old places.
    ExpectSameRows(PgHexRows(env, db), ExpectedRows(changed));
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("DROP DATABASE %1").arg(db)});
}

// -------------------------------------------------------------------- MariaDB

QStringList MyHexRows(const QString& db, bool noBackslashEscapes) {
    QStringList cells;
    // The three branches give text for HEX to work on. HEX of a number writes the number in base
    // 16, so HEX(10) is A, while the text '10' gives 3130; that is why id is cast first. In the
    // date format, arg replaces only %1 and leaves %Y and the others alone.
    for (const QString& c : ColumnNames()) {
        const QString text = c == QLatin1String("dt")
                                 ? QStringLiteral("DATE_FORMAT(%1,'%Y-%m-%d %H:%i:%s')").arg(MyQuote(c))
                             : c == QLatin1String("id") ? QStringLiteral("CAST(%1 AS CHAR)").arg(MyQuote(c))
                                                        : MyQuote(c);
        // CONCAT_WS leaves out null arguments, so 'a', null, 'b' would become a|b and shift the
        // later cells to the left. IFNULL keeps the empty place.
        cells << QStringLiteral("IFNULL(HEX(%1),'')").arg(text);
    }
    return Lines(Mariadb(
        db, ("SELECT CONCAT_WS('|'," + cells.join(',') + ") FROM " + MyQuote(kTable) + " ORDER BY id;").toUtf8(),
        noBackslashEscapes));
}

void MariadbRoundTrip(bool noBackslashEscapes) {
    // MariaDB's identifiers cannot hold characters above U+FFFF, so the column names have to do
    // without them here.
    NamesWithoutNonBmp() = true;
    if (EnvOrFail("QUORLANE_TEST_MARIADB_PORT").isEmpty())
        return;
    TempDir dir;
    const QString db = UniqueName("rt");
    Mariadb(QString(), ("CREATE DATABASE " + db + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;").toUtf8(), false);
    QStringList cols;
    for (const QString& c : ColumnNames())
        cols << MyQuote(c) + (c == QLatin1String("id")   ? QStringLiteral(" INT PRIMARY KEY")
                              : c == QLatin1String("dt") ? QStringLiteral(" DATETIME")
                                                         : QStringLiteral(" TEXT"));
    Mariadb(db, ("CREATE TABLE " + MyQuote(kTable) + " (" + cols.join(',') + ") DEFAULT CHARSET=utf8mb4;").toUtf8(),
            false);

    const RoundTripData d = WriteCsv(dir);
    const QString sql =
        Convert(dir, d, QStringLiteral("MySQL"), kTable, QString(), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
    // Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character, and in the default mode it
    // starts an escape. The script is made without knowing the mode, and the same mode is used for
    // reading back.
    Mariadb(db, testsupport::ReadBytes(sql), noBackslashEscapes);
    ExpectSameRows(MyHexRows(db, noBackslashEscapes), ExpectedRows(d));

    const RoundTripData changed = ChangeRows(d);
    // The first script took its date format as yyyy-mm-dd, this one in MariaDB's own % notation;
    // both must store the same times.
    const QString upsert = Convert(dir, changed, QStringLiteral("MySQL"), kTable, QStringLiteral("Upsert"),
                                   QStringLiteral("%Y-%m-%d %H:%i:%s"), QStringLiteral("upsert.sql"));
    Mariadb(db, testsupport::ReadBytes(upsert), noBackslashEscapes);
    ExpectSameRows(MyHexRows(db, noBackslashEscapes), ExpectedRows(changed));
    Mariadb(QString(), ("DROP DATABASE " + db + ";").toUtf8(), false);
}

void PgNumberGrammar() {
    const QProcessEnvironment env = PgEnv(true);
    if (qEnvironmentVariable("QUORLANE_TEST_PG_PORT").isEmpty())
        return;
    TempDir dir;
    // The case brings the script together with the rows that should survive it, so rejected
    // numbers are checked by their absence from the table.
    const NumberGrammarCase c = ConvertNumberGrammarCsv(dir, QStringLiteral("PostgreSQL"));
    const QString db = UniqueName("num");
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(db)});
    Psql(env, db, {QStringLiteral("-c"), QStringLiteral("CREATE TABLE \"N\" (id integer, num numeric)")});
    Psql(env, db, {QStringLiteral("-f"), c.Sql});
    // The -F option makes psql split the cells with a bar, the form in which Kept lists its rows
    // as id|num. Comparing the whole list catches an extra row as well as a missing one.
    EXPECT_EQ(Lines(Psql(env, db,
                         {QStringLiteral("-F"), QStringLiteral("|"), QStringLiteral("-c"),
                          QStringLiteral("SELECT id, num FROM \"N\" ORDER BY id")})),
              c.Kept);
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("DROP DATABASE %1").arg(db)});
}

void MariadbNumberGrammar() {
    if (EnvOrFail("QUORLANE_TEST_MARIADB_PORT").isEmpty())
        return;
    TempDir dir;
    const NumberGrammarCase c = ConvertNumberGrammarCsv(dir, QStringLiteral("MySQL"));
    const QString db = UniqueName("num");
    Mariadb(QString(), ("CREATE DATABASE " + db + ";").toUtf8(), false);
    Mariadb(db, "CREATE TABLE `N` (id INT, num DOUBLE);", false);
    Mariadb(db, testsupport::ReadBytes(c.Sql), false);
    // CONCAT builds the same id|num form that psql gives through its separator.
    QStringList rows = Lines(Mariadb(db, "SELECT CONCAT(id, '|', num) FROM `N` ORDER BY id;", false));
    EXPECT_EQ(rows, c.Kept);
    Mariadb(QString(), ("DROP DATABASE " + db + ";").toUtf8(), false);
}

// Numbers a double can not hold, in a column the source gives as numbers: a
// text column keeps each as written (read as a double, 1e-400 would be 0 and
// 1e3170 would stop the script).
void MariadbNumbersBeyondADouble() {
    if (EnvOrFail("QUORLANE_TEST_MARIADB_PORT").isEmpty())
        return;
    TempDir dir;
    const QString csv = dir.File(QStringLiteral("big.csv")), sql = dir.File(QStringLiteral("big.sql"));
    // A double ends near 1.8e308 and its smallest positive value is about 4.9e-324, so rows 1 and
    // 2 lie outside on either side. Rows 3 and 4 fit and show that ordinary numbers still pass.
    testsupport::WriteBytes(csv, "id,v\r\n1,1e-400\r\n2,1e3170\r\n3,1.5e2\r\n4,1e-31\r\n");
    WriteSession(dir.File(QStringLiteral("s.qlx")),
                 SqlSessionKeys(csv, sql, QStringLiteral("MySQL"), QStringLiteral("N"), QStringLiteral("Insert")));
    const auto r = testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx"))});
    // Leaves the helper at once, before a database is made, since without a successful run there
    // is no script worth loading.
    ASSERT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    const QString db = UniqueName("big");
    Mariadb(QString(), ("CREATE DATABASE " + db + ";").toUtf8(), false);
    Mariadb(db, "CREATE TABLE `N` (id INT, v TEXT);", false);
    Mariadb(db, testsupport::ReadBytes(sql), false);
    // The column is text, so it shows the spelling the script used: 1.5e2 arrives written out as
    // 150, while the others keep their exponent.
    EXPECT_EQ(Lines(Mariadb(db, "SELECT CONCAT(id, '|', v) FROM `N` ORDER BY id;", false)),
              QStringList({"1|1e-400", "2|1e3170", "3|150", "4|1e-31"}));
    Mariadb(QString(), ("DROP DATABASE " + db + ";").toUtf8(), false);
}

// ---------------------------------------------------------- times with a zone

// Times that name their offset from UTC, each 08:00 UTC, in a column "at" (a
// type that holds the instant) and "wall" (one that holds the session's clock),
// both with the date format the field map page detects for the first value.
QString ZonedCsvToSql(const TempDir& dir, const QString& dbType, const QString& dateFormat) {
    const QString csv = dir.File(QStringLiteral("zoned.csv")), sql = dir.File(QStringLiteral("zoned.sql"));
    QByteArray bytes = CsvLine({QStringLiteral("id"), QStringLiteral("at"), QStringLiteral("wall")});
    // Each value is 08:00 UTC: 10:00 less two hours, and 02:30 plus five and a half. The third has
    // a blank for the T and no colon in its offset. The last lies in January, where a zone with
    // summer time has another offset.
    const char* const values[] = {"2024-05-01T08:00:00Z", "2024-05-01T10:00:00+02:00", "2024-05-01 02:30:00-0530",
                                  "2024-01-15T08:00:00Z"};
    for (int i = 0; i < int(std::size(values)); ++i)
        bytes += CsvLine({QString::number(i + 1), QLatin1String(values[i]), QLatin1String(values[i])});
    testsupport::WriteBytes(csv, bytes);
    // The date format stands for both time columns, as arg replaces each %1 in the field map.
    WriteSession(dir.File(QStringLiteral("zoned.qlx")),
                 SqlSessionKeys(csv, sql, dbType, QStringLiteral("Z"), QStringLiteral("Insert"), QString(),
                                QStringLiteral("id***|at**%1*|wall**%1*").arg(dateFormat)));
    const auto r = testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("zoned.qlx"))});
    // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and so only
    // work in void functions.
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    return sql;
}

// Loaded in a session of Europe/Oslo (CEST in May, CET in January).
void PgZonedTimes() {
    QProcessEnvironment env = PgEnv(true);
    if (qEnvironmentVariable("QUORLANE_TEST_PG_PORT").isEmpty())
        return;
    TempDir dir;
    // The quoted T in the format is a literal letter, and the Z stands where the values carry
    // their offset.
    const QString sql = ZonedCsvToSql(dir, QStringLiteral("PostgreSQL"), QStringLiteral("YYYY-MM-DD\"T\"HH24:MI:SSZ"));
    const QString db = UniqueName("tz");
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(db)});
    Psql(env, db,
         {QStringLiteral("-c"), QStringLiteral("CREATE TABLE \"Z\" (id integer, at timestamptz, wall timestamp)")});
    // Set after the table is made and before the load, so that the script and the query below both
    // run with the Oslo clock.
    env.insert(QStringLiteral("PGTZ"), QStringLiteral("Europe/Oslo"));
    Psql(env, db, {QStringLiteral("-f"), sql});
    // AT TIME ZONE 'UTC' shows the stored instant whatever the session's zone: 08:00 in all rows.
    // The column wall shows Oslo's clock, 08:00 + 2 = 10:00 in May and 08:00 + 1 = 09:00 in
    // January.
    EXPECT_EQ(Lines(Psql(env, db,
                         {QStringLiteral("-F"), QStringLiteral("|"), QStringLiteral("-c"),
                          QStringLiteral("SELECT id, to_char(at AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), "
                                         "to_char(wall, 'YYYY-MM-DD HH24:MI:SS') FROM \"Z\" ORDER BY id")})),
              QStringList({"1|2024-05-01 08:00:00|2024-05-01 10:00:00", "2|2024-05-01 08:00:00|2024-05-01 10:00:00",
                           "3|2024-05-01 08:00:00|2024-05-01 10:00:00", "4|2024-01-15 08:00:00|2024-01-15 09:00:00"}));
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("DROP DATABASE %1").arg(db)});
}

// Loaded in a session of time_zone +02:00, read back in one of +00:00.
void MariadbZonedTimes() {
    if (EnvOrFail("QUORLANE_TEST_MARIADB_PORT").isEmpty())
        return;
    TempDir dir;
    const QString sql = ZonedCsvToSql(dir, QStringLiteral("MySQL"), QStringLiteral("%Y-%m-%dT%H:%i:%sZ"));
    const QString db = UniqueName("tz");
    Mariadb(QString(), ("CREATE DATABASE " + db + ";").toUtf8(), false);
    // NULL is spelled out because, depending on the server's settings, a plain TIMESTAMP column
    // gets NOT NULL and an automatic default.
    Mariadb(db, "CREATE TABLE `Z` (id INT, at TIMESTAMP NULL, wall DATETIME);", false);
    // The time zone belongs to the session, so the SET has to go to the client in the same input
    // as the script.
    Mariadb(db, "SET time_zone='+02:00';\n" + testsupport::ReadBytes(sql), false);
    // A TIMESTAMP is converted to the reader's zone, so at shows 08:00 under +00:00; a DATETIME is
    // not and keeps the 10:00 of the load. The January row has 10:00 as well, not 09:00, because
    // +02:00 is a fixed offset without winter time.
    EXPECT_EQ(Lines(Mariadb(db,
                            "SET time_zone='+00:00'; SELECT CONCAT(id, '|', DATE_FORMAT(at, '%Y-%m-%d %H:%i:%s'), "
                            "'|', DATE_FORMAT(wall, '%Y-%m-%d %H:%i:%s')) FROM `Z` ORDER BY id;",
                            false)),
              QStringList({"1|2024-05-01 08:00:00|2024-05-01 10:00:00", "2|2024-05-01 08:00:00|2024-05-01 10:00:00",
                           "3|2024-05-01 08:00:00|2024-05-01 10:00:00", "4|2024-01-15 08:00:00|2024-01-15 10:00:00"}));
    Mariadb(QString(), ("DROP DATABASE " + db + ";").toUtf8(), false);
}

void PgImpossibleSeconds() {
    const QProcessEnvironment env = PgEnv(true);
    if (qEnvironmentVariable("QUORLANE_TEST_PG_PORT").isEmpty())
        return;
    TempDir dir;
    const ImpossibleSecondsCase c = ConvertImpossibleSecondsCsv(dir, QStringLiteral("PostgreSQL"));
    const QString db = UniqueName("sec");
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(db)});
    // Both columns are timestamps without a zone, so a value taken for one with an offset would
    // show up as a shifted time.
    Psql(env, db,
         {QStringLiteral("-c"), QStringLiteral("CREATE TABLE \"S\" (id integer, at timestamp, tz timestamp)")});
    Psql(env, db, {QStringLiteral("-f"), c.Sql});
    // The fixed to_char formats keep the comparison free of the session's date style, and Kept
    // holds the rows in the same form.
    EXPECT_EQ(Lines(Psql(env, db,
                         {QStringLiteral("-F"), QStringLiteral("|"), QStringLiteral("-c"),
                          QStringLiteral("SELECT id, to_char(at, 'YYYY-MM-DD HH24:MI:SS'), "
                                         "to_char(tz, 'YYYY-MM-DD HH24:MI:SS') FROM \"S\" ORDER BY id")})),
              c.Kept);
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("DROP DATABASE %1").arg(db)});
}

void MariadbImpossibleSeconds() {
    if (EnvOrFail("QUORLANE_TEST_MARIADB_PORT").isEmpty())
        return;
    TempDir dir;
    const ImpossibleSecondsCase c = ConvertImpossibleSecondsCsv(dir, QStringLiteral("MySQL"));
    const QString db = UniqueName("sec");
    Mariadb(QString(), ("CREATE DATABASE " + db + ";").toUtf8(), false);
    Mariadb(db, "CREATE TABLE `S` (id INT, at DATETIME, tz DATETIME);", false);
    Mariadb(db, testsupport::ReadBytes(c.Sql), false);
    // The bars are part of the CONCAT, so the rows come out in the same form as from psql.
    EXPECT_EQ(Lines(Mariadb(db,
                            "SELECT CONCAT(id, '|', DATE_FORMAT(at, '%Y-%m-%d %H:%i:%s'), '|', "
                            "DATE_FORMAT(tz, '%Y-%m-%d %H:%i:%s')) FROM `S` ORDER BY id;",
                            false)),
              c.Kept);
    Mariadb(QString(), ("DROP DATABASE " + db + ";").toUtf8(), false);
}

// ------------------------------------------------------ clashing column names

// A repeated name is numbered for both; a name differing only in case is
// numbered for MariaDB, whose names ignore case, and kept for PostgreSQL.
void PgClashingNames() {
    const QProcessEnvironment env = PgEnv(true);
    if (qEnvironmentVariable("QUORLANE_TEST_PG_PORT").isEmpty())
        return;
    TempDir dir;
    const QString db = UniqueName("names");
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(db)});
    // The names are quoted since 1st begins with a digit and unquoted names are folded to small
    // letters, which would make "Name" and "name" one column.
    Psql(env, db,
         {QStringLiteral("-c"), QStringLiteral("CREATE TABLE \"T\" (id integer PRIMARY KEY, \"1st\" text, "
                                               "\"1st_2\" text, \"Name\" text, \"name\" text)")});
    for (const QString& mode : {QStringLiteral("Insert"), QStringLiteral("Upsert")}) {
        // Both modes use the same table. Without emptying it, Insert could meet rows with the same
        // keys, and Upsert would pass on the rows that Insert had left.
        Psql(env, db, {QStringLiteral("-c"), QStringLiteral("DELETE FROM \"T\"")});
        Psql(env, db,
             {QStringLiteral("-f"),
              ConvertClashingNamesCsv(dir, QStringLiteral("PostgreSQL"), mode, {"3 \"1st\" as \"1st_2\""})});
        // SELECT * gives the columns in the order of the CREATE TABLE above, so that order must
        // match the cells in kClashingNamesRows.
        EXPECT_EQ(Lines(Psql(env, db,
                             {QStringLiteral("-F"), QStringLiteral("|"), QStringLiteral("-c"),
                              QStringLiteral("SELECT * FROM \"T\" ORDER BY id")})),
                  kClashingNamesRows.split(QLatin1Char('\n')))
            << mode.toStdString();
    }
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("DROP DATABASE %1").arg(db)});
}

void MariadbClashingNames() {
    if (EnvOrFail("QUORLANE_TEST_MARIADB_PORT").isEmpty())
        return;
    TempDir dir;
    const QString db = UniqueName("names");
    Mariadb(QString(), ("CREATE DATABASE " + db + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;").toUtf8(), false);
    // Column names ignore case even with the binary collation, which governs values only. The
    // second name is therefore the table's name_2, and the list passed to the conversion names two
    // renamed columns instead of one.
    Mariadb(db, "CREATE TABLE `T` (id INT PRIMARY KEY, `1st` TEXT, `1st_2` TEXT, `Name` TEXT, `name_2` TEXT);", false);
    for (const QString& mode : {QStringLiteral("Insert"), QStringLiteral("Upsert")}) {
        Mariadb(db, "DELETE FROM `T`;", false);
        const QString sql = ConvertClashingNamesCsv(dir, QStringLiteral("MySQL"), mode,
                                                    {"3 \"1st\" as \"1st_2\"", "5 \"name\" as \"name_2\""});
        Mariadb(db, testsupport::ReadBytes(sql), false);
        // The renamed column takes the last place, so the same expected rows serve both engines.
        EXPECT_EQ(Lines(Mariadb(db, "SELECT CONCAT_WS('|', id, `1st`, `1st_2`, `Name`, `name_2`) FROM `T` ORDER BY id;",
                                false)),
                  kClashingNamesRows.split(QLatin1Char('\n')))
            << mode.toStdString();
    }
    Mariadb(QString(), ("DROP DATABASE " + db + ";").toUtf8(), false);
}

// ------------------------------------------- Update and Upsert over held rows

// The amount as numeric(40,20) and decimal(40,20) give it back.
const QStringList kKeyedAmounts = {"1234.56789012345678900000", "9007199254740993.00000000000000000000",
                                   "3.00000000000000000000", "50.00000000000000000000", "5.00000000000000000000"};

// Loaded in a session of Europe/Berlin, where 2021-03-28 02:30 is a local
// time that the change to summer time skips: a time without zone keeps it.
void PgKeyed() {
    QProcessEnvironment env = PgEnv(true);
    if (qEnvironmentVariable("QUORLANE_TEST_PG_PORT").isEmpty())
        return;
    TempDir dir;
    const QString db = UniqueName("keyed");
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(db)});
    // The codes '7' and '007' are equal as numbers but not as text, so a script that compared them
    // as numbers would change both rows. The three rows get the ids 1 to 3 from the identity
    // column.
    Psql(env, db, {},
         "CREATE TABLE \"K\" (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, code text UNIQUE, grp text, "
         "note text, at timestamp, amount numeric(40,20));\n"
         "INSERT INTO \"K\" (code, grp, note, at, amount) VALUES ('7','g1','keep me 1','2020-01-01 00:00:00',1),"
         "('007','g1','keep me 2','2020-01-01 00:00:00',2),('042','g2','untouched','2020-01-01 00:00:00',3);\n");
    env.insert(QStringLiteral("PGTZ"), QStringLiteral("Europe/Berlin"));
    // The sessions work on one table in turn, each on what the one before left behind. Their order
    // counts, and only the final state is compared.
    for (const keyed::KeyedSession& s : keyed::Sessions()) {
        const QString sql =
            keyed::ConvertKeyed(dir, s, QStringLiteral("PostgreSQL"), QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
        // Each script runs twice, and the rows expected at the end allow for no trace of the
        // second run, such as a row inserted again.
        for (int run = 0; run < 2; ++run)
            Psql(env, db, {QStringLiteral("-f"), sql});
    }
    // psql prints null as an empty cell. Among the amounts, 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so it has to reach the column as an exact decimal.
    EXPECT_EQ(Lines(Psql(env, db,
                         {QStringLiteral("-F"), QStringLiteral("|"), QStringLiteral("-c"),
                          QStringLiteral("SELECT id, code, grp, note, to_char(at, 'YYYY-MM-DD HH24:MI:SS'), amount "
                                         "FROM \"K\" ORDER BY id")})),
              keyed::ExpectedRows(kKeyedAmounts));
    Psql(env, QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("DROP DATABASE %1").arg(db)});
}

void MariadbKeyed() {
    if (EnvOrFail("QUORLANE_TEST_MARIADB_PORT").isEmpty())
        return;
    TempDir dir;
    const QString db = UniqueName("keyed");
    Mariadb(QString(), ("CREATE DATABASE " + db + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;").toUtf8(), false);
    Mariadb(db,
            "CREATE TABLE K (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(20) UNIQUE, grp TEXT, note TEXT, "
            "at DATETIME, amount DECIMAL(40,20));\n"
            "INSERT INTO K (code, grp, note, at, amount) VALUES ('7','g1','keep me 1','2020-01-01 00:00:00',1),"
            "('007','g1','keep me 2','2020-01-01 00:00:00',2),('042','g2','untouched','2020-01-01 00:00:00',3);\n",
            false);
    // As with PostgreSQL, the sessions build on each other and each script is loaded twice before
    // the one comparison.
    for (const keyed::KeyedSession& s : keyed::Sessions()) {
        const QString sql = keyed::ConvertKeyed(dir, s, QStringLiteral("MySQL"), QStringLiteral("%Y-%m-%d %H:%i:%s"));
        for (int run = 0; run < 2; ++run)
            Mariadb(db, testsupport::ReadBytes(sql), false);
    }
    // IFNULL keeps a place for columns that may be null, which CONCAT_WS would otherwise leave
    // out. This gives the empty cells that psql prints by itself, so both engines share one list
    // of expected rows.
    EXPECT_EQ(Lines(Mariadb(db,
                            "SELECT CONCAT_WS('|', id, IFNULL(code, ''), grp, IFNULL(note, ''), "
                            "IFNULL(DATE_FORMAT(at, '%Y-%m-%d %H:%i:%s'), ''), IFNULL(amount, '')) FROM K ORDER BY id;",
                            false)),
              keyed::ExpectedRows(kKeyedAmounts));
    Mariadb(QString(), ("DROP DATABASE " + db + ";").toUtf8(), false);
}

}  // namespace

TEST(PostgresRoundTrip, ImpossibleSecondsAreRefusedNotReadAsAZone) { PgImpossibleSeconds(); }
TEST(MariaDbRoundTrip, ImpossibleSecondsAreRefusedNotReadAsAZone) { MariadbImpossibleSeconds(); }
TEST(PostgresRoundTrip, NumbersOutsideTheColumnsGrammarAreRejected) { PgNumberGrammar(); }
TEST(MariaDbRoundTrip, NumbersOutsideTheColumnsGrammarAreRejected) { MariadbNumberGrammar(); }
TEST(MariaDbRoundTrip, NumbersBeyondADoubleKeepTheirText) { MariadbNumbersBeyondADouble(); }
// The argument is the string mode of the session: here a backslash in a plain literal stands for
// itself.
TEST(PostgresRoundTrip, StandardConformingStringsOn) { PgRoundTrip(true); }
// Here the same backslash would start an escape, so text that holds one shows whether the script
// depends on the setting.
TEST(PostgresRoundTrip, StandardConformingStringsOff) { PgRoundTrip(false); }
TEST(MariaDbRoundTrip, DefaultSqlMode) { MariadbRoundTrip(false); }
// Runs the same steps as the default mode, with backslashes taken literally by the server.
TEST(MariaDbRoundTrip, NoBackslashEscapes) { MariadbRoundTrip(true); }
TEST(PostgresRoundTrip, TimesWithAZoneKeepTheirInstant) { PgZonedTimes(); }
TEST(MariaDbRoundTrip, TimesWithAZoneKeepTheirInstant) { MariadbZonedTimes(); }
TEST(PostgresRoundTrip, ClashingColumnNamesKeepEveryValue) { PgClashingNames(); }
TEST(MariaDbRoundTrip, ClashingColumnNamesKeepEveryValue) { MariadbClashingNames(); }
TEST(PostgresRoundTrip, UpdateAndUpsertChangeOnlyWhatTheSourceSays) { PgKeyed(); }
TEST(MariaDbRoundTrip, UpdateAndUpsertChangeOnlyWhatTheSourceSays) { MariadbKeyed(); }
