/*
 * Exercises the cache of parsed JSON readers through its static calls, using small files written
 * to a temporary directory. Each test writes a file, asks for its reader, then changes the file or
 * loads others, and checks whether the entry still counts as fresh and how many entries remain.
 * Contents are compared as the text printed back from the parsed tree. The cache is shared by the
 * whole process, so the fixture empties it around each test.
 */
#include <QDir>
#include <filesystem>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "common/src/json/qlJSON.h"
#include "formats/json/UJsonNodeCache.h"
#include "formats/json/UJsonObjectReader.h"
#include "support/TestSupport.h"

namespace {

class JsonNodeCache : public ::testing::Test {
protected:
    void SetUp() override { TJsonNodeCache::Clear(); }
    void TearDown() override { TJsonNodeCache::Clear(); }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = Dir.File(name);
        testsupport::WriteBytes(path, bytes);
        return path;
    }
    // Destroyed with the fixture, after TearDown has emptied the cache.
    testsupport::TempDir Dir;
};

TEST_F(JsonNodeCache, SameFileSharesOneReaderUntilItChanges) {
    const QString f = Write(QStringLiteral("a.json"), "{\"v\":1}");
    const auto first = TJsonNodeCache::GetReader(f);
    EXPECT_EQ(TJsonNodeCache::GetReader(f), first);
    EXPECT_TRUE(TJsonNodeCache::IsFresh(f));

    // Same size, modification time one microsecond later: a new reader, while
    // the holder of the old one keeps a valid tree.
    testsupport::WriteBytes(f, "{\"v\":2}");
    const std::filesystem::path p(QFile::encodeName(f).toStdString());
    // Both texts are 7 bytes and the two writes may fall in one clock tick, so the time is pushed
    // on explicitly.
    std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::microseconds(1));
    EXPECT_FALSE(TJsonNodeCache::IsFresh(f));
    const auto second = TJsonNodeCache::GetReader(f);
    EXPECT_NE(second, first);
    EXPECT_EQ(TqlJSONValue::ToString(first->FirstValue()), QStringLiteral("{\"v\":1}"));
    EXPECT_EQ(TqlJSONValue::ToString(second->FirstValue()), QStringLiteral("{\"v\":2}"));
    // The new reader took the old one's entry instead of adding a second for the same path.
    EXPECT_EQ(TJsonNodeCache::Count(), 1);
}

// Needs a case-sensitive file system: elsewhere the second write would replace the first file and
// both reads would give [2].
TEST_F(JsonNodeCache, NamesDifferingInCaseAreDifferentFiles) {
    const QString lower = Write(QStringLiteral("x.json"), "[1]");
    const QString upper = Write(QStringLiteral("X.json"), "[2]");
    EXPECT_EQ(TqlJSONValue::ToString(TJsonNodeCache::GetReader(lower)->FirstValue()), QStringLiteral("[1]"));
    EXPECT_EQ(TqlJSONValue::ToString(TJsonNodeCache::GetReader(upper)->FirstValue()), QStringLiteral("[2]"));
}

TEST_F(JsonNodeCache, TheFiftyFirstFileEvictsTheFirstWithoutFreeingAHeldReader) {
    QStringList files;
    for (int i = 0; i <= TJsonNodeCache::kCapacity; ++i)
        files << Write(QStringLiteral("f%1.json").arg(i), "[" + QByteArray::number(i) + "]");
    const auto held = TJsonNodeCache::GetReader(files[0]);
    // With files[0] already loaded, this asks for one file more than the cache holds.
    for (int i = 1; i <= TJsonNodeCache::kCapacity; ++i)
        TJsonNodeCache::GetReader(files[i]);
    EXPECT_EQ(TJsonNodeCache::Count(), TJsonNodeCache::kCapacity);
    // The file on disk is unchanged, so false here means that its entry is gone.
    EXPECT_FALSE(TJsonNodeCache::IsFresh(files[0]));
    EXPECT_TRUE(TJsonNodeCache::IsFresh(files[1]));
    EXPECT_EQ(TqlJSONValue::ToString(held->FirstValue()), QStringLiteral("[0]"));
}

TEST_F(JsonNodeCache, FailedReloadDropsTheEntry) {
    const QString f = Write(QStringLiteral("b.json"), "{\"v\":1}");
    TJsonNodeCache::GetReader(f);
    // Cut from 7 bytes to 5, so the size alone shows the change, whatever the file time.
    testsupport::WriteBytes(f, "{\"v\":");
    EXPECT_THROW(TJsonNodeCache::GetReader(f), Exception);
    EXPECT_EQ(TJsonNodeCache::Count(), 0);
    testsupport::WriteBytes(f, "{\"v\":3}");
    EXPECT_EQ(TqlJSONValue::ToString(TJsonNodeCache::GetReader(f)->FirstValue()), QStringLiteral("{\"v\":3}"));
}

}  // namespace

// A stale entry is read again in its place: it stays the oldest, so the next
// new file evicts it, not the entry stored after it.
TEST_F(JsonNodeCache, AStaleEntryIsReplacedInItsPlace) {
    QStringList files;
    for (int i = 0; i <= TJsonNodeCache::kCapacity; ++i)
        files << Write(QStringLiteral("s%1.json").arg(i), "[" + QByteArray::number(i) + "]");
    // Stops one short of the files written: the cache is exactly full and the last file is still
    // unread.
    for (int i = 0; i < TJsonNodeCache::kCapacity; ++i)
        TJsonNodeCache::GetReader(files[i]);
    Write(QStringLiteral("s0.json"), "[100, 0]");
    EXPECT_FALSE(TJsonNodeCache::IsFresh(files[0]));
    // The space after the comma is gone because the text is printed from the tree, not copied from
    // the file.
    EXPECT_EQ(TqlJSONValue::ToString(TJsonNodeCache::GetReader(files[0])->FirstValue()), QStringLiteral("[100,0]"));
    EXPECT_EQ(TJsonNodeCache::Count(), TJsonNodeCache::kCapacity);
    TJsonNodeCache::GetReader(files[TJsonNodeCache::kCapacity]);
    EXPECT_FALSE(TJsonNodeCache::IsFresh(files[0]));
    EXPECT_TRUE(TJsonNodeCache::IsFresh(files[1]));
    EXPECT_TRUE(TJsonNodeCache::IsFresh(files[TJsonNodeCache::kCapacity]));
}
