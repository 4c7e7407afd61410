// The executor's states and frame lines when a run is stopped, and when a
// folder session selects some files.
#include <QDir>
#include <gtest/gtest.h>

#include "framework/app/UConvertSessionExecutor.h"
#include "framework/core/UBatchOutputer.h"
#include "framework/core/ULogConvertOutputer.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "support/E2ESupport.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

class TRecordingBatch : public TBatchOutputer {
public:
    QStringList States;
    QStringList Items;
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
    TConvertSessionExecutor* Executor = nullptr;
    void Output(const QString& text) override {
        Lines << text;
        if (!StopAt.isEmpty() && text.contains(StopAt) && Executor) {
            StopAt.clear();
            Executor->Stop();
        }
    }
};

struct TFactory {
    TQuorlaneSessionObjectFactory Factory;
    TSessionObjectFactory* Saved = SessionObjectFactory;
    TFactory() {
        Factory.AfterConstruction();
        SessionObjectFactory = &Factory;
    }
    ~TFactory() {
        SessionObjectFactory = Saved;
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
        {"stopped in the first file", "a.csv", {"Partly"}, 1, 1,
         {"Stopped", "Total 3 files", "Converted 1 files", "Failed (partly) 1 files"}},
        {"not stopped", "", {"Success", "Success", "Success"}, 0, 3,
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
        e2e::WriteSession(session, {{"ConvertType", "FileToFile"}, {"SourceType", "CsvSet"}, {"DestType", "CsvSet"},
                                    {"DataFolder", in}, {"Filter", "*.csv"}, {"SourceHeader", "-1"},
                                    {"SourceEncodingName", "UTF-8"}, {"DestFolder", out}, {"DestHeader", "-1"}, {"DestDelimiter", ","},
                                    {"SourceDelimiter", ","}, {"DestQuotedBy", "\""}, {"SourceQuotedBy", "\""},
                                    {"SelectedFiles", "a.csv,b.csv,c.csv"}});
        std::unique_ptr<TTaskSession> loaded = f.Factory.LoadSession(session);
        auto* s = dynamic_cast<TConvertSession*>(loaded.get());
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
        EXPECT_TRUE(executor.Execute());
        EXPECT_EQ(batch.States, c.States);
        EXPECT_EQ(batch.Total, 3);
        EXPECT_EQ(executor.FailedCount(), c.Failed);
        EXPECT_EQ(executor.TriedCount(), c.Tried);
        EXPECT_EQ(executor.Failures().size(), c.Failed);
        for (const QString& line : c.Lines)
            EXPECT_TRUE(outputer.Lines.contains(line)) << line.toStdString() << "\n"
                                                        << outputer.Lines.join(QLatin1Char('\n')).toStdString();
    }
}
