// Zip archive reader: directory, local headers, inflating every entry.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSZip5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    try {
        TXLSZipArchive a;
        a.Limits.MaxEntrySize = 64 * 1024 * 1024;
        a.Limits.MaxTotalSize = 256 * 1024 * 1024;
        a.LoadFromStream(b);
        for (int i = 0; i < a.Count(); ++i) {
            try {
                auto s = a.OpenEntry(i);
                char buf[65536];
                while (s->read(buf, sizeof buf) > 0) {
                }
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
