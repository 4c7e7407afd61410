#pragma once
// Helpers of the SQL destination tests: CSV fixtures, sessions converting CSV
// into SQL, and the database clients that load the output.
#include <QDir>
#include <QFile>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace sqltest {

using TKeys = QList<QPair<QString, QString>>;

// One record as CSV: every value quoted, quotes doubled, CR LF after it.
inline QByteArray CsvLine(const QStringList& values) {
    QStringList quoted;
    for (QString v : values)
        quoted << QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// The keys of a CSV-to-SQL session; fields are "name**dateformat*nullif" items.
inline TKeys SqlSessionKeys(const QString& source, const QString& dest, const QString& dbType, const QString& table,
                            const QString& mode, const QString& key = QString(), const QString& fields = QString()) {
    TKeys keys = {
        {"ConvertType", "FileToFile"},   {"SourceType", "Csv"},     {"DestType", "Sql"},      {"SourceFile", source},
        {"SourceEncodingName", "UTF-8"}, {"TxtStartRow", "1"},      {"SourceDelimiter", ","}, {"SourceQuotedBy", "\""},
        {"SourceHeader", "-1"},          {"SourceMultiLine", "-1"}, {"DestFile", dest},       {"Encoding", "UTF-8"},
        {"DestDBType", dbType},          {"DestSchema", ""},        {"DestTable", table},     {"DestMode", mode},
        {"DestUpdateKey", key},          {"LoadRowsType", "All"},   {"ErrorsToAllow", "50"},
    };
    if (!fields.isEmpty())
        keys.append({QStringLiteral("Fields"), fields});
    return keys;
}

inline void WriteSession(const QString& path, const TKeys& keys) {
    QByteArray text = "[Convert]\r\n";
    for (const auto& kv : keys)
        text += (kv.first + QLatin1Char('=') + kv.second).toUtf8() + "\r\n";
    testsupport::WriteBytes(path, text);
}

// Runs a program; fails the test with its error output when it fails to
// start, times out or exits non-zero.
inline QByteArray RunTool(const QString& program, const QStringList& args, const QByteArray& input = QByteArray(),
                          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString() << " (is it installed?)";
        return {};
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << p.readAllStandardError().toStdString()
                      << p.readAllStandardOutput().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

inline QString Hex(const QString& text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); }

}  // namespace sqltest
