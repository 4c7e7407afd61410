// libFuzzer target of what the maker's server answers: the version text of the
// update check and the stored check date, compared and read without a crash,
// and the comparison a strict order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "framework/core/UExceptionReport.h"
#include "framework/core/UUpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype half = text.size() / 2;
    const QString a = text.left(half);
    const QString b = text.mid(half);
    if (TUpdateCheck::IsNewer(a, b) && TUpdateCheck::IsNewer(b, a))
        abort();
    if (TUpdateCheck::IsNewer(text, text))
        abort();
    (void)TUpdateCheck::ParseCheckDate(text);
    (void)ExceptionReport::ReplyDocument(text);
    (void)ExceptionReport::IsOpenableLink(text);
    return 0;
}
