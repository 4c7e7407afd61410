#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/UFileLock.h"
#include "platform/UFileNameBytes.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

// One holder at a time (flock() locks per open file, so two locks of one
// process exclude each other as two processes do); the lock file goes with
// the lock, and one left behind by a run that ended is taken over.
TEST(FileLock, OneHolderAndNoFileLeft) {
    TempDir dir;
    const QString target = dir.File(QStringLiteral("out.csv"));
    TFileLock first, second;
    EXPECT_EQ(first.TryLock(target), TFileLock::TResult::Locked);
    EXPECT_EQ(first.LockFileName(), target + QStringLiteral(".lock"));
    EXPECT_EQ(second.TryLock(target), TFileLock::TResult::Busy);
    first.Unlock();
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".lock")));
    testsupport::WriteBytes(target + QStringLiteral(".lock"), "12345\n");  // left by a run that ended
    EXPECT_EQ(second.TryLock(target), TFileLock::TResult::Locked);
    EXPECT_EQ(testsupport::ReadBytes(target + QStringLiteral(".lock")),
              QByteArray::number(qint64(::getpid())) + "\nquorlane\n\n");
    second.Unlock();
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A file written through a symbolic link is locked where the link leads:
// a run through the link and a run on the file itself exclude each other.
TEST(FileLock, ALinkIsLockedAtTheFileItNames) {
    TempDir dir;
    const QString target = dir.File(QStringLiteral("book.xlsx"));
    const QString link = dir.File(QStringLiteral("link.xlsx"));
    ASSERT_TRUE(QFile::link(target, link));
    TFileLock first, second;
    EXPECT_EQ(first.TryLock(link), TFileLock::TResult::Locked);
    EXPECT_EQ(first.LockFileName(), target + QStringLiteral(".lock"));
    EXPECT_EQ(second.TryLock(target), TFileLock::TResult::Busy);
}

// A lock file that can not be made gives the system's reason; a symbolic link
// in its place is never followed.
TEST(FileLock, FailuresGiveTheSystemsReason) {
    TempDir dir;
    const QString aim = dir.File(QStringLiteral("aim"));
    testsupport::WriteBytes(aim, "keep");
    ASSERT_TRUE(QFile::link(aim, dir.File(QStringLiteral("linked.csv.lock"))));
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("folder.csv.lock"))));
    const struct {
        QString Target;
        int Error;
    } cases[] = {
        {dir.File(QStringLiteral("missing/out.csv")), ENOENT},
        {dir.File(QString(300, QLatin1Char('n'))), ENAMETOOLONG},
        {dir.File(QStringLiteral("folder.csv")), EISDIR},
        {dir.File(QStringLiteral("linked.csv")), EEXIST},
    };
    for (const auto& c : cases) {
        TFileLock lock;
        EXPECT_EQ(lock.TryLock(c.Target), TFileLock::TResult::Failed) << c.Target.toStdString();
        EXPECT_EQ(lock.Error(), c.Error) << c.Target.toStdString();
        EXPECT_FALSE(lock.IsLocked());
    }
    EXPECT_EQ(testsupport::ReadBytes(aim), QByteArray("keep"));
}

// A name that is not valid UTF-8 is locked at its own path: two names that
// differ only in such bytes are two files, each with a lock of its own.
TEST(FileLock, ANameThatIsNotUtf8IsLockedAtItsOwnPath) {
    TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.Path());
    TFileLock first, second;
    ASSERT_EQ(first.TryLock(FileNameBytes::Decode(folder + "/out\xff.csv")), TFileLock::TResult::Locked);
    EXPECT_EQ(second.TryLock(FileNameBytes::Decode(folder + "/out\xfe.csv")), TFileLock::TResult::Locked);
    EXPECT_EQ(testsupport::NativeFileNames(dir.Path()), (QList<QByteArray>{"out\xfe.csv.lock", "out\xff.csv.lock"}));
    first.Unlock();
    second.Unlock();
    EXPECT_EQ(testsupport::NativeFileNames(dir.Path()), QList<QByteArray>());
}

// A lock file is known by what it holds, also once its holder is gone: a
// process id, then the program's name.
TEST(FileLock, ALockFileIsKnownByWhatItHolds) {
    TempDir dir;
    const QString target = dir.File(QStringLiteral("out.csv"));
    TFileLock lock;
    ASSERT_EQ(lock.TryLock(target), TFileLock::TResult::Locked);
    EXPECT_TRUE(TFileLock::IsLockFile(lock.LockFileName()));
    lock.Unlock();
    const struct {
        QByteArray Bytes;
        bool IsLock;
    } cases[] = {
        {"4242\nquorlane\n\n", true}, {"4242\nquorlane\n", true},       {"4242\n", false},
        {"\nquorlane\n\n", false},    {"id,name\n1,quorlane\n", false}, {"", false},
    };
    for (const auto& c : cases) {
        testsupport::WriteBytes(dir.File(QStringLiteral("x.lock")), c.Bytes);
        EXPECT_EQ(TFileLock::IsLockFile(dir.File(QStringLiteral("x.lock"))), c.IsLock) << c.Bytes.toStdString();
    }
    EXPECT_FALSE(TFileLock::IsLockFile(dir.File(QStringLiteral("missing.lock"))));
}
