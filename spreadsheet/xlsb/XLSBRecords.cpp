/*
 * Splits the bytes of a workbook part into records and decodes the little-endian fields inside
 * each. The reader's Next checks that a body lies within the part and returns a record that points
 * into those same bytes, so both the bytes and the reader, whose place the record refers to, must
 * outlive it. Field reads only move a record's position forward, so callers take fields in stored
 * order. Faults on either level end in an exception worded by XLSBFaultText.
 */
#include "spreadsheet/xlsb/XLSBRecords.h"

#include "common/src/base/UException.h"

#include <cstring>

QString XLSBFaultText(const TXLSBPlace& place, int64_t offset, const QString& what) {
    return QStringLiteral("Bad binary workbook \"%1\", part \"%2\" at offset %3: %4")
        .arg(place.File, place.Part, QString::number(offset), what);
}

void TXLSBRecord::Fail(const QString& what) const {
    throw Exception(XLSBFaultText(FPlace, FOffset, QStringLiteral("record %1: %2").arg(QString::number(FId), what)));
}

void TXLSBRecord::Need(uint32_t bytes) const {
    // FPos never passes FSize, so this subtraction cannot wrap, while FPos + bytes could.
    if (bytes > FSize - FPos)
        Fail(QStringLiteral("%1 bytes needed at body position %2, the body has %3")
                 .arg(QString::number(bytes), QString::number(FPos), QString::number(FSize)));
}

uint8_t TXLSBRecord::U8() {
    Need(1);
    return uint8_t(FBody[FPos++]);
}

uint16_t TXLSBRecord::U16() {
    Need(2);
    const auto* p = reinterpret_cast<const uint8_t*>(FBody + FPos);
    FPos += 2;
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t TXLSBRecord::U32() {
    Need(4);
    const auto* p = reinterpret_cast<const uint8_t*>(FBody + FPos);
    FPos += 4;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

double TXLSBRecord::F64() {
    Need(8);
    const auto* p = reinterpret_cast<const uint8_t*>(FBody + FPos);
    FPos += 8;
    uint64_t bits = 0;
    // Starting at the last byte puts the least significant one lowest, whatever the byte order of
    // the host.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void TXLSBRecord::Skip(uint32_t bytes) {
    Need(bytes);
    FPos += bytes;
}

QString TXLSBRecord::WideString() {
    const uint32_t count = U32();
    // Halving the bytes left avoids doubling the count, which could wrap: 0x80000000 * 2 is 0 in
    // 32 bits. It also runs before the text is allocated.
    if (count > (FSize - FPos) / 2)
        Fail(QStringLiteral("a string of %1 characters does not fit the %2 bytes left")
                 .arg(QString::number(count), QString::number(FSize - FPos)));
    QString text(qsizetype(count), Qt::Uninitialized);
    const auto* p = reinterpret_cast<const uint8_t*>(FBody + FPos);
    for (uint32_t i = 0; i < count; ++i)
        text[qsizetype(i)] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    FPos += 2 * count;
    return text;
}

QString TXLSBRecord::NullableWideString() {
    Need(4);
    const auto* p = reinterpret_cast<const uint8_t*>(FBody + FPos);
    // Only peeks at the count, since WideString reads it again from the same position.
    if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF) {
        FPos += 4;
        return QString();
    }
    return WideString();
}

void TXLSBRecordReader::Fail(int64_t offset, const QString& what) const {
    throw Exception(XLSBFaultText(FPlace, offset, what));
}

TXLSBRecord TXLSBRecordReader::Next() {
    const qsizetype start = FPos;
    const auto* data = reinterpret_cast<const uint8_t*>(FBytes.constData());
    const qsizetype size = FBytes.size();
    auto byte = [&](const char* what) {
        if (FPos >= size)
            Fail(start, QStringLiteral("the part ends inside a record %1").arg(QLatin1String(what)));
        return data[FPos++];
    };
    // A value in 7-bit groups, each but the last with its high bit set.
    const auto groups = [&](int most, const char* what, const QString& tooLong) {
        // The lowest group comes first: bytes 9C 01 give 0x1C + (1 << 7) = 156, the id rtBundleSh.
        uint32_t v = 0;
        for (int i = 0; i < most; ++i) {
            const uint8_t b = byte(what);
            v |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                break;
            if (i == most - 1)
                Fail(start, tooLong);
        }
        return v;
    };
    const uint32_t id = groups(2, "id", QStringLiteral("a record id longer than two bytes"));
    const uint32_t length = groups(4, "length", QStringLiteral("a record length longer than four bytes"));
    if (length > size - FPos)
        Fail(start, QStringLiteral("record %1 claims %2 bytes, the part has %3 left")
                        .arg(QString::number(id), QString::number(length), QString::number(size - FPos)));
    const char* body = FBytes.constData() + FPos;
    // Moves past the whole body at once, so a caller may ignore a record or leave fields unread.
    FPos += length;
    return TXLSBRecord(FPlace, body, length, start, id);
}
