// Many files into one, against other runs: a second run of the session that
// finds its destination held ends there and writes nothing into it, even once
// the first run is done; and what a run stopped while writing leaves beside
// the destination (its lock, temporary file and backup in the making) is
// never read as a source by the next.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "app/writes/WriteCases.h"
#include "support/E2ESupport.h"

using namespace writes;

namespace {

// The records of the destination below its header (a CSV file, or the sheet
// "Data" of a workbook below its header and the old row).
int RecordCount(const QString& target) {
    if (target.endsWith(QStringLiteral(".csv")))
        return int(e2e::CsvRecords(target).size()) - 1;
    return e2e::DebianPython(QStringLiteral("import sys,openpyxl\n"
                                            "print(openpyxl.load_workbook(sys.argv[1])['Data'].max_row - 2)\n"),
                             {target})
        .toInt();
}

// The n-th counted call of a traced clean run on the target itself (its
// lock, temporary file or backup included): the first, or the last rename
// onto the target.
long CallOnTarget(const QList<TCall>& calls, const QString& target, bool commit) {
    const QString name = QFileInfo(target).fileName();
    long found = 0;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (!commit && QFileInfo(calls[i].Path).fileName().contains(name))
            return long(i + 1);
        if (commit && calls[i].Family == QLatin1String("rename") && calls[i].Path == target)
            found = long(i + 1);
    }
    return found;
}

QList<TCall> CleanCalls(TWriteJob& job) {
    TShim trace;
    trace.Trace = true;
    const TRunResult clean = job.Run(trace);
    EXPECT_EQ(clean.ExitCode, 0) << clean.Output.toStdString();
    return job.Calls();
}

}  // namespace

// Run B starts while run A holds the destination. B is held back after its
// first item until A is done: it must have ended at that first item, leaving
// A's complete result as it is (its later items once wrote a file of their
// own records over it, or appended them to A's workbook a second time).
TEST(RivalFolderRuns, ALaterRunEndsWhereItFindsItsDestinationHeld) {
    for (const char* name : {"CsvManyToOne", "XlsxAppendManyToOne"}) {
        SCOPED_TRACE(name);
        TWriteJob job(DestCase(QLatin1String(name)));
        const long held = CallOnTarget(CleanCalls(job), job.Target, false);
        ASSERT_GT(held, 0);
        job.Reset();
        TShim holding;
        holding.GateAt = held;
        holding.Gate = "holder";
        auto holder = job.Start(holding);
        ASSERT_TRUE(job.WaitAtGate(*holder, "holder"));
        // B's counted calls are its tries of the lock: the second waits.
        TShim later;
        later.GateAt = 2;
        later.Gate = "rival";
        auto rival = job.Start(later, true);
        job.WaitAtGate(*rival, "rival");
        job.OpenGate("holder");
        const TRunResult first = job.Finish(*holder);
        const TSnapshot done = Snapshot(job.Work);
        job.OpenGate("rival");
        const TRunResult second = job.Finish(*rival);

        EXPECT_EQ(first.ExitCode, 0) << first.Output.toStdString();
        ASSERT_TRUE(second.Finished);
        EXPECT_EQ(second.ExitCode, 1) << second.Output.toStdString();
        EXPECT_TRUE(second.Output.contains(QStringLiteral("The file \"") + job.Target +
                                           QStringLiteral("\" is being written by another run.")))
            << second.Output.toStdString();
        EXPECT_TRUE(Snapshot(job.Work) == done) << "the second run changed the first run's result";
        EXPECT_EQ(RecordCount(job.Target), 3 * kSourceRows);
    }
}

// A run killed just before it puts its destination in place leaves its lock,
// its temporary file and the backup it was making beside the destination,
// inside the folder it reads; other runs left locks and temporary files of
// bad-row files and other outputs there. The next run reads the three sources
// alone, whatever the filter takes.
TEST(FolderRunFiles, WhatAStoppedRunLeftIsNeverReadAsASource) {
    for (const char* filter : {"*.*", ".*;*.*"}) {
        SCOPED_TRACE(filter);
        TWriteJob job(DestCase(QStringLiteral("CsvManyToOne")));
        e2e::Set(job.Keys, QStringLiteral("Filter"), QLatin1String(filter));
        e2e::WriteSession(job.Session, job.Keys);
        const long commit = CallOnTarget(CleanCalls(job), job.Target, true);
        ASSERT_GT(commit, 0);
        job.Reset();
        TShim stopping;
        stopping.GateAt = commit;
        auto stopped = job.Start(stopping);
        ASSERT_TRUE(job.WaitAtGate(*stopped));
        stopped->kill();
        stopped->waitForFinished();
        const QStringList left = QDir(job.Work).entryList(QDir::Files | QDir::Hidden);
        for (const QString& made : {QStringLiteral("out.csv.lock"), QStringLiteral("out.csv.bak.part")})
            ASSERT_TRUE(left.contains(made)) << left.join(u' ').toStdString();
        ASSERT_TRUE(left.filter(QStringLiteral(".out.csv.")).size() == 1) << left.join(u' ').toStdString();
        // A record each, should one be read.
        const QByteArray planted = "id,name,amount\r\n0,planted,0\r\n";
        for (const char* name : {".in1_bad.txt.x1Y2z3", "in1_bad.txt.bak.part", ".quorlane-rows-a1B2c3"})
            testsupport::WriteBytes(job.Work + QLatin1Char('/') + QLatin1String(name), planted);
        for (const char* name : {"in1_bad.txt.lock", "report.csv.lock"})
            testsupport::WriteBytes(job.Work + QLatin1Char('/') + QLatin1String(name), "4242\nquorlane\n\n");

        const TRunResult next = job.Run();
        EXPECT_EQ(next.ExitCode, 0) << next.Output.toStdString();
        EXPECT_EQ(RecordCount(job.Target), 3 * kSourceRows);
        EXPECT_TRUE(next.Output.contains(QStringLiteral("Not read as a source: ") + job.Work +
                                         QStringLiteral("/out.csv.lock, a lock, temporary or backup file")))
            << next.Output.toStdString();
        EXPECT_FALSE(next.Output.contains(QStringLiteral("From File: ") + job.Work + QStringLiteral("/report")))
            << next.Output.toStdString();
    }
}
