// Writes an .xlsx of N rows x 10 columns (half numbers, half texts) through the
// workbook component, the way the Excel destination fills and saves it.
//   xlsx_write_bench FILE [rows]
#include "spreadsheet/excel/XLSComponent5.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const auto t0 = std::chrono::steady_clock::now();
    TXLSComponent5 book;
    TXLSWorksheet& ws = book.GetItems(0);
    ws.SetName(QStringLiteral("Data"));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 10; ++c) {
            if (c % 2)
                ws.SetAsString(c, r, QStringLiteral("text %1").arg(r * 10 + c));
            else
                ws.SetAsFloat(c, r, r * 1.25 + c);
        }
    const auto t1 = std::chrono::steady_clock::now();
    book.SaveToFile(QString::fromLocal8Bit(argv[1]));
    const auto t2 = std::chrono::steady_clock::now();
    std::printf("quorlane: %ld cells filled in %.2f s, saved in %.2f s\n", long(rows) * 10,
                std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
    return 0;
}
