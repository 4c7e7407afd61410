/*
 * Runs the whole program on small CSV files and judges it by the files it leaves behind. Each test
 * writes a session file into its own temporary directory, passes it as session= and reads the SQL
 * back from out.sql. The first two tests compare that output with golden files; the other three
 * check that a missing key or an unusable value is refused and reported. Where the wording of a
 * message matters, a logfile= argument puts the log in the same directory.
 */
#include <gtest/gtest.h>

#include "sql/SqlTestSupport.h"

using namespace sqltest;
using testsupport::DataPath;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

// One row of the dialect table: the session settings that differ between dialects, and the name of
// the golden file the output must equal.
struct GoldenCase {
    const char* dbType;
    const char* mode;
    const char* key;
    const char* dateFormat;
    const char* golden;
};

}  // namespace

// The file each dialect gets for the same CSV, compared byte for byte with a
// file checked by hand against the database's documentation.
TEST(SqlGolden, DialectsWithoutALocalEngine) {
    // The key is filled in only for the Upsert and Update rows. The date formats all mean day,
    // month, year, each in its dialect's own spelling, so one CSV serves every row. The DBF row
    // gives its key as ID although the field list says id.
    const GoldenCase cases[] = {
        {"Oracle", "Upsert", "id", "DD/MM/YYYY", "oracle_upsert.sql"},
        {"SQL Server", "Upsert", "id", "dd/mm/yyyy", "sqlserver_upsert.sql"},
        {"DB2", "Upsert", "id", "DD/MM/YYYY", "db2_upsert.sql"},
        {"Access", "", "", "dd/mm/yyyy", "access_replace.sql"},
        {"DBF", "Update", "ID", "dd/mm/yyyy", "dbf_update.sql"},
        {"MySQL", "Insert", "", "%d/%m/%Y", "mysql_insert.sql"},
        {"PostgreSQL", "Upsert", "id", "DD/MM/YYYY", "postgres_upsert.sql"},
        {"SQLite", "Insert", "", "dd/mm/yyyy", "sqlite_insert.sql"},
    };
    for (const GoldenCase& c : cases) {
        // A new directory for each case, so no out.sql from an earlier dialect can be taken for
        // this one's.
        TempDir dir;
        const QString out = dir.File(QStringLiteral("out.sql"));
        // Columns are parted by bars, and the date format fills the third star-separated slot. The
        // MySQL row ends in created**%d/%m/%Y*.
        const QString fields =
            QStringLiteral("id***|name***|amount***|created**%1*").arg(QString::fromLatin1(c.dateFormat));
        WriteSession(
            dir.File(QStringLiteral("s.qlx")),
            SqlSessionKeys(DataPath(QStringLiteral("sql/orders.csv")), out, QString::fromLatin1(c.dbType),
                           QStringLiteral("Orders"), QString::fromLatin1(c.mode), QString::fromLatin1(c.key), fields));
        const auto r = testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx"))});
        // EXPECT rather than ASSERT, so one failing dialect does not hide the results of those
        // after it.
        EXPECT_EQ(r.ExitCode, 0) << c.dbType << r.StdErr.toStdString() << r.StdOut.toStdString();
        // A missing output counts as empty, so it shows up as a mismatch below.
        const QByteArray actual = QFile::exists(out) ? ReadBytes(out) : QByteArray();
        // QUORLANE_WRITE_GOLDEN=1 writes the files anew, to be read and checked by hand.
        if (qEnvironmentVariableIsSet("QUORLANE_WRITE_GOLDEN"))
            testsupport::WriteBytes(
                QStringLiteral(QUORLANE_SQL_SOURCE_DIR "/../data/sql/golden/") + QString::fromLatin1(c.golden), actual);
        // Read after the optional rewrite above, which needs the variable only to be set, whatever
        // its value.
        const QByteArray expected = ReadBytes(DataPath(QStringLiteral("sql/golden/") + QString::fromLatin1(c.golden)));
        EXPECT_EQ(actual.toStdString(), expected.toStdString()) << c.dbType;
    }
}

