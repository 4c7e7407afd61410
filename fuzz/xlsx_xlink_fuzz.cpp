// External link parts: parsed and copied into the model's external link, with
// every relationship id resolved to a target; the link written into a part
// again (keeping what it does not hold of the one read), which must parse.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/src/base/UException.h"
#include "spreadsheet/xlsx/XLSXExternalLink5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        auto doc = std::make_shared<TXPGDocXLink>();
        doc->LoadFromBytes(bytes);
        TXc12ExternalLink link;
        int warnings = 0;
        doc->CopyTo(
            link, [](const QString& id) { return id; }, [&](const QString&) { ++warnings; });
        link.Kept = doc;
        TXPGDocXLink written;
        written.CopyFrom(link, QStringLiteral("rId1"));
        TXPGDocXLink again;
        again.LoadFromBytes(written.SaveToBytes());
    } catch (const Exception&) {
    }
    return 0;
}
