#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/URegistryUtil.h"
#include "framework/core/USystemUtil.h"
#include "framework/core/UVersionUtil.h"
#include "platform/USettingsStore.h"
#include "support/TestSupport.h"

namespace {
// Sends the user's folders and the settings store to a temporary folder.
class SystemUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        OldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", Dir.File("data").toUtf8());
        SettingsStore::SetFileName(Dir.File("config/Quorlane.ini"));
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", OldData);
        SettingsStore::SetFileName(QString());
    }
    testsupport::TempDir Dir;
    QByteArray OldData;
};
}  // namespace

TEST_F(SystemUtilTest, AppDataFoldersAndExceptionLog) {
    EXPECT_EQ(AppDataFolder(), Dir.File("data"));
    EXPECT_EQ(ProductFolder(), Dir.File("data/Quorlane/"));
    EXPECT_TRUE(QFileInfo(Dir.File("data/Quorlane")).isDir());
    EXPECT_EQ(ExceptionLogPath("Tool"), Dir.File("data/Tool/exception.log"));
    testsupport::WriteBytes(Dir.File("data/blocked"), "a file where the folder should be");
    try {
        AppDataSubFolder("blocked");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot create \"" + Dir.File("data/blocked") + "\"");
    }
}

TEST_F(SystemUtilTest, RegistryValuesAreCreatedEmptyAndKeptPerKey) {
    const QString key = "Software\\Velmorra\\Quorlane";
    EXPECT_EQ(ReadRegistryString(key, "Delimiter"), "");
    WriteRegistryString(key, "QuotedBy", "\"");
    WriteRegistryString(key + "\\SessionList", "1", "/tmp/a.qlx");
    EXPECT_EQ(ReadRegistryString("software\\velmorra\\QUORLANE", "QuotedBy"), "\"");
    EXPECT_EQ(ReadRegistryString(key + "\\SessionList", "1"), "/tmp/a.qlx");
    EXPECT_TRUE(SettingsStore::ValueExists(key, "Delimiter"));
    EXPECT_EQ(SettingsStore::ValueNames(key + "\\SessionList"), QStringList({"1"}));
    const QByteArray ini = testsupport::ReadBytes(Dir.File("config/Quorlane.ini"));
    EXPECT_TRUE(ini.contains("[SessionList]")) << ini.constData();
    EXPECT_TRUE(ini.contains("[General]")) << ini.constData();
    SettingsStore::DeleteKey(key + "\\SessionList");
    EXPECT_TRUE(SettingsStore::ValueNames(key + "\\SessionList").isEmpty());
}

TEST(SystemUtil, SystemFacts) {
    const QString os = OSVersionText();
    EXPECT_TRUE(os.contains(" (Version ")) << os.toStdString();
    EXPECT_TRUE(os.endsWith("-bit Edition)")) << os.toStdString();
    EXPECT_EQ(SystemDecimalSeparator().size(), 1);
    EXPECT_FALSE(SystemLanguageName().isEmpty());
    EXPECT_EQ(AppVersionLabel(), AppVersionString() + " (x64)");
    const QString self = QFileInfo("/proc/self/exe").canonicalFilePath();
    EXPECT_EQ(ExeBitness(self), "x64");
    EXPECT_EQ(ExeBitness("/no/such/file"), "x86");
    EXPECT_EQ(FileVersionString(self), AppVersionString());
    EXPECT_EQ(FileVersionString("/etc/hostname"), "x.x.x.x");
    EXPECT_EQ(FileVersionMajorMinor("/etc/hostname"), "x.x");
    EXPECT_TRUE(FileVersionText("/no/such/file").startsWith("GetFileVersionInfo failed: (2) "));
}

TEST(SystemUtil, SplitVersion) {
    const auto p = SplitVersion("3.7.1.211112");
    EXPECT_EQ(p[0], "3");
    EXPECT_EQ(p[1], "7");
    EXPECT_EQ(p[2], "1");
    EXPECT_EQ(p[3], "211112");
    const auto q = SplitVersion("3..1");
    EXPECT_EQ(q[1], "x");
    EXPECT_EQ(q[3], "x");
}

TEST(SystemUtil, RunAndCaptureUsesNoShell) {
    testsupport::TempDir dir;
    // The argument reaches the program as it is: no shell expands or splits it.
    EXPECT_EQ(RunAndCapture({"printf", "%s|", "$HOME; *"}, dir.Path()), "$HOME; *|");
    EXPECT_EQ(RunAndCapture({"pwd"}, dir.Path()).trimmed(), QFileInfo(dir.Path()).canonicalFilePath());
    EXPECT_EQ(RunAndCapture({"/no/such/program"}, dir.Path()), "");
    EXPECT_EQ(RunAndCapture({"sleep", "5"}, dir.Path(), 200), "");
}
