#pragma once
// Helpers of the end-to-end tests: session files, the quorlane binary, and an
// independent reader of the delimited text it writes (python3's csv module).
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace e2e {

// The keys of a one-to-one CSV-to-CSV session; tests change what they need.
inline QList<QPair<QString, QString>> CsvSessionKeys(const QString& source, const QString& dest) {
    return {
        {"ConvertType", "FileToFile"},
        {"SourceType", "Csv"},
        {"DestType", "Csv"},
        {"SourceFile", source},
        {"SourceEncodingName", "UTF-8"},
        {"TxtStartRow", "1"},
        {"SourceDelimiter", ","},
        {"SourceQuotedBy", "\""},
        {"SourceHeader", "-1"},
        {"SourceMultiLine", "0"},
        {"DestFile", dest},
        {"Encoding", "UTF-8"},
        {"DestDelimiter", ","},
        {"DestQuotedBy", "\""},
        {"DestQuotedNumber", "-1"},
        {"DestHeader", "-1"},
        {"DestTrailing", "0"},
        {"DestReplaceCRLF", "-1"},
        {"LoadRowsType", "All"},
        {"ErrorsToAllow", "50"},
    };
}

inline void Set(QList<QPair<QString, QString>>& keys, const QString& key, const QString& value) {
    for (auto& kv : keys)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    keys.append({key, value});
}

// The keys of an SQL destination that inserts into a SQLite table.
inline void SetSqliteDest(QList<QPair<QString, QString>>& keys, const QString& table) {
    for (const auto& [key, value] : {std::pair{"DestType", "Sql"},
                                     {"DestDBType", "SQLite"},
                                     {"DestSchema", ""},
                                     {"DestMode", "Insert"},
                                     {"DestUpdateKey", ""}})
        Set(keys, QString::fromLatin1(key), QString::fromLatin1(value));
    Set(keys, QStringLiteral("DestTable"), table);
}

inline void WriteSession(const QString& path, const QList<QPair<QString, QString>>& keys) {
    QByteArray text = "[Convert]\r\n";
    for (const auto& kv : keys)
        text += (kv.first + QLatin1Char('=') + kv.second).toUtf8() + "\r\n";
    testsupport::WriteBytes(path, text);
}

inline QString Text(const QString& path) {
    if (!QFile::exists(path))
        return {};
    QString text = QString::fromUtf8(testsupport::ReadBytes(path));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Runs the Debian python3 (which has openpyxl, xlrd and xlwt) with the script
// and arguments; its standard output, trimmed. A failure adds a test failure
// and gives no text.
inline QString DebianPython(const QString& script, const QStringList& args, int timeoutMs = 120000) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed (install python3-openpyxl, python3-xlrd and python3-xlwt): "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs python3 with the script and arguments; its standard output, trimmed.
inline QString Python(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The records of a delimited file as python's csv module reads them, one JSON
// array per record, header included; a missing file gives no records.
inline QStringList CsvRecords(const QString& path, const QString& delimiter = QStringLiteral(",")) {
    if (!QFile::exists(path))
        return {};
    const QString out = Python(
        QStringLiteral("import csv,json,sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                       "    for r in csv.reader(f, delimiter=sys.argv[2]): print(json.dumps(r, ensure_ascii=False))\n"),
        {path, delimiter});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

// The number written right after the last occurrence of prefix in text (a
// log's "Total Convert Records: 12"); -1 when the prefix is absent.
inline int NumberAfter(const QString& text, const QString& prefix) {
    const qsizetype at = text.lastIndexOf(prefix);
    if (at < 0)
        return -1;
    qsizetype end = at + prefix.size();
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    return text.mid(at + prefix.size(), end - at - prefix.size()).toInt();
}

inline testsupport::ProcessResult Quorlane(const QStringList& args, const QString& workDir = QString()) {
    return testsupport::RunQuorlane(args, workDir);
}

}  // namespace e2e
