// Writes a 65,000-row x 10-column .xls (numbers and texts) and reads it back.
//   xls_bench write FILE [rows] | read FILE
#include "spreadsheet/xls/BIFF5.h"

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const bool write = std::strcmp(argv[1], "write") == 0;
    const int rows = argc > 3 ? std::atoi(argv[3]) : 65000;
    TXc12ClassFactory factory;
    TXc12Manager m(factory);
    m.CreateData();
    m.SetVersion(xvExcel97);
    TBIFF5 root(m);
    root.SetFilename(QString::fromLocal8Bit(argv[2]));
    const auto t0 = std::chrono::steady_clock::now();
    long cells = 0;
    if (write) {
        TXc12DataWorksheet* ws = m.Worksheets().Add(1);
        ws->Name = QStringLiteral("Data");
        TXLSCellMMU& c = ws->Cells();
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < 10; ++col, ++cells) {
                if (col % 2)
                    c.StoreString(col, r, 0, QStringLiteral("text %1").arg(r * 10 + col));
                else
                    c.StoreFloat(col, r, 0, r * 1.25 + col);
            }
        root.Write();
    } else {
        root.Read();
        TXLSCellMMU& c = m.Worksheets().GetItems(0)->Cells();
        c.SetIterateRows(-1);
        while (c.NextRow()) {
            c.ResetColumnCursor();
            while (c.NextInRow())
                ++cells;
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("quorlane %s: %ld cells in %.2f s\n", write ? "write" : "read", cells, s);
    return 0;
}
