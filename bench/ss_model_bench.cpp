// Cell store and number formatter throughput: sets and reads back numeric and
// string cells, formats values through common codes; prints time and bytes.
//   ss_model_bench [numeric cells] [string cells] [formatted values]
#include "spreadsheet/model/ExcelMask.h"
#include "spreadsheet/model/XLSCellMMU.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Resident memory of the process in kB, from Linux's status file, or 0 if the entry is not found.
// The offset 6 skips "VmRSS:", and atol passes over the blanks before the number and stops at the
// unit after it.
long RssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long numeric = argc > 1 ? std::atol(argv[1]) : 10000000;
    const long strings = argc > 2 ? std::atol(argv[2]) : 1000000;
    const long formatted = argc > 3 ? std::atol(argv[3]) : 10000000;
    // Cells fill row by row, a hundred to a row: cell 12345 lands in column 45 of row 123, counted
    // from zero.
    const int cols = 100;

    // The string table is built on the styles and each cell store on both, so this order of
    // declaration lets the users be destroyed first.
    TXc12DataStyleSheet styles;
    TXc12DataSST sst(styles);
    {
        TXLSCellMMU cells(0, sst, styles);
        // Taken once the empty store exists, so the difference to rss1 reflects the filling and
        // not the store's construction.
        const long rss0 = RssKb();
        auto t = std::chrono::steady_clock::now();
        for (long i = 0; i < numeric; ++i)
            cells.StoreFloat(static_cast<int>(i % cols), static_cast<int>(i / cols), 0, static_cast<double>(i) * 1.1);
        const double setTime = Seconds(t);
        // Read before the cells are iterated, so that reading back does not count as storage.
        const long rss1 = RssKb();
        t = std::chrono::steady_clock::now();
        double sum = 0;
        long seen = 0;
        if (cells.BeginIterate(0))
            while (cells.Next()) {
                sum += TXLSCellMMU::GetFloat(cells.CurrentCell());
                ++seen;
            }
        const double readTime = Seconds(t);
        // The growth is in kB, hence the factor 1024: 200,000 kB over 10,000,000 cells prints as
        // 20.5 bytes. With no cells the figure is 0 and the division is skipped.
        std::printf("numeric: %ld cells set in %.2f s, read back %ld in %.2f s (sum %.6g), %.1f bytes per cell\n",
                    numeric, setTime, seen, readTime, sum, numeric ? (rss1 - rss0) * 1024.0 / numeric : 0.0);
    }
    {
        TXLSCellMMU cells(1, sst, styles);
        const long rss0 = RssKb();
        auto t = std::chrono::steady_clock::now();
        // Each text is different, so no two cells can share one; the set time also includes
        // building the strings.
        for (long i = 0; i < strings; ++i)
            cells.StoreString(static_cast<int>(i % cols), static_cast<int>(i / cols), 0,
                              QStringLiteral("text %1").arg(i));
        const double setTime = Seconds(t);
        const long rss1 = RssKb();
        t = std::chrono::steady_clock::now();
        long chars = 0;
        if (cells.BeginIterate(0))
            while (cells.Next())
                chars += cells.GetSSTText(cells.CurrentCell()).size();
        std::printf("strings: %ld distinct set in %.2f s, read back in %.2f s (%ld chars), %.1f bytes per cell\n",
                    strings, setTime, Seconds(t), chars, strings ? (rss1 - rss0) * 1024.0 / strings : 0.0);
    }
    const char* codes[] = {"General",  "0",        "0.00",     "#,##0",
                           "#,##0.00", "0%",       "0.00E+00", "# ?/?",
                           "m/d/yy",   "d-mmm-yy", "h:mm:ss",  "[$\u20ac-407] #,##0.00;[Red]-#,##0.00"};
    // Has to equal the number of entries in codes, since it sizes masks and bounds both loops.
    const int nCodes = 12;
    TExcelMask masks[nCodes];
    // The codes are set before the clock starts, so the loop below times formatting only.
    for (int i = 0; i < nCodes; ++i)
        masks[i].SetMask(QString::fromUtf8(codes[i]));
    auto t = std::chrono::steady_clock::now();
    long chars = 0;
    // Codes and values cycle independently: i = 13 formats 5.81 with the second code. Values run
    // from 1 to 37000.63, so none is negative.
    for (long i = 0; i < formatted; ++i)
        chars += masks[i % nCodes].FormatNumber(static_cast<double>(i % 100000) * 0.37 + 1).size();
    std::printf("format: %ld values through %d codes in %.2f s (%ld chars)\n", formatted, nCodes, Seconds(t), chars);
    return 0;
}
