// Writes a 65,000-row x 10-column .xls (numbers and texts) and reads it back;
// "container" times opening the record stream of a file and walking its
// records, from a gathered copy of the stream and in place, best of 10 each.
//   xls_bench write FILE [rows] | read FILE | container FILE
#include "spreadsheet/xls/BIFF5.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Records read (headers and bodies in place); the stream's length as a check.
long Walk(TXLSStream& s, long& bytes) {
    long n = 0;
    uint16_t id = 0, length = 0;
    while (s.ReadHeader(id, length)) {
        bytes += s.ReadBodyView(length, id).size() + 4;
        ++n;
    }
    return n;
}

int Container(const char* path) {
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray file = f.readAll();
    double gathered = 1e9, inPlace = 1e9;
    long records = 0, a = 0, b = 0;
    for (int round = 0; round < 10; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        {
            TCompoundFile c;
            c.LoadFromBytes(file);
            TXLSStream s;
            s.OpenBytes(c.Root().Find(QStringLiteral("Workbook"))->Data);  // a plain record stream
            a = 0;
            records = Walk(s, a);
        }
        gathered = std::min(gathered, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        t0 = std::chrono::steady_clock::now();
        {
            TXLSStream s;
            s.OpenBytes(file);
            b = 0;
            Walk(s, b);
        }
        inPlace = std::min(inPlace, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("%ld records, %ld bytes (in place %ld): gathered %.1f ms, in place %.1f ms\n", records, a, b,
                gathered * 1000, inPlace * 1000);
    return a == b ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    if (std::strcmp(argv[1], "container") == 0)
        return Container(argv[2]);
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
