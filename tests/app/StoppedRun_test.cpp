// A stopped run: the stop holds whenever it comes, the destination keeps its
// earlier content unless the part written is kept, and saving a workbook shows
// its progress and ends when stopped.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

#include "framework/app/UConvertSessionExecutor.h"
#include "framework/app/UGridDataConverter.h"
#include "framework/app/UIterativeConverter.h"
#include "framework/core/UConvertStatus.h"
#include "framework/core/ULogConvertOutputer.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "support/E2ESupport.h"

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

class TLines : public TLogConvertOutputer {
public:
    QStringList Lines;
    void Output(const QString& text) override { Lines << text; }
};

// One run of a session file with hooks in place of the window.
struct TStopRun {
    TQuorlaneSessionObjectFactory Factory;
    TSessionObjectFactory* Saved = SessionObjectFactory;
    std::unique_ptr<TTaskSession> Loaded;
    TConvertSessionExecutor Executor;
    TLines Outputer;

    TStopRun() {
        Factory.AfterConstruction();
        SessionObjectFactory = &Factory;
    }
    ~TStopRun() {
        TIterativeConverter::SetProcessMessagesHook({});
        TIterativeConverter::SetKeepStoppedOutputHook({});
        SetTickClock({});
        SessionObjectFactory = Saved;
        SetCurrentConvertTypeOptions(nullptr);
    }
    bool Run(const QString& session) {
        Loaded = Factory.LoadSession(session);
        auto* s = dynamic_cast<TConvertSession*>(Loaded.get());
        EXPECT_NE(s, nullptr);
        SetCurrentConvertTypeOptions(s->ConvertTypeOptions());
        Executor.SetSession(s);
        Executor.SetOutputer(&Outputer);
        return Executor.Execute();
    }
};

QByteArray NumberedCsv(int rows) {
    QByteArray text = "Id,Name\r\n";
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ",name " + QByteArray::number(i) + "\r\n";
    return text;
}

}  // namespace

namespace {

// Counts the records it is given; Stop can come while it prepares.
class TCountingConverter : public TIterativeConverter {
public:
    bool StopWhilePreparing = false;
    int Records = 0;
    int Available = 100;

protected:
    void Init() override {
        if (StopWhilePreparing)
            Stop();
    }
    void CalcTotalRows() override {}
    bool HasNext() override { return Records < Available; }
    void Next() override {}
    void ConvertOneRecord() override { ++Records; }
};

}  // namespace

// A stop that comes while the item is prepared holds: no record is taken.
// Clearing it is the run owner's business, before the next run.
TEST(StoppedRun, StopBeforeTheFirstRecordHolds) {
    TCountingConverter converter;
    converter.StopWhilePreparing = true;
    EXPECT_TRUE(converter.Execute());
    EXPECT_EQ(converter.Records, 0);
    EXPECT_TRUE(converter.IsStopped());

    converter.StopWhilePreparing = false;
    converter.ResetStop();
    EXPECT_TRUE(converter.Execute());
    EXPECT_EQ(converter.Records, 100);
}

// Stop pressed while records are converted: without an answer, or with No,
// the destination keeps what an earlier run left there; Yes keeps the part
// written. A stop left from an earlier run does not stop the next one. The
// line after the item's count says which, and the total agrees with it.
TEST(StoppedRun, DestinationKeptUnlessThePartIsKept) {
    struct Case {
        const char* Name;
        bool StopLeftFromEarlierRun;
        int Answer;  // -1 no hook, 0 No, 1 Yes
        bool PartKept;
    } cases[] = {
        {"no question asked", false, -1, false},
        {"answered No", false, 0, false},
        {"answered Yes", false, 1, true},
        {"a stop left from an earlier run", true, 0, false},
    };
    constexpr int rows = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString source = dir.File(QStringLiteral("in.csv"));
        const QString dest = dir.File(QStringLiteral("out.csv"));
        WriteBytes(source, NumberedCsv(rows));
        const QByteArray earlier = "Id,Name\r\nearlier,run\r\n";
        WriteBytes(dest, earlier);
        const QString session = dir.File(QStringLiteral("job.qlx"));
        e2e::WriteSession(session, e2e::CsvSessionKeys(source, dest));

        TStopRun run;
        QStringList asked;
        if (c.Answer >= 0)
            TIterativeConverter::SetKeepStoppedOutputHook([&](const QString& name) {
                asked << name;
                return c.Answer == 1;
            });
        if (c.StopLeftFromEarlierRun)
            run.Executor.Stop();  // cleared when the run starts; the hook's stop counts
        int calls = 0;
        TIterativeConverter::SetProcessMessagesHook([&] {
            if (++calls == 1)
                run.Executor.Stop();
        });
        ASSERT_TRUE(run.Run(session));
        EXPECT_EQ(run.Executor.FailedCount(), 1);
        EXPECT_EQ(asked, c.Answer >= 0 ? QStringList{dest} : QStringList());
        const QByteArray after = ReadBytes(dest);
        if (c.PartKept) {
            EXPECT_NE(after, earlier);
            EXPECT_GT(after.count('\n'), 1);
            EXPECT_LT(after.count('\n'), rows + 1);
            EXPECT_EQ(ReadBytes(dest + QStringLiteral(".bak")), earlier);
        } else {
            EXPECT_EQ(after, earlier);
            EXPECT_EQ(run.Executor.TotalConverted(), 0);
        }
        const QStringList& lines = run.Outputer.Lines;
        const QString text = lines.join(u'\n');
        const qsizetype end = lines.indexOf(QRegularExpression(QStringLiteral("^\\d+ records    Elapsed: .*")));
        ASSERT_GE(end, 0) << text.toStdString();
        const QString converted = lines[end].section(u' ', 0, 0);
        EXPECT_GT(converted.toInt(), 0);
        const QString account =
            c.PartKept
                ? QStringLiteral("Stopped: the %1 records converted so far were kept in \"%2\".").arg(converted, dest)
                : QStringLiteral(
                      "Stopped: the destination \"%1\" was left as it was; the %2 records converted "
                      "were not kept.")
                      .arg(dest, converted);
        EXPECT_EQ(lines.value(end + 1), account) << text.toStdString();
        EXPECT_EQ(lines.value(end + 2),
                  QStringLiteral("Total Convert Records: ") + (c.PartKept ? converted : QStringLiteral("0")));
    }
}

