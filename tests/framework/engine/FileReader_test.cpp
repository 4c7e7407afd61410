/*
 * Tests what file readers share whatever their format: checking the source file, the extra
 * file-name column, the name of the bad-row file, the cached line count and the file information
 * in the log. A small reader with fixed columns stands on the common base class, and the files are
 * real ones in a temporary directory. InitFile must come first, since the name, the checks and the
 * log entries depend on it, and Open then supplies the columns. The line count cache and the debug
 * log are shared by the whole process, so tests clear the cache or compare with an earlier state
 * of the log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <filesystem>

#include "framework/core/UDebugHelper.h"
#include "common/src/base/UException.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/engine/UFileLineCountCache.h"
#include "framework/engine/UFileReader.h"
#include "support/TestSupport.h"

namespace {
// A file reader with three fixed columns and one record.
class ThreeColumnReader : public TFileReader {
    QUORLANE_CLASS(ThreeColumnReader)
public:
    // The column names are set here, so the column count is right only after Open.
    void Open() override { FColumnNames = {"a", "b", "c"}; }
    void Close() override {}
    void GotoIndex(int) override {}
    bool HasMore() override { return false; }
    void Next() override {}
    // Makes the value from the index, so a column mapped to the wrong place shows up in the
    // result.
    QString ColumnValueNoFileName(int index) override { return QString("v%1").arg(index); }
    int GetTotalRows() override { return 1; }
};
}  // namespace

TEST(FileReader, FileNameColumn) {
    ThreeColumnReader r;
    r.SetFileNameAsColumn(true);
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.File("sales.csv"), "a,b,c\n");
    r.InitFile(dir.File("sales.csv"));
    r.Open();
    // Three columns of the reader plus the file name, which goes last; the reader's own indexes 0
    // to 2 therefore stay valid.
    EXPECT_EQ(r.GetColumnCount(), 4);
    EXPECT_EQ(r.GetColumnName(3), "FileName");
    EXPECT_EQ(r.GetColumnValue(3), "sales.csv");
    EXPECT_EQ(r.GetColumnValue(1), "v1");
    r.SetWithoutExt(true);
    // The setting acts on the next value read, without reopening the file.
    EXPECT_EQ(r.GetColumnValue(3), "sales");
    EXPECT_EQ(r.GetDescription(), "DataReader class ThreeColumnReader\r\n Desc: From File: " + dir.File("sales.csv"));
}

TEST(FileReader, InitFileChecksTheFile) {
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.File("empty.csv"), "");
    ThreeColumnReader r;
    struct Case {
        QString Path, Message;
    };
    QDir().mkpath(dir.File("folder.csv"));
    // Opening a named pipe for reading waits until someone writes to it, so InitFile has to tell
    // by the kind of file and not by trying to read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File("pipe.csv")).constData(), 0600), 0);
    const Case cases[] = {{dir.File("x.csv"), "Can not find file: " + dir.File("x.csv")},
                          {dir.File("empty.csv"), "The file is empty: " + dir.File("empty.csv")},
                          {dir.File("folder.csv"), "The source is a directory, not a file: " + dir.File("folder.csv")},
                          {dir.File("pipe.csv"), "The source is not a regular file: " + dir.File("pipe.csv")}};
    for (const Case& c : cases) {
        try {
            r.InitFile(c.Path);
            ADD_FAILURE() << "no exception for " << c.Path.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST(FileReader, BadFileNames) {
    testsupport::TempDir dir;
    // The extension is compared with its letter case: a.txt gives _bad.csv, but a.TXT gives
    // _bad.txt. In "my.data/readme" the dot belongs to the directory, so nothing is cut from the
    // name.
    const char* cases[][2] = {{"a.txt", "a_bad.csv"},
                              {"a.csv", "a_bad.txt"},
                              {"a.TXT", "a_bad.txt"},
                              {"b.xlsx", "b_bad.csv"},
                              {"my.data/readme", "my.data/readme_bad.txt"}};
    for (const auto& c : cases) {
        QDir().mkpath(QFileInfo(dir.File(c[0])).path());
        testsupport::WriteBytes(dir.File(c[0]), "x");
        ThreeColumnReader r;
        r.InitFile(dir.File(c[0]));
        EXPECT_EQ(r.GetBadFileName(), dir.File(c[1])) << c[0];
    }
}

// The README's rule for the bad-row file's name is the program's: each
// extension it names for "<name>_bad.csv" gives that name, every other one
// "<name>_bad.txt".
TEST(FileReader, BadFileNamesAreTheReadmes) {
    QFile readme(QStringLiteral(QUORLANE_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // simplified() turns each run of white space into one blank, so the sentence is found however
    // its lines are wrapped.
    const QString text = QString::fromUtf8(readme.readAll()).simplified();
    // The lazy group takes the text between "for a" or "for an" and "source", which holds the list
    // of extensions read below.
    const QRegularExpression rule(QStringLiteral("`<name>_bad\\.csv` for an? (.*?) source, `<name>_bad\\.txt`"));
    const QRegularExpressionMatch m = rule.match(text);
    ASSERT_TRUE(m.hasMatch()) << "the README names no rule for the bad-row file";
    QStringList named;
    for (const QRegularExpressionMatch& ext :
         QRegularExpression(QStringLiteral("`(\\.[a-z]+)`")).globalMatch(m.captured(1)))
        named << ext.captured(1);
    // An empty list would make each extension expect _bad.txt and hide that the README's wording
    // had changed.
    ASSERT_FALSE(named.isEmpty());
    for (const char* ext :
         {".txt", ".csv", ".tsv", ".xls", ".xlsx", ".xlsb", ".json", ".xml", ".ini", ".html", ".rdf"}) {
        const QString source = QStringLiteral("/d/orders") + QLatin1String(ext);
        const QString expected = named.contains(QLatin1String(ext)) ? QStringLiteral("/d/orders_bad.csv")
                                                                    : QStringLiteral("/d/orders_bad.txt");
        EXPECT_EQ(TFileReader::BadFileNameOf(source), expected) << ext;
    }
}

TEST(FileLineCountCache, CountsOnceUntilTheFileChanges) {
    testsupport::TempDir dir;
    int counted = 0;
    // Puts a counting function in front of the real line counter, so the test can tell a cached
    // answer from a fresh count.
    TFileLineCountCache::SetCounter([&](const QString& f) {
        ++counted;
        return TTxtFileLineCounter::CountLines(f);
    });
    const QString path = dir.File("cached.txt");
    testsupport::WriteBytes(path, "1\n2\n");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path)->Count, 2);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path)->Count, 2);
    // Two questions, one count: the second answer came from the cache.
    EXPECT_EQ(counted, 1);
    testsupport::WriteBytes(path, "1\n2\n3\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Sets the time five seconds ahead, so the change shows even where the file system keeps
    // coarse times. The file has to be open for setFileTime.
    f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path)->Count, 3);
    EXPECT_EQ(counted, 2);
    // An empty function drops the counter, which refers to the local variable `counted` and must
    // not outlive this test.
    TFileLineCountCache::SetCounter({});
    TFileLineCountCache::Clear();
}

// A file rewritten within one tick of the clock that stamps it keeps its
// last-write time; the count follows the new contents all the same.
TEST(FileLineCountCache, ARewriteThatKeepsTheTimeIsCountedAgain) {
    testsupport::TempDir dir;
    const QString path = dir.File("rewritten.csv");
    const std::filesystem::path fsPath(QFile::encodeName(path).toStdString());
    testsupport::WriteBytes(path, "ID,NAME\r\n1,x\r\n2,y\r\n");
    const auto written = std::filesystem::last_write_time(fsPath);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path)->Count, 3);
    testsupport::WriteBytes(path, "a,b\n1,2\n");
    // Puts the old time back, so the last-write time alone would still vouch for the cached 3. The
    // contents went from 19 bytes to 8.
    std::filesystem::last_write_time(fsPath, written);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path)->Count, 2);
    EXPECT_EQ(TFileLineCountCache::GetQuickLineCount(path, 1 << 20)->Count, 2);
    // A count a reader took itself goes stale the same way.
    testsupport::WriteBytes(path, "a\n");
    std::filesystem::last_write_time(fsPath, written);
    TCountLineResult one;
    one.Count = 1;
    // Stores a count without counting. It holds for the one-line file, but the rewrite below must
    // make it stale even though the time is restored again.
    TFileLineCountCache::Remember(path, one);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path)->Count, 1);
    testsupport::WriteBytes(path, "a,b\n1,2\n");
    std::filesystem::last_write_time(fsPath, written);
    EXPECT_EQ(TFileLineCountCache::GetQuickLineCount(path, 1 << 20)->Count, 2);
    TFileLineCountCache::Clear();
}

TEST(FileReader, LogsFileInfoOncePerRun) {
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.File("once.csv"), "a\nb\n");
    ThreeColumnReader r;
    r.InitFile(dir.File("once.csv"));
    EXPECT_EQ(r.LineCount(), 2);
    // Other tests may have written to the same log, so just the lines added after this point are
    // examined.
    const int before = int(TDebugHelper::DebugLog()->Lines().size());
    r.LogFileInfo();
    const QStringList lines = TDebugHelper::DebugLog()->Lines().mid(before);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(dir.File("once.csv")));
    // Four bytes for two letters and two line feeds.
    EXPECT_TRUE(lines[1].endsWith("4 Bytes"));
    EXPECT_TRUE(lines[2].endsWith("2 lines"));
    r.LogFileInfo();
    // The second call on the same reader must add nothing.
    EXPECT_EQ(TDebugHelper::DebugLog()->Lines().size(), before + lines.size());
}
