// INI and properties files read as the programs that read each kind of file
// read them: Python's configparser for plain INI files, git for git config
// files, systemd-analyze for systemd units, GLib for desktop entries and
// java.util.Properties for ".properties" files.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

#include "formats/ini/UIniReader.h"
#include "IniPeerSupport.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace inipeers;

namespace {

// The configparser reading of the files, values dequoted as Windows' rule
// dequotes them (configparser keeps the quotes).
QList<TSections> ConfigparserSections(const QStringList& files) {
    // The answer is taken as one JSON array with an object for each file, in the order the files
    // were passed, because the caller pairs element i with file i.
    const QJsonDocument doc = QJsonDocument::fromJson(testsupport::ScriptOutput(
        QStringLiteral(QUORLANE_SOURCE_DIR "/tests/formats/ini/configparser_read.py"), files));
    QList<TSections> all;
    for (const QJsonValue& file : doc.array()) {
        TSections expected;
        const QJsonObject sections = file.toObject();
        // Entries come as an array of pairs, so their order and repeated keys survive; the order
        // of the sections is not kept and TSections has none to compare. Dequoting must match the
        // reader's: "x" in double quotes becomes x and 'it''s' becomes it's, while "a" b keeps its
        // quotes because the closing one does not end the value.
        for (auto s = sections.begin(); s != sections.end(); ++s)
            for (const QJsonValue& pair : s.value().toArray())
                expected[s.key()].append({pair[0].toString(), Dequoted(pair[1].toString())});
        // A file without entries still adds an empty map, or the later readings would move up and
        // be compared with the wrong files.
        all.append(expected);
    }
    return all;
}

}  // namespace

// ReadSections makes an element for each listed section, even an empty one, while
// ConfigparserSections makes one only when it appends an entry. Give each section of a new case at
// least one entry, or the whole-map comparison fails for that reason alone.
TEST(IniPeers, SectionsReadAsConfigparserReadsThem) {
    // The third member names the file where the name matters, since the kind of a file is found
    // from its name. The first case is written as case0.ini; the one with setup.ini stands at
    // index 9 and is written as 9/setup.ini, so cases may share a name without overwriting each
    // other.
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
        {"Windows paths ending in a backslash",
         "[Settings]\r\nInstallDir=C:\\Program Files\\Demo\\\r\nDataDir=D:\\\r\nLang=de\r\n", "setup.ini"},
        {"a backslash before a header", "[Settings]\nTemp=C:\\temp\\\n[User]\nName=bob\n", "app.cfg"},
        {"php.ini", "[PHP]\nextension_dir = C:\\php\\ext\\\n; extension=mysqli\nmemory_limit = 128M\n", "php.ini"},
        {"my.cnf", "[mysqld]\ntmpdir = D:\\mysql\\tmp\\\nlog-error = D:\\mysql\\error.log\nskip-name-resolve\n",
         "my.cnf"},
        {"key names keep their backslashes", "[SourceDisksFiles]\ndrivers\\x64\\foo.sys=1\n\\\\server\\share=2\n",
         "driver.inf"},
        {"a header followed by other text", "[General]\nwidth=1\n[Window] // size\nheight=2\n", "viewer.conf"},
        {"a value of backslashes", "[s]\na=\\\\\nb=\\\nc=x\\ \n", "odd.ini"},
        {"an unclaimed name", "[s]\npath=C:\\temp\\\nnext=1\n", "settings"},
        {"quotes go as Windows takes them off", "[s]\na=\"x\"\nb='it''s'\nc=\"a\" b\n"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".ini");
    const QList<TSections> expected = ConfigparserSections(files);
    // Stops the test before the loop would index past the end of a shorter answer.
    ASSERT_EQ(expected.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Adds the case's name to the failures reported in this turn of the loop.
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(ReadSections(files[i]), expected[i]);
    }
}

