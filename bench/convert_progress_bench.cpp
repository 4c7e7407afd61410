// How often a long conversion lets the window answer, and how soon Stop ends
// it. Converts a CSV of N rows x 10 columns into the given destination
// (.xlsx, .xls or .csv) through the session executor, as the window runs it,
// with a progress hook that records when it was called and in which phase
// (before the records, records, a long step such as "Saving workbook").
// Prints the longest gap between two calls in each phase. With a stop phase
// (prepare, records or a step's name) Stop is asked for 1 s into that phase;
// the time from Stop to the end of the run is printed and the destination is
// checked to be what it was before.
//   convert_progress_bench DEST [rows] [stop phase] [existing: keep|replace]
// "keep" converts into an existing workbook (its sheet is replaced, the rest
// kept), so the workbook is read before the records.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>

#include "app/URegisterAll.h"
#include "framework/app/UConvertSessionExecutor.h"
#include "framework/app/UGridDataConverter.h"
#include "framework/app/UIterativeConverter.h"
#include "framework/core/UConvertStatus.h"
#include "framework/core/ULogConvertOutputer.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"

namespace {

using Clock = std::chrono::steady_clock;

class TQuietOutputer : public TLogConvertOutputer {
public:
    void Output(const QString& text) override {
        if (text.contains(QLatin1String("Stopped")) || text.contains(QLatin1String("Failed")) ||
            text.contains(QLatin1String("xception")) || text.contains(QLatin1String("Total Convert")))
            std::printf("  | %s\n", qPrintable(text));
    }
};

void WriteCsv(const QString& path, int rows) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::exit(2);
    f.write("id,name,amount,ratio,day,flag,city,code,count,note\n");
    const char* cities[] = {"Paris", "Zurich", "Krakow", "Lodz"};
    QByteArray line;
    for (int r = 1; r <= rows; ++r) {
        line = QByteArray::number(r) + ",name " + QByteArray::number(r % 5000) + ',' + QByteArray::number(r * 1.25) +
               ',' + QByteArray::number(1.0 / r, 'g', 9) + ",2024-" + QByteArray::number(r % 12 + 1) + '-' +
               QByteArray::number(r % 28 + 1) + ',' + (r % 2 ? "true" : "false") + ',' + cities[r % 4] + ",C" +
               QByteArray::number(r) + ',' + QByteArray::number(r % 1000) + ",\"note, quoted\"\n";
        f.write(line);
    }
}

void WriteSession(const QString& path, const QString& source, const QString& dest, bool keepWorkbook) {
    const QString suffix = QFileInfo(dest).suffix().toLower();
    QString text = QStringLiteral("[Convert]\nConvertType=FileToFile\nSourceType=Csv\nSourceFile=") + source +
                   QStringLiteral(
                       "\nSourceEncodingName=UTF-8\nTxtStartRow=1\nSourceDelimiter=,\nSourceQuotedBy=\"\n"
                       "SourceHeader=-1\nLoadRowsType=All\nErrorsToAllow=0\nDestFile=") +
                   dest + QLatin1Char('\n');
    if (suffix == QLatin1String("csv"))
        text += QStringLiteral("DestType=Csv\nEncoding=UTF-8\nDestDelimiter=,\nDestQuotedBy=\"\nDestHeader=-1\n");
    else
        text += QStringLiteral("DestType=Excel\nSheetName=Data\nSaveType=Replace\nRecordLimit=0\nReplaceExistFile=") +
                (keepWorkbook ? QStringLiteral("0") : QStringLiteral("-1")) + QLatin1Char('\n');
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::exit(2);
    f.write(text.toUtf8());
}

QByteArray Digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result().toHex();
}

struct TRunResult {
    bool Ok = false;
    double Seconds = 0;
    std::map<QString, double> MaxGap;  // phase -> longest gap in seconds
    std::map<QString, int> Calls;
    double StopToEnd = -1;
};

TRunResult RunOnce(const QString& session, const QString& stopPhase) {
    TQuorlaneSessionObjectFactory factory;
    factory.AfterConstruction();
    SessionObjectFactory = &factory;
    std::unique_ptr<TTaskSession> loaded = factory.LoadSession(session);
    auto* s = dynamic_cast<TConvertSession*>(loaded.get());
    SetCurrentConvertTypeOptions(s->ConvertTypeOptions());
    TConvertSessionExecutor executor;
    TQuietOutputer outputer;
    executor.SetSession(s);
    executor.SetOutputer(&outputer);

    TRunResult result;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    Clock::time_point phaseStart = start;
    Clock::time_point stopAt{};
    QString phase = QStringLiteral("prepare");
    bool stopped = false;
    TIterativeConverter::SetProcessMessagesHook([&] {
        const Clock::time_point now = Clock::now();
        const TConvertStatus* status = executor.Converter()->Status();
        QString current = !status->StepText.isEmpty() ? status->StepText
                          : status->Converted > 0     ? QStringLiteral("records")
                                                      : phase;
        // A gap is counted in the phase that was running while it passed.
        const double gap = std::chrono::duration<double>(now - last).count();
        double& worst = result.MaxGap[phase];
        worst = std::max(worst, gap);
        ++result.Calls[current];
        if (current != phase) {
            phase = current;
            phaseStart = now;
        }
        last = now;
        if (!stopped && !stopPhase.isEmpty() && phase == stopPhase &&
            std::chrono::duration<double>(now - phaseStart).count() >= 1.0) {
            stopped = true;
            stopAt = Clock::now();
            executor.Stop();
        }
    });
    TIterativeConverter::SetKeepStoppedOutputHook([](const QString&) { return false; });
    result.Ok = executor.Execute() && executor.FailedCount() == 0;
    const Clock::time_point end = Clock::now();
    result.MaxGap[phase] = std::max(result.MaxGap[phase], std::chrono::duration<double>(end - last).count());
    result.Seconds = std::chrono::duration<double>(end - start).count();
    if (stopped)
        result.StopToEnd = std::chrono::duration<double>(end - stopAt).count();
    TIterativeConverter::SetProcessMessagesHook({});
    TIterativeConverter::SetKeepStoppedOutputHook({});
    SetCurrentConvertTypeOptions(nullptr);
    SessionObjectFactory = nullptr;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: convert_progress_bench DEST [rows] [stop phase] [keep|replace]\n");
        return 2;
    }
    const QString dest = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const QString stopPhase = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool keepWorkbook = argc > 4 && QByteArray(argv[4]) == "keep";

    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("data.csv"));
    const QString session = work.filePath(QStringLiteral("job.qlx"));
    WriteCsv(source, rows);
    WriteSession(session, source, dest, keepWorkbook);

    const QByteArray before = Digest(dest);
    const TRunResult r = RunOnce(session, stopPhase);
    std::printf("%d rows -> %s: %s in %.2f s\n", rows, qPrintable(QFileInfo(dest).fileName()),
                r.Ok ? "converted" : "failed or stopped", r.Seconds);
    for (const auto& [phase, gap] : r.MaxGap)
        std::printf("  %-20s longest gap %.3f s, %d calls\n", qPrintable(phase), gap,
                    r.Calls.count(phase) ? r.Calls.at(phase) : 0);
    if (r.StopToEnd >= 0) {
        const bool kept = Digest(dest) == before;
        std::printf("  Stop in %s ended the run after %.3f s; destination %s\n", qPrintable(stopPhase), r.StopToEnd,
                    kept ? "as it was" : "CHANGED");
        return kept ? 0 : 1;
    }
    return r.Ok ? 0 : 1;
}
