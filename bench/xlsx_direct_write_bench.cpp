// Direct write of an .xlsx of N rows x 10 columns (numbers and texts, as the
// Excel destination hands them over), with the cells formatted straight into
// bytes or each through the element model.
//   xlsx_direct_write_bench FILE [rows] [bytes|model]
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/model/Xc12Manager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const bool bytes = argc <= 3 || std::strcmp(argv[3], "model") != 0;
    TXLSComponent5 book;
    book.GetItems(0).SetName(QStringLiteral("Data"));
    book.Manager().DirectWriteBytes = bytes;
    TXLSEventCell& e = book.Manager().EventCell();
    e.LastCol = 16383;
    e.LastRow = 1048575;
    int row = -1, col = 10;
    QString text;
    book.SetDirectWrite(true);
    book.SetOnWriteCell([&](TXLSEventCell& c) {
        if (col == 10) {
            if (++row >= rows) {
                c.Stopped = true;
                return;
            }
            col = 0;
            c.Row = row;
        } else if (col == 9) {
            col = 10;
            c.Col = c.LastCol;
            return;
        } else {
            ++col;
        }
        c.Col = col;
        if (col % 2) {
            text = QStringLiteral("text %1").arg(row * 10 + col);
            c.SetString(text);
        } else {
            c.SetFloat(row * 1.25 + col);
        }
    });
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    book.SaveToFile(QString::fromLocal8Bit(argv[1]));
    std::printf("%s: %d rows saved in %.2f s (%.2f s CPU)\n", bytes ? "bytes" : "model", rows,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                double(std::clock() - c0) / CLOCKS_PER_SEC);
    return 0;
}
