// BIFF reader: the record stream of a workbook (wrapped in a compound file) into
// the workbook model, then written again.
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCompoundFile file;
    file.Root().AddStream(QStringLiteral("Workbook"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray image = file.SaveToBytes();
    TXc12ClassFactory factory;
    TXc12Manager manager(factory);
    manager.CreateData();
    TBIFF5 root(manager);
    try {
        root.ReadFromBytes(image);
        (void)root.WriteToBytes();
    } catch (const Exception&) {
    }
    return 0;
}
