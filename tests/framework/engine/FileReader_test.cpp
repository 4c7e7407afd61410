#include <gtest/gtest.h>

#include <QFile>

#include "framework/core/UException.h"
#include "framework/engine/UFileLineCountCache.h"
#include "framework/engine/UFileReader.h"
#include "support/TestSupport.h"

namespace {
// A file reader with three fixed columns and one record.
class ThreeColumnReader : public TFileReader {
    QUORLANE_CLASS(ThreeColumnReader)
public:
    void Open() override { FColumnNames = {"a", "b", "c"}; }
    void Close() override {}
    void GotoIndex(int) override {}
    bool HasMore() override { return false; }
    void Next() override {}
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
    EXPECT_EQ(r.GetColumnCount(), 4);
    EXPECT_EQ(r.GetColumnName(3), "FileName");
    EXPECT_EQ(r.GetColumnValue(3), "sales.csv");
    EXPECT_EQ(r.GetColumnValue(1), "v1");
    r.SetWithoutExt(true);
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
    const Case cases[] = {{dir.File("x.csv"), "Can not find file: " + dir.File("x.csv")},
                          {dir.File("empty.csv"), "The file is empty: " + dir.File("empty.csv")}};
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
    const char* cases[][2] = {{"a.txt", "a_bad.csv"}, {"a.csv", "a_bad.txt"}, {"a.TXT", "a_bad.txt"},
                              {"b.xlsx", "b_bad.csv"}, {"my.data/readme", "my.data/readme_bad.txt"}};
    for (const auto& c : cases) {
        QDir().mkpath(QFileInfo(dir.File(c[0])).path());
        testsupport::WriteBytes(dir.File(c[0]), "x");
        ThreeColumnReader r;
        r.InitFile(dir.File(c[0]));
        EXPECT_EQ(r.GetBadFileName(), dir.File(c[1])) << c[0];
    }
}

TEST(FileLineCountCache, CountsAndRecountsWhenTheFileChanges) {
    struct Case {
        QByteArray Bytes;
        qint64 Lines;
    };
    const Case cases[] = {{"a\nb\n", 2}, {"a\nb", 2}, {"a\r\nb\r\n", 2}, {"", 0}, {"x", 1}, {"a\n\0", 1},
                          {QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0", 14), 2},
                          {QByteArray("\xFE\xFF\0a\0\r\0\n\0b", 10), 2}};
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        testsupport::WriteBytes(dir.File("n.txt"), c.Bytes);
        EXPECT_EQ(TFileLineCountCache::CountFileLines(dir.File("n.txt")).Count, c.Lines) << c.Bytes.toHex().data();
    }

    int counted = 0;
    TFileLineCountCache::SetCounter([&](const QString& f) { ++counted; return TFileLineCountCache::CountFileLines(f); });
    const QString path = dir.File("cached.txt");
    testsupport::WriteBytes(path, "1\n2\n");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path).Count, 2);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path).Count, 2);
    EXPECT_EQ(counted, 1);
    testsupport::WriteBytes(path, "1\n2\n3\n");
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path).Count, 3);
    EXPECT_EQ(counted, 2);
    TFileLineCountCache::SetCounter({});
    TFileLineCountCache::Clear();
}
