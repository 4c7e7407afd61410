// Files Debian ships with the packages the tests install (systemd, MariaDB,
// LibreOffice, Gnumeric, the JDK) and files git writes, each read as the
// program that reads its kind reads it.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcessEnvironment>

#include "IniPeerSupport.h"
#include "support/QtPrinters.h"

using namespace inipeers;

namespace {

// The readable, non-empty files below the folders whose names match, of the kind given.
QStringList FilesOfKind(const QStringList& folders, const QStringList& masks, IniText::TKind kind) {
    // Both the name masks and KindOfFile must accept a file, so a broad mask such as "*" is
    // narrowed by kind. An empty file is dropped before its kind is asked for.
    QStringList files;
    for (const QString& folder : folders) {
        // Subdirectories makes the search recursive, which is how drop-ins such as
        // user@.service.d/10-login-barrier.conf are found.
        QDirIterator it(folder, masks, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (QFileInfo(file).size() > 0 && IniText::KindOfFile(file) == kind)
                files.append(file);
        }
    }
    // QDirIterator gives no fixed order. Sorting makes a run repeatable, and the callers match a
    // peer's answers to this list by index.
    files.sort();
    return files;
}

// Fails unless each of the named files is among them.
void ExpectAmong(const QStringList& files, const QStringList& names) {
    // A nonfatal check, so that one run reports every missing package. Without it an absent
    // package would only shorten the list, and the comparisons would still pass on what is left.
    for (const QString& name : names)
        EXPECT_TRUE(files.contains(name)) << name.toStdString() << " is missing: is its package installed?";
}

}  // namespace

// systemd's units and drop-ins, by the rules systemd documents (the table of
// IniPeers checks those rules against systemd-analyze).
TEST(IniRealFiles, UnitFilesAsSystemdReadsThem) {
    // The mask lets every name through, since units have many suffixes; the kind alone picks the
    // files here.
    const QStringList files =
        FilesOfKind({QStringLiteral("/usr/lib/systemd/system"), QStringLiteral("/usr/lib/systemd/network"),
                     QStringLiteral("/usr/lib/systemd/user")},
                    {QStringLiteral("*")}, IniText::TKind::Systemd);
    ExpectAmong(files, {QStringLiteral("/usr/lib/systemd/system/systemd-journald.service"),
                        QStringLiteral("/usr/lib/systemd/system/mariadb.service"),
                        QStringLiteral("/usr/lib/systemd/system/user@.service.d/10-login-barrier.conf")});
    // All files go to the peer in one call, and answer i belongs to files[i]. The size check must
    // be fatal because the loop indexes both lists with the same i.
    const QJsonArray peer = SystemdPeer(QStringLiteral("--rules"), files);
    ASSERT_EQ(peer.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        // A section gets into the map only when it has a pair, so one with a header and no entries
        // is absent here. WithEntries brings our reading to the same form before the two are
        // compared.
        TSections expected;
        const QJsonObject sections = peer[i][QLatin1String("sections")].toObject();
        for (auto s = sections.begin(); s != sections.end(); ++s)
            for (const QJsonValue& pair : s.value().toArray())
                expected[s.key()].append({pair[0].toString(), pair[1].toString()});
        EXPECT_EQ(WithEntries(ReadSections(files[i])), expected);
        // Shipped units must also read without a single note, not just with the right values.
        EXPECT_EQ(NotesOf(files[i]), QStringList());
    }
}

TEST(IniRealFiles, DesktopEntriesAsGlibReadsThem) {
    const QStringList files = FilesOfKind({QStringLiteral("/usr/share/applications")}, {QStringLiteral("*.desktop")},
                                          IniText::TKind::Desktop);
    ExpectAmong(files, {QStringLiteral("/usr/share/applications/gnumeric.desktop"),
                        QStringLiteral("/usr/share/applications/libreoffice-startcenter.desktop")});
    const QJsonArray peer = GlibPeer(files);
    ASSERT_EQ(peer.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        // The key has to be there and hold null: a missing key would be undefined, for which
        // isNull() is false, so an answer of another shape fails too.
        ASSERT_TRUE(peer[i][QLatin1String("refused")].isNull());
        // GLib keeps one value for a key, the last one in the file, so our reading is reduced with
        // LastValues before the comparison.
        EXPECT_EQ(LastValues(ReadSections(files[i])), GlibSections(peer[i].toObject()));
    }
}

