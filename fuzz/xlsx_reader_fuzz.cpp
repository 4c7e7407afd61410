// XLSX reader: the first byte picks the part the rest of the input becomes
// (worksheet, shared strings, styles or workbook) in an otherwise sound
// package; 'Z' hands the rest over as the whole package. Every stored cell is
// then read as text, formatted text and value, and the input is read once
// more through the read-cell event, and its first sheet once more from the
// workbook held open, through the parser and through the byte-level sheet data
// reader: cells, warnings and failures must be alike.
#include <cstddef>
#include <cstdint>
#include <map>

#include "common/src/base/UException.h"
#include "fuzz/FuzzAsanOptions.h"
#include "fuzz/LargeTargetFlags.h"
#include "fuzz/PackageFuzzCommon.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/model/Xc12Manager.h"
#include "spreadsheet/xlsx/XLSReadXLSXData.h"

#include <cstdlib>

namespace {

QByteArray Package(char kind, const QByteArray& body) {
    static const TSplicedPackage base(XlsxBaseParts());
    const char* part = "xl/worksheets/sheet1.xml";
    switch (kind) {
    case 'S': part = "xl/sharedStrings.xml"; break;
    case 'Y': part = "xl/styles.xml"; break;
    case 'W': part = "xl/workbook.xml"; break;
    default: break;
    }
    return base.With(QString::fromLatin1(part), body);
}

// The value the cell's type gives; the event's other fields keep what an
// earlier cell left.
QString CellValue(const TXLSEventCell& e) {
    switch (e.GetCellType()) {
    case xctBoolean:
    case xctBooleanFormula: return e.GetBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case xctError:
    case xctErrorFormula: return QStringLiteral("#") + QString::number(e.GetError());
    case xctString:
    case xctStringFormula: return e.GetString();
    case xctFloat:
    case xctFloatFormula: return QString::number(e.GetFloat(), 'g', 17);
    default: return QString();
    }
}

// The input read directly, the package held open: every cell through the
// read-cell event, the rest of a sheet passed over after a few of its cells
// now and then. Then the first sheet read again through each reader: cells,
// warnings and failures must be alike, else abort. Returns the characters
// the direct read saw.
qint64 ReadDirectly(const QByteArray& package, int skipAfter) {
    TXLSComponent5 book;
    book.SetDirectRead(true);
    book.KeepOpen = true;
    QStringList* out = nullptr;
    qint64 chars = 0;
    int inSheet = 0, sheet = -1;
    book.SetOnReadCell([&](TXLSEventCell& e) {
        if (!out) {
            chars += e.GetString().size() + e.GetFormula().size() + e.SheetName.size();
            inSheet = e.SheetIndex == sheet ? inSheet + 1 : 1;
            sheet = e.SheetIndex;
            e.SkipSheet = skipAfter > 0 && inSheet >= skipAfter;
            return;
        }
        if (out->size() > 20000)
            return;
        out->append(QStringLiteral("%1,%2,%3,%4,%5,%6")
                        .arg(e.Col)
                        .arg(e.Row)
                        .arg(int(e.GetCellType()))
                        .arg(e.IsFormula() ? e.GetFormula() : QString(), CellValue(e))
                        .arg(quintptr(e.Style)));
    });
    book.OnWarning = [&out](int code, const QString& text) {
        if (out)
            out->append(QString::number(code) + text);
    };
    try {
        book.LoadFromBytes(package);
    } catch (const Exception&) {
        return chars;
    }
    QStringList runs[2];
    for (int fast = 0; fast < 2; ++fast) {
        out = &runs[fast];
        TXLSXPackageReader::SheetDataByteReader = fast == 1;
        try {
            book.ReadSheetAgain(0);
        } catch (const Exception& e) {
            out->append(QStringLiteral("error ") + e.Message());
        }
    }
    TXLSXPackageReader::SheetDataByteReader = true;
    if (runs[0] != runs[1])
        std::abort();
    return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const char kind = char(data[0]);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray package = kind == 'Z' ? body : Package(kind, body);
    TXLSComponent5 book;
    try {
        book.LoadFromBytes(package);
        for (int s = 0; s < book.GetCount(); ++s) {
            TXLSWorksheet& ws = book.GetItems(s);
            TXLSCellMMU& cells = ws.ModelSheet().Cells();
            cells.SetIterateRows(-1);
            int seen = 0;
            while (cells.NextRow() && seen < 10000) {
                cells.ResetColumnCursor();
                while (cells.NextInRow() && seen++ < 10000) {
                    const int c = cells.CurrentCol(), r = cells.CurrentRow();
                    (void)ws.GetAsString(c, r);
                    (void)ws.GetAsFmtString(c, r);
                    (void)ws.GetAsVariant(c, r);
                }
            }
        }
    } catch (const Exception&) {
    }
    const qint64 chars = ReadDirectly(package, data[size - 1] % 8);
    return chars < 0;
}