// Outside UTF-8 each record's statement is written as text in the file's
// encoding: the same statements as the UTF-8 file, after a byte-order mark.
TEST(SqlGolden, StatementsInAWideEncoding) {
    TempDir dir;
    const QString out = dir.File(QStringLiteral("out.sql"));
    // Table, mode and date format equal the SQLite row of DialectsWithoutALocalEngine, because
    // both tests share sqlite_insert.sql. Change them together.
    TKeys keys = SqlSessionKeys(DataPath(QStringLiteral("sql/orders.csv")), out, QStringLiteral("SQLite"),
                                QStringLiteral("Orders"), QStringLiteral("Insert"), QString(),
                                QStringLiteral("id***|name***|amount***|created**dd/mm/yyyy*"));
    // Replaces the value of an Encoding entry already in the list; none is added if it is absent.
    for (auto& kv : keys)
        if (kv.first == QLatin1String("Encoding"))
            kv.second = QStringLiteral("Unicode");
    WriteSession(dir.File(QStringLiteral("s.qlx")), keys);
    const auto r = testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx"))});
    ASSERT_EQ(r.ExitCode, 0) << r.StdErr.toStdString() << r.StdOut.toStdString();
    const QByteArray wide = ReadBytes(out);
    // FF FE is the UTF-16 little-endian mark. This must be an ASSERT, since the next step skips
    // two bytes without looking at them.
    ASSERT_TRUE(wide.startsWith("\xFF\xFE"));
    // Two bytes make one UTF-16 unit, so a file of 102 bytes gives (102 - 2) / 2 = 50 units after
    // the mark.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.constData() + 2), (wide.size() - 2) / 2);
    EXPECT_EQ(text.toStdString(), ReadBytes(DataPath(QStringLiteral("sql/golden/sqlite_insert.sql"))).toStdString());
}

// A session that asks for an update without the key among the columns fails
// with a clear message and leaves no output.
TEST(SqlGolden, UpdateWithoutKeyFailsClearly) {
    TempDir dir;
    const QString out = dir.File(QStringLiteral("out.sql"));
    // The key nope is deliberately no column of orders.csv, while the rest of the session is
    // ordinary.
    WriteSession(dir.File(QStringLiteral("s.qlx")),
                 SqlSessionKeys(DataPath(QStringLiteral("sql/orders.csv")), out, QStringLiteral("MySQL"),
                                QStringLiteral("Orders"), QStringLiteral("Update"), QStringLiteral("nope")));
    const auto r = testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx")),
                                             QStringLiteral("logfile=") + dir.File(QStringLiteral("run.log"))});
    EXPECT_NE(r.ExitCode, 0);
    // Refusal has to come without even a partial file, which someone could mistake for a finished
    // export.
    EXPECT_FALSE(QFile::exists(out));
    const QString log = QString::fromUtf8(ReadBytes(dir.File(QStringLiteral("run.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("The update key \"nope\" is not among the destination columns")))
        << log.toStdString();
}

