// Inflates the first sheet part of a workbook and pulls every tag through the
// XML reader, reading each cell's text, as the sheet reader does.
//   ss_package_bench FILE.xlsx
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSOpcXlsx5.h"
#include "spreadsheet/package/xpgPXML.h"

namespace {

// Receives the reader's callback for each tag and keeps only totals, so the time measured is that
// of the reader and not of storing cells.
class TCounter : public TXpgReadXML {
public:
    long long Cells = 0, Tags = 0, TextBytes = 0;
protected:
    void BeginElement() override {
        ++Tags;
        // The name is compared only for tags that pass the first test.
        if (TagStartsWithC() && NameIs("c"))
            ++Cells;
        // Text is fetched for whichever element has it, not just for cells.
        if (HasText())
            TextBytes += GetText().size();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ss_package_bench FILE.xlsx\n");
        return 2;
    }
    try {
        QElapsedTimer t;
        // Started before the file is opened, so the seconds printed include opening the package
        // and finding the sheet.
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
        TCounter r;
        // Drives the whole parse: BeginElement runs during this call, and the totals are complete
        // when it returns.
        const long long bytes = r.LoadFromStream(*s);
        std::printf("cells %lld tags %lld text %lld bytes %lld seconds %.3f\n", r.Cells, r.Tags, r.TextBytes, bytes,
                    t.nsecsElapsed() / 1e9);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
