// libFuzzer target of the JSON value library: the parser with both duplicate
// rules and the whole-text check, and the writer's round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = BytesToText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        const auto all = TqlJSONValue::ParseString(text, TqlJSONDuplicates::KeepAll);
        if (all)
            (void)all->DeepCopy();
    } catch (const Exception&) {
    }
    try {
        const auto value = TqlJSONValue::ParseWholeText(text);
        if (value) {
            // What the writer writes parses back to the same text.
            const QString json = value->ToString();
            const auto again = TqlJSONValue::ParseWholeText(json);
            if (!again || again->ToString() != json)
                abort();
        }
    } catch (const Exception&) {
    }
    return 0;
}
