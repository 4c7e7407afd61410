#include <gtest/gtest.h>

#include <QDir>

#include "support/TestSupport.h"

// A command-line run that fails shows no window: the reason goes to standard
// error and to the exception log of the user's product folder.
TEST(CommandLineExceptionLog, FailureGoesToStderrAndTheExceptionLog) {
    testsupport::TempDir home;
    const QString session = home.File("no such session.qlx");
    testsupport::RunOptions options;
    options.Home = home.Path();
    const testsupport::ProcessResult r = testsupport::RunQuorlane({"session=" + session}, options);

    EXPECT_EQ(r.ExitCode, 1);
    const QString err = QString::fromLocal8Bit(r.StdErr);
    EXPECT_TRUE(err.contains(session)) << err.toStdString();
    const QString log = QString::fromLocal8Bit(testsupport::ReadBytes(home.File("data/quorlane/exception.log")));
    EXPECT_TRUE(log.contains("[error]")) << log.toStdString();
    EXPECT_TRUE(log.contains(session)) << log.toStdString();
}
