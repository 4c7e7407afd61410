/*
 * These tests check the table that gives each distinct text a position and the hash index that
 * finds a text again. Adding looks the text up first and returns the existing position on a match,
 * while reference counts decide when a position is free for another text. Strings read from a file
 * are appended without a lookup and become findable only after AfterRead. The last test works on
 * the hash index alone, with and without colliding hashes.
 */
#include "spreadsheet/model/Xc12DataSST.h"

#include <gtest/gtest.h>

namespace {

// The string table is built from the style sheet, so Styles has to be declared first.
struct Table {
    TXc12DataStyleSheet Styles;
    TXc12DataSST SST{Styles};
};

TEST(SharedStrings, SameTextSamePositionAndFreedPositionsAreReused) {
    Table t;
    const int a = t.SST.Add(QStringLiteral("alpha"));
    EXPECT_EQ(t.SST.Add(QStringLiteral("alpha")), a);
    const int b = t.SST.Add(QStringLiteral("beta"));
    t.SST.AddRef(a);
    t.SST.AddRef(b);
    // Adding does not count as a use: alpha was added twice but referenced once, so a single
    // release frees it.
    t.SST.Release(a);
    // Freeing a position in the middle leaves a gap that still counts, and the next new text fills
    // it.
    EXPECT_EQ(t.SST.Count(), 2);
    EXPECT_EQ(t.SST.Add(QStringLiteral("gamma")), a);
    t.SST.Release(b);
    // The freed position is the last one, so here the table gets shorter instead of keeping a gap.
    EXPECT_EQ(t.SST.Count(), 1);
    EXPECT_THROW(t.SST.AddRef(5), Exception);
    EXPECT_THROW(t.SST.GetItemText(-1), Exception);
}

// Texts shaped like the package's _xHHHH_ escape are held as they are in both
// modes: escaping them is the package writer's work, done once.
TEST(SharedStrings, TextsShapedLikeTheEscapeKeptAsTheyAre) {
    Table t;
    const int p = t.SST.Add(QStringLiteral("_x0041_ and _xABCD_"));
    EXPECT_EQ(t.SST.GetItemText(p), QStringLiteral("_x0041_ and _xABCD_"));
    EXPECT_EQ(t.SST.Add(QStringLiteral("_x0041_ and _xABCD_")), p);
    t.SST.SetBiffMode(true);
    const int q = t.SST.Add(QStringLiteral("_x0042_"));
    EXPECT_EQ(t.SST.GetItemText(q), QStringLiteral("_x0042_"));
}

TEST(SharedStrings, OneByteOrWideStorage) {
    Table t;
    const int latin = t.SST.Add(QStringLiteral("caf\u00e9"));
    const int wide = t.SST.Add(QStringLiteral("\u65e5\u672c"));
    EXPECT_EQ(TXc12DataSST::EntryKind(t.SST.GetItems(latin)), 0);
    EXPECT_EQ(TXc12DataSST::EntryKind(t.SST.GetItems(wide)), 1);
    EXPECT_EQ(t.SST.GetItemText(latin), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(t.SST.GetItemText(wide), QStringLiteral("\u65e5\u672c"));
    const char16_t units[] = {u'a', u'b'};
    // Raw wide input stays wide even though "ab" would fit one byte per character.
    const int raw = t.SST.AddRawWide(2, units);
    EXPECT_EQ(TXc12DataSST::EntryKind(t.SST.GetItems(raw)), 1);
    EXPECT_EQ(t.SST.GetItemText(raw), QStringLiteral("ab"));
}

// Texts longer than 16 bits count are held whole, plain or with runs; only
// one past the table's limit is refused.
TEST(SharedStrings, LongTextsAreHeldWhole) {
    Table t;
    QString latin(70000, u'x');
    // The different last character shows that the tail survived. A length cut to 16 bits would
    // keep only 70000 - 65536 = 4464 characters.
    latin[69999] = u'$';
    const QString wide = QString(70001, u'\u65e5') + u'!';
    const int a = t.SST.Add(latin);
    const int b = t.SST.Add(wide);
    TXc12FontRun run;
    // The run starts past 65535 as well, so a 16-bit run position would not come back as 69000.
    run.Index = 69000;
    const int c = t.SST.AddRichString(wide, &run, 1);
    EXPECT_EQ(t.SST.GetItemText(a), latin);
    EXPECT_EQ(t.SST.GetItemText(b), wide);
    EXPECT_EQ(t.SST.GetItemText(c), wide);
    EXPECT_EQ(TXc12DataSST::EntryLength(t.SST.GetItems(b)), 70002);
    ASSERT_EQ(TXc12DataSST::GetFormatRunCount(t.SST.GetItems(c)), 1);
    EXPECT_EQ(TXc12DataSST::GetFormatRuns(t.SST.GetItems(c))[0].Index, 69000);
    // A long text must also be found again by the lookup, not stored a second time.
    EXPECT_EQ(t.SST.Add(latin), a);
    EXPECT_THROW(t.SST.Add(QString(TXc12DataSST::MaxTextLength + 1, u'x')), Exception);
}

TEST(SharedStrings, FileStringsAreFoundAfterRead) {
    Table t;
    // Positions in a file are referred to by number, so a repeated text keeps both of its places
    // and the count is 2.
    t.SST.AddString(QStringLiteral("dup"));
    t.SST.AddString(QStringLiteral("dup"));
    EXPECT_EQ(t.SST.Count(), 2);
    t.SST.AfterRead();
    // The index built by AfterRead resolves a repeated text to its later position, here 1.
    EXPECT_EQ(t.SST.Add(QStringLiteral("dup")), 1);
}

// Every text one index may hold, on one chain or spread, added, removed or
// absent: a clear forgets all of them and the index takes texts again.
TEST(SharedStrings, ClearedIndexFindsNothingItHeld) {
    // A constant hash puts all texts in one bucket, so finding and removing have to walk the chain
    // and compare the texts.
    struct OneChain : TStringHash {
        uint32_t HashOf(const QString&) const override { return 7; }
    };
    struct Case {
        const char* Name;
        std::vector<QString> Added, Removed;
    };
    // Past the chain length that doubles the buckets (each add on one chain doubles them).
    std::vector<QString> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(QStringLiteral("t%1").arg(i));
    // The cases include removing a text that was never added and removing the same one twice;
    // neither may disturb the index.
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"one", {QStringLiteral("a")}, {}},
        {"removed and absent", {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("zz"), QStringLiteral("a")}},
        {"all removed", {QStringLiteral("a")}, {QStringLiteral("a"), QStringLiteral("a")}},
        {"long chains regrown", many, {many[3]}},
    };
    for (bool chained : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.Name) + (chained ? " one chain" : ""));
            OneChain oneChain;
            TStringHash spread;
            TStringHash& h = chained ? oneChain : spread;
            for (size_t i = 0; i < k.Added.size(); ++i)
                h.Add(k.Added[i], int32_t(i));
            for (const QString& r : k.Removed)
                h.Remove(r);
            h.Clear();
            for (const QString& t : k.Added)
                EXPECT_EQ(h.Find(t), -1) << t.toStdString();
            // Filling and clearing a second time shows that the index is still usable after a
            // clear, not just empty.
            h.Add(QStringLiteral("again"), 5);
            EXPECT_EQ(h.Find(QStringLiteral("again")), 5);
            h.Clear();
            EXPECT_EQ(h.Find(QStringLiteral("again")), -1);
        }
}

}  // namespace
