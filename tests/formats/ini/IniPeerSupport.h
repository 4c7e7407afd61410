#pragma once
// What the INI peer tests share: cases written to files, the INI source's
// reading of them, and the readings of the programs each kind is checked
// against (git, systemd-analyze, GLib, java.util.Properties).
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include "formats/ini/UIniReader.h"
#include "formats/ini/UIniText.h"
#include "framework/core/UFileUtil.h"
#include "support/Peers.h"
#include "support/TestSupport.h"

namespace inipeers {

using TEntries = QList<QPair<QString, QString>>;
using TSections = QMap<QString, TEntries>;

struct TCase {
    const char* Name;
    QByteArray Text;
    const char* File = nullptr;  // the file's name (its kind), else "case<n>" and the table's suffix
};

// Writes each case to a file of its own in the folder.
inline QStringList WriteCases(const testsupport::TempDir& dir, const QList<TCase>& cases, const char* suffix) {
    QStringList files;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString n = QString::number(i);
        files.append(cases[i].File ? dir.File(n + u'/' + QLatin1String(cases[i].File))
                                   : dir.File(QStringLiteral("case") + n + QLatin1String(suffix)));
        QDir().mkpath(QFileInfo(files.last()).absolutePath());
        testsupport::WriteBytes(files.last(), cases[i].Text);
    }
    return files;
}

inline IniText::TKind KindOfCase(const QString& file) { return IniText::KindOfFile(file); }

// Every section of the file as the reader gives it: names and values of its record.
inline TSections ReadSections(const QString& file) {
    TSections all;
    TIniReader reader;
    reader.InitFile(file);
    for (const QString& section : reader.ReadSectionNames()) {
        reader.SetSection(section);
        reader.Open();
        reader.Next();
        TEntries& entries = all[section];
        for (int i = 0; i < reader.GetColumnCount(); ++i)
            entries.append({reader.GetColumnName(i), reader.GetColumnValue(i)});
    }
    return all;
}

// The lines of the file the reader's rules for its kind cannot read.
inline QStringList NotesOf(const QString& file) {
    QStringList lines = LoadTextFile(file).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<IniText::TNote> notes;
    const IniText::TKind kind = IniText::KindOfFile(file);
    if (kind == IniText::TKind::Properties)
        IniText::ReadProperties(lines, true, notes);
    else
        IniText::ReadSections(lines, kind, notes);
    QStringList texts;
    for (const IniText::TNote& note : notes)
        texts.append(QString::number(note.Line) + u' ' + note.Text);
    return texts;
}

// A value as Windows' profile functions give it: one pair of enclosing quotes removed.
inline QString Dequoted(const QString& value) {
    return TIniReader::DequotedValue(TIniReader::DequotedValue(value, QLatin1Char('"')), QLatin1Char('\''));
}

// The sections that hold entries (the readers that list keys alone show no other).
inline TSections WithEntries(TSections sections) {
    sections.removeIf([](const auto& s) { return s.value().isEmpty(); });
    return sections;
}

// Each distinct key of each section once, in the order first met, with its
// last value (as readers that keep one value a key give them).
inline TSections LastValues(const TSections& sections) {
    TSections out;
    for (auto s = sections.begin(); s != sections.end(); ++s) {
        TEntries& entries = out[s.key()];
        for (const auto& [key, value] : s.value()) {
            auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
            if (at == entries.end())
                entries.append({key, value});
            else
                at->second = value;
        }
    }
    return out;
}

struct TGitReading {
    bool Accepted = false;
    QString Error;
    TSections Sections;  // names in lower case, as git gives them
};

