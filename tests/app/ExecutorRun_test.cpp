// The executor's states and frame lines when a run is stopped or a folder
// session selects some files; its batch outputer and recent-session paths.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "framework/app/UConvertSessionExecutor.h"
#include "framework/core/UBatchOutputer.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/core/URunMode.h"
#include "framework/model/USessionValues.h"
#include "framework/core/ULogConvertOutputer.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "support/E2ESupport.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Runs the session executor inside the test process on folders of three small CSV files and
// compares what it reports with whole expected lists. Each run writes a session file, loads it
// through the factory that TFactory installs globally, makes the session's type options current,
// and hands session and outputers to the executor before Execute. Frame lines arrive at the log
// outputer and per-item calls at the batch outputer; one log outputer also calls back into the
// executor to stop it midway. Factory, type options, log appenders and run mode are process-wide,
// so each is reset once its run is over.
class TRecordingBatch : public TBatchOutputer {
public:
    QStringList States;
    QStringList Items;
    // The value -1 marks a call that never came, so a missing SetTotal cannot pass for a total of
    // 0.
    int Total = -1;
    int Records = -1;
    void BeginItem(const QString& sourceName) override { Items << sourceName; }
    void SetState(const QString& state) override { States << state; }
    void SetConverted(int) override {}
    void SetDest(const QString&) override {}
    void Start() override {}
    void SetTotal(int itemCount) override { Total = itemCount; }
    void Finish(int totalRecords) override { Records = totalRecords; }
    void SetNotifyText(const QString&) override {}
};

// Keeps the lines; stops the run at the first line that holds StopAt.
class TStoppingOutputer : public TLogConvertOutputer {
public:
    QStringList Lines;
    QString StopAt;
    // Not owned. The test sets it before Execute; while it is null the outputer only keeps lines.
    TConvertSessionExecutor* Executor = nullptr;
    void Output(const QString& text) override {
        // Kept before the stop, so the line that triggers it is in Lines too.
        Lines << text;
        // The empty check matters because a text contains the empty string at every turn: without
        // it, a case that sets no StopAt would stop at its first line.
        if (!StopAt.isEmpty() && text.contains(StopAt) && Executor) {
            // Emptied before Stop is called, so that a line written from within Stop, or a later
            // one holding the same text, cannot stop the run a second time.
            StopAt.clear();
            Executor->Stop();
        }
    }
};

// Puts its own session factory into the global for as long as it lives and gives the former one
// back at the end. Declare it before the loaded session, so that the session is destroyed while
// the factory is still in place.
struct TFactory {
    TQuorlaneSessionObjectFactory Factory;
    // The initializer reads the global before the constructor body overwrites it; this is the
    // value the destructor restores.
    TSessionObjectFactory* Saved = SessionObjectFactory;
    TFactory() {
        Factory.AfterConstruction();
        SessionObjectFactory = &Factory;
    }
    ~TFactory() {
        SessionObjectFactory = Saved;
        // The options were taken from a loaded session that is already destroyed here, since it is
        // declared after the TFactory. Clearing the pointer keeps the next test from picking them
        // up.
        SetCurrentConvertTypeOptions(nullptr);
    }
};

}  // namespace

