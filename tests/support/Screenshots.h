#pragma once
// Pictures of windows for a person to look at: written into the folder that
// QUORLANE_SCREENSHOT_DIR names, else "screenshots/window" in the current
// folder.
#include <QDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

inline QString ScreenshotFolder() {
    const QByteArray env = qgetenv("QUORLANE_SCREENSHOT_DIR");
    const QString folder = env.isEmpty() ? QDir::current().filePath("screenshots/window") : QString::fromLocal8Bit(env);
    QDir().mkpath(folder);
    return folder;
}

// Shows the window, saves it as <name>.png and closes it.
inline void SaveScreenshot(QWidget& w, const QString& name) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    const QString path = QDir(ScreenshotFolder()).filePath(name + ".png");
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
    w.close();
}

}  // namespace testsupport
