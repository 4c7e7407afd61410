// A sheet's drawing part: read into the drawing document, a one-cell and a
// two-cell picture placed beside its anchors, written, and the result read
// again (which must succeed, with the same pictures in each group).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/src/base/UException.h"
#include "spreadsheet/model/Xc12Drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TXPGDocXLSXDrawing doc;
    try {
        doc.LoadFromBytes(bytes, QStringLiteral("fuzz"));
    } catch (const Exception&) {
        return 0;
    }
    TXc12Picture p;
    p.Data = "x";
    p.Extension = QStringLiteral("png");
    p.Name = QStringLiteral("<\"&>");
    doc.AddPicture(p);
    p.TwoCell = true;
    p.SizeWithCells = true;
    p.Col2 = 3;
    p.Row2 = 4;
    doc.AddPicture(p);
    if (doc.Count() > 0)
        doc.Items(0).From.Row += 1;
    const QByteArray saved = doc.SaveToBytes([](const TXc12Picture&, int) { return QStringLiteral("rId1"); });
    TXPGDocXLSXDrawing again;
    try {
        again.LoadFromBytes(saved, QStringLiteral("saved"));
    } catch (const Exception&) {
        // A part read whole must write back as a part that reads.
        std::abort();
    }
    if (again.Count() != doc.Count())
        std::abort();
    // A group's pictures are read again from the group written back whole.
    for (int i = 0; i < doc.Count(); ++i)
        if (again.Items(i).GroupPictures.size() != doc.Items(i).GroupPictures.size())
            std::abort();
    return 0;
}
