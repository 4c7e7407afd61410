// Reads arbitrary bytes as a delimited file twice, one line at a time and with
// its records split ahead on threads in tiny blocks: values, errors and
// positions must be the same. The second byte may name a character set that a
// server declared for the file (read strictly when no byte-order mark decides).
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "common/src/base/UException.h"
#include "formats/txt/UTxtReader.h"
#include "framework/core/UBlockTextReader.h"

namespace {

QStringList ReadAll(const QString& path, QChar delimiter, qint64 block) {
    QStringList out;
    TTxtReader r;
    r.SetDelimiter(delimiter);
    r.SetHeader(true);
    r.SetReadAhead(block > 0);
    r.SetReadAheadSizes(1, block, 2);
    try {
        r.InitFile(path);  // raises for an empty file
        r.Open();
        r.GotoIndex(0);
        while (r.HasMore()) {
            try {
                r.Next();
            } catch (const Exception& e) {
                out << QStringLiteral("error ") + e.Message();
            }
            out << r.GetPositionText() + QStringLiteral(": ") + r.Fields().join(QChar(0x1F));
        }
    } catch (const Exception& e) {
        out << QStringLiteral("failed ") + e.Message();
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1 << 16)
        return 0;
    static const char* const charsets[] = {"utf-8",        "utf-16",   "utf-16be", "shift_jis", "euc-jp",
                                           "iso-2022-jp",  "us-ascii", "euc-kr",   "gbk",       "gb18030",
                                           "windows-1252", "utf-7",    "utf-32"};
    constexpr size_t kCharsets = sizeof charsets / sizeof charsets[0];
    static const QString path = QDir::tempPath() + QStringLiteral("/txt_read_ahead_fuzz_") +
                                QString::number(::getpid()) + QStringLiteral(".csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data + 2), qint64(size - 2));
    file.close();
    // Half of the inputs declare no character set.
    const size_t declared = data[1] % (2 * kCharsets);
    TBlockTextReader::SetDeclaredCharset(path, declared < kCharsets ? QLatin1String(charsets[declared]) : QString());
    const QChar delimiter = data[0] & 1 ? u';' : u',';
    const qint64 block = 1 + (data[0] >> 1) % 32;
    if (ReadAll(path, delimiter, 0) != ReadAll(path, delimiter, block))
        std::abort();
    return 0;
}
