#pragma once
// Values that reach a table only when the engine reads the script as the
// program read the source: a CSV is converted into SQL by quorlane from the
// command line, the engine's own client runs the script into a table, and the
// rows read back must hold the values the source holds (dates as the program
// read them, fractions of a second to the digits the engine keeps).
#include <gtest/gtest.h>

#include "sql/SqlTestSupport.h"

namespace readback {

using sqltest::TKeys;
using testsupport::TempDir;

enum class TEngine { Sqlite, Postgres, Mariadb };
enum class TKind { Int, Text, Date, Stamp };  // Stamp: a date and time to the microsecond

struct TColumn {
    QString Name;
    TKind Kind;
};

struct TCase {
    const char* Name;
    QByteArray Csv;
    QString Fields;               // the session's Fields; empty: the source's columns
    TKeys Extra;                  // further session keys
    QList<TColumn> Table;         // the table's columns; the first orders the rows
    QStringList Rows;             // each row read back, "a|b", a null as "<null>"
    QStringList SqliteRows = {};  // where SQLite, which keeps dates as text, gives other rows
    QString Logged = {};          // a text the run log holds ("%1": the database type)
    bool LoggedForSqlite = true;
};

inline const QList<TCase>& Cases() {
    static const QList<TCase> cases = {
        // A value with a leading zero makes the column text: every value as written.
        {"a code column is text for every value",
         "id,code\r\n1,007\r\n2,2.50\r\n3,1e3\r\n4,\r\n5,n/a\r\n",
         {},
         {},
         {{"id", TKind::Int}, {"code", TKind::Text}},
         {"1|007", "2|2.50", "3|1e3", "4|", "5|n/a"}},
        // A numbered name never takes the name of another column.
        {"a numbered name takes no other column's",
         "id,phone,phone,phone_2\r\n1,home-1,work-1,fax-1\r\n",
         {},
         {},
         {{"id", TKind::Int}, {"phone", TKind::Text}, {"phone_2", TKind::Text}, {"phone_3", TKind::Text}},
         {"1|home-1|fax-1|work-1"},
         {},
         "writes column 3 \"phone\" as \"phone_3\""},
        // yy is 20yy, in every engine.
        {"two-digit years",
         "id,d\r\n1,31/12/99\r\n2,01/01/70\r\n3,29/02/00\r\n",
         "id***|d**dd/mm/yy*",
         {},
         {{"id", TKind::Int}, {"d", TKind::Date}},
         {"1|2099-12-31", "2|2070-01-01", "3|2000-02-29"}},
        {"seven digits of a second",
         "id,t\r\n1,2021-03-04 10:11:12.3456789\r\n2,2021-03-04 10:11:12.0000009\r\n",
         "id***|t**yyyy-mm-dd hh24:mi:ss.fffffff*",
         {},
         {{"id", TKind::Int}, {"t", TKind::Stamp}},
         {"1|2021-03-04 10:11:12.345678", "2|2021-03-04 10:11:12.000000"},
         {"1|2021-03-04 10:11:12.3456789", "2|2021-03-04 10:11:12.0000009"},
         "The values of the date column \"t\" hold more digits of a second than the 6 that %1 keeps (the first: "
         "\"2021-03-04 10:11:12.3456789\")",
         false},
        {"nine digits of a second",
         "id,t\r\n1,2021-03-04 10:11:12.123456789\r\n",
         "id***|t**yyyy-mm-dd hh24:mi:ss.fffffffff*",
         {},
         {{"id", TKind::Int}, {"t", TKind::Stamp}},
         {"1|2021-03-04 10:11:12.123456"},
         {"1|2021-03-04 10:11:12.123456789"},
         "hold more digits of a second than the 6 that %1 keeps",
         false},
        // A field without a date format takes the one its sample shows.
        {"dates without a format in Fields",
         "id,ordered\r\n1,13/04/2021\r\n2,03/04/2021\r\n3,\r\n",
         "id***|ordered***",
         {},
         {{"id", TKind::Int}, {"ordered", TKind::Date}},
         {"1|2021-04-13", "2|2021-04-03", "3|<null>"}},
        {"dates of chosen columns without a format",
         "note,ordered,id\r\nx,13/04/2021,1\r\ny,03/04/2021,2\r\n",
         "id***|ordered***",
         {{"Columns", "3|2"}, {"SelectedColumnNames", "id|ordered"}, {"MapColumns", "1"}},
         {{"id", TKind::Int}, {"ordered", TKind::Date}},
         {"1|2021-04-13", "2|2021-04-03"}},
    };
    return cases;
}

inline QString DbType(TEngine e) {
    switch (e) {
    case TEngine::Sqlite: return QStringLiteral("SQLite");
    case TEngine::Postgres: return QStringLiteral("PostgreSQL");
    case TEngine::Mariadb: return QStringLiteral("MySQL");
    }
    return {};
}

inline QString Quote(TEngine e, const QString& name) {
    return e == TEngine::Mariadb ? QLatin1Char('`') + name + QLatin1Char('`')
                                 : QLatin1Char('"') + name + QLatin1Char('"');
}

// The table of the case in the engine's types.
inline QByteArray CreateTable(TEngine e, const TCase& c, const QString& table) {
    static const char* const kTypes[][4] = {{"INTEGER", "TEXT", "TEXT", "TEXT"},
                                            {"integer", "text", "date", "timestamp(6)"},
                                            {"INT", "TEXT", "DATE", "DATETIME(6)"}};
    QStringList columns;
    for (const TColumn& col : c.Table)
        columns << Quote(e, col.Name) + QLatin1Char(' ') + QLatin1String(kTypes[int(e)][int(col.Kind)]);
    return ("CREATE TABLE " + Quote(e, table) + " (" + columns.join(QLatin1Char(',')) + ");\n").toUtf8();
}

// The rows of the table, one "a|b" line each, ordered by the first column.
inline QByteArray SelectRows(TEngine e, const TCase& c, const QString& table) {
    QStringList cells;
    for (const TColumn& col : c.Table) {
        const QString q = Quote(e, col.Name);
        QString text = q;
        if (e == TEngine::Postgres)
            text = col.Kind == TKind::Date    ? QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(q)
                   : col.Kind == TKind::Stamp ? QStringLiteral("to_char(%1,'YYYY-MM-DD HH24:MI:SS.US')").arg(q)
                                              : q + QStringLiteral("::text");
        else if (e == TEngine::Mariadb)
            text = col.Kind == TKind::Date    ? QStringLiteral("DATE_FORMAT(%1,'%Y-%m-%d')").arg(q)
                   : col.Kind == TKind::Stamp ? QStringLiteral("DATE_FORMAT(%1,'%Y-%m-%d %H:%i:%s.%f')").arg(q)
                                              : QStringLiteral("CAST(%1 AS CHAR)").arg(q);
        cells << QStringLiteral("coalesce(%1,'<null>')").arg(text);
    }
    const QString joined = e == TEngine::Mariadb ? QStringLiteral("CONCAT_WS('|',") + cells.join(',') + ')'
                                                 : cells.join(QStringLiteral("||'|'||"));
    return ("SELECT " + joined + " FROM " + Quote(e, table) + " ORDER BY " + Quote(e, c.Table.first().Name) + ";\n")
        .toUtf8();
}

// Converts the case's CSV into a script for the engine from the command line
// (the run must succeed); the script's path. log receives the run log.
inline QString ConvertCase(const TempDir& dir, const TCase& c, TEngine e, const QString& table, QString* log,
                           const QString& fields = QString()) {
    const QString csv = dir.File(table + QStringLiteral(".csv")), sql = dir.File(table + QStringLiteral(".sql"));
    const QString session = dir.File(table + QStringLiteral(".qlx")),
                  logFile = dir.File(table + QStringLiteral(".log"));
    testsupport::WriteBytes(csv, c.Csv);
    TKeys keys = sqltest::SqlSessionKeys(csv, sql, DbType(e), table, QStringLiteral("Insert"), QString(),
                                         fields.isEmpty() ? c.Fields : fields);
    keys += c.Extra;
    sqltest::WriteSession(session, keys);
    const auto r =
        testsupport::RunQuorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + logFile});
    EXPECT_EQ(r.ExitCode, 0) << c.Name << ": " << r.StdErr.toStdString();
    if (log)
        *log = QString::fromUtf8(testsupport::ReadBytes(logFile));
    return sql;
}

// The rows the engine should give back, and the run log's text.
inline void ExpectReadBack(TEngine e, const TCase& c, const QStringList& rows, const QString& log) {
    const QStringList& want = e == TEngine::Sqlite && !c.SqliteRows.isEmpty() ? c.SqliteRows : c.Rows;
    EXPECT_EQ(rows, want) << c.Name << " in " << DbType(e).toStdString();
    if (!c.Logged.isEmpty() && (e != TEngine::Sqlite || c.LoggedForSqlite)) {
        const QString text = c.Logged.contains(QLatin1String("%1")) ? c.Logged.arg(DbType(e)) : c.Logged;
        EXPECT_TRUE(log.contains(text)) << c.Name << " in " << DbType(e).toStdString() << ": " << log.toStdString();
    }
}

}  // namespace readback
