// INI and properties files read as the programs that read each kind of file
// read them: Python's configparser and git for files with sections,
// java.util.Properties for ".properties" files.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

#include "formats/ini/UIniReader.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

using TEntries = QList<QPair<QString, QString>>;
using TSections = QMap<QString, TEntries>;

struct TCase {
    const char* Name;
    QByteArray Text;
};

// Every section of the file as the reader gives it: names and values of its record.
TSections ReadSections(const QString& file) {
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

// Writes each case to a file of the extension in the folder, named by its index.
QStringList WriteCases(const testsupport::TempDir& dir, const QList<TCase>& cases, const char* extension) {
    QStringList files;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        files.append(dir.File(QString::number(i) + QLatin1String(extension)));
        testsupport::WriteBytes(files.last(), cases[i].Text);
    }
    return files;
}

// Section -> entries as git reads the file (names in lower case, as git gives them).
TSections GitSections(const QString& file) {
    QProcess git;
    git.start(QStringLiteral("git"),
              {QStringLiteral("config"), QStringLiteral("-f"), file, QStringLiteral("--list"), QStringLiteral("-z")});
    EXPECT_TRUE(git.waitForFinished(60000) && git.exitCode() == 0) << git.readAllStandardError().toStdString();
    TSections all;
    for (const QByteArray& item : git.readAllStandardOutput().split('\0')) {
        if (item.isEmpty())
            continue;
        const qsizetype nl = item.indexOf('\n');
        const QString name = QString::fromUtf8(nl < 0 ? item : item.left(nl));
        const qsizetype dot = name.lastIndexOf(u'.');
        all[name.left(dot)].append({name.mid(dot + 1), nl < 0 ? QString() : QString::fromUtf8(item.mid(nl + 1))});
    }
    return all;
}

}  // namespace

TEST(IniPeers, SectionsReadAsConfigparserReadsThem) {
    const QList<TCase> cases = {
        {"lines indented deeper continue the value", "[s]\nkey = first\n  second\n\n  third\nnext=1\n"},
        {"unit lines indented", "[Service]\nExecStart=/usr/bin/foo\n  --bar=1\n  --baz\nType=simple\n"},
        {"keys indented alike are entries", "[alias]\n\tlg = log --oneline\n\tst = status\n\n[core]\n\teditor = vi\n"},
        {"a comment line inside a continued value", "[s]\nv = a\n  # note\n  b\nw = 2\n"},
        {"headers followed by comments", "[a]\nx=1\n[b] ; second\ny=2\n[c]\t# third\nz=3\n"},
        {"colon separator, the first separator decides", "[s]\nx: 1\nurl: http://x?a=b\neq = a:b\nempty =\n"},
        {"a key without value", "[core]\nbare\nname = v\n"},
        {"an inline comment stays in the value", "[s]\nk = v ; not a comment\nh = #1\n"},
        {"desktop entry", "[Desktop Entry]\nName=Foo\nName[de]=F\xc3\xb6\xc3\xb6\nExec=foo %U\nCategories=Utility;\n"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".ini");
    const QJsonDocument doc = QJsonDocument::fromJson(testsupport::ScriptOutput(
        QStringLiteral(QUORLANE_SOURCE_DIR "/tests/formats/ini/configparser_read.py"), files));
    ASSERT_EQ(doc.array().size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        TSections expected;
        const QJsonObject sections = doc.array()[i].toObject();
        for (auto s = sections.begin(); s != sections.end(); ++s)
            for (const QJsonValue& pair : s.value().toArray())
                expected[s.key()].append({pair[0].toString(), pair[1].toString()});
        EXPECT_EQ(ReadSections(files[i]), expected);
    }
}

// Lines ending with a backslash continue the value, as in git's and systemd's files.
TEST(IniPeers, BackslashLinesReadAsGitReadsThem) {
    const QList<TCase> cases = {
        {"unit lines continued", "[service]\n\texecstart = /usr/bin/foo \\\n  --bar=1 \\\n  --baz\n\ttype = simple\n"},
        {"alias continued", "[alias]\n\tlg = log --oneline \\\n    --graph\n\tst = status\n"},
        {"joined without a blank", "[s]\n\tv = one\\\ntwo\n\tw = 3\n"},
        {"a continued line that looks like a header", "[s]\n\tv = one \\\n[t]\n\tw = 3\n"},
        {"a key without value", "[core]\n\tbare\n\tname = v\n"},
        {"a header followed by a comment", "[a]\n\tx = 1\n[b] ; second\n\ty = 2\n"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".ini");
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(ReadSections(files[i]), GitSections(files[i]));
    }
}

TEST(IniPeers, PropertiesReadAsJavaReadsThem) {
    const QList<TCase> cases = {
        {"a list continued", "list=a,\\\n    b,\\\n    c\nnext=1\n"},
        {"a continuation line starting with #", "a=1 \\\n#x\nb=2\n"},
        {"a colon in a continuation line", "url=http://x \\\n  see: y\n"},
        {"blank separators and bare keys", "key value\nflag\n  indented = 1\nkey2\t\tv2\n"},
        {"the first separator decides", "url: http://x?a=b\na:=b\nc = = d\n"},
        {"unicode escapes", "greeting=Gr\\u00fc\\u00dfe\nname\\u00e9=x\nsmile=\\ud83d\\ude00\n"},
        {"escaped separators and blanks", "a\\=b=c\nkey\\ with\\ blanks = v\nc\\:d:e\n"},
        {"other escapes", "path=C:\\\\temp\\\\new\ntab=a\\tb\nnl=x\\ny\nplain=\\q\\\"\n"},
        {"comments and trailing blanks", "# one\n! two\n   # three\ntrail=v   \nempty=\n"},
        {"ends of continuations", "a=x\\\n\nb=1\np=C:\\\\\nq=1\nlast=z\\"},
        {"UTF-8 text", "city=Z\xc3\xbcrich\n"},
        {"CRLF lines", "a=1\r\nb=2 \\\r\n   3\r\n"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".properties");
    QProcess java;
    java.start(QStringLiteral("java"),
               QStringList{QStringLiteral(QUORLANE_SOURCE_DIR "/tests/formats/ini/PropertiesRead.java")} + files);
    ASSERT_TRUE(java.waitForFinished(300000) && java.exitCode() == 0) << java.readAllStandardError().toStdString();
    const QJsonArray peer = QJsonDocument::fromJson(java.readAllStandardOutput()).array();
    ASSERT_EQ(peer.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        QMap<QString, QString> expected;
        const QJsonObject entries = peer[i].toObject();
        for (auto e = entries.begin(); e != entries.end(); ++e)
            expected.insert(e.key(), e.value().toString());
        QMap<QString, QString> read;
        for (const auto& [key, value] : ReadSections(files[i]).value(QStringLiteral("Default")))
            read.insert(key, value);
        EXPECT_EQ(read, expected);
    }
}
