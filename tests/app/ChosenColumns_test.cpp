// The columns a session chooses are the ones converted: by their place when
// it still holds them, by their name when they moved; a chosen column the
// source does not hold, and (many files into one) a later file's column the
// destination has no place for, fail the item naming it.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Each case writes one CSV file and a session that chooses columns of it, runs the program and
// checks either the converted records or the failure in the log. The choice is given twice, as
// places counted from 1 and as names in the same order, both separated by "|".
TEST(ChosenColumns, OneFileReadsTheChosenColumnOrFailsNamingIt) {
    struct Case {
        const char* Name;
        QByteArray Source;
        const char* Header;  // SourceHeader
        const char* Columns;
        const char* Names;
        QStringList Records;  // the output as python's csv reads it; empty: the item fails
        const char* Says;     // in the log of a failed item
    };
    // In the first case "0" names both columns 1 and 2, so only the place can pick 0, 2, 8 rather
    // than 0, 1, 7. In the second, place 3 still holds "a" and gives y, q, not x, p. In the third,
    // places 1 and 3 now hold qty and price, so id is found by name at 2 and qty at 1, and the
    // output keeps the chosen order. In the last, place 1 holds x and the name fits two columns,
    // so neither is taken.
    const Case cases[] = {
        {"no header, the first record's values repeat",
         "0,0,5\r\n1,2,3\r\n7,8,9\r\n",
         "0",
         "2",
         "0",
         {R"(["0"])", R"(["2"])", R"(["8"])"},
         ""},
        {"a name twice, the second one chosen",
         "id,a,a\r\n1,x,y\r\n2,p,q\r\n",
         "-1",
         "3",
         "a",
         {R"(["a"])", R"(["y"])", R"(["q"])"},
         ""},
        {"the chosen columns moved",
         "qty,id,price\r\n5,1,9.5\r\n6,2,7\r\n",
         "-1",
         "1|3",
         "id|qty",
         {R"(["id", "qty"])", R"(["1", "5"])", R"(["2", "6"])"},
         ""},
        {"a chosen name the source no longer holds",
         "id,price,qty\r\n1,9.5,5\r\n",
         "-1",
         "1|2",
         "id|cost",
         {},
         "the chosen column \"cost\" is not one of its columns"},
        {"a name twice, neither where it was chosen",
         "x,a,a\r\n1,2,3\r\n",
         "-1",
         "1",
         "a",
         {},
         "the chosen column \"a\" stands 2 times in it (columns 2, 3), not at column 1 where it was chosen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case, so an out.csv from an earlier one cannot upset the check
        // that a failed item leaves none.
        TempDir dir;
        const QString source = dir.File(QStringLiteral("in.csv"));
        const QString dest = dir.File(QStringLiteral("out.csv"));
        const QString session = dir.File(QStringLiteral("s.qlx"));
        const QString log = dir.File(QStringLiteral("run.log"));
        WriteBytes(source, c.Source);
        auto keys = CsvSessionKeys(source, dest);
        Set(keys, QStringLiteral("SourceHeader"), QLatin1String(c.Header));
        // The same value on both sides: with "-1" the expected records begin with the chosen
        // names, with "0" with the first record's data.
        Set(keys, QStringLiteral("DestHeader"), QLatin1String(c.Header));
        Set(keys, QStringLiteral("Columns"), QLatin1String(c.Columns));
        Set(keys, QStringLiteral("SelectedColumnNames"), QLatin1String(c.Names));
        Set(keys, QStringLiteral("MapColumns"), QStringLiteral("1"));
        WriteSession(session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        const QString text = Text(log);
        // An empty list selects the failure checks, so a case that should succeed must list at
        // least one record.
        if (c.Records.isEmpty()) {
            EXPECT_EQ(r.ExitCode, 1) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(c.Says))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("The source \"") + source)) << text.toStdString();
            // The missing column must stop the item before a destination file is left behind, even
            // when another chosen column was found.
            EXPECT_FALSE(QFileInfo::exists(dest));
        } else {
            EXPECT_EQ(r.ExitCode, 0) << text.toStdString();
            EXPECT_EQ(CsvRecords(dest), c.Records);
        }
    }
}

