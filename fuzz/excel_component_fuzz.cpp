// Workbook component: a record stream (wrapped in a compound file) loaded,
// every stored cell read as text, as formatted text and as a value, and the
// workbook saved again, and once more with the first sheet's filter moved (its
// drop-down arrows rebuilt among the drawing records); then it is read once
// more through the read-cell event, and each sheet again from the workbook
// held open.
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSClassFactory5.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/model/Xc12Manager.h"
#include "spreadsheet/xls/BIFF5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCompoundFile file;
    file.Root().AddStream(QStringLiteral("Workbook"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TXLSComponent5 book;
    try {
        book.LoadFromBytes(file.SaveToBytes());
        for (int s = 0; s < book.GetCount(); ++s) {
            TXLSWorksheet& ws = book.GetItems(s);
            ws.CalcDimensions();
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
        (void)book.SaveToBytes();
        if (book.GetCount() > 0) {
            TXLSAutofilter& filter = book.GetItems(0).Autofilter();
            const TXLSCellArea a = filter.Ref;
            const bool present = filter.Present;
            filter.Remove();
            if (!present)
                filter.SetArea(0, 0, 1, 1);
            else if (a.Row2 < 65535 && a.Col1 >= 0 && a.Row1 >= 0)
                filter.SetArea(a.Col1, a.Row1 + 1, a.Col2, a.Row2 + 1);
            (void)book.SaveToBytes();
        }
    } catch (const Exception&) {
    }
    // The same input read directly: every cell through the read-cell event,
    // then each sheet again from the workbook held open.
    TXLSComponent5 direct;
    direct.SetDirectRead(true);
    direct.KeepOpen = true;
    qint64 chars = 0;
    direct.SetOnReadCell(
        [&chars](TXLSEventCell& e) { chars += e.GetString().size() + e.GetFormula().size() + e.SheetName.size(); });
    try {
        direct.LoadFromBytes(file.SaveToBytes());
        for (int i = 0; i < direct.GetCount(); ++i)
            direct.ReadSheetAgain(i);
    } catch (const Exception&) {
    }
    return chars < 0;
}
