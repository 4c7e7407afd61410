#include <gtest/gtest.h>

#include <QDir>

#include "support/TestSupport.h"

// A command-line run that fails shows no window: the reason goes to standard
// error and to the exception log of the user's product folder.
TEST(CommandLineExceptionLog, FailureGoesToStderrAndTheExceptionLog) {
    testsupport::TempDir home;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", home.File("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.File("config").toLocal8Bit());
    const QString session = home.File("no such session.qlx");
    const testsupport::ProcessResult r = testsupport::RunQuorlane({"session=" + session});
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(r.ExitCode, 1);
    const QString err = QString::fromLocal8Bit(r.StdErr);
    EXPECT_TRUE(err.contains(session)) << err.toStdString();
    const QString log = QString::fromLocal8Bit(testsupport::ReadBytes(home.File("data/quorlane/exception.log")));
    EXPECT_TRUE(log.contains("[error]")) << log.toStdString();
    EXPECT_TRUE(log.contains(session)) << log.toStdString();
}
