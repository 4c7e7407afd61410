// Throughput of date detection and parsing over mixed column values (dates
// of many formats, numbers, text).
//
//   dates_bench [count [mode]]   default 1000000 values; mode "detect",
//                                 "parse" or "none" runs only that loop (for
//                                 instruction counts: mode minus "none")
//
// Prints values per second and nanoseconds per value for detection alone and
// for detection followed by parsing.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/dates/UDateFormatParser.h"

namespace {

// Linear congruential generator with a fixed seed, so each run with the same count builds the same
// values and timings can be compared. The state wraps modulo 2^64, which is well defined for
// unsigned arithmetic.
struct Rng {
    quint64 s = 0x9E3779B97F4A7C15ull;
    quint32 Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the upper 31 bits, since the low bits of such a generator repeat after short
        // periods; the result also fits a non-negative int.
        return quint32(s >> 33);
    }
    // Gives 0 to n - 1; n is the divisor and must be above zero.
    int Below(int n) { return int(Next() % quint32(n)); }
};

// Pads to at least two digits: 7 becomes "07", while 12 stays as it is.
QString Two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

std::vector<QString> MakeValues(int count) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const words[] = {"alpha", "Bravo", "charlie delta", "N/A", "", "yes", "Müller", "x=y"};
    Rng rng;
    std::vector<QString> values;
    values.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Days stop at 28 so that each drawn date exists in each month; years run from 1990 to
        // 2029. All parts are drawn for every value, even where the chosen case uses none of them.
        const int y = 1990 + rng.Below(40), m = 1 + rng.Below(12), d = 1 + rng.Below(28);
        const int hh = rng.Below(24), mi = rng.Below(60), ss = rng.Below(60), ms = rng.Below(1000);
        const QString ymd = QStringLiteral("%1-%2-%3").arg(y).arg(Two(m), Two(d));
        const QString hms = QStringLiteral("%1:%2:%3").arg(Two(hh), Two(mi), Two(ss));
        // Of the twenty outcomes, 0 to 9 are dates, 10 to 15 are numbers and 16 to 19 fall to the
        // default, which picks a word. About half of the values are therefore dates, three tenths
        // numbers and a fifth text.
        switch (rng.Below(20)) {
        case 0: values.push_back(ymd); break;
        case 1: values.push_back(ymd + QLatin1Char(' ') + hms); break;
        case 2:
            values.push_back(ymd + QLatin1Char('T') + hms + QStringLiteral(".%1Z").arg(ms, 3, 10, QLatin1Char('0')));
            break;
        case 3: values.push_back(QStringLiteral("%1/%2/%3").arg(Two(m), Two(d)).arg(y)); break;
        case 4: values.push_back(QStringLiteral("%1.%2.%3 %4").arg(Two(d), Two(m)).arg(y).arg(hms)); break;
        case 5: values.push_back(QStringLiteral("%1 %2 %3").arg(Two(d), QLatin1String(months[m - 1])).arg(y)); break;
        case 6: values.push_back(QStringLiteral("%1%2%3").arg(y).arg(Two(m), Two(d))); break;
        case 7:
            // The hour is drawn anew from 1 to 12, because hh can reach 23 and would not suit a
            // 12-hour clock.
            values.push_back(QStringLiteral("%1/%2/%3 %4:%5:%6 PM")
                                 .arg(Two(m), Two(d))
                                 .arg(y)
                                 .arg(1 + rng.Below(12))
                                 .arg(Two(mi), Two(ss)));
            break;
        case 8: values.push_back(ymd + QLatin1Char(' ') + hms + QStringLiteral("+08:00")); break;
        case 9:
            values.push_back(
                QStringLiteral("Mon, %1 %2 %3 %4 -0700").arg(Two(d), QLatin1String(months[m - 1])).arg(y).arg(hms));
            break;
        case 10: values.push_back(QString::number(30000 + rng.Below(20000))); break;
        case 11: values.push_back(QStringLiteral("%1.%2").arg(30000 + rng.Below(20000)).arg(rng.Below(1000))); break;
        case 12:
        case 13: values.push_back(QString::number(int(rng.Next() % 10000000))); break;
        case 14: values.push_back(QStringLiteral("%1,%2").arg(rng.Below(10000)).arg(Two(rng.Below(100)))); break;
        case 15: values.push_back(QStringLiteral("-%1.%2e3").arg(rng.Below(1000)).arg(rng.Below(100))); break;
        default: values.push_back(QString::fromUtf8(words[rng.Below(int(std::size(words)))])); break;
        }
    }
    return values;
}

// The measured loops (named for callgrind's --toggle-collect).
__attribute__((noinline)) int BenchDetect(const TDateFormatDetector& detector, const std::vector<QString>& values) {
    int found = 0;
    for (const QString& v : values)
        found += detector.DetectRow(TDateFormatDetector::PrepareValue(v)) >= 0;
    // Returning the count gives the loop a result that its callers use, so the calls cannot be
    // dropped as dead work.
    return found;
}

__attribute__((noinline)) int BenchParse(TDateFormatParser& parser, const std::vector<QString>& values) {
    int parsed = 0;
    // Fetched once, outside the loop; passing it with each value asks the parser to detect the
    // format value by value.
    const QString perRecord = TDateFormatParser::DetectPerRecord();
    for (const QString& v : values) {
        try {
            // A value that throws adds nothing to the count and the loop goes on, so the measured
            // time includes the cost of throwing and catching.
            parsed += parser.ParseDateTime(v, perRecord).has_value();
        } catch (const std::exception&) {
        }
    }
    return parsed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // Text other than the three named modes runs both loops and prints the figures.
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray("both");
    const std::vector<QString> values = MakeValues(count);
    TLocaleFormatSettings settings = TLocaleFormatSettings::Invariant();
    // The parser is given the address of settings, which is declared first and so is destroyed
    // after the parser.
    auto parser = TDateFormatParser::Create(&settings);
    TDateFormatDetector detector;

    // Returns only after the values, parser and detector are made, so this run costs the same
    // set-up as the other modes and can be subtracted from them.
    if (mode == "none")
        return 0;
    // The count is not negative, so the comparison yields exit status 0 while still using the
    // result.
    if (mode == "detect")
        return BenchDetect(detector, values) < 0;
    if (mode == "parse")
        return BenchParse(*parser, values) < 0;

    QElapsedTimer timer;
    timer.start();
    const int found = BenchDetect(detector, values);
    const double detectNs = double(timer.nsecsElapsed());
    timer.restart();
    const int parsed = BenchParse(*parser, values);
    const double parseNs = double(timer.nsecsElapsed());

    std::printf("values: %d (detected as a date or serial: %d, parsed: %d)\n", count, found, parsed);
    // For example, 1,000,000 values in 5e8 ns give 500 ns per value and 2,000,000 values per
    // second.
    std::printf("detect:         %8.0f ns/value  %10.0f values/s\n", detectNs / count, count / (detectNs / 1e9));
    std::printf("detect + parse: %8.0f ns/value  %10.0f values/s\n", parseNs / count, count / (parseNs / 1e9));
    return 0;
}
