#include <gtest/gtest.h>

#include <QDir>

#include "support/TestSupport.h"

TEST(Quorlane, AnyArgumentRunsTheCommandLineWithoutADisplay) {
    testsupport::TempDir dir;
    testsupport::RunOptions options;
    options.WorkDir = dir.Path();
    options.Home = dir.Path();
    options.WithoutPlatform = true;
    // Neither names anything that can run: the exit status says so, and why.
    for (const QStringList& args : {QStringList{"session=none.qlx"}, QStringList{"not-a-pair"}}) {
        const testsupport::ProcessResult r = testsupport::RunQuorlane(args, options);
        EXPECT_EQ(r.ExitCode, 1) << r.StdErr.constData();
        EXPECT_TRUE(r.StdErr.startsWith("quorlane: ")) << r.StdErr.constData();
    }
    // No window run happened: nothing but the exception log, which holds both failures.
    EXPECT_EQ(QDir(dir.File("data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"quorlane"});
    EXPECT_EQ(QDir(dir.File("data/quorlane")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"exception.log"});
    const QString log = QString::fromLocal8Bit(testsupport::ReadBytes(dir.File("data/quorlane/exception.log")));
    EXPECT_EQ(log.count(QStringLiteral("[error]")), 2) << log.toStdString();
}
