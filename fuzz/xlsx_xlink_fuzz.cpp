// External link parts: parsed and copied into the model's external link, with
// every relationship id resolved to a target.
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/xlsx/XLSXExternalLink5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        TXPGDocXLink doc;
        doc.LoadFromBytes(bytes);
        TXc12ExternalLink link;
        int warnings = 0;
        doc.CopyTo(
            link, [](const QString& id) { return id; }, [&](const QString&) { ++warnings; });
    } catch (const Exception&) {
    }
    return 0;
}
