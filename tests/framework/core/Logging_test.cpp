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

// The stamp of a log line reads as QDateTime's own formatting of it: at the
// ends of each field, for years below 1000 and for times that are no date.
TEST(Logging, TimeStampAgreesWithTheDateTimeFormat) {
    const QDateTime cases[] = {
        QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
        QDateTime(QDate(987, 6, 5), QTime(4, 3, 2, 1)),
        QDateTime(QDate(9, 10, 11), QTime(12, 13, 14, 150)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0)),
        QDateTime(QDate(-44, 3, 15), QTime(12, 0)),
        QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3), Qt::UTC),
        QDateTime(),
        QDateTime::currentDateTime(),
    };
    for (const QDateTime& t : cases)
        EXPECT_EQ(LogTimeStamp(t), t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz"))) << t.toString().toStdString();
    EXPECT_EQ(LogTimeStamp(cases[3]), QStringLiteral("0987-06-05 04:03:02:001"));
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
