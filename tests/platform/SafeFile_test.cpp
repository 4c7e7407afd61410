#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

#include "platform/UFileNameBytes.h"
#include "platform/USafeFile.h"
#include "support/TestSupport.h"

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {
unsigned ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

QStringList FilesIn(const TempDir& dir) { return QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden); }
}  // namespace

// The mask is read as the system applies it, and reading it changes it for no thread.
TEST(SafeFile, NewFileModeFollowsTheMaskWithoutChangingIt) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(NewFileMode(), 0666u & ~unsigned(mask));
    EXPECT_EQ(::umask(mask), mask);
}

TEST(SafeFile, WriteReplacesWholeAndKeepsTheMode) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("out.txt"));
    WriteFileSafely(path, "first");
    EXPECT_EQ(ReadBytes(path), QByteArray("first"));
    EXPECT_EQ(ModeOf(path), NewFileMode());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    WriteFileSafely(path, "second, longer");
    EXPECT_EQ(ReadBytes(path), QByteArray("second, longer"));
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("out.txt")});  // no temporary file left
}

// A failure names the file and the system's reason, carries the error number,
// and leaves the old file and no temporary file behind.
TEST(SafeFile, FailuresNameTheFileAndTheReason) {
    TempDir dir;
    const QString missing = dir.File(QStringLiteral("no/such/folder/f.txt"));
    try {
        WriteFileSafely(missing, "x");
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.FileName(), missing);
        EXPECT_EQ(e.Error(), ENOENT);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"") + missing + QStringLiteral("\"")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(SystemErrorText(ENOENT))) << e.Message().toStdString();
    }
    // The name is taken by a folder: the rename fails, the temporary file goes.
    const QString folder = dir.File(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    EXPECT_THROW(WriteFileSafely(folder, "x"), EFileError);
    EXPECT_TRUE(FilesIn(dir).isEmpty()) << FilesIn(dir).join(QLatin1Char(' ')).toStdString();
    EXPECT_THROW(AppendToFile(missing, "x"), EFileError);
    EXPECT_THROW(OpenForWriting(missing), EFileError);
    EXPECT_THROW(ReplaceFile(missing, dir.File(QStringLiteral("t"))), EFileError);
}

TEST(SafeFile, AppendAddsAtTheEnd) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("log.txt"));
    AppendToFile(path, "a\r\n");
    AppendToFile(path, "b\r\n");
    EXPECT_EQ(ReadBytes(path), QByteArray("a\r\nb\r\n"));
}

TEST(SafeFile, TakeModeOfModelOrNewFileMode) {
    TempDir dir;
    const QString model = dir.File(QStringLiteral("model"));
    const QString file = dir.File(QStringLiteral("file"));
    WriteBytes(model, "m");
    WriteBytes(file, "f");
    ASSERT_EQ(::chmod(QFile::encodeName(model).constData(), 0600), 0);
    TakeModeOf(file, model);
    EXPECT_EQ(ModeOf(file), 0600u);
    TakeModeOf(file, dir.File(QStringLiteral("none")));
    EXPECT_EQ(ModeOf(file), NewFileMode());
}

// A backup copy replaces an older backup only once it is complete.
TEST(SafeFile, CopyToBackupKeepsTheOlderBackupOnFailure) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("book.xlsx"));
    CopyToBackup(path);  // nothing to back up
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bak")));
    WriteBytes(path, "one");
    CopyToBackup(path);
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), QByteArray("one"));
    WriteBytes(path, "two");
    // A folder in the place of the part file: the copy cannot be made.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".bak.part/inner")));
    EXPECT_THROW(CopyToBackup(path), Exception);
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), QByteArray("one"));
    EXPECT_EQ(ReadBytes(path), QByteArray("two"));
}

TEST(SafeFile, MoveToBackupAndRestore) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("out.csv"));
    EXPECT_FALSE(MoveToBackup(path));
    WriteBytes(path + QStringLiteral(".bak"), "oldest");
    WriteBytes(path, "old");
    EXPECT_TRUE(MoveToBackup(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), QByteArray("old"));
    RestoreBackup(path);
    EXPECT_EQ(ReadBytes(path), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bak")));
    // A file written meanwhile is never replaced by the backup.
    EXPECT_TRUE(MoveToBackup(path));
    WriteBytes(path, "new");
    RestoreBackup(path);
    EXPECT_EQ(ReadBytes(path), QByteArray("new"));
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), QByteArray("old"));
}

