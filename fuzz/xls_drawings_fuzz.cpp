// The kept drawing records of an .xls sheet and drawing group: notes, picture
// shapes, the picture store, and the image headers of what it holds; the
// filter arrows read, and replaced by none and by two (the drawing group
// records of the input serving as the group), which must read back. The
// input is a list of records: id and length (16 bits each, little-endian)
// followed by the body.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "spreadsheet/excel/XLSBiffDrawings5.h"
#include "spreadsheet/excel/XLSPicture5.h"
#include "spreadsheet/xls/BIFF_RecordStorage5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBaseRecordStorage records;
    size_t at = 0;
    while (at + 4 <= size) {
        const uint16_t id = uint16_t(data[at] | (data[at + 1] << 8));
        size_t length = size_t(data[at + 2] | (data[at + 3] << 8));
        at += 4;
        length = std::min(length, size - at);
        records.AddRecord(id, QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(length)));
        at += length;
    }
    (void)ReadBiffNotes(records);
    (void)ReadBiffPictures(records);
    for (const TXLSBiffBlip& b : ReadBiffBlips(records))
        (void)ImageInfo(b.Data);
    (void)ImageInfo(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    (void)ReadBiffFilterArrows(records);
    const std::vector<TXLSBiffFilterArrow> two = {{0, 0, false}, {1, 0, true}};
    for (const auto& arrows : {std::vector<TXLSBiffFilterArrow>(), two}) {
        TBaseRecordStorage objects, group;
        for (int i = 0; i < records.Count(); ++i) {
            const TBiffRecord* r = records.GetItems(i);
            (r->Id == 0x00EB ? group : objects).AddRecord(r->Id, r->Body);
        }
        if (SetBiffFilterArrows(objects, group, arrows) && ReadBiffFilterArrows(objects) != arrows)
            std::abort();
    }
    return 0;
}
