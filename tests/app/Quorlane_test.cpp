#include <gtest/gtest.h>

#include <QDir>

#include "support/TestSupport.h"

TEST(Quorlane, AnyArgumentRunsTheCommandLineWithoutADisplay) {
    testsupport::TempDir dir;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", dir.File("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.File("config").toUtf8());
    qunsetenv("QT_QPA_PLATFORM");
    // Neither names anything that can run: the exit status says so, and why.
    for (const QStringList& args : {QStringList{"session=none.qlx"}, QStringList{"not-a-pair"}}) {
        const testsupport::ProcessResult r = testsupport::RunQuorlane(args, dir.Path());
        EXPECT_EQ(r.ExitCode, 1) << r.StdErr.constData();
        EXPECT_TRUE(r.StdErr.startsWith("quorlane: ")) << r.StdErr.constData();
    }
    // No window run happened, so no exception log was set up.
    EXPECT_FALSE(QDir(dir.File("data")).exists());
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}