// git config files, against "git config -f FILE --list -z"; a file git
// refuses has its refused lines noted.
TEST(IniPeers, GitConfigReadAsGitReadsIt) {
    // Continuations are joined as git joins them: "v = one\" followed by "two" gives onetwo. A
    // continued line is not looked at as a header, so "v = one \" followed by "[t]" gives v the
    // value "one [t]", and w stays in section s. A key may follow a header on its line, and
    // "[a][b]k=1" puts k in b.
    const QList<TCase> cases = {
        {"unit lines continued", "[service]\n\texecstart = /usr/bin/foo \\\n  --bar=1 \\\n  --baz\n\ttype = simple\n"},
        {"alias continued", "[alias]\n\tlg = log --oneline \\\n    --graph\n\tst = status\n"},
        {"joined without a blank", "[s]\n\tv = one\\\ntwo\n\tw = 3\n"},
        {"a continued line that looks like a header", "[s]\n\tv = one \\\n[t]\n\tw = 3\n"},
        {"a key without value", "[core]\n\tbare\n\tname = v\n"},
        {"a header followed by a comment", "[a]\n\tx = 1\n[b] ; second\n\ty = 2\n"},
        {"an indented key is a key", "[user]\nname = Anna\n\temail = anna@example.com\n"},
        {"quotes and escapes as git config writes them",
         "[core]\n\tsshCommand = ssh -i \\\"C:\\\\keys\\\\id_rsa\\\"\n[alias]\n\tx = \"a;b # c\"\n[a]\n\tt = "
         "\"x\\ty\\nz \"\n"
         "\tb = a\\bb\n",
         "home/.gitconfig"},
        {"comments after values", "[alias]\n\tst = status # short\n\tq = \"a;b\" ; c\n\tr = x;y\n"},
        {"blanks inside and around values", "[a]\n\tk =   a  b\t\tc  \n\tm = \"  padded \"\n\tn =\n\to = \"\"\n"},
        {"subsections keep their case",
         "[remote \"origin\"]\n\turl = https://example.org/r.git\n"
         "[branch \"Main\"]\n\tremote = origin\n[branch \"main\"]\n\tremote = up\n"
         "[Section.Sub]\n\tK = 1\n",
         "repo/.git/config"},
        {"sections in another case are one", "[Core]\n\tA = 1\n[core]\n\tb = 2\n", "x/.gitmodules"},
        {"a header and keys on one line", "[core] editor = vi\n[a][b]k=1\n"},
        {"a subsection with escapes", "[submodule \"lib\\\\x \\\"y\\\"\"]\n\tpath = lib\n", "m/.gitmodules"},
        {"a value ending the file in a backslash", "[a]\n\tk = x\\"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".gitconfig");
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        // Guards the table itself: a name taken for another kind would be read by other rules, and
        // the comparison below would say nothing about git's.
        EXPECT_EQ(KindOfCase(files[i]), IniText::TKind::Git);
        // git prints "remote.origin.url" and GitSections cuts it at the last dot, because a
        // subsection may hold dots and a key may not. The reader therefore has to name the section
        // remote.origin, and give section and key names in lower case while "Main" and "main" stay
        // two subsections.
        const TGitReading git = GitSections(files[i]);
        // Accepted is also false when git did not finish in time; the message is then empty.
        // ASSERT ends the test, so the cases after this one are not run.
        ASSERT_TRUE(git.Accepted) << git.Error.toStdString();
        // A bare key has a null value on git's side and "n =" an empty one. QString compares the
        // two as equal, so this comparison does not tell a key without value from a key with an
        // empty value.
        EXPECT_EQ(WithEntries(ReadSections(files[i])), git.Sections);
        // A file git takes as a whole must leave no line noted, which keeps the notes from naming
        // lines that were read.
        EXPECT_EQ(NotesOf(files[i]), QStringList());
    }
}

TEST(IniPeers, LinesGitRefusesAreNoted) {
    // Each text differs from an accepted one in a single respect. "st = status # short" is fine,
    // but a comment after a bare key is refused, since only "=" or the line's end may follow the
    // key. Text after a header is read as a key: "editor = vi" can be one, "// size" cannot.
    const QList<TCase> cases = {
        {"an escape git does not know", "[a]\n\tk = x\\q\n\tm = 1\n"},
        {"a quote left open", "[a]\n\tk = \"x\n\tm = 1\n"},
        {"a key and a comment without value", "[a]\n\tkey ; c\n"},
        {"a header followed by other text", "[Window] // size\nheight = 2\n"},
        {"a key that does not start with a letter", "[a]\n\t1k = 2\n"},
        {"a header without its bracket", "[a\n\tk = 1\n"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".gitconfig");
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_FALSE(GitSections(files[i]).Accepted);
        // Any note will do; its line number and wording are not compared here.
        EXPECT_FALSE(NotesOf(files[i]).isEmpty());
    }
}

