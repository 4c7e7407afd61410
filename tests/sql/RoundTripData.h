#pragma once
// The data of the round trips into real engines: a CSV of adversarial names
// and values is converted into SQL by quorlane, the file is run by the
// engine's own client, and the rows read back (as hex of their UTF-8 bytes)
// must equal the CSV.
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "sql/SqlTestSupport.h"
#include "support/QtPrinters.h"

namespace roundtrip {

using namespace sqltest;
using testsupport::TempDir;

// MariaDB keeps names in a three-byte UTF-8: no name may hold a non-BMP character.
inline bool& NamesWithoutNonBmp() {
    static bool flag = false;
    return flag;
}

// Column names that need every kind of quoting.
inline const QStringList& ColumnNames() {
    static const QStringList bmp = {
        QStringLiteral("id"),   QStringLiteral("na\"me"), QStringLiteral("we]ird"), QStringLiteral("back\\slash"),
        QStringLiteral("it's"), QStringLiteral("tick`s"), QStringLiteral(":p_x_0"), QString::fromUtf8("é ß 中"),
        QStringLiteral("num"),  QStringLiteral("dt")};
    if (NamesWithoutNonBmp())
        return bmp;
    static const QStringList names = {
        QStringLiteral("id"),   QStringLiteral("na\"me"), QStringLiteral("we]ird"), QStringLiteral("back\\slash"),
        QStringLiteral("it's"), QStringLiteral("tick`s"), QStringLiteral(":p_x_0"), QString::fromUtf8("non-BMP 😀"),
        QStringLiteral("num"),  QStringLiteral("dt")};
    return names;
}
constexpr int kTextColumns = 8;  // id is numeric, then seven text columns

// Text values that break naive escaping.
inline const QStringList& TextValues() {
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
inline const QStringList& Numbers() {
    static const QStringList numbers = {QStringLiteral("1,234"), QStringLiteral("-17"), QStringLiteral("1,234,567.25"),
                                        QStringLiteral("0.5"), QStringLiteral("N/A")};
    return numbers;
}

struct RoundTripData {
    QString Csv;
    QList<QStringList> Rows;  // as written to the CSV
};

// Rows of text values, each text column taking the values in turn.
inline RoundTripData WriteCsv(const TempDir& dir) {
    RoundTripData d;
    d.Csv = dir.File(QStringLiteral("in.csv"));
    QByteArray bytes = CsvLine(ColumnNames());
    const QStringList& texts = TextValues();
    for (int r = 0; r < texts.size(); ++r) {
        QStringList row = {QString::number(r + 1)};
        for (int c = 1; c < kTextColumns; ++c)
            row << texts[(r + c) % texts.size()];
        row << Numbers()[r % Numbers().size()];
        row << QStringLiteral("2021-03-%1 10:11:%2")
                   .arg(r + 1, 2, 10, QLatin1Char('0'))
                   .arg(r, 2, 10, QLatin1Char('0'));
        d.Rows << row;
        bytes += CsvLine(row);
    }
    testsupport::WriteBytes(d.Csv, bytes);
    return d;
}

// The hex line that the database should give back for one row.
inline QString ExpectedHexRow(const QStringList& row, const QString& dateText) {
    QStringList cells;
    for (int c = 0; c < kTextColumns; ++c)
        cells << Hex(row[c]);  // line breaks as the CSV holds them
    // A number with grouping in a column that is not numeric is kept as text.
    cells << Hex(row[kTextColumns]) << Hex(dateText);
    return cells.join(QLatin1Char('|'));
}

// Row by row, each differing cell shown as text.
inline void ExpectSameRows(const QStringList& actual, const QStringList& expected) {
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

inline QString Convert(const TempDir& dir, const RoundTripData& d, const QString& dbType, const QString& table,
                       const QString& mode, const QString& dateFormat,
                       const QString& name = QStringLiteral("out.sql")) {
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

inline const QString kTable = QStringLiteral("t\"]`'x");

// A numeric column (its first records plain decimal-point numbers) that later
// receives values outside that grammar: those records go to the bad-row file,
// the engine holds the others with their values.
struct NumberGrammarCase {
    QString Csv;
    QString Sql;
    QStringList Kept;      // "id|num" as the engine gives them back
    QStringList Rejected;  // the bad-row file's records, "id|num"
};

inline NumberGrammarCase ConvertNumberGrammarCsv(const TempDir& dir, const QString& dbType) {
    NumberGrammarCase c;
    c.Csv = dir.File(QStringLiteral("num.csv"));
    c.Sql = dir.File(QStringLiteral("num.sql"));
    QByteArray bytes = CsvLine({QStringLiteral("id"), QStringLiteral("num")});
    const char* const values[] = {"10", "20.5", "-3",    "4",   "5.25",    "6",  "7",   "8",         "9",
                                  "10", "1,5",  "1,2,3", "nan", "1,234.5", "12", "(5)", "-Infinity", "2,5"};
    for (int i = 0; i < int(std::size(values)); ++i) {
        const QString id = QString::number(i + 1), num = QString::fromLatin1(values[i]);
        bytes += CsvLine({id, num});
        const bool rejected = i >= 10 && num != QLatin1String("1,234.5") && num != QLatin1String("12");
        (rejected ? c.Rejected : c.Kept) << id + QLatin1Char('|') +
                                                (num == QLatin1String("1,234.5") ? QStringLiteral("1234.5") : num);
    }
    testsupport::WriteBytes(c.Csv, bytes);
    WriteSession(dir.File(QStringLiteral("num.qlx")),
                 SqlSessionKeys(c.Csv, c.Sql, dbType, QStringLiteral("N"), QStringLiteral("Insert")));
    const auto r = testsupport::RunQuorlane({QStringLiteral("session=") + dir.File(QStringLiteral("num.qlx"))});
    EXPECT_EQ(r.ExitCode, 1) << r.StdErr.toStdString();
    // The bad-row file holds the rejected records whole.
    const QList<QStringList> bad =
        testsupport::PythonCsvRecords(dir.File(QStringLiteral("num_bad.txt")), QStringLiteral(","),
                                      QStringLiteral("\""), QStringLiteral("utf-8-sig"));
    QStringList badRows;
    for (const QStringList& record : bad)
        badRows << record.join(QLatin1Char('|'));
    EXPECT_EQ(badRows, QStringList{QStringLiteral("id|num")} + c.Rejected);
    return c;
}

// Times whose seconds no clock has (60, 61, three digits) in a column "at" of
// the format yyyy-mm-dd hh24:mi:ss and one "tz" of the same with a zone: those
// records go to the bad-row file, the log naming the column; the engine holds
// the others with their values.
struct ImpossibleSecondsCase {
    QString Sql;
    QStringList Kept;  // "id|at|tz" as the engine gives them back
};

inline ImpossibleSecondsCase ConvertImpossibleSecondsCsv(const TempDir& dir, const QString& dbType) {
    ImpossibleSecondsCase c;
    const QString csv = dir.File(QStringLiteral("sec.csv")), log = dir.File(QStringLiteral("sec.log"));
    c.Sql = dir.File(QStringLiteral("sec.sql"));
    const char* const values[] = {"2024-01-02 10:30:00", "2024-06-30 23:59:60", "2024-01-02 10:30:61",
                                  "2024-01-02 10:30:007", "2024-01-02 10:30:59"};
    QByteArray bytes = CsvLine({QStringLiteral("id"), QStringLiteral("at"), QStringLiteral("tz")});
    QStringList rejected;
    for (int i = 0; i < int(std::size(values)); ++i) {
        const QString id = QString::number(i + 1), v = QLatin1String(values[i]);
        bytes += CsvLine({id, v, v});
        (i == 0 || i == 4 ? c.Kept : rejected) << id + QLatin1Char('|') + v + QLatin1Char('|') + v;
    }
    testsupport::WriteBytes(csv, bytes);
    WriteSession(dir.File(QStringLiteral("sec.qlx")),
                 SqlSessionKeys(csv, c.Sql, dbType, QStringLiteral("S"), QStringLiteral("Insert"), QString(),
                                QStringLiteral("id***|at**yyyy-mm-dd hh24:mi:ss*|tz**yyyy-mm-dd hh24:mi:ssTZR*")));
    const auto r = testsupport::RunQuorlane(
        {QStringLiteral("session=") + dir.File(QStringLiteral("sec.qlx")), QStringLiteral("logfile=") + log});
    EXPECT_EQ(r.ExitCode, 1) << r.StdErr.toStdString();
    QStringList badRows;
    for (const QStringList& record :
         testsupport::PythonCsvRecords(dir.File(QStringLiteral("sec_bad.txt")), QStringLiteral(","),
                                       QStringLiteral("\""), QStringLiteral("utf-8-sig")))
        badRows << record.join(QLatin1Char('|'));
    EXPECT_EQ(badRows, QStringList{QStringLiteral("id|at|tz")} + rejected);
    const QString said = QString::fromUtf8(testsupport::ReadBytes(log));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(said.contains(QStringLiteral("The value \"%1\" of the date column \"at\" does not fit its date "
                                                 "format \"yyyy-mm-dd hh24:mi:ss\"")
                                      .arg(QLatin1String(values[i]))))
            << values[i] << "\n"
            << said.toStdString();
    return c;
}

// Columns id, 1st, 1st, Name, name and two records, written for the database
// type in the mode (update key id). The run must succeed, and its log must
// name each column written under another name: "<n> \"<name>\" as \"<new name>\"".
inline const QString kClashingNamesRows = QStringLiteral("1|a|b|C|d\n2|e|f|G|h");

inline QString ConvertClashingNamesCsv(const TempDir& dir, const QString& dbType, const QString& mode,
                                       const QStringList& renamed) {
    const QString csv = dir.File(QStringLiteral("names.csv"));
    testsupport::WriteBytes(csv, CsvLine({"id", "1st", "1st", "Name", "name"}) + CsvLine({"1", "a", "b", "C", "d"}) +
                                     CsvLine({"2", "e", "f", "G", "h"}));
    const QString sql = dir.File(mode + QStringLiteral("_names.sql")),
                  log = dir.File(mode + QStringLiteral("_names.log"));
    WriteSession(dir.File(QStringLiteral("names.qlx")),
                 SqlSessionKeys(csv, sql, dbType, QStringLiteral("T"), mode, QStringLiteral("id")));
    const auto r = testsupport::RunQuorlane(
        {QStringLiteral("session=") + dir.File(QStringLiteral("names.qlx")), QStringLiteral("logfile=") + log});
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    const QString text = QString::fromUtf8(testsupport::ReadBytes(log));
    for (const QString& column : renamed)
        EXPECT_TRUE(text.contains(QStringLiteral("writes column ") + column)) << column.toStdString() << "\n"
                                                                              << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("writes column ")), renamed.size()) << text.toStdString();
    return sql;
}

}  // namespace roundtrip
