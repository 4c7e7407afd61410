// Zip archive reader: directory, local headers, inflating every entry, by name
// through the archive interface as the package container reads them, and by
// entry as the workbook component reads its template.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSPackageZip5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    try {
        TXLSZipArchiveIntfXLS zip;
        zip.Archive().Limits.MaxEntrySize = 64 * 1024 * 1024;
        zip.Archive().Limits.MaxTotalSize = 256 * 1024 * 1024;
        zip.OpenRead(b);
        for (int i = 0; i < zip.GetCount(); ++i) {
            try {
                char buf[65536];
                if (i % 2 == 0) {
                    auto s = zip.OpenEntry(zip.EntryName(i));
                    while (s->read(buf, sizeof buf) > 0) {
                    }
                } else {
                    TXLSZipFile& entry = *zip.Archive().GetItems(i);
                    entry.OpenRead();
                    while (entry.Read(buf, sizeof buf) > 0) {
                    }
                    entry.CloseRead();
                }
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
