// SpreadsheetML parts (worksheet, workbook and the other part roots): read into
// the element model with every streamed item taken, then written back.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/sml/SmlDocument.h"

// Loads the input into one TXPGDocXLSX and, if a root was recognised, saves that same document to
// a second buffer. The callbacks are set before LoadFromStream because rows, cells, names and
// columns are handed over during the load.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    try {
        TXPGDocXLSX doc;
        int cells = 0;
        doc.GetWorksheet()->SheetData->Row->OnReadCell = [&](TCT_Cell& c) {
            cells += c.V.size() + c.F->Content.size();
        };
        // Only the low bit is added, so row 7 adds 1 and row 8 adds 0, however large the number.
        doc.GetWorksheet()->SheetData->OnReadRow = [&](TCT_Row& r) { cells += int(r.R & 1); };
        doc.GetWorkbook()->DefinedNames->OnReadName = [&](TCT_DefinedName& n) { cells += n.Content.size(); };
        doc.OnReadCol = [&](TCT_Col& c) { cells += int(c.Min & 1); };
        doc.LoadFromStream(in);
        const TSmlPart kind = doc.Root()->Read;
        // Without a known root there is no part kind to save as.
        if (kind != TSmlPart::None) {
            QByteArray outBytes;
            QBuffer out(&outBytes);
            out.open(QIODevice::WriteOnly);
            doc.SaveToStream(out, kind);
        }
    } catch (const Exception&) {
    }
    return 0;
}
