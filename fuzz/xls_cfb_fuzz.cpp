// Compound file reader: header, allocation tables, directory, every stream.
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_CompoundFile5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        TCompoundFile f;
        f.LoadFromBytes(bytes);
        (void)f.SaveToBytes();
    } catch (const Exception&) {
    }
    return 0;
}
