// Round trips into real engines: a CSV of adversarial names and values is
// converted into SQL by quorlane, the file is run by the engine's own client,
// and the rows read back (as hex of their UTF-8 bytes) must equal the CSV.
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "sql/SqlTestSupport.h"
#include "support/QtPrinters.h"

using namespace sqltest;
using testsupport::TempDir;

namespace {

// Column names that need every kind of quoting.
const QStringList& ColumnNames() {
    static const QStringList names = {
        QStringLiteral("id"),          QStringLiteral("na\"me"),       QStringLiteral("we]ird"),
        QStringLiteral("back\\slash"), QStringLiteral("it's"),         QStringLiteral("tick`s"),
        QStringLiteral(":p_x_0"),      QString::fromUtf8("non-BMP 😀"), QStringLiteral("num"),
        QStringLiteral("dt")};
    return names;
}
const int kTextColumns = 8;  // id is numeric, then seven text columns

// Text values that break naive escaping.
const QStringList& TextValues() {
    static const QStringList values = {
        QStringLiteral("it's"),
        QStringLiteral("''"),
        QStringLiteral("\"double\" and `back` quotes"),
        QStringLiteral("C:\\path\\to\\file"),
        QStringLiteral("\\"),
        QStringLiteral("ends with \\"),
        QStringLiteral("\\'; drop table t; --"),
        QStringLiteral("]]] [[["),
        QStringLiteral("line one\r\nline two"),
        QStringLiteral("cr\ralone and lf\nalone"),
        QStringLiteral(":p_x_0 :p_na_me_0"),
        QString::fromUtf8("non-BMP 😀 𝄞 and é ß 中文"),
        QStringLiteral("'&amp; stays"),
        QStringLiteral("%s %d _ %"),
        QStringLiteral("\\n \\0 \\Z \\x41"),
        QStringLiteral("E'x'"),
        QStringLiteral("$$ dollar $tag$"),
        QStringLiteral("NULL"),
        QStringLiteral("tab\there"),
        QStringLiteral("-- not a comment"),
        QStringLiteral("/* not a comment */"),
        QStringLiteral(";"),
    };
    return values;
}

// Numbers as the CSV writes them.
const QStringList& Numbers() {
    static const QStringList numbers = {QStringLiteral("1,234"), QStringLiteral("-17"), QStringLiteral("1,234,567.25"),
                                        QStringLiteral("0.5"), QStringLiteral("N/A")};
    return numbers;
}

struct RoundTripData {
    QString Csv;
    QList<QStringList> Rows;  // as written to the CSV
};

// Rows of text values, each text column taking the values in turn.
RoundTripData WriteCsv(const TempDir& dir) {
    RoundTripData d;
    d.Csv = dir.File(QStringLiteral("in.csv"));
    QByteArray bytes = CsvLine(ColumnNames());
    const QStringList& texts = TextValues();
    for (int r = 0; r < texts.size(); ++r) {
        QStringList row = {QString::number(r + 1)};
        for (int c = 1; c < kTextColumns; ++c)
            row << texts[(r + c) % texts.size()];
        row << Numbers()[r % Numbers().size()];
        row << QStringLiteral("2021-03-%1 10:11:%2").arg(r + 1, 2, 10, QLatin1Char('0')).arg(r, 2, 10, QLatin1Char('0'));
        d.Rows << row;
        bytes += CsvLine(row);
    }
    testsupport::WriteBytes(d.Csv, bytes);
    return d;
}

// The CSV reader gives every line break inside a value as CR LF.
QString AsRead(const QString& value) {
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    v.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    v.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return v;
}

// The hex line that the database should give back for one row.
QString ExpectedHexRow(const QStringList& row, const QString& dateText) {
    QStringList cells;
    for (int c = 0; c < kTextColumns; ++c)
        cells << Hex(AsRead(row[c]));
    // A number with grouping in a column that is not numeric is kept as text.
    cells << Hex(row[kTextColumns]) << Hex(dateText);
    return cells.join(QLatin1Char('|'));
}

// Row by row, each differing cell shown as text.
void ExpectSameRows(const QStringList& actual, const QStringList& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (int r = 0; r < actual.size(); ++r) {
        const QStringList a = actual[r].split(QLatin1Char('|')), e = expected[r].split(QLatin1Char('|'));
        ASSERT_EQ(a.size(), e.size()) << "row " << r;
        for (int c = 0; c < a.size(); ++c)
            EXPECT_EQ(a[c], e[c]) << "row " << r << " column " << ColumnNames()[c].toStdString() << ": "
                                  << QByteArray::fromHex(a[c].toLatin1()).toStdString() << " instead of "
                                  << QByteArray::fromHex(e[c].toLatin1()).toStdString();
    }
}

QString Convert(const TempDir& dir, const RoundTripData& d, const QString& dbType, const QString& table,
                const QString& mode, const QString& dateFormat, const QString& name = QStringLiteral("out.sql")) {
    const QString out = dir.File(name);
    QStringList fields;
    for (const QString& c : ColumnNames())
        fields << c + QStringLiteral("**") + (c == QLatin1String("dt") ? dateFormat : QString()) + QLatin1Char('*');
    WriteSession(dir.File(QStringLiteral("s.qlx")),
                 SqlSessionKeys(d.Csv, out, dbType, table, mode, QStringLiteral("id"), fields.join(QLatin1Char('|'))));
    const auto r = testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx"))});
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString() << r.StdOut.toStdString();
    return out;
}

const QString kTable = QStringLiteral("t\"]`'x");

}  // namespace

// ------------------------------------------------------------------- SQLite

namespace {

QString SqliteQuote(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

void SqliteCreate(const QString& db) {
    QStringList cols;
    for (const QString& c : ColumnNames())
        cols << SqliteQuote(c) + (c == QLatin1String("id") ? QStringLiteral(" INTEGER PRIMARY KEY")
                                  : c == QLatin1String("num") ? QStringLiteral(" NUMERIC") : QStringLiteral(" TEXT"));
    RunTool(QStringLiteral("sqlite3"), {db}, ("CREATE TABLE " + SqliteQuote(kTable) + " (" + cols.join(',') + ");").toUtf8());
}

QStringList SqliteHexRows(const QString& db) {
    QStringList cols;
    for (const QString& c : ColumnNames())
        cols << QStringLiteral("hex(CAST(%1 AS BLOB))").arg(SqliteQuote(c));
    const QByteArray out = RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("|"), db},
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
    const QString sql = Convert(dir, d, QStringLiteral("SQLite"), kTable, QString(), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
    RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db}, QByteArray(".read '") + sql.toUtf8() + "'\n");
    QStringList expected;
    for (const QStringList& row : d.Rows)
        expected << ExpectedHexRow(row, row.last());
    ExpectSameRows(SqliteHexRows(db), expected);

    // Every date written is one that SQLite's date() reads.
    const QByteArray bad = RunTool(QStringLiteral("sqlite3"), {db},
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
