// BIFF reader: the record stream of a workbook (wrapped in a compound file) into
// the workbook model, then written again. A stream that starts with the BOF of
// Excel 2.1, 3.0 or 4.0 is read as such a worksheet or workbook file, unwrapped;
// one with the BOF of Excel 5.0/95 is the stream "Book", written back in that form.
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool old = size >= 2 && data[0] == 0x09 && (data[1] == 0x00 || data[1] == 0x02 || data[1] == 0x04);
    const bool biff5 = size >= 6 && data[0] == 0x09 && data[1] == 0x08 && data[4] == 0x00 && data[5] == 0x05;
    QByteArray image = stream;
    if (!old) {
        TCompoundFile file;
        file.Root().AddStream(biff5 ? QStringLiteral("Book") : QStringLiteral("Workbook"), stream);
        image = file.SaveToBytes();
    }
    TXc12ClassFactory factory;
    TXc12Manager manager(factory);
    manager.CreateData();
    TBIFF5 root(manager);
    try {
        root.ReadFromStream(image);
        (void)root.WriteToStream();
    } catch (const Exception&) {
    }
    return 0;
}