// Saving a workbook reports its progress from 0 to 1 in many steps between the
// records and the end (rows, shared strings); Stop pressed while it saves ends
// the save and leaves the workbook of the earlier run in place. Converting
// into that workbook reads it first, with its own progress; Stop pressed then
// ends the run before any record, the workbook as it was.
TEST(StoppedRun, SavingAWorkbookShowsProgressAndStops) {
    for (const char* extension : {"xlsx", "xls"}) {
        SCOPED_TRACE(extension);
        TempDir dir;
        const QString source = dir.File(QStringLiteral("in.csv"));
        const QString dest = dir.File(QStringLiteral("out.") + QLatin1String(extension));
        WriteBytes(source, NumberedCsv(20000));
        auto keys = e2e::CsvSessionKeys(source, dest);
        e2e::Set(keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
        e2e::Set(keys, QStringLiteral("SheetName"), QStringLiteral("Data"));
        e2e::Set(keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
        e2e::Set(keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("-1"));
        const QString session = dir.File(QStringLiteral("job.qlx"));
        e2e::WriteSession(session, keys);

        // A clock that moves 100 ms at every look lets every report through.
        quint32 now = 0;
        SetTickClock([&] { return now += 100; });
        QList<double> shares;
        {
            TStopRun first;
            TIterativeConverter::SetProcessMessagesHook([&] {
                const TConvertStatus* status = first.Executor.Converter()->Status();
                if (status->StepText == QStringLiteral("Saving workbook"))
                    shares << status->StepDone;
            });
            ASSERT_TRUE(first.Run(session));
            EXPECT_EQ(first.Executor.FailedCount(), 0) << first.Outputer.Lines.join('\n').toStdString();
        }
        // 20,000 rows and as many shared strings, heard of every 1024.
        EXPECT_GT(shares.size(), 20);
        ASSERT_FALSE(shares.isEmpty());
        EXPECT_EQ(shares.first(), 0.0);
        EXPECT_EQ(shares.last(), 1.0);
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
        EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [](double d) { return d > 0.2 && d < 0.8; }));
        const QByteArray earlier = ReadBytes(dest);
        ASSERT_FALSE(earlier.isEmpty());

        {
            TStopRun second;
            int saving = 0;
            TIterativeConverter::SetProcessMessagesHook([&] {
                const TConvertStatus* status = second.Executor.Converter()->Status();
                if (status->StepText == QStringLiteral("Saving workbook") && status->StepDone > 0 && ++saving == 1)
                    second.Executor.Stop();
            });
            ASSERT_TRUE(second.Run(session));
            EXPECT_EQ(saving, 1) << "the save went on after Stop";
            EXPECT_EQ(second.Executor.FailedCount(), 1);
            EXPECT_EQ(ReadBytes(dest), earlier);
            // Told once, then what became of the records.
            const QStringList& lines = second.Outputer.Lines;
            EXPECT_EQ(lines.count(QStringLiteral("Saving workbook was stopped.")), 1)
                << lines.join(u'\n').toStdString();
            EXPECT_TRUE(
                lines.value(lines.indexOf(QStringLiteral("Saving workbook was stopped.")) + 1)
                    .startsWith(QStringLiteral("The destination \"") + dest + QStringLiteral("\" was left as it was")))
                << lines.join(u'\n').toStdString();
        }

        // Into the workbook of the first run, its sheet replaced: it is read first.
        e2e::Set(keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
        e2e::Set(keys, QStringLiteral("SaveType"), QStringLiteral("Replace"));
        e2e::WriteSession(session, keys);
        TStopRun third;
        QList<double> reading;
        TIterativeConverter::SetProcessMessagesHook([&] {
            const TConvertStatus* status = third.Executor.Converter()->Status();
            if (status->StepText != QStringLiteral("Reading workbook"))
                return;
            reading << status->StepDone;
            if (status->StepDone > 0.2)
                third.Executor.Stop();
        });
        ASSERT_TRUE(third.Run(session));
        EXPECT_GT(reading.size(), 2);
        EXPECT_TRUE(std::is_sorted(reading.begin(), reading.end()));
        EXPECT_LT(reading.last(), 1.0) << "the read went on after Stop";
        EXPECT_EQ(third.Executor.FailedCount(), 1);
        EXPECT_EQ(third.Executor.TotalConverted(), 0);
        EXPECT_TRUE(third.Outputer.Lines.join('\n').contains(QStringLiteral("Reading workbook was stopped.")))
            << third.Outputer.Lines.join('\n').toStdString();
        EXPECT_EQ(ReadBytes(dest), earlier);

        const QStringList tmp =
            QDir(dir.Path())
                .entryList({QStringLiteral("*.xls*.*"), QStringLiteral(".*xls*")}, QDir::Files | QDir::Hidden);
        // The stopped runs leave no file that was not there before: no backup, no temporary file.
        EXPECT_TRUE(tmp.isEmpty()) << tmp.join(QLatin1Char(' ')).toStdString();
    }
}
