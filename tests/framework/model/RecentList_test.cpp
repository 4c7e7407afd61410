// The recent-session list kept in the settings file.
#include <gtest/gtest.h>

#include <QFile>
#include <sys/stat.h>
#include <utility>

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

namespace {
// The file's identity: a rewrite (a new file renamed over the old) changes it.
std::pair<ino_t, qint64> FileStamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, -1};
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
}  // namespace

// Running the session that is already the newest leaves the settings file as
// it is: no rewrite, lock or sync to disk for the same content. A change of
// order, a new name or a value of another kind is written.
TEST(RecentList, SameListIsNotWrittenAgain) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("settings.ini"));
    SettingsStore::SetFileName(file);
    TRecentList::SetStore(nullptr);
    const QString key = QStringLiteral("Software\\Velmorra\\Quorlane\\SessionList");
    TRecentList list;
    list.SetKey(key);
    list.Add(QStringLiteral("b.qlx"));
    list.Add(QStringLiteral("a.qlx"));
    const auto written = FileStamp(file);
    ASSERT_GE(written.second, 0);
    list.Add(QStringLiteral("a.qlx"));
    SettingsStore::WriteString(key, QStringLiteral("2"), QStringLiteral("b.qlx"));
    EXPECT_EQ(FileStamp(file), written);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".lock")));
    EXPECT_EQ(list.Items(), (QStringList{"a.qlx", "b.qlx"}));

    list.Add(QStringLiteral("b.qlx"));
    EXPECT_NE(FileStamp(file), written);
    EXPECT_EQ(list.Items(), (QStringList{"b.qlx", "a.qlx"}));
    // A list read as a list (a bare comma in the file) is not the text it would be written as.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::Append));
    raw.write("3=x, y\n");
    raw.close();
    SettingsStore::WriteString(key, QStringLiteral("3"), QStringLiteral("x, y"));
    EXPECT_EQ(SettingsStore::ReadString(key, QStringLiteral("3")), QStringLiteral("x, y"));
    SettingsStore::SetFileName(QString());
}
