/*
 * Runs a conversion status through start, error, limit, progress and finish, and checks the
 * counters, the callbacks and the log lines that come out. The log outputer learns of a run
 * through the status events, so it is given its file and status before BindStatusEvents(), and the
 * run starts after that. FixedClocks replaces the program-wide clocks so that time stamps and
 * elapsed times are exact. The last test covers the progress step, which depends on a global cap.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "framework/core/UBatchOutputer.h"
#include "framework/core/UConvertStatus.h"
#include "framework/core/ULog.h"
#include "framework/core/ULogConvertOutputer.h"
#include "framework/core/UMockProgressMonitor.h"
#include "support/TestSupport.h"

namespace {
// A fixed wall clock for the log lines and a tick count the test moves.
struct FixedClocks {
    quint32 Tick = 0;
    FixedClocks() {
        SetLogClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)); });
        // The clock reads Tick through this object, so moving Tick later changes what the status
        // sees.
        SetTickClock([this] { return Tick; });
    }
    // Empty functions take both clocks out again; the tick clock points at this object and must
    // not outlive it.
    ~FixedClocks() {
        SetLogClock({});
        SetTickClock({});
    }
};

// Each log line ends with CR LF, so the split leaves one empty piece at the end, which is dropped.
QStringList LogLines(const QString& path) {
    QStringList lines = QString::fromLatin1(testsupport::ReadBytes(path)).split("\r\n");
    lines.removeLast();
    return lines;
}
}  // namespace

TEST(ConvertStatus, StartResetsAndEventsFire) {
    FixedClocks clocks;
    TConvertStatus s;
    QStringList fired;
    s.OnStart = [&](TConvertStatus* sender) {
        fired << "start";
        EXPECT_EQ(sender, &s);
    };
    s.OnEnd = [&](TConvertStatus*) { fired << "end"; };
    s.OnError = [&](TConvertStatus*) { fired << "error"; };
    // Values left from an earlier run; Start() has to clear all four.
    s.Converted = 5;
    s.Errors = 2;
    s.ErrorText = "x";
    s.LimitText = "y";
    clocks.Tick = 4294967000u;  // the tick count wraps during the run
    s.Start();
    EXPECT_EQ(s.Converted, 0);
    EXPECT_EQ(s.Errors, 0);
    EXPECT_TRUE(s.ErrorText.isEmpty());
    EXPECT_TRUE(s.LimitText.isEmpty());
    s.FireError();
    s.FireErrorLimit();  // not bound: nothing happens
    // From 4294967000 it is 296 ticks to the wrap at 4294967296, and 704 more make 1000. The
    // difference must be taken in unsigned 32-bit arithmetic to come out right.
    clocks.Tick = 704;
    s.Finish();
    EXPECT_EQ(s.EndTick, 704u);
    EXPECT_EQ(s.ElapsedMs(), 1000.0);
    EXPECT_EQ(fired, QStringList({"start", "error", "end"}));
}

TEST(ConvertStatus, FixTotal) {
    struct Case {
        int Total, Converted, Errors, Expected;
    };
    // An unknown total (-1) and a total that is too high both become the converted count, 7. With
    // one error the total of 10 stays, since the count no longer accounts for every row.
    const Case cases[] = {{-1, 7, 0, 7}, {10, 7, 0, 7}, {10, 7, 1, 10}, {7, 7, 0, 7}};
    for (const Case& c : cases) {
        TConvertStatus s;
        s.TotalRows = c.Total;
        s.Converted = c.Converted;
        s.Errors = c.Errors;
        s.FixTotal();
        EXPECT_EQ(s.TotalRows, c.Expected) << c.Total << " " << c.Converted << " " << c.Errors;
    }
}

TEST(LogConvertOutputer, LinesOfARun) {
    FixedClocks clocks;
    testsupport::TempDir dir;
    const QString log = dir.File("run.log");
    TConvertStatus status;
    TLogConvertOutputer out;
    out.SetLogFile(log);
    out.SetStatus(&status);
    out.BindStatusEvents();

    clocks.Tick = 1000;
    status.Start();
    status.Converted = 0;
    // 3723456 ms are 3600000 + 120000 + 3000 + 456, that is 01:02:03.456.
    clocks.Tick = 1000 + 3723456;
    status.Finish();  // no descriptions, no errors

    // The descriptions are set before Start() but appear in the log after the error lines, just
    // before the summary.
    status.SourceDesc = "From File: /in/a.csv";
    status.DestDesc = "To File: /out/a.csv";
    status.Start();
    status.ErrorText = "On record index 2, bad value";
    status.FireError();
    status.LimitText = "Maxinum error count (1) exceeded. ";
    status.FireErrorLimit();
    // Progress leaves no line in the log.
    status.FireProgress();
    status.Converted = 12;
    status.Errors = 3;
    // Tick runs on from the first run, so the 59.6 seconds in the log also show that Start() took
    // a new starting tick.
    clocks.Tick += 59600;
    status.Finish();

    // The wall clock stands still, so all lines carry the same stamp; its 89 milliseconds are
    // padded to three digits.
    const QString t = "[2026-03-04 05:06:07:089] ";
    EXPECT_EQ(LogLines(log), QStringList({
                                 t + "0 records    Elapsed: 01:02:03.456",
                                 t + "On record index 2, bad value",
                                 t + "Maxinum error count (1) exceeded. ",
                                 t + "From File: /in/a.csv",
                                 t + "To File: /out/a.csv",
                                 t + "12 records    Elapsed: 00:00:59.600.  3 rows can not convert.",
                             }));
}

TEST(LogConvertOutputer, UnwritableLogFileDoesNotFailTheRun) {
    testsupport::TempDir dir;
    // The folder has to exist, or opening the log under this name could simply make a file.
    ASSERT_TRUE(QDir().mkdir(dir.File("a-folder")));
    TConvertStatus status;
    TLogConvertOutputer out;
    out.SetLogFile(dir.File("a-folder"));  // a folder cannot be appended to
    out.SetStatus(&status);
    out.BindStatusEvents();
    status.Start();
    status.ErrorText = "e";
    EXPECT_NO_THROW(status.FireError());
    EXPECT_NO_THROW(status.Finish());
    EXPECT_NO_THROW(out.Output("again"));
}

TEST(ProgressStep, GrowsWithTheTotalUpToTheCap) {
    const int totals[] = {-1, 0, 99, 100, 999, 1000, 9999, 10000, 250000, 5000000, 2147483647};
    // The step is 1 below 100 rows, 10 from 100 and 100 from 1000 on. For 250000 rows it is a
    // hundredth, 2500; for 5000000 that would be 50000, so the cap of 10000 applies.
    const int steps[] = {1, 1, 1, 10, 10, 100, 100, 100, 2500, 10000, 10000};
    TMockProgressMonitor monitor;
    for (size_t i = 0; i < std::size(totals); ++i) {
        SetProgressStep(monitor, totals[i]);
        EXPECT_EQ(monitor.Step, steps[i]) << totals[i];
    }
    // The cap is a global variable, so it is put back for the tests that follow. With 500 it cuts
    // the 2500 of the table.
    const int cap = ProgressStepCap;
    ProgressStepCap = 500;
    EXPECT_EQ(ProgressStepForTotal(250000), 500);
    ProgressStepCap = cap;
    // A step of zero is raised to 1.
    monitor.SetStep(0);
    EXPECT_EQ(monitor.Step, 1);
}
