/*
 * Tests MoveFileNoReplace and IsSameFile on real files. A move either brings the whole content to
 * the target and removes the source, or it returns false and leaves both sides as they were; a
 * target that exists is a refusal. The second test moves between two file systems, where a rename
 * can't work and the content has to be copied.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "framework/model/UFileMover.h"
#include "support/TestSupport.h"

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(FileMover, MovesAndNeverOverwrites) {
    TempDir dir;
    const QString src = dir.File(QStringLiteral("a.csv"));
    const QString dst = dir.File(QStringLiteral("done/a.csv"));
    QDir(dir.Path()).mkpath(QStringLiteral("done"));
    WriteBytes(src, "new\n");
    WriteBytes(dst, "old\n");
    QString error;
    EXPECT_FALSE(MoveFileNoReplace(src, dst, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBytes(src), QByteArray("new\n"));
    EXPECT_EQ(ReadBytes(dst), QByteArray("old\n"));

    // A dangling link in the way counts as an existing target too.
    const QString link = dir.File(QStringLiteral("done/b.csv"));
    // The link points to nothing, and QFileInfo::exists follows links, so a check made with it
    // alone would call the target free.
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("nowhere")), link));
    EXPECT_FALSE(MoveFileNoReplace(src, link, error));

    // The same call succeeds once the old file is gone, so only that file stood in the way.
    QFile::remove(dst);
    EXPECT_TRUE(MoveFileNoReplace(src, dst, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(ReadBytes(dst), QByteArray("new\n"));

    // A source that is gone fails with a reason and creates nothing.
    EXPECT_FALSE(MoveFileNoReplace(src, dir.File(QStringLiteral("c.csv")), error));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("c.csv"))));
}

TEST(FileMover, CopiesAndDeletesAcrossFileSystems) {
    // On Linux /dev/shm is normally a memory file system of its own. Where it is missing or not
    // writable, the test is skipped and not failed.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        GTEST_SKIP() << "no second file system";
    QTemporaryDir other(QStringLiteral("/dev/shm/quorlane-move-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    TempDir dir;
    const QString src = dir.File(QStringLiteral("big.csv"));
    // Large enough that a copy through a smaller buffer takes several passes, which the comparison
    // of the full content then covers.
    QByteArray data(300000, 'x');
    WriteBytes(src, data);
    const QString dst = other.filePath(QStringLiteral("big.csv"));
    QString error;
    ASSERT_TRUE(MoveFileNoReplace(src, dst, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(ReadBytes(dst), data);

    // Back again onto an existing file: refused, both kept.
    WriteBytes(src, "keep\n");
    // The direction is reversed, so dst is now the source. The refusal has to hold on the copying
    // path too, not only where a rename would do.
    EXPECT_FALSE(MoveFileNoReplace(dst, src, error));
    EXPECT_EQ(ReadBytes(src), QByteArray("keep\n"));
    EXPECT_EQ(ReadBytes(dst), data);
}

TEST(FileMover, SameFileByIdentity) {
    TempDir dir;
    const QString a = dir.File(QStringLiteral("a.csv"));
    WriteBytes(a, "x");
    QDir(dir.Path()).mkpath(QStringLiteral("sub"));
    // sub has to exist for the .. after it to resolve.
    EXPECT_TRUE(IsSameFile(a, dir.Path() + QStringLiteral("/sub/../a.csv")));
    ASSERT_TRUE(QFile::link(a, dir.File(QStringLiteral("link.csv"))));
    // The link is followed to the file it names.
    EXPECT_TRUE(IsSameFile(a, dir.File(QStringLiteral("link.csv"))));
    EXPECT_FALSE(IsSameFile(a, dir.File(QStringLiteral("A.csv"))));
    // new.csv doesn't exist, so there is no file to identify; the two spellings must still compare
    // as the same path.
    EXPECT_TRUE(IsSameFile(dir.File(QStringLiteral("new.csv")), dir.Path() + QStringLiteral("/./new.csv")));
    // An empty path matches no file.
    EXPECT_FALSE(IsSameFile(a, QString()));
}
