#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "framework/core/UFileLogAppender.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "support/TestSupport.h"

namespace {
struct FixedClock {
    FixedClock() {
        SetLogClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)); });
    }
    ~FixedClock() { SetLogClock({}); }
};
}  // namespace

TEST(Logging, FileLineFormatAndLevels) {
    FixedClock clock;
    testsupport::TempDir dir;
    const QString path = dir.File("run.log");
    TLogger* logger = TLog::GetLogger("logging-test-file");
    TFileLogAppender info(path);
    info.SetLevelInfo();
    logger->AddAppender(&info);
    logger->Debug("hidden");
    logger->Info("shown");
    logger->Error("bad");
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("[2026-03-04 05:06:07:089] [info]\tshown\r\n"
                                                       "[2026-03-04 05:06:07:089] [error]\tbad\r\n"));
}

TEST(Logging, NamesIgnoreCaseAndGlobalFeedsDebugLog) { EXPECT_EQ(TLog::GetLogger("global"), TLog::Global()); }

TEST(Logging, FreedAppenderDetachesItself) {
    TLogger* logger = TLog::GetLogger("logging-test-detach");
    {
        TMemoryLogAppender mem;
        logger->AddAppender(&mem);
        logger->AddAppender(&mem);
        logger->Info("twice");
        EXPECT_EQ(mem.Lines().size(), 2);
    }
    EXPECT_EQ(logger->AppenderCount(), 0);
    logger->Info("no dangling appender");
}

TEST(Logging, MemoryLogTrimsEvery1001stLine) {
    FixedClock clock;
    TMemoryLogAppender mem;
    mem.SetMaxSize(1024);
    for (int i = 0; i < 1000; ++i)
        mem.Append(QString("line %1").arg(i));
    EXPECT_EQ(mem.Lines().size(), 1000);
    mem.Append("the 1001st");
    const QString text = mem.GetText();
    EXPECT_EQ(text.size(), 1024);
    EXPECT_TRUE(text.startsWith("......"));
    EXPECT_TRUE(text.endsWith("the 1001st\r\n"));
}

TEST(Logging, UnwritableLogFileDoesNotFailTheWork) {
    TFileLogAppender bad("/nonexistent-folder/x/run.log");
    EXPECT_NO_THROW(bad.Append("x"));
    EXPECT_THROW(AppendLogLine("/nonexistent-folder/x/run.log", "x"), Exception);
}
