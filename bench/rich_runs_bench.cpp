// Rich-text runs and their fonts: loads an .xlsx whose shared strings have
// many runs in many fonts (its shared strings read looks each run's font up),
// then times font lookups in a list of many fonts by a scan and through the
// lookup index.
//   rich_runs_bench FILE [fonts] [lookups]
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/model/Xc12StyleIndex.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void MakeFont(TXc12Font& f, int k) {
    f.SetName(QStringLiteral("Font %1").arg(k % 97));
    f.SetSize(8 + (k / 97) % 13);
    TXc12Color c;
    MakeXc12ColorRGB(c, uint32_t(k / (97 * 13)));
    f.SetColor(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "can not open %s\n", argv[1]);
            return 1;
        }
        const QByteArray bytes = file.readAll();
        const auto t = std::chrono::steady_clock::now();
        TXLSComponent5 book;
        book.LoadFromBytes(bytes);
        std::printf("load: %d shared strings, %d fonts in %.3f s\n", book.Manager().SST().Count(),
                    book.Manager().StyleSheet().Fonts().Count(), Seconds(t));
        std::fflush(stdout);
    }
    const int fontCount = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int lookups = argc > 3 ? std::atoi(argv[3]) : 200000;
    TXc12Fonts fonts;
    for (int k = 0; k < fontCount; ++k)
        MakeFont(*fonts.Add(), k);
    std::mt19937 random(1);
    std::vector<int> wanted(static_cast<size_t>(lookups));
    for (int& w : wanted)
        w = int(random() % uint32_t(fontCount + fontCount / 10));  // a tenth is missing
    for (const bool indexed : {false, true}) {
        const auto t = std::chrono::steady_clock::now();
        long found = 0;
        {
            std::unique_ptr<TXc12FontLookupPass> pass;
            if (indexed)
                pass = std::make_unique<TXc12FontLookupPass>(fonts);
            TXc12Font probe;
            for (const int w : wanted) {
                MakeFont(probe, w);
                found += fonts.Find(probe) ? 1 : 0;
            }
        }
        std::printf("%s: %d lookups in %d fonts, %ld found, in %.3f s\n", indexed ? "index" : "scan", lookups,
                    fontCount, found, Seconds(t));
        std::fflush(stdout);
    }
    return 0;
}
