#pragma once
// Record framing of the binary workbook parts: a record id and a body length,
// each in 7-bit groups with a continuation bit (id at most two bytes, length
// at most four), then the body. Every read is checked against the record and
// the part; a fault raises an Exception naming the file, part and offset.
#include <QByteArray>
#include <QString>
#include <cstdint>

// Where the bytes came from, for messages.
struct TXLSBPlace {
    QString File;
    QString Part;
};

// One record's body with a read position.
class TXLSBRecord {
public:
    TXLSBRecord(const TXLSBPlace& place, const char* body, uint32_t size, int64_t offset, uint32_t id)
        : FPlace(place), FBody(body), FSize(size), FOffset(offset), FId(id) {}

    uint32_t Id() const { return FId; }
    uint32_t Size() const { return FSize; }
    int64_t Offset() const { return FOffset; }  // of the record's first byte in the part
    uint32_t Remaining() const { return FSize - FPos; }

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    double F64();
    void Skip(uint32_t bytes);
    // A count of UTF-16 units, then the units; the count must fit the record.
    QString WideString();
    // As WideString; the count 0xFFFFFFFF stands for no string.
    QString NullableWideString();

    [[noreturn]] void Fail(const QString& what) const;

private:
    void Need(uint32_t bytes) const;

    const TXLSBPlace& FPlace;
    const char* FBody;
    uint32_t FSize;
    uint32_t FPos = 0;
    int64_t FOffset;
    uint32_t FId;
};

// Walks the records of one part held in memory.
class TXLSBRecordReader {
public:
    static constexpr uint32_t MaxRecordSize = (1u << 28) - 1;  // four 7-bit groups

    TXLSBRecordReader(const QByteArray& bytes, TXLSBPlace place) : FBytes(bytes), FPlace(std::move(place)) {}

    bool AtEnd() const { return FPos >= FBytes.size(); }
    // The next record; call only when not AtEnd.
    TXLSBRecord Next();
    const TXLSBPlace& Place() const { return FPlace; }
    [[noreturn]] void Fail(int64_t offset, const QString& what) const;

private:
    const QByteArray& FBytes;
    TXLSBPlace FPlace;
    qsizetype FPos = 0;
};

// The message of a fault in a part: the file, the part, the offset and what.
QString XLSBFaultText(const TXLSBPlace& place, int64_t offset, const QString& what);