// Writers on several threads at once each get their file with the usual mode.
TEST(SafeFile, ThreadsWriteAtOnce) {
    TempDir dir;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&dir, t] {
            for (int i = 0; i < 20; ++i)
                WriteFileSafely(dir.File(QStringLiteral("f%1.txt").arg(t)), QByteArray::number(i));
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t) {
        const QString path = dir.File(QStringLiteral("f%1.txt").arg(t));
        EXPECT_EQ(ReadBytes(path), QByteArray("19"));
        EXPECT_EQ(ModeOf(path), NewFileMode());
    }
    EXPECT_EQ(FilesIn(dir).size(), 4);
}

// The new content takes the file's place only at Commit; the file replaced
// becomes the backup, an older backup giving way only then.
TEST(SafeFile, ReplacementCommitsWithBackupAndCancelsWithoutTrace) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("out.csv"));
    WriteBytes(path, "old");
    WriteBytes(path + QStringLiteral(".bak"), "older");
    {
        TFileReplacement file(path);
        file.Open();
        file.Write("new", 3);
        EXPECT_EQ(ReadBytes(path), QByteArray("old"));
        file.Cancel();
    }
    EXPECT_EQ(FilesIn(dir), (QStringList{"out.csv", "out.csv.bak"}));
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), QByteArray("older"));
    {
        TFileReplacement file(path);
        file.Open();
        file.Write("new", 3);
    }  // dropped unfinished
    EXPECT_EQ(FilesIn(dir), (QStringList{"out.csv", "out.csv.bak"}));
    TFileReplacement file(path);
    file.Open();
    file.Write("new", 3);
    file.Commit(true);
    EXPECT_EQ(ReadBytes(path), QByteArray("new"));
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir), (QStringList{"out.csv", "out.csv.bak"}));
}

// A backup that can not take its place puts the old file back: the file, an
// older backup and the folder are as they were.
TEST(SafeFile, ReplacementWhoseBackupFailsLeavesAllAsItWas) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("out.csv"));
    WriteBytes(path, "old");
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".bak/inner")));
    TFileReplacement file(path);
    file.Open();
    file.Write("new", 3);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { file.Commit(true); }),
              QStringLiteral("Can not make the backup \"%1.bak\" of \"%1\": %2").arg(path, SystemErrorText(EISDIR)));
    EXPECT_EQ(ReadBytes(path), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir), QStringList{"out.csv"});
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".bak/inner")).isDir());
}

// A write through a symbolic link replaces the file the link names, its
// backup beside that file; the link stays. A chain of links is followed to
// its end, a relative link from the link's folder, and a link to no file yet
// makes that file. The same holds for a file put in place by rename.
TEST(SafeFile, AWriteThroughASymbolicLinkReachesItsTarget) {
    const struct {
        const char* Name;
        QStringList Links;   // [name, target] pairs made in order; the first name is written
        const char* Target;  // the file the write reaches
        bool Existed;
    } cases[] = {
        {"link to a file", {"out.csv", "book.csv"}, "book.csv", true},
        {"relative link into a folder", {"out.csv", "sub/book.csv"}, "sub/book.csv", true},
        {"chain of links", {"out.csv", "mid.csv", "mid.csv", "book.csv"}, "book.csv", true},
        {"link to no file yet", {"out.csv", "book.csv"}, "book.csv", false},
    };
    for (const bool byRename : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (byRename ? " (rename)" : ""));
            TempDir dir;
            QDir().mkpath(dir.File(QStringLiteral("sub")));
            const QString target = dir.File(QString::fromLatin1(c.Target));
            if (c.Existed)
                WriteBytes(target, "old");
            for (qsizetype i = 0; i + 1 < c.Links.size(); i += 2)
                ASSERT_EQ(::symlink(QFile::encodeName(c.Links[i + 1]).constData(),
                                    QFile::encodeName(dir.File(c.Links[i])).constData()),
                          0);
            const QString path = dir.File(c.Links[0]);
            if (byRename) {
                const QString source = dir.File(QStringLiteral("source.tmp"));
                WriteBytes(source, "new");
                ReplaceFile(source, path, true);
            } else {
                TFileReplacement file(path);
                EXPECT_EQ(file.FileName(), target);
                file.Open();
                file.Write("new", 3);
                file.Commit(true);
            }
            EXPECT_TRUE(QFileInfo(path).isSymLink());
            EXPECT_EQ(ReadBytes(target), QByteArray("new"));
            EXPECT_EQ(ReadBytes(path), QByteArray("new"));
            EXPECT_FALSE(QFileInfo(target).isSymLink());
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bak")) ||
                         QFileInfo(path + QStringLiteral(".bak")).isSymLink());
            if (c.Existed)
                EXPECT_EQ(ReadBytes(target + QStringLiteral(".bak")), QByteArray("old"));
            else
                EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".bak")));
        }
    }
}

