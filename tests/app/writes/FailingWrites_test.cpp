// Every destination, tried against a full disk and I/O errors at several
// points of its write, a second run on it at the same time, and a folder, a
// read-only folder or a name too long in its place. Each failure ends the run
// at once with exit status 1 and a message naming the file and the system's
// reason; the folder is then as it was: the old destination byte for byte (or
// none when there was none), no backup, temporary or lock file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "app/writes/WriteCases.h"
#include "framework/app/UBatchOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/model/UTaskSession.h"

using namespace writes;

namespace {

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Whether a failure of the call must fail the run: every data write, and the
// other calls on the file written (its temporary file, backup and lock); not
// the close of the lock, nor what a helper file of the run (rows spilled,
// a probe) does besides writing, which loses nothing.
bool MustFail(const TCall& call, const QString& target) {
    if (call.Family == QLatin1String("write"))
        return true;
    const QString name = QFileInfo(call.Path).fileName();
    return name.contains(QFileInfo(target).fileName()) &&
           !(call.Family == QLatin1String("close") && name.contains(QLatin1String(".lock")));
}

// Where a failure is tried: the first, a middle and the last data write (the
// first one writing half its bytes, as a write that fills the disk), the
// first and the last rename, and the last sync, close and link.
QList<TShim> FailurePoints(const QList<TCall>& calls, const QString& target) {
    QMap<QString, QList<long>> byFamily;
    for (qsizetype i = 0; i < calls.size(); ++i)
        if (MustFail(calls[i], target))
            byFamily[calls[i].Family].append(long(i + 1));
    QList<TShim> points;
    auto add = [&points](long at, int error, bool sticky, bool half = false) {
        for (const TShim& p : points)
            if (p.FailAt == at)
                return;
        TShim shim;
        shim.FailAt = at;
        shim.Error = error;
        shim.Sticky = sticky;
        shim.Short = half;
        points.append(shim);
    };
    for (auto it = byFamily.cbegin(); it != byFamily.cend(); ++it) {
        const QList<long>& at = it.value();
        if (it.key() == QLatin1String("write")) {
            // The disk fills up and stays full; an I/O error fails one write.
            add(at.first(), ENOSPC, true, true);
            add(at[at.size() / 2], EIO, false);
            add(at.last(), ENOSPC, true);
        } else if (it.key() == QLatin1String("rename")) {
            // The backup's and the file's own.
            add(at.first(), EIO, false);
            add(at.last(), ENOSPC, false);
        } else {
            add(at.last(), EIO, false);
        }
    }
    return points;
}

QString Describe(const TShim& shim, const QList<TCall>& calls) {
    const TCall& call = calls[shim.FailAt - 1];
    return QStringLiteral("call %1 (%2 %3) failing with %4")
        .arg(shim.FailAt)
        .arg(call.Family, call.Path, Reason(shim.Error));
}

// The folder is as prepared; a log only grows by whole lines.
void ExpectAsBefore(const TWriteJob& job, const QString& what) {
    TSnapshot now = Snapshot(job.Work);
    TSnapshot before = job.Initial();
    if (job.AppendOnly) {
        const QString name = QFileInfo(job.Target).fileName();
        const QByteArray log = now.take(name);
        EXPECT_TRUE(log.startsWith(before.take(name))) << what.toStdString();
        EXPECT_TRUE(log.isEmpty() || log.endsWith("\r\n")) << what.toStdString() << ": a line was cut";
    }
    EXPECT_EQ(now.keys(), before.keys()) << what.toStdString();
    EXPECT_TRUE(now == before) << what.toStdString() << ": a file was changed";
}

void ExpectFailure(const TRunResult& r, const QString& file, const QString& reason, const QString& what) {
    ASSERT_TRUE(r.Finished) << what.toStdString() << ": the run did not end";
    EXPECT_EQ(r.ExitCode, 1) << what.toStdString() << "\n" << r.Output.toStdString();
    EXPECT_TRUE(r.Output.contains(file)) << what.toStdString() << ": the file is not named\n" << r.Output.toStdString();
    EXPECT_TRUE(r.Output.contains(reason)) << what.toStdString() << ": no \"" << reason.toStdString() << "\"\n"
                                           << r.Output.toStdString();
}

class FailingWrites : public ::testing::TestWithParam<const char*> {
protected:
    const TDestCase& Case() const { return DestCase(QLatin1String(GetParam())); }

    // The calls of a run that nothing disturbs; it succeeds.
    static QList<TCall> CleanCalls(TWriteJob& job) {
        TShim trace;
        trace.Trace = true;
        const TRunResult clean = job.Run(trace);
        EXPECT_EQ(clean.ExitCode, job.CleanExit) << clean.Output.toStdString();
        return job.Calls();
    }
};

}  // namespace

// A full disk or an I/O error at several points of the write: writes, sync,
// close, the backup's link and the renames.
TEST_P(FailingWrites, AFullDiskOrAnIoErrorLeavesTheFolderAsItWas) {
    TWriteJob job(Case());
    const QList<TCall> calls = CleanCalls(job);
    ASSERT_FALSE(calls.isEmpty());
    for (const TShim& shim : FailurePoints(calls, job.Target)) {
        job.Reset();
        const QString what = Describe(shim, calls);
        if (!job.AppendOnly)
            QFile::remove(job.Log);  // the messages of this run alone
        const TRunResult r = job.Run(shim);
        ExpectFailure(r, job.Target, Reason(shim.Error), what);
        ExpectAsBefore(job, what);
        // Nothing reached the destination, and no message says otherwise or
        // blames a file closed by the failure.
        EXPECT_FALSE(r.Output.contains(Reason(EBADF))) << what.toStdString() << "\n" << r.Output.toStdString();
        EXPECT_FALSE(r.Output.contains(QStringLiteral(" records were written"))) << what.toStdString() << "\n"
                                                                                 << r.Output.toStdString();
    }
}

