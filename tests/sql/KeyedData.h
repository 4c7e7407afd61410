#pragma once
// Update and Upsert sessions over a table K that already holds rows and a
// column ("note") that no session names. Each engine's test makes K with
//   id (generated, unique), code (unique text), grp (text, no index), note,
//   at (date and time), amount (a number of 20 decimals where the engine has one)
// and the rows (1,'7','g1','keep me 1'), (2,'007','g1','keep me 2'),
// (3,'042','g2','untouched'), each at 2020-01-01 00:00:00 with amount = id;
// it loads the three sessions' scripts in turn with its own client, and
// reads the rows back ordered by id.
#include <gtest/gtest.h>

#include "sql/SqlTestSupport.h"
#include "support/QtPrinters.h"

namespace keyed {

using namespace sqltest;
using testsupport::TempDir;

struct KeyedSession {
    const char* Name;
    const char* Mode;
    const char* Key;
    QList<QStringList> Rows;  // the CSV, header first
    QStringList Bad;          // the records that go to the bad-row file, "a|b"
    const char* KeyColumn;    // the column a refused record's message names
};

inline const QList<KeyedSession>& Sessions() {
    static const QList<KeyedSession> sessions = {
        // A key without an index: each row of the group is updated, the new
        // group inserted once however often the script runs.
        {"groups", "Upsert", "grp", {{"grp", "amount"}, {"g1", "10"}, {"g5", "50"}}, {}, "grp"},
        // Codes with leading zeros are text; the key is spelt otherwise than
        // its column; a key written as null matches nothing and is refused.
        {"codes",
         "Upsert",
         "CODE",
         {{"code", "grp", "at", "amount"},
          {"007", "G1x", "2021-03-28 02:30:00", "9007199254740993e0"},
          {"7", "G1y", "2021-03-28 02:30:00", "1.2345678901234567890e3"},
          {"0815", "g9", "2021-03-28 02:30:00", "5"},
          {"null", "gz", "2021-03-28 02:30:00", "6"}},
         {"null|gz|2021-03-28 02:30:00|6"},
         "code"},
        // A numeric key: N/A and an empty value are no key.
        {"ids",
         "Update",
         "id",
         {{"id", "grp"}, {"1", "one"}, {"N/A", "x"}, {"", "y"}, {"3", "three"}},
         {"N/A|x", "|y"},
         "id"},
        // A text key whose values here are all numbers: "7" matches the code
        // "7" only, not "007", and a text column takes it.
        {"numeric_codes", "Update", "code", {{"code", "grp"}, {"7", "G7"}}, {}, "code"},
        {"numeric_codes_upsert", "Upsert", "code", {{"code", "grp"}, {"7", "G7"}, {"8", "g8"}}, {}, "code"},
    };
    return sessions;
}

// The rows each engine gives back, "id|code|grp|note|at|amount", but for the
// amount, which each engine writes in its own way (null as empty).
inline QStringList ExpectedRows(const QStringList& amounts) {
    const QStringList rows = {"1|7|G7|keep me 1|2021-03-28 02:30:00|",
                              "2|007|G1x|keep me 2|2021-03-28 02:30:00|",
                              "3|042|three|untouched|2020-01-01 00:00:00|",
                              "4||g5|||",
                              "5|0815|g9||2021-03-28 02:30:00|",
                              "6|8|g8|||"};
    QStringList expected;
    for (int i = 0; i < rows.size(); ++i)
        expected << rows[i] + amounts.value(i);
    return expected;
}

// Converts a session into SQL for the database type (the date format that of
// the "at" column); checks the bad-row file and that the log names the key
// column of each refused record. The script's path.
inline QString ConvertKeyed(const TempDir& dir, const KeyedSession& s, const QString& dbType,
                            const QString& dateFormat) {
    const QString name = QString::fromLatin1(s.Name);
    const QString csv = dir.File(name + QStringLiteral(".csv")), sql = dir.File(name + QStringLiteral(".sql")),
                  log = dir.File(name + QStringLiteral(".log"));
    QByteArray bytes;
    for (const QStringList& row : s.Rows)
        bytes += CsvLine(row);
    testsupport::WriteBytes(csv, bytes);
    QStringList fields;
    for (const QString& c : s.Rows.first())
        fields << c + QStringLiteral("**") + (c == QLatin1String("at") ? dateFormat : QString()) + QLatin1Char('*');
    WriteSession(dir.File(name + QStringLiteral(".qlx")),
                 SqlSessionKeys(csv, sql, dbType, QStringLiteral("K"), QString::fromLatin1(s.Mode),
                                QString::fromLatin1(s.Key), fields.join(QLatin1Char('|'))));
    const auto r = testsupport::RunQuorlane(
        {QStringLiteral("session=") + dir.File(name + QStringLiteral(".qlx")), QStringLiteral("logfile=") + log});
    EXPECT_EQ(r.ExitCode, s.Bad.isEmpty() ? 0 : 1) << s.Name << r.StdErr.toStdString();
    if (s.Bad.isEmpty())
        return sql;
    QStringList bad;
    for (const QStringList& record :
         testsupport::PythonCsvRecords(dir.File(name + QStringLiteral("_bad.txt")), QStringLiteral(","),
                                       QStringLiteral("\""), QStringLiteral("utf-8-sig")))
        bad << record.join(QLatin1Char('|'));
    EXPECT_EQ(bad, QStringList{s.Rows.first().join(QLatin1Char('|'))} + s.Bad) << s.Name;
    const QString said = QString::fromUtf8(testsupport::ReadBytes(log));
    EXPECT_EQ(said.count(QStringLiteral("of the update key column \"%1\" is null").arg(QLatin1String(s.KeyColumn))),
              s.Bad.size())
        << said.toStdString();
    return sql;
}

}  // namespace keyed
