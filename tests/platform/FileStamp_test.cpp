// Whether a file is still the one read: a copy over it with its size and time
// put back, a rename of another file in its place, and a change the times of
// the file system cannot tell, all read as changed.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "platform/UFileStamp.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// The stamp of a read of the whole file, its bytes hashed as they were read.
TFileStamp ReadStamp(const QString& path, const QByteArray& bytesRead) {
    TFileStamp stamp = TFileStamp::Of(path);
    stamp.AddRead(bytesRead.constData(), bytesRead.size());
    return stamp;
}

void PutTimeBack(const QString& path, const QDateTime& modified) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(modified, QFileDevice::FileModificationTime));
}

}  // namespace

TEST(FileStamp, AFileRewrittenWithItsSizeAndTimePutBackIsChanged) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.xml"));
    testsupport::WriteBytes(path, "<a>1</a>");
    TFileStamp stamp = ReadStamp(path, "<a>1</a>");
    ASSERT_TRUE(stamp.Known());
    EXPECT_TRUE(stamp.Unchanged(path));
    EXPECT_TRUE(stamp.Unchanged(path));  // asked again

    // In place, same size, the modification time put back (as cp -p or touch -r do).
    const QDateTime modified = QFileInfo(path).lastModified();
    testsupport::WriteBytes(path, "<a>2</a>");
    PutTimeBack(path, modified);
    EXPECT_FALSE(stamp.Unchanged(path));

    // Another file of the same size and time renamed over it.
    stamp = ReadStamp(path, "<a>2</a>");
    const QString other = dir.File(QStringLiteral("b.xml"));
    testsupport::WriteBytes(other, "<a>3</a>");
    PutTimeBack(other, QFileInfo(path).lastModified());
    ASSERT_TRUE(QFile::remove(path) && QFile::rename(other, path));
    EXPECT_FALSE(stamp.Unchanged(path));

    // Gone.
    stamp = ReadStamp(path, "<a>3</a>");
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(stamp.Unchanged(path));
    EXPECT_FALSE(TFileStamp::Of(path).Known());
}

// A file changed just before its read is compared by its bytes: here the read
// took other bytes than the file holds, with every time of the file as it was
// (as a change within a one-second tick of the file system leaves them), and
// a read cut short stands for no file.
TEST(FileStamp, AChangeTheTimesCannotTellIsFoundByTheBytesRead) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.xml"));
    testsupport::WriteBytes(path, "<a>new</a>");
    TFileStamp same = ReadStamp(path, "<a>new</a>");
    ASSERT_TRUE(same.Racy());
    EXPECT_TRUE(same.Unchanged(path));
    EXPECT_FALSE(ReadStamp(path, "<a>old</a>").Unchanged(path));
    EXPECT_FALSE(ReadStamp(path, "<a>new").Unchanged(path));
    // Once the tick has passed, a stamp found unchanged is trusted on its times.
    QThread::msleep(TFileStamp::RacyNanoseconds / 1'000'000 + 100);
    EXPECT_TRUE(same.Unchanged(path));
    EXPECT_FALSE(same.Racy());
}
