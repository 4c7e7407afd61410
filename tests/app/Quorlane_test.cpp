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
    // No window run happened: nothing but the exception log, which holds both failures.
    EXPECT_EQ(QDir(dir.File("data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"quorlane"});
    EXPECT_EQ(QDir(dir.File("data/quorlane")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"exception.log"});
    const QString log = QString::fromLocal8Bit(testsupport::ReadBytes(dir.File("data/quorlane/exception.log")));
    EXPECT_EQ(log.count(QStringLiteral("[error]")), 2) << log.toStdString();
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}
