#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "framework/ui/UMainForm.h"

// The window opens on the offscreen platform with the program's title.
TEST(MainForm, OpensWithTheProgramTitle) {
    int argc = 1;
    char arg0[] = "quorlane";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorlane"));
    form.close();
    EXPECT_FALSE(form.isVisible());
}
