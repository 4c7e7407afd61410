// libFuzzer target of the SQL script splitter and the stored-password reader:
// statements never hold text outside the script, and a stored password either
// decrypts or raises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/src/base/UException.h"
#include "framework/core/UCryptUtil.h"
#include "sql/UDBScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype total = 0;
    for (const QString& statement : TDBScript::SplitStatements(text)) {
        if (statement.isEmpty())
            abort();
        total += statement.size();
    }
    if (total > text.size())
        abort();
    try {
        (void)DecryptPassword(text.left(256));
    } catch (const Exception&) {
    }
    return 0;
}
