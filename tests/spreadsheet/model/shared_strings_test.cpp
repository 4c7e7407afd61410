#include "spreadsheet/model/Xc12DataSST.h"

#include <gtest/gtest.h>

namespace {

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
    t.SST.Release(a);
    EXPECT_EQ(t.SST.Count(), 2);
    EXPECT_EQ(t.SST.Add(QStringLiteral("gamma")), a);
    t.SST.Release(b);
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
    const int raw = t.SST.AddRawWide(2, units);
    EXPECT_EQ(TXc12DataSST::EntryKind(t.SST.GetItems(raw)), 1);
    EXPECT_EQ(t.SST.GetItemText(raw), QStringLiteral("ab"));
    EXPECT_THROW(t.SST.Add(QString(70000, u'x')), Exception);
}

TEST(SharedStrings, FileStringsAreFoundAfterRead) {
    Table t;
    t.SST.AddString(QStringLiteral("dup"));
    t.SST.AddString(QStringLiteral("dup"));
    EXPECT_EQ(t.SST.Count(), 2);
    t.SST.AfterRead();
    EXPECT_EQ(t.SST.Add(QStringLiteral("dup")), 1);
}

}  // namespace
