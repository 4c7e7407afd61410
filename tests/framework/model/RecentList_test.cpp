// The recent-session list kept in the settings file.
#include <gtest/gtest.h>

#include "framework/model/UTaskSession.h"
#include "platform/USettingsStore.h"
#include "support/TestSupport.h"

TEST(RecentList, SettingsFileKeepsTheTenNewestFirstAndDropsWhatFellOff) {
    testsupport::TempDir dir;
    SettingsStore::SetFileName(dir.File(QStringLiteral("settings.ini")));
    TRecentList::SetStore(nullptr);
    const QString key = QStringLiteral("Software\\Velmorra\\Quorlane\\SessionList");
    // A list holding one name twice shrinks when that name is added again.
    SettingsStore::WriteString(key, QStringLiteral("1"), QStringLiteral("a.qlx"));
    SettingsStore::WriteString(key, QStringLiteral("2"), QStringLiteral("a.qlx"));
    SettingsStore::WriteString(key, QStringLiteral("3"), QStringLiteral("b.qlx"));
    TRecentList list;
    list.SetKey(key);
    list.Add(QStringLiteral("a.qlx"));
    EXPECT_EQ(list.Items(), (QStringList{"a.qlx", "b.qlx"}));
    EXPECT_FALSE(SettingsStore::ValueExists(key, QStringLiteral("3")));

    for (int i = 0; i < 12; ++i)
        list.Add(QStringLiteral("s%1.qlx").arg(i));
    QStringList expected;
    for (int i = 11; i >= 2; --i)
        expected << QStringLiteral("s%1.qlx").arg(i);
    EXPECT_EQ(list.Items(), expected);
    EXPECT_EQ(SettingsStore::ReadString(key, QStringLiteral("10")), QStringLiteral("s2.qlx"));
    EXPECT_EQ(SettingsStore::ReadStrings(key, {QStringLiteral("1"), QStringLiteral("11")}),
              (QStringList{"s11.qlx", QString()}));
    SettingsStore::SetFileName(QString());
}