inline TGitReading GitSections(const QString& file) {
    QProcess git;
    git.start(QStringLiteral("git"),
              {QStringLiteral("config"), QStringLiteral("-f"), file, QStringLiteral("--list"), QStringLiteral("-z")});
    TGitReading r;
    if (!git.waitForFinished(60000))
        return r;
    r.Accepted = git.exitCode() == 0;
    r.Error = QString::fromUtf8(git.readAllStandardError());
    for (const QByteArray& item : git.readAllStandardOutput().split('\0')) {
        if (item.isEmpty())
            continue;
        const qsizetype nl = item.indexOf('\n');
        const QString name = QString::fromUtf8(nl < 0 ? item : item.left(nl));
        const qsizetype dot = name.lastIndexOf(u'.');
        r.Sections[name.left(dot)].append(
            {name.mid(dot + 1), nl < 0 ? QString() : QString::fromUtf8(item.mid(nl + 1))});
    }
    return r;
}

inline QJsonArray SystemdPeer(const QString& mode, const QStringList& files) {
    return QJsonDocument::fromJson(
               testsupport::ScriptOutput(QStringLiteral(QUORLANE_SOURCE_DIR "/tests/formats/ini/systemd_read.py"),
                                         QStringList{mode} + files))
        .array();
}

// Stands for a value systemd-analyze does not print.
inline const QString kUnshown = QStringLiteral("(not shown)");

inline TSections SystemdSections(const QJsonObject& file) {
    TSections out;
    const QJsonObject sections = file[QLatin1String("sections")].toObject();
    for (auto s = sections.begin(); s != sections.end(); ++s)
        for (const QJsonValue& pair : s.value().toArray())
            out[s.key()].append({pair[0].toString(), pair[1].isNull() ? kUnshown : pair[1].toString()});
    return out;
}

// The reader's sections as systemd-analyze reports them: only the values of
// ConditionPathExists= in [Unit] shown.
inline TSections Reported(const TSections& sections) {
    TSections out;
    for (auto s = sections.begin(); s != sections.end(); ++s)
        for (const auto& [key, value] : s.value())
            out[s.key()].append({key, key == QLatin1String("ConditionPathExists") && s.key() == QLatin1String("Unit")
                                          ? value
                                          : kUnshown});
    return out;
}

inline QJsonArray GlibPeer(const QStringList& files) {
    return QJsonDocument::fromJson(
               testsupport::ScriptOutput(QStringLiteral(QUORLANE_SOURCE_DIR "/tests/formats/ini/glib_read.py"), files))
        .array();
}

inline TSections GlibSections(const QJsonObject& file) {
    TSections out;
    const QJsonObject groups = file[QLatin1String("groups")].toObject();
    for (auto g = groups.begin(); g != groups.end(); ++g)
        for (const QJsonValue& entry : g.value().toArray())
            out[g.key()].append({entry[0].toString(), entry[1].toString()});
    return LastValues(out);
}

// How java.util.Properties reads each file: key -> value, the value dequoted
// as the INI source dequotes every properties file's values.
inline QList<QMap<QString, QString>> JavaProperties(const QStringList& files) {
    QProcess java;
    java.start(QStringLiteral("java"),
               QStringList{QStringLiteral(QUORLANE_SOURCE_DIR "/tests/formats/ini/PropertiesRead.java")} + files);
    EXPECT_TRUE(java.waitForFinished(300000) && java.exitCode() == 0) << java.readAllStandardError().toStdString();
    QList<QMap<QString, QString>> all;
    for (const QJsonValue& file : QJsonDocument::fromJson(java.readAllStandardOutput()).array()) {
        QMap<QString, QString> entries;
        const QJsonObject object = file.toObject();
        for (auto e = object.begin(); e != object.end(); ++e)
            entries.insert(e.key(), Dequoted(e.value().toString()));
        all.append(entries);
    }
    return all;
}

// The reader's keys and values of a properties file, the last value of a key kept.
inline QMap<QString, QString> PropertiesOf(const QString& file) {
    QMap<QString, QString> read;
    for (const auto& [key, value] : ReadSections(file).value(QStringLiteral("Default")))
        read.insert(key, value);
    return read;
}

}  // namespace inipeers
