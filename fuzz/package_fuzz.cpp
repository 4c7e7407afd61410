// Package container: content types, the relationship tree, every part and the
// collection of kept parts, then writing them back.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12FileData5.h"

// Reads the input as a package from memory, then writes the same TXc12FileData out to a second
// buffer. An Exception from the reading or writing steps ends the run normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    try {
        TXc12FileData fd;
        fd.Container.ZipLimits.MaxEntrySize = 64 * 1024 * 1024;
        fd.Container.ZipLimits.MaxTotalSize = 256 * 1024 * 1024;
        fd.ReadPackage(b);
        // Styles that fail to read are skipped here, so the collecting and writing below still
        // run.
        try {
            if (auto s = fd.Container.OpenStyles())
                s->readAll();
        } catch (const Exception&) {
        }
        // Runs before Close, while the container still has its input open.
        fd.CollectSavedParts();
        fd.Container.Close();
        QByteArray out;
        QBuffer o(&out);
        o.open(QIODevice::ReadWrite);
        fd.WritePackage(o);
        fd.Container.AddWorkbook();
        fd.FinishWrite();
    } catch (const Exception&) {
    }
    return 0;
}
