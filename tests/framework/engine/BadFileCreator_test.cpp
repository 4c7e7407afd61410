/*
 * Runs a bad-file creator against a fake reader and compares the resulting file byte for byte. A
 * run goes through Prepare, StartCreate, the rejected records and Finish, and the target path
 * comes from the reader. The tests cover the quoting, what happens to a file left by an earlier
 * run, the fallback folder, and a failure that must leave the older file intact.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "framework/core/UDebugHelper.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/engine/UBadFileCreator.h"
#include "support/FakeDataReader.h"
#include "support/TestSupport.h"

using testsupport::FakeDataReader;

namespace {
const QByteArray Bom("\xEF\xBB\xBF");

// Runs one item: every record whose index is listed is rejected.
void RunItem(TBadFileCreator& bad, FakeDataReader& reader, const std::vector<int>& rejected) {
    reader.Open();
    bad.Prepare(&reader);
    bad.StartCreate();
    // The index counts from 0 and Next makes that record current, which is the one WriteBadRecord
    // without arguments writes. If it throws, Finish and Close below are skipped.
    for (int i = 0; reader.HasMore(); ++i) {
        reader.Next();
        if (std::find(rejected.begin(), rejected.end(), i) != rejected.end())
            bad.WriteBadRecord();
    }
    bad.Finish();
    reader.Close();
}
}  // namespace

TEST(BadFileCreator, RejectedRecordsWithHeader) {
    testsupport::TempDir dir;
    FakeDataReader reader({"id", "say \"x\""}, {{"1", "ok"}, {"2", "a \"b\"\r\nc"}, {"3", "line\nbreak"}});
    reader.SetHeader(true);
    reader.BadFileName = dir.File("a_bad.csv");
    TBadFileCreator bad;
    RunItem(bad, reader, {1, 2});
    EXPECT_TRUE(bad.RowWritten());
    // Fields are all quoted, with inner quotes doubled. Line breaks inside a field stay as they
    // were, "\n" or "\r\n", while each record ends in "\r\n".
    EXPECT_EQ(testsupport::ReadBytes(dir.File("a_bad.csv")), Bom +
                                                                 "\"id\",\"say \"\"x\"\"\"\r\n"
                                                                 "\"2\",\"a \"\"b\"\"\r\nc\"\r\n"
                                                                 "\"3\",\"line\nbreak\"\r\n");
}

TEST(BadFileCreator, WholeRecordBeyondTheColumnsWithoutHeader) {
    testsupport::TempDir dir;
    FakeDataReader reader({"a", "b"}, {});
    reader.BadFileName = dir.File("x_bad.txt");
    reader.Open();
    TBadFileCreator bad;
    bad.Prepare(&reader);
    bad.StartCreate();
    // The list is written as given: four values pass although the reader has two columns, and the
    // apostrophe is not escaped.
    bad.WriteBadRecord(QStringList{"1", "2", "3", "O'Neil"});
    // Plain text goes in without quotes and still gets its own line end.
    bad.WriteText("batch text");
    bad.Finish();
    EXPECT_EQ(testsupport::ReadBytes(dir.File("x_bad.txt")), Bom + "\"1\",\"2\",\"3\",\"O'Neil\"\r\nbatch text\r\n");
}

TEST(BadFileCreator, OlderFileIsKeptOrMovedToBak) {
    testsupport::TempDir dir;
    const QString path = dir.File("s_bad.csv");
    testsupport::WriteBytes(path, "older run");
    FakeDataReader reader({"v"}, {{"a"}, {"b"}});
    reader.BadFileName = path;
    TBadFileCreator bad;

    RunItem(bad, reader, {});  // nothing rejected: the older file is not this run's to remove
    EXPECT_FALSE(bad.RowWritten());
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("older run"));
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));

    // The same creator serves a second run. This time a record is rejected, so the older file
    // moves to .bak before the new one takes its name.
    RunItem(bad, reader, {1});
    EXPECT_EQ(testsupport::ReadBytes(path), Bom + "\"b\"\r\n");
    EXPECT_EQ(testsupport::ReadBytes(path + ".bak"), QByteArray("older run"));
    // Just the new file and its backup may remain, with no leftover working file.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 2);
}

TEST(BadFileCreator, FolderThatTakesNoFileSendsItToDocuments) {
    // Switched on before the path below is worked out, so that path and the run use the same mode.
    // The setting is process-wide and is turned off at the end.
    QStandardPaths::setTestModeEnabled(true);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Quorlane";
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.File("plain"), "x");  // a file where the folder should be
    FakeDataReader reader({"v"}, {{"a"}});
    reader.BadFileName = dir.File("plain/q_bad.csv");
    TBadFileCreator bad;
    RunItem(bad, reader, {0});
    // The creator reports the path really used: the file name is kept and only the folder changes.
    EXPECT_EQ(bad.BadFileName(), docs + "/q_bad.csv");
    EXPECT_EQ(testsupport::ReadBytes(docs + "/q_bad.csv"), Bom + "\"a\"\r\n");
    // The temporary folder does not cover this location, so the file is removed by hand.
    QFile::remove(docs + "/q_bad.csv");
    QStandardPaths::setTestModeEnabled(false);
}

TEST(BadFileCreator, AFileThatCannotBeMadeFailsLoudly) {
    testsupport::TempDir dir;
    FakeDataReader reader({"v"}, {{"a"}});
    reader.BadFileName = dir.File("f_bad.csv");
    // The inner folder keeps the .bak folder from being empty, so it cannot simply be replaced by
    // a file.
    ASSERT_TRUE(QDir().mkpath(dir.File("f_bad.csv.bak/inner")));  // blocks the backup
    testsupport::WriteBytes(dir.File("f_bad.csv"), "older");
    TBadFileCreator bad;
    // The log may already hold lines from earlier work, so only those added after this count are
    // examined.
    const qsizetype before = TDebugHelper::DebugLog()->Lines().size();
    const QString message = testsupport::ExceptionMessage([&] { RunItem(bad, reader, {0}); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot create the Bad File \"") + dir.File("f_bad.csv")))
        << message.toStdString();
    // The debug log has the failure in its own words, the reason after them.
    const QStringList debug = TDebugHelper::DebugLog()->Lines().mid(before);
    // Stops the test on a mismatch, because the next check reads the first element.
    ASSERT_EQ(debug.size(), 1) << debug.join(u'\n').toStdString();
    // The reason starts three characters after the closing quote of the path, past the quote,
    // colon and space.
    EXPECT_TRUE(debug[0].endsWith(QStringLiteral("Create bad file error: ") +
                                  message.mid(message.indexOf(QStringLiteral("\": ")) + 3)))
        << debug[0].toStdString() << "\n"
        << message.toStdString();
    // The exception left RunItem before its own Close, so the reader is closed here.
    reader.Close();
    EXPECT_FALSE(bad.RowWritten());
    EXPECT_FALSE(bad.Opened());
    EXPECT_EQ(testsupport::ReadBytes(dir.File("f_bad.csv")), QByteArray("older"));
}