// An append that fails part-way takes its part back: the file holds whole
// lines only.
TEST(SafeFile, AFailedAppendLeavesNoPart) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("run.log"));
    WriteBytes(path, "line 1\r\n");
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto restore = [&] { ::setrlimit(RLIMIT_FSIZE, &old); };
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 12;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString message = testsupport::ExceptionMessage([&] { AppendToFile(path, "line 2 is long\r\n"); });
    restore();
    EXPECT_EQ(message, QStringLiteral("Cannot write file \"%1\": %2").arg(path, SystemErrorText(EFBIG)));
    EXPECT_EQ(ReadBytes(path), QByteArray("line 1\r\n"));
}

// A file whose name is not valid UTF-8 is replaced at its own path, its
// backup beside it, and a file whose name differs only in such bytes is left.
TEST(SafeFile, AFileWhoseNameIsNotUtf8IsReplacedAtItsOwnPath) {
    TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.Path());
    testsupport::WriteBytesAt(folder + "/out\xff.csv", "old");
    testsupport::WriteBytesAt(folder + "/out\xfe.csv", "other");
    TFileReplacement file(FileNameBytes::Decode(folder + "/out\xff.csv"));
    file.Open();
    file.Write("new", 3);
    file.Commit(true);
    EXPECT_EQ(testsupport::NativeFileNames(dir.Path()),
              (QList<QByteArray>{"out\xfe.csv", "out\xff.csv", "out\xff.csv.bak"}));
    EXPECT_EQ(ReadBytes(FileNameBytes::OpenablePath(FileNameBytes::Decode(folder + "/out\xff.csv"))), "new");
    EXPECT_EQ(ReadBytes(FileNameBytes::OpenablePath(FileNameBytes::Decode(folder + "/out\xff.csv.bak"))), "old");
    EXPECT_EQ(ReadBytes(FileNameBytes::OpenablePath(FileNameBytes::Decode(folder + "/out\xfe.csv"))), "other");
}

// The files a write leaves beside its target, while it works or after a run
// that ended in the middle, name that target: the temporary copy a
// replacement makes, its backup in the making, its backup and its lock.
TEST(SafeFile, HelperFilesNameTheFileTheyWereMadeFor) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("out.csv"));
    TFileReplacement file(path);
    file.Open();
    const QStringList temp = FilesIn(dir);
    ASSERT_EQ(temp.size(), 1);
    EXPECT_EQ(TargetsOfHelperFile(temp.first()), QStringList{QStringLiteral("out.csv")});
    file.Cancel();
    const struct {
        const char* Name;
        QStringList Targets;
    } cases[] = {
        {"out.csv.bak", {"out.csv"}},
        {"out.csv.bak.part", {"out.csv"}},
        {"out.csv.lock", {"out.csv"}},
        {".out.csv.Ab12Cd", {"out.csv"}},
        {".out.csv.bak", {".out.csv"}},
        {"out.csv", {}},
        {".hidden.csv", {}},
        {".out.csv.Ab-2Cd", {}},
        {".bak", {}},
        {"x.lock.csv", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TargetsOfHelperFile(QLatin1String(c.Name)), c.Targets) << c.Name;
    for (const char* name : {".quorlane.Ab12Cd", ".quorlane-rows-Ab12Cd", ".quorlane_probe_Ab12Cd"})
        EXPECT_TRUE(IsProgramTemporary(QLatin1String(name))) << name;
    for (const char* name : {".quorlane", "quorlane-rows-Ab12Cd", ".quorlanex"})
        EXPECT_FALSE(IsProgramTemporary(QLatin1String(name))) << name;
}
