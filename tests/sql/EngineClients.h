/*
 * Lets tests send SQL to a live server and read the reply as text. Psql and Mariadb fix the
 * connection settings and output switches, then leave the process itself to RunTool. PostgreSQL
 * takes host, port and user from the environment PgEnv builds, MariaDB from command-line
 * arguments. Both ports come through EnvOrFail, so the servers must be started first.
 */
#pragma once
// The clients of the PostgreSQL 15 and MariaDB servers on 127.0.0.1 that
// scripts/start-test-databases.sh starts (scripts/test.sh does it for CI), and
// of SQLite: each runs the engine's own command-line program.
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "sql/SqlTestSupport.h"

namespace engines {

using sqltest::RunTool;

// ADD_FAILURE marks the test failed without stopping it, so the caller goes on with an empty
// string. A variable set to nothing counts as unset.
inline QString EnvOrFail(const char* name) {
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty())
        ADD_FAILURE() << name << " is not set: the database servers were not started "
                      << "(scripts/start-test-databases.sh, which scripts/test.sh runs)";
    return v;
}

// A database name no other test or run of the tests takes.
inline QString UniqueName(const char* stem) {
    // The process id keeps parallel runs apart, the counter separates calls within one: stem t in
    // process 4211 gives t_4211_1, then t_4211_2.
    static int n = 0;
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(stem)).arg(QCoreApplication::applicationPid()).arg(++n);
}

// The lines of a client's output, each trimmed; empty lines left out.
inline QStringList Lines(const QByteArray& out) {
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.trimmed();
    return lines;
}

// ------------------------------------------------------------------ PostgreSQL

inline QString PgQuote(const QString& name) {
    // Doubling an inner quote keeps it part of the identifier: a"b becomes "a""b". The copy is
    // there because replace edits in place.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

inline QProcessEnvironment PgEnv(bool standardStrings) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("PGPORT"), EnvOrFail("QUORLANE_TEST_PG_PORT"));
    env.insert(QStringLiteral("PGUSER"), QStringLiteral("postgres"));
    env.insert(QStringLiteral("PGTZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    // With off, a backslash in a plain '...' literal starts an escape; with on it is an ordinary
    // character.
    env.insert(QStringLiteral("PGOPTIONS"), standardStrings ? QStringLiteral("-c standard_conforming_strings=on")
                                                            : QStringLiteral("-c standard_conforming_strings=off"));
    return env;
}

inline QByteArray Psql(const QProcessEnvironment& env, const QString& db, const QStringList& args,
                       const QByteArray& input = {}) {
    // -X skips psqlrc, -At prints bare values without headers or padding, and ON_ERROR_STOP ends a
    // script at its first error.
    return RunTool(QStringLiteral("psql"),
                   QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"), QStringLiteral("-v"),
                               QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), db} +
                       args,
                   input, env);
}

// -------------------------------------------------------------------- MariaDB

inline QString MyQuote(const QString& name) {
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

inline QByteArray Mariadb(const QString& db, const QByteArray& input, bool noBackslashEscapes) {
    // --no-defaults has to stay the first argument to be honoured. -N and -B give tab-separated
    // rows without column names.
    QStringList args = {QStringLiteral("--no-defaults"),
                        QStringLiteral("-h"),
                        QStringLiteral("127.0.0.1"),
                        QStringLiteral("-P"),
                        EnvOrFail("QUORLANE_TEST_MARIADB_PORT"),
                        QStringLiteral("-u"),
                        QStringLiteral("root"),
                        QStringLiteral("--default-character-set=utf8mb4"),
                        QStringLiteral("-N"),
                        QStringLiteral("-B")};
    // Appending with CONCAT keeps the session's other SQL modes.
    if (noBackslashEscapes)
        args << QStringLiteral("--init-command=SET SESSION sql_mode=CONCAT(@@sql_mode,',NO_BACKSLASH_ESCAPES')");
    if (!db.isEmpty())
        args << db;
    return RunTool(QStringLiteral("mariadb"), args, input);
}

}  // namespace engines
