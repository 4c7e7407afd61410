#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <sys/stat.h>

#include "framework/model/UFolderScanner.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(FileMask, MatchesAsThePlatformDoes) {
    struct TCase {
        const char* Name;
        const char* Mask;
        bool Takes;
    } cases[] = {
        {"a.csv", "*.csv", true},
        {"B.CSV", "*.csv", true},
        {"c.csvx", "*.csv", false},
        {"c.csvx", "*.csv*", false},  // the extension ".csv*" is compared as text
        {"d.csv.bak", "*.csv", false},
        {"README", "*.*", true},
        {"archive.tar.gz", "*.*", true},
        {".hidden", "*.*", false},  // a hidden name only for a mask that begins with a dot
        {".hidden", ".*", true},
        {"._a.csv", "*.csv", false},
        {"._a.csv", "?_a.csv", false},
        {"._a.csv", ".*.csv", true},
        {"._a.csv", "._a.csv", true},
        {"README", "*", true},
        {"notes.txt", "*", false},  // a mask without a dot takes names without an extension
        {"README", "*.", false},    // "*." has the extension "." which README lacks
        {"data1.dat", "data?.dat", true},
        {"data12.dat", "data?.dat", false},
        {"DATA_2020.TXT", "data_*.txt", true},
        {"x.txt", "", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FileMaskTakes(QString::fromUtf8(c.Name), QString::fromUtf8(c.Mask)), c.Takes)
            << c.Name << " / " << c.Mask;

    EXPECT_TRUE(MatchesFileMask(QStringLiteral("README"), QStringLiteral("*.")));
    EXPECT_FALSE(MatchesFileMask(QStringLiteral("a.b"), QStringLiteral("*.")));
    EXPECT_TRUE(MatchesFileMask(QStringLiteral("abc"), QStringLiteral("abc.*")));
    // A long run of stars stays quick.
    EXPECT_FALSE(MatchesFileMask(QString(200, QLatin1Char('a')) + QLatin1Char('b'),
                                 QString(30, QLatin1Char('*')) + QStringLiteral("c")));

    EXPECT_TRUE(FileMasksTake(QStringLiteral("x.DAT"), QStringLiteral("*.txt;*.dat")));
    EXPECT_FALSE(FileMasksTake(QStringLiteral("x.csv"), QStringLiteral("*.txt;*.dat")));
    EXPECT_TRUE(FileMasksTake(QStringLiteral("x.csv"), QStringLiteral("*.txt;*.dat;*.*")));
}

namespace {

QStringList Relative(const TFolderScanner& s, const QString& root) {
    QStringList out;
    for (const QString& f : s.Files)
        out.append(f.mid(root.size()));
    return out;
}

}  // namespace

TEST(FolderScanner, SortedFilteredRecursiveWithoutLinks) {
    TempDir dir;
    const QString root = dir.Path() + QLatin1Char('/');
    QDir(root).mkpath(QStringLiteral("sub/deeper"));
    QDir(root).mkpath(QStringLiteral(".git"));
    QDir(root).mkpath(QStringLiteral("Asub"));
    WriteBytes(root + QStringLiteral("b.csv"), "x\n");
    WriteBytes(root + QStringLiteral("A.CSV"), "");  // empty: never the first file
    WriteBytes(root + QStringLiteral("c.csvx"), "x\n");
    WriteBytes(root + QStringLiteral(".DS_Store"), "x");
    WriteBytes(root + QStringLiteral("._x.DS_Store"), "x");
    WriteBytes(root + QStringLiteral(".hidden.csv"), "x\n");
    WriteBytes(root + QStringLiteral("sub/deeper/x.csv"), "x\n");
    WriteBytes(root + QStringLiteral("sub/y.Csv"), "x\n");
    WriteBytes(root + QStringLiteral("Asub/z.csv"), "x\n");
    WriteBytes(root + QStringLiteral(".git/g.csv"), "x\n");
    // A link to a folder is not followed (it would loop here).
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("sub/loop")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("nowhere.csv"), root + QStringLiteral("broken.csv")));

    TFolderScanner s;
    s.SetFolder(root);
    s.SetFilter(QStringLiteral("*.csv"));
    s.Scan();
    // A link that leads nowhere stands among the files with why it can not be read.
    EXPECT_EQ(Relative(s, root), (QStringList{"A.CSV", "b.csv", "broken.csv"}));
    EXPECT_EQ(s.Count, 3);
    EXPECT_EQ(s.FirstFile, root + QStringLiteral("b.csv"));
    EXPECT_EQ(s.SkippedLinks, QStringList());
    EXPECT_EQ(s.UnreadableText(root + QStringLiteral("broken.csv")),
              QStringLiteral("Cannot read \"") + root + QStringLiteral("broken.csv\", a link to \"") + root +
                  QStringLiteral("nowhere.csv\": No such file or directory."));
    EXPECT_EQ(s.UnreadableText(root + QStringLiteral("b.csv")), QString());

    s.Clear();
    s.SetRecursive(true);
    s.Scan();
    EXPECT_EQ(Relative(s, root),
              (QStringList{"A.CSV", "b.csv", "broken.csv", "Asub/z.csv", "sub/y.Csv", "sub/deeper/x.csv"}));
    EXPECT_EQ(s.SkippedLinks, QStringList{root + QStringLiteral("sub/loop")});

    // Repeatable: the same scan gives the same list.
    const QStringList first = s.Files;
    s.Clear();
    s.Scan();
    EXPECT_EQ(s.Files, first);

    // Scan adds to what is there.
    s.Scan();
    EXPECT_EQ(s.Count, 12);
}