TEST(ExecutorRun, StopAndSelectionGiveStatesAndCounts) {
    struct Case {
        const char* Name;
        const char* StopAt;  // empty: not stopped
        QStringList States;
        int Failed, Tried;
        QStringList Lines;  // frame lines the run writes
    } cases[] = {
        {"stopped in the first file",
         "a.csv",
         {"Partly"},
         1,
         1,
         {"Stopped", "Total 3 files", "Converted 1 files", "Failed (partly) 1 files"}},
        {"not stopped",
         "",
         {"Success", "Success", "Success"},
         0,
         3,
         {"Total 3 files", "Converted 3 files", "Succeeded 3 files", "Total Convert Records: 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFactory f;
        TempDir dir;
        const QString in = dir.File(QStringLiteral("in"));
        const QString out = dir.File(QStringLiteral("out"));
        QDir().mkpath(in);
        QDir().mkpath(out);
        for (const char* name : {"a.csv", "b.csv", "c.csv"})
            WriteBytes(in + QLatin1Char('/') + QLatin1String(name), "Id\r\n1\r\n");
        const QString session = dir.File(QStringLiteral("job.qlx"));
        e2e::WriteSession(session, {{"ConvertType", "FileToFile"},
                                    {"SourceType", "CsvSet"},
                                    {"DestType", "CsvSet"},
                                    {"DataFolder", in},
                                    {"Filter", "*.csv"},
                                    {"SourceHeader", "-1"},
                                    {"SourceEncodingName", "UTF-8"},
                                    {"DestFolder", out},
                                    {"DestHeader", "-1"},
                                    {"DestDelimiter", ","},
                                    {"SourceDelimiter", ","},
                                    {"DestQuotedBy", "\""},
                                    {"SourceQuotedBy", "\""},
                                    {"SelectedFiles", "a.csv,b.csv,c.csv"}});
        std::unique_ptr<TTaskSession> loaded = f.Factory.LoadSession(session);
        auto* s = dynamic_cast<TConvertSession*>(loaded.get());
        // Fatal, because the next line dereferences the pointer; the cast gives null if the
        // factory built another kind of session.
        ASSERT_NE(s, nullptr);
        SetCurrentConvertTypeOptions(s->ConvertTypeOptions());
        TConvertSessionExecutor executor;
        TStoppingOutputer outputer;
        outputer.StopAt = QLatin1String(c.StopAt);
        outputer.Executor = &executor;
        TRecordingBatch batch;
        executor.SetSession(s);
        executor.SetOutputer(&outputer);
        executor.SetBatchOutputer(&batch);
        // True for the stopped run as well: how the items fared shows only in the states and
        // counts below.
        EXPECT_TRUE(executor.Execute());
        EXPECT_EQ(batch.States, c.States);
        EXPECT_EQ(batch.Total, 3);
        EXPECT_EQ(executor.FailedCount(), c.Failed);
        EXPECT_EQ(executor.TriedCount(), c.Tried);
        EXPECT_EQ(executor.Failures().size(), c.Failed);
        // QStringList::contains compares whole entries, so "Stopped" has to be a line of its own
        // and not part of a longer one.
        for (const QString& line : c.Lines)
            EXPECT_TRUE(outputer.Lines.contains(line)) << line.toStdString() << "\n"
                                                       << outputer.Lines.join(QLatin1Char('\n')).toStdString();
    }
}

namespace {

// Per-item reports of the batch outputer, one line per call.
class TBatchLines : public TBatchOutputer {
public:
    // One list for all the calls, so that their order across methods is checked as well as their
    // arguments.
    QStringList Lines;
    void BeginItem(const QString& sourceName) override { Lines << QStringLiteral("item ") + sourceName; }
    void SetState(const QString& state) override { Lines << QStringLiteral("state ") + state; }
    void SetConverted(int count) override { Lines << QStringLiteral("converted ") + QString::number(count); }
    void SetDest(const QString& destName) override { Lines << QStringLiteral("dest ") + destName; }
    void Start() override { Lines << QStringLiteral("start"); }
    void SetTotal(int itemCount) override { Lines << QStringLiteral("total ") + QString::number(itemCount); }
    void Finish(int totalRecords) override { Lines << QStringLiteral("finish ") + QString::number(totalRecords); }
    void SetNotifyText(const QString& text) override { Lines << QStringLiteral("notify ") + text; }
};

class TQuietOutputer : public TLogConvertOutputer {
public:
    QStringList Lines;
    void Output(const QString& text) override { Lines << text; }
};

// A folder of three CSV files converted file by file into out/.
struct TFolderRun {
    // Declared first and so destroyed last: Loaded is gone before the former factory returns and
    // the current options are cleared.
    TFactory F;
    // Has to stand before the paths below, whose initializers call Dir.File.
    TempDir Dir;
    QString In = Dir.File(QStringLiteral("in"));
    QString Out = Dir.File(QStringLiteral("out"));
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    // Owns the session whose bare pointer goes to Executor. It is declared earlier than Executor,
    // so it is destroyed later.
    std::unique_ptr<TTaskSession> Loaded;
    TConvertSessionExecutor Executor;
    TQuietOutputer Outputer;

    TFolderRun() {
        QDir().mkpath(In);
        QDir().mkpath(Out);
        // The files hold 2, 1 and 3 records. The different sizes tell the items apart in the
        // counts: 6 in all, 5 when b.csv fails.
        WriteBytes(In + QStringLiteral("/a.csv"), "Id\r\n1\r\n2\r\n");
        WriteBytes(In + QStringLiteral("/b.csv"), "Id\r\n3\r\n");
        WriteBytes(In + QStringLiteral("/c.csv"), "Id\r\n4\r\n5\r\n6\r\n");
        e2e::WriteSession(Session, {{"ConvertType", "FileToFile"},
                                    {"SourceType", "CsvSet"},
                                    {"DestType", "CsvSet"},
                                    {"DataFolder", In},
                                    {"Filter", "*.csv"},
                                    {"SourceHeader", "-1"},
                                    {"SourceEncodingName", "UTF-8"},
                                    {"DestFolder", Out},
                                    {"DestHeader", "-1"},
                                    {"DestDelimiter", ","},
                                    {"SourceDelimiter", ","},
                                    {"SelectedFiles", "a.csv,b.csv,c.csv"}});
    }
    // Loads the session and runs it. A null batch means a run without a batch outputer, which two
    // of the tests use.
    bool Run(TBatchOutputer* batch) {
        Loaded = F.Factory.LoadSession(Session);
        auto* s = dynamic_cast<TConvertSession*>(Loaded.get());
        EXPECT_NE(s, nullptr);
        SetCurrentConvertTypeOptions(s->ConvertTypeOptions());
        Executor.SetSession(s);
        Executor.SetOutputer(&Outputer);
        Executor.SetBatchOutputer(batch);
        return Executor.Execute();
    }
};

}  // namespace

// The batch outputer hears of the run's start, each item with its state,
// records and output, and the run's total; a failed item has no record count.
TEST(ExecutorRun, BatchOutputerHearsEveryItem) {
    TFolderRun run;
    // The second file's output cannot be written: a folder stands in its place.
    QDir().mkpath(run.Out + QStringLiteral("/b.csv"));
    TBatchLines batch;
    EXPECT_TRUE(run.Run(&batch));
    // For b.csv no "converted" line comes between state and dest, and the final 5 is 2 + 3, the
    // records of the two files that succeeded.
    EXPECT_EQ(batch.Lines.join(QLatin1Char('\n')).toStdString(),
              QStringList({"start", "total 3",                                          //
                           "item a.csv", "state Success", "converted 2", "dest a.csv",  //
                           "item b.csv", "state Failed", "dest b.csv",                  //
                           "item c.csv", "state Success", "converted 3", "dest c.csv",  //
                           "finish 5"})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    EXPECT_EQ(run.Executor.FailedCount(), 1);
}

// A failed item: "Convert Failed" on a line of its own, the step that failed,
// the reason, then the item; the step line reaches the debug log as well.
TEST(ExecutorRun, FailureLinesGiveTheStepTheReasonAndTheItem) {
    TFolderRun run;
    QDir().mkpath(run.Out + QStringLiteral("/b.csv"));
    TMemoryLogAppender trail;
    // The log keeps a pointer to a local object, so the appender is detached right after the run,
    // before an ASSERT below can leave the test early.
    TLog::Global()->AddAppender(&trail);
    EXPECT_TRUE(run.Run(nullptr));
    TLog::Global()->DetachAppender(&trail);
    const QString lines = run.Outputer.Lines.join(QLatin1Char('\n'));
    // Finds an entry equal to the text, not one that merely contains it, which proves that
    // "Convert Failed" stands alone.
    const qsizetype at = run.Outputer.Lines.indexOf(QStringLiteral("Convert Failed"));
    ASSERT_GE(at, 0) << lines.toStdString();
    // Guards the three lookups that follow, up to index at + 3.
    ASSERT_GT(run.Outputer.Lines.size(), at + 3) << lines.toStdString();
    EXPECT_EQ(run.Outputer.Lines[at + 1],
              QStringLiteral("ConvertSessionExecutor.Convert GridDataConverter.Execute Exception"));
    EXPECT_TRUE(run.Outputer.Lines[at + 2].contains(run.Out + QStringLiteral("/b.csv"))) << lines.toStdString();
    EXPECT_EQ(run.Outputer.Lines[at + 3], QStringLiteral("Failed item: ") + run.In + QStringLiteral("/b.csv"));
    EXPECT_TRUE(trail.GetText().contains(QStringLiteral("ConvertSessionExecutor.Convert GridDataConverter.Execute")))
        << trail.GetText().toStdString();
}

// In the window every run first leaves its settings in recent.qlx of the
// product folder; the command line does not, and a folder that cannot take the
// file never stops the run.
TEST(ExecutorRun, RecentSessionDumpedOnlyInTheWindow) {
    struct Case {
        const char* Name;
        bool Gui;
        bool Blocked;  // a folder stands where recent.qlx goes
        bool Written;
    } cases[] = {
        {"window", true, false, true},
        {"command line", false, false, false},
        {"window, file cannot be written", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolderRun run;
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        // Moves the data folder into the temporary directory, so the test neither reads nor
        // overwrites the recent.qlx of whoever runs it.
        qputenv("XDG_DATA_HOME", run.Dir.File(QStringLiteral("data")).toUtf8());
        const QString recent = run.Dir.File(QStringLiteral("data/Quorlane/recent.qlx"));
        if (c.Blocked)
            QDir().mkpath(recent);
        RunMode::SetGUI(c.Gui);
        const bool ok = run.Run(nullptr);
        // Mode and environment are put back before the checks, so that they hold for this one run
        // alone.
        RunMode::SetGUI(false);
        qputenv("XDG_DATA_HOME", oldData);
        EXPECT_TRUE(ok);
        // All 2 + 1 + 3 records are converted in each case, also where recent.qlx could not be
        // written.
        EXPECT_EQ(run.Executor.TotalConverted(), 6);
        // Asks for a file, not for mere existence: in the blocked case a folder of that name is
        // there and must count as not written.
        EXPECT_EQ(QFileInfo(recent).isFile(), c.Written);
        if (c.Written) {
            const TSessionReader r(recent);
            EXPECT_EQ(r.ReadString(QStringLiteral("Convert"), QStringLiteral("DataFolder")), run.In);
            EXPECT_EQ(r.ReadString(QStringLiteral("Convert"), QStringLiteral("SelectedFiles")),
                      QStringLiteral("a.csv,b.csv,c.csv"));
        }
    }
}
