/*
 * Runs TFlatFileWriter against real files in temporary folders. A full run goes SetFileName,
 * OpenFile, WriteText, AfterWork; after it the new text is at the target and the previous content
 * is in a .bak file beside it. A run dropped before AfterWork leaves the target as it was. The
 * other cases check which column names and types the writer takes from a source or a destination,
 * and how it refuses targets it can't open.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/engine/UFlatFileWriter.h"
#include "framework/engine/UTableStruct.h"
#include "support/TestSupport.h"

namespace {
// One complete run with a writer of its own. AfterWork is the step that matters:
// UnfinishedRunLeavesNoHalfWrittenFile leaves it out, and there the old file stays in place.
void WriteOutput(const QString& path, const QString& text) {
    TFlatFileWriter w;
    w.SetFileName(path);
    w.OpenFile();
    w.WriteText(text);
    w.AfterWork();
}
}  // namespace

TEST(FlatFileWriter, DescriptionAndColumns) {
    TFlatFileWriter w;
    w.SetFileName("/tmp/x.csv");
    w.SetColumnNames({"a", "b"});
    EXPECT_EQ(w.GetColumnCount(), 2);
    EXPECT_EQ(w.GetDescription(), QString("DataWriter class TFlatFileWriter\r\n Desc: To File: /tmp/x.csv"));
}

TEST(FlatFileWriter, SourceNamesDoNotReplaceDestinationNames) {
    TFlatFileWriter w;
    // No destination names are set yet, so ColumnNames falls back to s1 and s2.
    w.InitBySource("t", {"s1", "s2"}, {{"s1", ftInteger}});
    EXPECT_EQ(w.ColumnNames(), QStringList({"s1", "s2"}));
    w.SetColumnNames({"d1", "d2"});
    // The destination names now win, and x1 and x2 show up only in SourceColumnNames. The empty
    // type map replaces the earlier entry for s1, so types don't carry over from one source to the
    // next.
    w.InitBySource("t2", {"x1", "x2"}, {});
    EXPECT_EQ(w.ColumnNames(), QStringList({"d1", "d2"}));
    EXPECT_EQ(w.SourceColumnNames(), QStringList({"x1", "x2"}));
    EXPECT_EQ(w.TableName(), "t2");
    EXPECT_TRUE(w.FieldTypes().isEmpty());
}

TEST(FlatFileWriter, SecondRunKeepsFirstOutputAsBak) {
    testsupport::TempDir dir;
    const QString path = dir.File("out.csv");
    // An old backup with no target beside it. The first run has nothing to back up and must leave
    // it alone; the second run finds "first" at the target and replaces it.
    testsupport::WriteBytes(path + ".bak", "oldest");
    WriteOutput(path, "first");
    EXPECT_EQ(testsupport::ReadBytes(path + ".bak"), QByteArray("oldest"));  // the first run found no target
    WriteOutput(path, "second");
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("second"));
    EXPECT_EQ(testsupport::ReadBytes(path + ".bak"), QByteArray("first"));
    // Just the target and its .bak, so neither run left a temporary file behind.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 2);
}

TEST(FlatFileWriter, UnfinishedRunLeavesNoHalfWrittenFile) {
    testsupport::TempDir dir;
    const QString path = dir.File("out.csv");
    testsupport::WriteBytes(path, "previous");
    {
        TFlatFileWriter w;
        w.SetFileName(path);
        w.OpenFile();
        w.WriteText("partial");
        // Flushed first, so that the unchanged target can't be put down to text still waiting in a
        // buffer.
        w.FlushOutput();
        // The output is still a temporary file: the target is as it was while the run writes.
        EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("previous"));
    }
    // The unfinished output is dropped and the previous file is back in place.
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("previous"));
    // The .bak is gone as well, not only the temporary output.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{"out.csv"});
}

TEST(FlatFileWriter, ATargetThatIsNoRegularFileIsRefused) {
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.File("folder.csv")));
    // Opening a pipe for writing blocks until a reader comes, so a writer that opened first and
    // checked later would hang here instead of raising.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File("pipe.csv")).constData(), 0600), 0);
    for (const QString& path : {dir.File("folder.csv"), dir.File("pipe.csv")}) {
        TFlatFileWriter w;
        w.SetFileName(path);
        EXPECT_EQ(testsupport::ExceptionMessage([&] { w.OpenFile(); }),
                  QStringLiteral("The output file \"") + path + QStringLiteral("\" exists and is not a regular file."));
        // The refusal comes before the backup step: nothing was renamed to .bak.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bak")));
    }
    EXPECT_TRUE(QFileInfo(dir.File("folder.csv")).isDir());
}

TEST(FlatFileWriter, BackupImpossibleRaisesBeforeTouchingTarget) {
    testsupport::TempDir dir;
    const QString path = dir.File("out.csv");
    testsupport::WriteBytes(path, "keep me");
    // A non-empty folder named like the backup can be neither replaced nor written.
    ASSERT_TRUE(QDir().mkpath(path + ".bak/inner"));
    TFlatFileWriter w;
    w.SetFileName(path);
    EXPECT_THROW(w.OpenFile(), Exception);
    // The backup comes before the output is put in place, so its failure costs no data and leaves
    // no file open.
    EXPECT_FALSE(w.IsFileOpen());
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("keep me"));
}

TEST(FlatFileWriter, TargetUnderAFileRaises) {
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.File("plain"), "x");
    TFlatFileWriter w;
    // The parent "plain" is a regular file, so the path can't be created. WriteText after the
    // failed open raises too, rather than losing the text silently.
    w.SetFileName(dir.File("plain/out.csv"));
    EXPECT_THROW(w.OpenFile(), Exception);
    EXPECT_THROW(w.WriteText("x"), Exception);
}

TEST(FlatFileWriter, TableStructures) {
    TTableStruct source;
    source.TableName = "orders";
    source.SetColumnNames({"id", "name"});
    source.SetFieldType("id", ftInteger);
    source.SetFieldType("name", ftString);
    TTableStruct dest;
    dest.SetColumnNames({"ID", "NAME"});

    TFlatFileWriter w;
    // The writer hands back this same pointer, so dest has to outlive its use by w.
    w.SetDestTableStruct(&dest);
    w.InitBySourceTableStruct(&source);
    EXPECT_EQ(w.DestTableStruct(), &dest);
    EXPECT_EQ(w.ColumnNames(), QStringList({"ID", "NAME"}));
    EXPECT_EQ(w.SourceColumnNames(), QStringList({"id", "name"}));
    EXPECT_EQ(w.TableName(), "orders");
    EXPECT_EQ(w.SourceFieldType(0), ftInteger);
    EXPECT_EQ(w.SourceFieldType(1), ftString);
    // Index 2 is past the two source columns and gives ftUnknown, not an error.
    EXPECT_EQ(w.SourceFieldType(2), ftUnknown);
}