// systemd units, against what "systemd-analyze verify" reports of them: the
// keys it does not know, with their sections, and the values of
// ConditionPathExists= (a relative path, which it prints whole).
TEST(IniPeers, SystemdUnitsReadAsSystemdReadsThem) {
    // Entries such as Foo=1 and Baz=3 mark where the value before them ends: were they swallowed
    // by a continuation, the key would be missing from the report. Keys that systemd knows in
    // their section would not be reported, so use unknown ones; Type= serves because it is no key
    // of [Unit]. In the first case the backslash becomes a blank, giving "x/usr/bin/rsync -a
    // --delete".
    const QList<TCase> cases = {
        {"a backslash joins with a blank", "[Unit]\nConditionPathExists=x/usr/bin/rsync -a\\\n--delete\nFoo=1\n"},
        {"comment lines inside a continuation",
         "[Unit]\nConditionPathExists=xa \\\n# comment\n  ; another\n  b \\\n/bin/nonexist\nFoo=1\n"},
        {"an indented line is an entry", "[Unit]\nType=oneshot\n    ExecStartX=/bin/x\n"},
        {"two backslashes end no line", "[Unit]\nConditionPathExists=xc\\\\\nBaz=3\n"},
        {"a blank line ends a continuation", "[Unit]\nConditionPathExists=xa \\\n\nFoo=1\n"},
        {"a continuation at the end of the file", "[Unit]\nFoo=1\nConditionPathExists=xend \\"},
        {"keys with blanks and colons", "[Unit]\nWeird Key = v\nUrl: x=y\n"},
        {"quotes and comments stay in values", "[Unit]\nConditionPathExists=x\"a b\" ; c # d\nQ='1'\n"},
        {"sections named twice", "[Unit]\nA=1\n[Install]\nB=2\n[Unit]\nC=3\n"},
        {"lines systemd does not read", "[Unit]\nFoo\n=x\nA=1\n"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".target");
    // The script is run once for the whole table, and its answers are matched to the files by
    // index.
    const QJsonArray peer = SystemdPeer(QStringLiteral("--analyze"), files);
    ASSERT_EQ(peer.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(KindOfCase(files[i]), IniText::TKind::Systemd);
        ASSERT_FALSE(peer[i][QLatin1String("refused")].toBool());
        // Both sides carry the same placeholder for values that are not printed, so keys, their
        // order and their sections are still compared. The first case compares ConditionPathExists
        // with its joined value and Foo with "(not shown)". For sections named twice, Unit holds A
        // and C, and Install holds B.
        EXPECT_EQ(Reported(WithEntries(ReadSections(files[i]))), SystemdSections(peer[i].toObject()));
    }
}

TEST(IniPeers, HeadersSystemdRefusesAreNoted) {
    const QList<TCase> cases = {
        {"a header followed by a comment", "[Unit]\nA=1\n[Install] # x\nB=2\n"},
        {"a header with a quote", "[Unit]\nA=1\n[Un\"it]\nB=2\n"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".target");
    const QJsonArray peer = SystemdPeer(QStringLiteral("--analyze"), files);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        // An answer missing from the array is an undefined value, whose toBool() is false, so a
        // short answer fails here too.
        EXPECT_TRUE(peer[i][QLatin1String("refused")].toBool());
        EXPECT_FALSE(NotesOf(files[i]).isEmpty());
        // The lines below the refused header join no section.
        EXPECT_EQ(ReadSections(files[i]).value(QStringLiteral("Unit")), (TEntries{{"A", "1"}}));
    }
}

// Desktop entries, against GLib's key file reader (g_key_file_get_string).
TEST(IniPeers, DesktopEntriesReadAsGlibReadsThem) {
    // Escapes are decoded: the first Name becomes a, blank, b, tab, c, line feed, d, carriage
    // return, e, backslash, f. There are no continuations, so "Exec=foo \" keeps its backslash and
    // Name is an entry of its own. Only "#" starts a comment, and only at the start of a line,
    // which makes ";c" a key.
    const QList<TCase> cases = {
        {"escapes", "[Desktop Entry]\nName=a\\sb\\tc\\nd\\re\\\\f\nComment=  lead and trail  \n"},
        {"a backslash ends no line", "[Desktop Entry]\nExec=foo \\\nName=x\n"},
        {"indented lines are entries", "[Desktop Entry]\nName=x\n    Type=Application\n\tIcon = y\n"},
        {"translations", "[Desktop Entry]\nName=Files\nName[de]=Dateien\nName[sr@latin]=Datoteke\n"},
        {"groups in another case stay apart", "[A]\nk=1\n[a]\nk=2\n[A]\nm=3\n"},
        {"a semicolon starts no comment", "[A]\n;c=1\n# comment\nk=v # not a comment\n"},
        {"keys named twice", "[A]\nk=1\nk=2\n"},
        {"a header with blanks after it", "[A]  \t\nk=1\n"},
        {"an escape GLib does not read", "[A]\nk=v\\q\nm=\\;x\n"},
        {"quotes stay", "[A]\nk=\"x\"\n"},
        {"a directory entry", "[Desktop Entry]\nIcon=folder-music\nType=Directory\n", "music.directory"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".desktop");
    const QJsonArray peer = GlibPeer(files);
    ASSERT_EQ(peer.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(KindOfCase(files[i]), IniText::TKind::Desktop);
        // For an accepted file "refused" must be present and null; an absent member is undefined,
        // not null, and fails as well. Any text it holds is shown with the failure.
        ASSERT_TRUE(peer[i][QLatin1String("refused")].isNull())
            << peer[i][QLatin1String("refused")].toString().toStdString();
        // The reader gives a key named twice two columns, GLib one value. LastValues folds "k=1"
        // and "k=2" into the single entry k with 2, at the place where k first stood.
        EXPECT_EQ(LastValues(ReadSections(files[i])), GlibSections(peer[i].toObject()));
    }
}

TEST(IniPeers, LinesGlibRefusesAreNoted) {
    // Each text holds one line that makes GLib refuse the whole file. The continued line is
    // refused because "--bar" is then a line of its own without "=", and "Na[me]x" because a
    // bracketed locale must end the key.
    const QList<TCase> cases = {
        {"a header followed by other text", "[A] x\nk=1\n"},
        {"a key before the first group", "k=1\n[A]\nm=2\n"},
        {"a line without key", "[A]\nk=1\n=2\n"},
        {"a key GLib does not read", "[A]\nNa[me]x=1\n"},
        {"a continued line", "[A]\nExec=foo \\\n  --bar\n"},
        {"a group GLib does not read", "[A]\nk=1\n[B\x01]\nm=2\n"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".desktop");
    const QJsonArray peer = GlibPeer(files);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_FALSE(peer[i][QLatin1String("refused")].isNull());
        EXPECT_FALSE(NotesOf(files[i]).isEmpty());
    }
}

TEST(IniPeers, PropertiesReadAsJavaReadsThem) {
    // In the second case "#x" continues the line above, so a is "1 #x" and no comment. "a:=b"
    // gives a the value "=b", since only one separator is taken, and "c = = d" gives "= d". When
    // adding bytes by hex escape, see that the next character is no hex digit, or it joins the
    // escape: in the city's name the "r" ends it.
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
        {"a line like a section header", "[section]\nkey=1\n[a] = b\n"},
    };
    testsupport::TempDir dir;
    const QStringList files = WriteCases(dir, cases, ".properties");
    const QList<QMap<QString, QString>> peer = JavaProperties(files);
    // A failed java run is only recorded by JavaProperties, which still returns what it could
    // parse; this check is what stops the test before peer[i] is out of range.
    ASSERT_EQ(peer.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        // Both sides are maps with the last value of each key, so order is not compared.
        // PropertiesOf looks in "Default" alone: if "[section]" were taken for a header instead of
        // a key, its entries would be missing here.
        EXPECT_EQ(PropertiesOf(files[i]), peer[i]);
    }
}
