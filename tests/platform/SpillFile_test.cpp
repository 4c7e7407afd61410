// Records put aside and read back: from memory, from the temporary file (each
// written as it comes or a chunk at a time), and across the two, in order and
// from any record's offset.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstring>
#include <vector>

#include "platform/USpillFile.h"

namespace {

QByteArray Record(int i) { return QByteArray(i * 7 % 23 + 1, char('a' + i % 26)) + QByteArray::number(i); }

}  // namespace

TEST(SpillFile, RecordsComeBackFromMemoryTheFileAndBoth) {
    struct TCase {
        qint64 Memory;
        qsizetype Chunk;  // written to the file this many bytes at a time
        bool InFile;
    };
    for (const TCase c : {TCase{0, 0, true}, TCase{100, 0, true}, TCase{100, 64, true}, TCase{0, 1 << 20, true},
                          TCase{1 << 20, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.Memory << " in memory, chunks of " << c.Chunk);
        TSpillFile spill(c.Memory, c.Chunk);
        std::vector<qint64> offsets;
        for (int i = 0; i < 50; ++i) {
            const QByteArray r = Record(i);
            const quint32 size = quint32(r.size());
            offsets.push_back(spill.Append({{&size, sizeof size}, {r.constData(), size_t(r.size())}}));
            ASSERT_GE(offsets.back(), 0);
        }
        EXPECT_EQ(spill.InFile(), c.InFile);
        auto readOne = [&spill](int i) {
            quint32 size = 0;
            ASSERT_TRUE(spill.Read(&size, sizeof size));
            QByteArray r(qsizetype(size), '\0');
            ASSERT_TRUE(spill.Read(r.data(), size));
            EXPECT_EQ(r, Record(i));
        };
        ASSERT_TRUE(spill.Seek(0));
        for (int i = 0; i < 50; ++i)
            readOne(i);
        char more = 0;
        EXPECT_FALSE(spill.Read(&more, 1));
        // Back and forth between the file and memory.
        for (int i : {49, 0, 31, 2, 17, 48}) {
            ASSERT_TRUE(spill.Seek(offsets[size_t(i)]));
            readOne(i);
        }
        EXPECT_FALSE(spill.Seek(spill.End() + 1));
        // In place, as the readers of kept records take them.
        ASSERT_TRUE(spill.Seek(0));
        for (int i = 0; i < 50; ++i) {
            quint32 size = 0;
            const char* at = spill.ReadView(sizeof size);
            ASSERT_NE(at, nullptr);
            std::memcpy(&size, at, sizeof size);
            const char* data = spill.ReadView(size);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(QByteArray(data, qsizetype(size)), Record(i));
        }
        EXPECT_EQ(spill.ReadView(1), nullptr);
    }
}

TEST(SpillFile, AReadAcrossMemoryAndFileIsWhole) {
    TSpillFile spill(6);
    ASSERT_EQ(spill.Append({{"abcd", 4}}), 0);
    ASSERT_EQ(spill.Append({{"efgh", 4}}), 4);  // past the memory: to the file
    ASSERT_TRUE(spill.Seek(2));
    char text[6] = {};
    ASSERT_TRUE(spill.Read(text, 6));
    EXPECT_EQ(QByteArray(text, 6), "cdefgh");
}
