/*
 * Puts together the workbook stream of an .xls file record by record, and takes written files
 * apart again for checks. The builder appends each record to one byte array; a sheet entry notes
 * where its position field lies, and the later start of that sheet fills the field in, so the
 * entry must be added before its sheet starts. The finished stream is wrapped in a compound file
 * under the name its version calls for. The reading helpers go the other way, from file bytes to
 * record ids and bodies.
 */
#pragma once
// Record streams of .xls workbooks built by hand, and the records of a written one.
#include "spreadsheet/xls/BIFF_CompoundFile5.h"
#include "spreadsheet/xls/BIFF_Stream5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QByteArray>

#include <utility>
#include <vector>

class TStreamBuilder {
public:
    explicit TStreamBuilder(int version) : FVersion(version) {}
    // The length field has 16 bits and nothing is split into CONTINUE records, so a body must stay
    // within 65535 bytes.
    void Record(uint16_t id, const QByteArray& body) {
        Put16(FData, id);
        Put16(FData, uint16_t(body.size()));
        FData.append(body);
    }
    void Bof(uint16_t type) {
        QByteArray b;
        Put16(b, FVersion == 6 ? 0x0600 : 0x0500);
        Put16(b, type);
        if (FVersion == 6) {
            Put16(b, 6319);
            Put16(b, 1997);
            Put32(b, 0);
            Put32(b, 0x106);
        } else {
            Put16(b, 0);
            Put16(b, 1993);
        }
        Record(0x0809, b);
    }
    // A sheet entry (a worksheet unless the sheet type says otherwise); its BOF
    // position is patched by SheetStarts.
    void BoundSheet(const QByteArray& nameBytes, bool wide, uint8_t type = 0) {
        // Taken before the record is appended: the 4 skips its id and length, so this is where the
        // position field at the start of the body will lie.
        FBoundAt.push_back(int(FData.size()) + 4);
        QByteArray b;
        Put32(b, 0);
        Put8(b, 0);
        Put8(b, type);
        // The count is in characters, not bytes: a wide name of 10 bytes gives 5.
        Put8(b, uint8_t(wide ? nameBytes.size() / 2 : nameBytes.size()));
        if (FVersion == 6)
            Put8(b, wide ? 1 : 0);
        b.append(nameBytes);
        Record(0x0085, b);
    }
    void SheetStarts(int index, uint16_t bofType = 0x0010) {
        const uint32_t at = uint32_t(FData.size());
        // Low byte first: a start at 0x1234 is stored as 34 12 00 00. An index without a sheet
        // entry makes at() throw.
        for (int i = 0; i < 4; ++i)
            FData[FBoundAt.at(size_t(index)) + i] = char((at >> (8 * i)) & 0xFF);
        Bof(bofType);
    }
    void Number(int row, int col, double v) {
        QByteArray b;
        Put16(b, uint16_t(row));
        Put16(b, uint16_t(col));
        Put16(b, 0);
        PutF64(b, v);
        Record(0x0203, b);
    }
    // Bytes as they stand, not a record of their own.
    void Raw(const QByteArray& bytes) { FData.append(bytes); }
    QByteArray File() const {
        TCompoundFile f;
        f.Root().AddStream(FVersion == 6 ? QStringLiteral("Workbook") : QStringLiteral("Book"), FData);
        return f.SaveToBytes();
    }

private:
    int FVersion;
    QByteArray FData;
    std::vector<int> FBoundAt;
};

inline QByteArray Word(uint16_t v) {
    QByteArray b;
    Put16(b, v);
    return b;
}

struct TRecordRead {
    uint16_t Id;
    QByteArray Body;
};
inline std::vector<TRecordRead> WorkbookRecords(const QByteArray& file) {
    TCompoundFile f;
    f.LoadFromBytes(file);
    const TCompoundEntry* e = f.Root().Find(QStringLiteral("Workbook"));
    std::vector<TRecordRead> out;
    if (!e)
        return out;
    const QByteArray& d = e->Data;
    for (qsizetype p = 0; p + 4 <= d.size();) {
        const uint16_t id = uint16_t(uint8_t(d[p]) | (uint8_t(d[p + 1]) << 8));
        const int len = uint8_t(d[p + 2]) | (uint8_t(d[p + 3]) << 8);
        out.push_back({id, d.mid(p + 4, len)});
        p += 4 + len;
    }
    return out;
}
inline int Word16(const QByteArray& b, int at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }

// The records of a written workbook's sheet substream at index: id and body.
inline std::vector<std::pair<uint16_t, QByteArray>> SheetRecords(const QByteArray& file, int index) {
    TXLSStream stream;
    stream.OpenBytes(file);
    std::vector<std::pair<uint16_t, QByteArray>> out;
    int bofs = 0;
    uint16_t id = 0, length = 0;
    while (stream.ReadHeader(id, length)) {
        const QByteArray body = stream.Read(length, id);
        if (id == 0x0809)
            ++bofs;
        // The workbook globals own the first BOF, so index 0 is the substream of the second one;
        // its BOF and EOF are both included.
        if (bofs == index + 2)
            out.emplace_back(id, body);
        if (bofs == index + 2 && id == 0x000A)
            break;
    }
    return out;
}