// MariaDB's option files and LibreOffice's bootstrap files, against
// configparser (values dequoted as Windows' profile functions dequote them).
TEST(IniRealFiles, PlainFilesAsConfigparserReadsThem) {
    // A mask has to match the whole file name, so "unorc" does not cover "pythonloader.unorc" and
    // both are listed.
    const QStringList files =
        FilesOfKind({QStringLiteral("/etc/mysql"), QStringLiteral("/usr/lib/libreoffice/program")},
                    {QStringLiteral("*.cnf"), QStringLiteral("bootstraprc"), QStringLiteral("fundamentalrc"),
                     QStringLiteral("lounorc"), QStringLiteral("redirectrc"), QStringLiteral("setuprc"),
                     QStringLiteral("sofficerc"), QStringLiteral("unorc"), QStringLiteral("versionrc"),
                     QStringLiteral("pythonloader.unorc")},
                    IniText::TKind::Plain);
    ExpectAmong(files,
                {QStringLiteral("/etc/mysql/mariadb.cnf"), QStringLiteral("/etc/mysql/mariadb.conf.d/50-server.cnf"),
                 QStringLiteral("/usr/lib/libreoffice/program/fundamentalrc")});
    // Output that is not JSON parses to a null document, whose array is empty, so a failed script
    // shows up in the size check below.
    const QJsonArray peer =
        QJsonDocument::fromJson(
            testsupport::ScriptOutput(QStringLiteral(QUORLANE_SOURCE_DIR "/tests/formats/ini/configparser_read.py"),
                                      files))
            .array();
    ASSERT_EQ(peer.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        // configparser leaves quotes in the value, so its values are dequoted here to match our
        // reader's. As with systemd, sections without entries never enter the map.
        TSections expected;
        const QJsonObject sections = peer[i].toObject();
        for (auto s = sections.begin(); s != sections.end(); ++s)
            for (const QJsonValue& pair : s.value().toArray())
                expected[s.key()].append({pair[0].toString(), Dequoted(pair[1].toString())});
        EXPECT_EQ(LastValues(WithEntries(ReadSections(files[i]))), expected);
    }
}

// Files git writes itself: a repository's config, a user's and a .gitmodules.
TEST(IniRealFiles, GitConfigFilesGitWrote) {
    testsupport::TempDir dir;
    const QString repo = dir.File(QStringLiteral("repo"));
    const QString home = dir.File(QStringLiteral("home"));
    QDir().mkpath(home);
    // Git runs with a home of its own, so that --global writes into the temporary folder and not
    // into the tester's ~/.gitconfig. The system-wide file and an XDG config folder are shut out,
    // while the rest, such as PATH, is inherited.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    // ASSERT_TRUE returns from this lambda only: a failed git command marks the test as failed,
    // but the calls after it still run. A command gets 60 seconds, and git's own error text goes
    // into the message.
    const auto git = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("git"), args);
        ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    };
    git({QStringLiteral("init"), QStringLiteral("-q"), repo});
    // The values force git to quote or escape: inner quotes and backslashes, the comment signs ;
    // and #, blanks at both ends, a tab and a line break. "Origin" checks that a subsection keeps
    // its case. The first literal is split because \x96 followed directly by "b" would be read as
    // one longer hex escape.
    const QList<QStringList> settings = {
        {"user.name",
         "Anna \xc3\x96"
         "berg"},
        {"core.sshCommand", "ssh -i \"C:\\keys\\id_rsa\""},
        {"alias.last", "log -1 HEAD ; # not a comment"},
        {"alias.padded", "  two  blanks  "},
        {"a.text", "tab\there\nnew line"},
        {"remote.Origin.url", "https://example.org/r.git"},
        {"remote.Origin.fetch", "+refs/heads/*:refs/remotes/Origin/*"},
        {"branch.main.remote", "Origin"},
    };
    const QString repoConfig = repo + QStringLiteral("/.git/config");
    const QString user = home + QStringLiteral("/.gitconfig");
    const QString modules = repo + QStringLiteral("/.gitmodules");
    // The repository's file already holds what git init wrote, so there the settings join existing
    // sections; the user's file starts from nothing.
    for (const QStringList& s : settings) {
        git({QStringLiteral("config"), QStringLiteral("-f"), repoConfig, s[0], s[1]});
        git({QStringLiteral("config"), QStringLiteral("--global"), s[0], s[1]});
    }
    // The submodule's name has a blank, which puts it in a quoted subsection, and its url contains
    // quotes.
    git({QStringLiteral("config"), QStringLiteral("-f"), modules, QStringLiteral("submodule.lib x.path"),
         QStringLiteral("lib x")});
    git({QStringLiteral("config"), QStringLiteral("-f"), modules, QStringLiteral("submodule.lib x.url"),
         QStringLiteral("../lib \"x\".git")});
    for (const QString& file : {repoConfig, user, modules}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(KindOfCase(file), IniText::TKind::Git);
        const TGitReading read = GitSections(file);
        ASSERT_TRUE(read.Accepted) << read.Error.toStdString();
        EXPECT_EQ(ReadSections(file), read.Sections);
    }
}

// The properties files of LibreOffice and of the JDK, against java.util.Properties.
TEST(IniRealFiles, PropertiesFilesAsJavaReadsThem) {
    const QStringList files =
        FilesOfKind({QStringLiteral("/usr/lib/libreoffice/share"), QStringLiteral("/usr/lib/jvm")},
                    {QStringLiteral("*.properties")}, IniText::TKind::Properties);
    ExpectAmong(files, {QStringLiteral("/usr/lib/libreoffice/share/wizards/resources_en_US.properties")});
    // The only file named above is LibreOffice's, so this lower bound guards against a run that
    // finds hardly any other properties files.
    ASSERT_GE(files.size(), 60);
    const QList<QMap<QString, QString>> peer = JavaProperties(files);
    ASSERT_EQ(peer.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        // Both sides are maps, so the order of the keys is not compared and a repeated key counts
        // once.
        EXPECT_EQ(PropertiesOf(files[i]), peer[i]);
    }
}
