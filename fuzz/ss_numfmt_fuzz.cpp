// Number format codes come from workbook files: parse any code and format a
// few values under it; only our Exception may leave.
#include "spreadsheet/model/ExcelMask.h"
#include "common/src/base/UException.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    double value;
    std::memcpy(&value, data, 8);
    const QString code = QString::fromUtf8(reinterpret_cast<const char*>(data + 8), static_cast<qsizetype>(size - 8));
    try {
        TExcelMask mask;
        mask.SetDate1904((data[0] & 1) != 0);
        mask.SetMask(code);
        const double values[] = {value, 0, -1.5, 45000.75, 1e300, -1e-300};
        for (double v : values)
            mask.FormatNumber(v);
    } catch (const Exception&) {
    }
    return 0;
}