// A value that no literal can carry (here a numeric column's text that is no
// number) goes to the bad-row file; the other rows are written.
TEST(SqlGolden, ValueErrorGoesToTheBadRowFile) {
    TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    QByteArray bytes = CsvLine({QStringLiteral("id"), QStringLiteral("t")});
    // Ids 1 to 10 here and 12 below are the good rows. Row 12 follows the bad one, so it shows
    // that the run carries on after a rejected record.
    for (int i = 1; i <= 10; ++i)
        bytes += CsvLine({QString::number(i), QStringLiteral("fine")});
    // The text starts with digits but is no number. Written unquoted, it would close the value
    // list and begin a second statement.
    bytes += CsvLine({QStringLiteral("11); drop table T; --"), QStringLiteral("bad")});
    bytes += CsvLine({QStringLiteral("12"), QStringLiteral("also fine")});
    testsupport::WriteBytes(csv, bytes);
    const QString out = dir.File(QStringLiteral("out.sql"));
    WriteSession(dir.File(QStringLiteral("s.qlx")),
                 SqlSessionKeys(csv, out, QStringLiteral("SQLite"), QStringLiteral("T"), QStringLiteral("Insert")));
    testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx"))});
    const QString sql = QString::fromUtf8(ReadBytes(out));
    // Ten rows from the loop plus row 12 make 11 statements; the rejected row must add none.
    EXPECT_EQ(sql.count(QStringLiteral("insert into")), 11);
    EXPECT_TRUE(sql.contains(QStringLiteral("(12,'also fine')")));
    EXPECT_FALSE(sql.contains(QStringLiteral("drop")));
    // The exact name of the bad-row file is not assumed: every file with bad in its name is
    // joined. If there is none, the string stays empty and the failure prints the directory
    // listing.
    QString bad;
    for (const QString& f : QDir(dir.Path()).entryList(QDir::Files))
        if (f.contains(QStringLiteral("bad"), Qt::CaseInsensitive))
            bad += QString::fromUtf8(ReadBytes(dir.File(f)));
    EXPECT_TRUE(bad.contains(QStringLiteral("drop table T")))
        << QDir(dir.Path()).entryList().join(QLatin1Char(' ')).toStdString();
}

// A time naming its zone that the dialect's dates can not hold sends its
// record to the bad-row file, the log naming the column; the run says so.
TEST(SqlGolden, AZonedTimeTheDialectCanNotHoldGoesToTheBadRowFile) {
    TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    // Only record 2 names a zone, through its closing Z. Records 1 and 3 around it carry plain
    // times and must still be written.
    testsupport::WriteBytes(csv, CsvLine({QStringLiteral("id"), QStringLiteral("at")}) +
                                     CsvLine({QStringLiteral("1"), QStringLiteral("2024-05-01 08:00:00")}) +
                                     CsvLine({QStringLiteral("2"), QStringLiteral("2024-05-01T08:00:00Z")}) +
                                     CsvLine({QStringLiteral("3"), QStringLiteral("2024-05-01 09:00:00")}));
    const QString out = dir.File(QStringLiteral("out.sql")), log = dir.File(QStringLiteral("run.log"));
    WriteSession(dir.File(QStringLiteral("s.qlx")),
                 SqlSessionKeys(csv, out, QStringLiteral("Access"), QStringLiteral("T"), QStringLiteral("Insert"),
                                QString(), QStringLiteral("id***|at**yyyy-mm-dd hh:mi:ss*")));
    const auto r = testsupport::RunQuorlane(
        {QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx")), QStringLiteral("logfile=") + log});
    // One rejected record is enough for exit code 1, even though the other two were written.
    EXPECT_EQ(r.ExitCode, 1) << r.StdErr.toStdString();
    const QString sql = QString::fromUtf8(ReadBytes(out));
    EXPECT_EQ(sql.count(QStringLiteral("insert into")), 2) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("2024-05-01T08"))) << sql.toStdString();
    // The bad-row file takes its name from the input, in.csv giving in_bad.txt. The utf-8-sig
    // codec drops a leading byte-order mark, which would otherwise stick to the first header name.
    const QList<QStringList> bad =
        testsupport::PythonCsvRecords(dir.File(QStringLiteral("in_bad.txt")), ",", "\"", QStringLiteral("utf-8-sig"));
    // The header comes first, then the rejected record with its text unchanged, so it can be
    // corrected and loaded again.
    EXPECT_EQ(bad, (QList<QStringList>{{"id", "at"}, {"2", "2024-05-01T08:00:00Z"}}));
    // The message has to give the value, the column and the dialect, enough to find the record
    // from the log alone.
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(log))
                    .contains(QStringLiteral(
                        "The value \"2024-05-01T08:00:00Z\" of the date column \"at\" names a time zone, which Access "
                        "dates can not hold")))
        << ReadBytes(log).toStdString();
}
