#include <gtest/gtest.h>

#include "framework/core/UMyIniFile.h"
#include "support/TestSupport.h"

TEST(MyIniFile, LongValuesComeBackWhole) {
    testsupport::TempDir dir;
    const QString path = dir.File("long.qlx");
    QString value;
    for (int i = 0; i < 400000; ++i)
        value += QChar(u'a' + i % 26);
    value.replace(399999, 1, u'!');
    {
        TMyIniFile ini(path);
        ini.WriteString("Convert", "SelectedColumnNames", value);
        ini.WriteString("Convert", "After", "x");
    }
    TMyIniFile ini(path);
    const QString back = ini.ReadString("Convert", "SelectedColumnNames", "");
    EXPECT_EQ(back.size(), 400000);
    EXPECT_EQ(back, value);
    EXPECT_EQ(ini.ReadString("Convert", "After", ""), "x");
}
