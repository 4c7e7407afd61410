// Reads the first sheet part of a workbook through the element model (rows and
// cells streamed through reused elements), then writes the same rows back.
//   ss_sml_bench FILE.xlsx
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <vector>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSOpcXlsx5.h"
#include "spreadsheet/sml/SmlDocument.h"

namespace {

// Discards what is written, counting it.
class TNullDevice : public QIODevice {
public:
    long long Bytes = 0;
protected:
    // Nothing can be read back; the override exists because QIODevice declares it pure virtual.
    qint64 readData(char*, qint64) override { return -1; }
    // Reports all n bytes as taken, so the writer sees a complete write each time.
    qint64 writeData(const char*, qint64 n) override {
        Bytes += n;
        return n;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ss_sml_bench FILE.xlsx\n");
        return 2;
    }
    try {
        QElapsedTimer t;
        t.start();
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Can not open %1").arg(f.fileName()));
        TOPC_XLSX c;
        c.OpenRead(f);
        TOPCItemList sheets;
        c.Workbook->FindChildrenOfType(OPCTypes::Office("worksheet"), sheets, true);
        if (sheets.empty())
            throw Exception(QStringLiteral("No worksheet"));
        auto s = c.GetPartStream(sheets.front());
        TXPGDocXLSX doc;
        long long cells = 0, rows = 0, text = 0;
        // Refers into doc, which therefore has to outlive every use of data.
        TCT_SheetData& data = *doc.GetWorksheet()->SheetData;
        // The handlers have to be in place before LoadFromStream, which calls them as it parses.
        // The cell element is reused, so a handler takes what it needs during the call and keeps
        // no reference.
        data.Row->OnReadCell = [&](TCT_Cell& cell) {
            ++cells;
            text += cell.V.size() + cell.Is->T->Content.size();
        };
        data.OnReadRow = [&](TCT_Row&) { ++rows; };
        doc.LoadFromStream(*s);
        // Counts from the start of the program's work, so it includes opening the package.
        const double read = t.nsecsElapsed() / 1e9;

        // The same number of rows and cells written back: 10 cells a row.
        long long row = 0, cell = 0;
        // Setting more announces another row, and returning without touching it ends the sheet.
        // Row numbers start at 1, and resetting cell lets the cell handler supply ten cells again.
        data.OnWriteRow = [&](TCT_Row& r, bool& more) {
            if (row >= rows)
                return;
            r.R = uint32_t(++row);
            cell = 0;
            more = true;
        };
        data.Row->OnWriteCell = [&](TCT_Cell& c, bool& more) {
            if (cell >= 10)
                return;
            c.R = QStringLiteral("A%1").arg(row);
            // Advancing cell here is what ends the row after ten: row 3 gets the values 30 to 39.
            c.V = QString::number(row * 10 + cell++);
            more = true;
        };
        TNullDevice out;
        // QIODevice refuses writes until the device is open for writing.
        out.open(QIODevice::WriteOnly);
        // Pulls the rows and cells through the two write handlers during this call.
        doc.SaveToStream(out, TSmlPart::Worksheet);
        std::printf("rows %lld cells %lld text %lld read %.3f s, written %lld bytes, total %.3f s\n", rows, cells, text,
                    read, out.Bytes, t.nsecsElapsed() / 1e9);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