// A second run on the same file, started while the first holds it (from
// before it reads the old file until the new one is in place), is refused and
// changes nothing; the first then ends well. Two runs may share a log.
TEST_P(FailingWrites, ASecondRunAtTheSameTimeIsRefused) {
    TWriteJob job(Case());
    const QList<TCall> calls = CleanCalls(job);
    const QString name = QFileInfo(job.Target).fileName();
    long first = 0, commit = 0;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (first == 0 && QFileInfo(calls[i].Path).fileName().contains(name))
            first = long(i + 1);
        if (calls[i].Family == QLatin1String("rename") && calls[i].Path == job.Target)
            commit = long(i + 1);
    }
    ASSERT_GT(first, 0);
    for (const long gate : {first, commit}) {
        if (gate == 0)
            continue;  // a file appended to is never renamed
        job.Reset();
        TShim shim;
        shim.GateAt = gate;
        auto holder = job.Start(shim);
        ASSERT_TRUE(job.WaitAtGate(*holder)) << "the first run did not reach call " << gate;
        const TSnapshot held = Snapshot(job.Work);
        const TRunResult second = job.Run({}, true);
        const TSnapshot afterSecond = Snapshot(job.Work);
        job.OpenGate();
        const TRunResult firstRun = job.Finish(*holder);
        const std::string what = "second run at call " + std::to_string(gate) + "\n" + second.Output.toStdString();
        ASSERT_TRUE(second.Finished) << what;
        if (job.RivalsShare) {
            EXPECT_EQ(second.ExitCode, job.CleanExit) << what;
        } else {
            EXPECT_EQ(second.ExitCode, 1) << what;
            EXPECT_TRUE(second.Output.contains(QStringLiteral("is being written by another run"))) << what;
            EXPECT_TRUE(second.Output.contains(job.Target)) << what;
        }
        EXPECT_EQ(firstRun.ExitCode, job.CleanExit) << firstRun.Output.toStdString();
        if (!job.RivalsShare) {
            EXPECT_TRUE(afterSecond == held) << what << ": the second run changed a file";
        }
        EXPECT_TRUE(QFileInfo::exists(job.Target));
    }
}

// In the place of the file: a folder; a file name longer than the file system
// takes; the file in a read-only folder.
TEST_P(FailingWrites, AFolderAReadOnlyFolderOrALongNameFailsWithTheReason) {
    {
        TWriteJob job(Case());
        QFile::remove(job.Target);
        ASSERT_TRUE(QDir().mkpath(job.Target + QStringLiteral("/inner")));
        const TSnapshot before = Snapshot(job.Work);
        const TRunResult r = job.Run();
        const QString plain = QStringLiteral("is not a regular file");
        ExpectFailure(r, job.Target, r.Output.contains(plain) ? plain : Reason(EISDIR), QStringLiteral("a folder"));
        EXPECT_TRUE(Snapshot(job.Work) == before);
    }
    {
        TWriteJob job(Case(), TNaming::TooLong);
        ExpectFailure(job.Run(), job.Target, Reason(ENAMETOOLONG), QStringLiteral("a long name"));
        ExpectAsBefore(job, QStringLiteral("a long name"));
    }
    // Root writes where the modes forbid it; its runs here are kept from that.
    if (!CanDropOverride())
        GTEST_SKIP() << "a read-only folder: root without CAP_SETPCAP can not run quorlane without CAP_DAC_OVERRIDE";
    TWriteJob job(Case());
    job.WithoutOverride = true;
    if (QFileInfo::exists(job.Target))
        QFile::setPermissions(job.Target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(job.Work, QFile::ReadOwner | QFile::ExeOwner);
    const TSnapshot before = Snapshot(job.Work);
    // A bad-row file goes to the documents folder instead (and the run fails for its bad rows).
    const bool moves = !job.ReadOnlyTarget.isEmpty();
    ExpectFailure(job.Run(), moves ? job.ReadOnlyTarget : job.Target, moves ? QString() : Reason(EACCES),
                  QStringLiteral("a read-only folder"));
    EXPECT_TRUE(Snapshot(job.Work) == before);
}

namespace {
std::vector<const char*> CaseNames() {
    std::vector<const char*> names;
    for (const TDestCase& c : DestCases())
        names.push_back(c.Name);
    return names;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Destinations, FailingWrites, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Not a test: the save of the window that the tests above have this program
// make as a helper (QL_PROBE: "session" or "batch"), under the shim.
TEST(WriteProbe, DISABLED_Save) {
    const QString kind = qEnvironmentVariable("QL_PROBE");
    const QString source = qEnvironmentVariable("QL_PROBE_SOURCE");
    const QString target = qEnvironmentVariable("QL_PROBE_TARGET");
    int status = 0;
    try {
        if (kind == QLatin1String("session")) {
            TQuorlaneSessionObjectFactory factory;
            factory.AfterConstruction();
            SessionObjectFactory = &factory;
            factory.LoadSession(source)->SaveToFile(target);
            SessionObjectFactory = nullptr;
        } else {
            TBatchOptions batch;
            batch.SessionFile = source;
            batch.LogFile = source + QStringLiteral(".log");
            batch.BatchFile = target;
            batch.WriteBatchFile();
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        status = 1;
    }
    std::fflush(stderr);
    std::_Exit(status);
}