TEST(FolderScanner, FirstFileSkipsEmptyFilesAndEmptyFolderFindsNothing) {
    TempDir dir;
    const QString root = dir.Path() + QLatin1Char('/');
    WriteBytes(root + QStringLiteral("a.txt"), "");
    WriteBytes(root + QStringLiteral("b.txt"), "");
    TFolderScanner s;
    s.SetFolder(root);
    s.SetFilter(QStringLiteral("*.*"));
    s.Scan();
    EXPECT_EQ(s.Count, 2);
    EXPECT_TRUE(s.FirstFile.isEmpty());
    WriteBytes(root + QStringLiteral("c"), "data");
    s.Clear();
    s.Scan();
    EXPECT_EQ(s.FirstFile, root + QStringLiteral("c"));
    s.Clear();
    s.AcceptEmptyFirstFile = true;
    s.Scan();
    EXPECT_EQ(s.FirstFile, root + QStringLiteral("a.txt"));

    TFolderScanner none;
    none.SetFilter(QStringLiteral("*.*"));
    none.SetRecursive(true);
    none.Scan();  // no folder: never the file-system root
    EXPECT_EQ(none.Count, 0);
    none.SetFolder(root + QStringLiteral("missing/"));
    none.Scan();
    EXPECT_EQ(none.Count, 0);
    EXPECT_EQ(none.FolderError, QString());  // a folder that does not exist is no folder that can not be read
}

// Names are bytes: one that is not valid UTF-8 (in a file or a folder) is
// found and kept whole; files and folders of given identities are passed over.
TEST(FolderScanner, NamesThatAreNotUtf8AreFoundAndRunFilesPassedOver) {
    TempDir dir;
    const QString root = dir.Path() + QLatin1Char('/');
    const QByteArray native = QFile::encodeName(root);
    WriteBytes(root + QStringLiteral("a.csv"), "x\n");
    testsupport::WriteBytesAt(native + "\xe9t\xe9.csv", "x\n");
    ASSERT_EQ(::mkdir((native + "d\xe9j\xe0").constData(), 0700), 0);
    testsupport::WriteBytesAt(native + "d\xe9j\xe0/z.csv", "x\n");
    QDir(root).mkpath(QStringLiteral("out"));
    WriteBytes(root + QStringLiteral("out/all.csv"), "x\n");
    WriteBytes(root + QStringLiteral("all.csv"), "x\n");

    TFolderScanner s;
    s.SetFolder(root);
    s.SetFilter(QStringLiteral("*.csv"));
    s.SetRecursive(true);
    s.Scan();
    EXPECT_EQ(FileNameBytes::Shown(Relative(s, root)),
              (QStringList{"a.csv", "all.csv", "\\xe9t\\xe9.csv", "d\\xe9j\\xe0/z.csv", "out/all.csv"}));
    for (const QString& f : s.Files)
        EXPECT_TRUE(QFile::exists(FileNameBytes::OpenablePath(f))) << FileNameBytes::Shown(f).toStdString();

    FileNameBytes::TFileId file, folder;
    ASSERT_TRUE(FileNameBytes::IdOf(root + QStringLiteral("all.csv"), file));
    ASSERT_TRUE(FileNameBytes::IdOf(root + QStringLiteral("out"), folder));
    s.Clear();
    s.SetSkipped({file, folder});
    s.Scan();
    EXPECT_EQ(FileNameBytes::Shown(Relative(s, root)), (QStringList{"a.csv", "\\xe9t\\xe9.csv", "d\\xe9j\\xe0/z.csv"}));
    EXPECT_EQ(s.Skipped, (QStringList{root + QStringLiteral("all.csv"), root + QStringLiteral("out/")}));

    s.Remove([&](const QString& f) { return f == root + QStringLiteral("a.csv"); });
    EXPECT_EQ(s.Count, 2);
    EXPECT_EQ(FileNameBytes::Shown(s.FirstFile), root + QStringLiteral("\\xe9t\\xe9.csv"));
    EXPECT_EQ(s.Skipped.last(), root + QStringLiteral("a.csv"));
}