namespace {

// Keys for a session that reads each *.csv of a folder into one file, with headers on both sides.
// No columns are chosen here; the test adds those keys when its case needs them.
QList<QPair<QString, QString>> FolderIntoOneKeys(const QString& in, const QString& dest) {
    return {
        {"ConvertType", "FileToFile"}, {"SourceType", "CsvSet"},
        {"DestType", "Csv"},           {"DataFolder", in},
        {"Filter", "*.csv"},           {"SourceEncodingName", "UTF-8"},
        {"SourceDelimiter", ","},      {"SourceQuotedBy", "\""},
        {"SourceHeader", "-1"},        {"DestFile", dest},
        {"Encoding", "UTF-8"},         {"DestDelimiter", ","},
        {"DestQuotedBy", "\""},        {"DestHeader", "-1"},
        {"ErrorsToAllow", "50"},
    };
}

}  // namespace

// Many files into one: a later file's columns go where the first file's
// columns of the same names went; a column without a place there, or a chosen
// one the file lacks, fails that file's item, naming the columns.
TEST(ChosenColumns, ALaterFileOfAFolderIntoOneKeepsEveryColumnOrFails) {
    struct Case {
        const char* Name;
        QByteArray Second;   // b.csv; a.csv is id,name
        const char* Chosen;  // "": every column of the first file; else Columns|SelectedColumnNames
        QStringList Records;
        const char* Says;  // "": the run succeeds
    };
    // Moved columns are matched by name, so "Bo,2" under "name,id" is written as 2, Bo. With
    // nothing chosen, the first file's columns count as chosen, which is why the renamed case
    // reports "name" as lacking and not "extra" as too many. Leaving out "name" is no error, since
    // a.csv has that column too; "extra" is one even when only id is chosen, since a.csv never had
    // it.
    const Case cases[] = {
        {"the same columns moved",
         "name,id\r\nBo,2\r\n",
         "",
         {R"(["id", "name"])", R"(["1", "Ann"])", R"(["2", "Bo"])"},
         ""},
        {"a column more",
         "id,name,extra\r\n2,Bo,x\r\n",
         "",
         {R"(["id", "name"])", R"(["1", "Ann"])"},
         "holds the column \"extra\", which the destination"},
        {"a column renamed and one more",
         "id,label,extra\r\n2,Bo,x\r\n",
         "",
         {R"(["id", "name"])", R"(["1", "Ann"])"},
         "the chosen column \"name\" is not one of its columns"},
        {"a column left out on purpose", "name,id\r\nBo,2\r\n", "1|id", {R"(["id"])", R"(["1"])", R"(["2"])"}, ""},
        {"a column left out on purpose and one more",
         "id,name,extra\r\n2,Bo,x\r\n",
         "1|id",
         {R"(["id"])", R"(["1"])"},
         "holds the column \"extra\", which the destination"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString in = dir.File(QStringLiteral("in"));
        QDir().mkpath(in);
        const QString dest = dir.File(QStringLiteral("all.csv"));
        const QString session = dir.File(QStringLiteral("s.qlx"));
        const QString log = dir.File(QStringLiteral("run.log"));
        // The first file, whose columns set those of the destination; its row comes first in the
        // expected records.
        WriteBytes(in + QStringLiteral("/a.csv"), "id,name\r\n1,Ann\r\n");
        WriteBytes(in + QStringLiteral("/b.csv"), c.Second);
        auto keys = FolderIntoOneKeys(in, dest);
        // An empty string splits into one part and "1|id" into two, so two parts mean that a
        // choice was given. A choice of two columns would split into four parts and be passed over
        // here.
        const QStringList chosen = QString::fromLatin1(c.Chosen).split(QLatin1Char('|'));
        if (chosen.size() == 2) {
            Set(keys, QStringLiteral("Columns"), chosen[0]);
            Set(keys, QStringLiteral("SelectedColumnNames"), chosen[1]);
            Set(keys, QStringLiteral("MapColumns"), QStringLiteral("1"));
        }
        WriteSession(session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        const QString text = Text(log);
        // Checked for both outcomes: when b.csv fails, the destination must still hold a.csv's
        // record and none of b.csv's.
        EXPECT_EQ(CsvRecords(dest), c.Records);
        if (QLatin1String(c.Says).isEmpty()) {
            EXPECT_EQ(r.ExitCode, 0) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("] Succeeded 2 files\r\n"))) << text.toStdString();
        } else {
            // One failed file is enough for exit status 1, although the other one was converted.
            EXPECT_EQ(r.ExitCode, 1) << text.toStdString();
            // The log must name b.csv by its full path, which shows that the later file failed and
            // not the first.
            EXPECT_TRUE(text.contains(QStringLiteral("The source \"") + in + QStringLiteral("/b.csv\"")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(c.Says))) << text.toStdString();
            // Only a.csv counts as done, so the failed file must not be added to the total.
            EXPECT_TRUE(text.contains(QStringLiteral("] Succeeded 1 files\r\n"))) << text.toStdString();
        }
    }
}
