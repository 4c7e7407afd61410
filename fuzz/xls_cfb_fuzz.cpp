// Compound file reader: header, allocation tables, directory, every stream;
// then the record stream read in place through its runs of sectors, every
// record header and body walked.
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_CompoundFile5.h"
#include "spreadsheet/xls/BIFF_Stream5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        TCompoundFile f;
        f.LoadFromBytes(bytes);
        (void)f.SaveToBytes();
    } catch (const Exception&) {
    }
    try {
        TXLSStream s;
        s.OpenBytes(bytes);
        uint16_t id = 0, length = 0;
        while (s.ReadHeader(id, length)) {
            (void)s.PeekRecordId();
            const QByteArray body = (id & 1) ? s.Read(length, id) : s.ReadBodyView(length, id);
            if (!body.isEmpty() && body.front() == body.back())
                s.Seek(s.Position() - 1);
        }
    } catch (const Exception&) {
    }
    return 0;
}
