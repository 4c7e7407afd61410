/*
 * Repacks the bit fields of a cell format between the 20-byte BIFF8 and the 16-byte BIFF5 layout.
 * Both directions copy the first 6 bytes unchanged, then pull each field out with Bits and shift
 * it to its place in the other layout. Going to BIFF5 loses detail in line styles and angles, so a
 * round trip need not give back the same body.
 */
#include "spreadsheet/xls/BIFF_XFBiff5.h"

#include "spreadsheet/xls/BIFF_Utils5.h"

#include <cstdint>

namespace {

constexpr int Biff8XFSize = 20, Biff5XFSize = 16;

// Text direction of BIFF5 (none, stacked, 90 degrees up, 90 degrees down) and BIFF8's angle for it.
constexpr uint8_t Rotations[4] = {0, 255, 90, 180};

uint32_t Bits(uint32_t v, int first, int count) { return (v >> first) & ((1u << count) - 1); }

uint16_t Orientation(uint32_t rotation) {
    // Angles other than the four listed fall to 0, so text at 45 degrees becomes unrotated.
    for (uint16_t i = 0; i < 4; ++i)
        if (Rotations[i] == rotation)
            return i;
    return 0;
}

// BIFF5 has the line styles up to hair (7); dashed and dotted heavier lines become medium, thin ones dashed.
uint32_t LineStyle5(uint32_t style) {
    if (style <= 7)
        return style;
    return style == 9 || style == 11 ? 3 : 2;
}

}  // namespace

QByteArray XFBodyToBiff5(const QByteArray& b8) {
    // A body too short for the BIFF8 fields is handed back unchanged.
    if (b8.size() < Biff8XFSize)
        return b8;
    const uint32_t align = uint32_t(BodyU16(b8, 6)), used = uint32_t(BodyU16(b8, 8));
    const uint32_t lines = uint32_t(BodyU16(b8, 10)), sides = uint32_t(BodyU16(b8, 12));
    const uint32_t more = BodyU32(b8, 14), fill = uint32_t(BodyU16(b8, 18));
    QByteArray b = b8.left(6);
    Put16(b, uint16_t((align & 0xFF) | (Orientation(Bits(align, 8, 8)) << 8) | (used & 0xFC00)));
    // The bottom border shares this word with the fill, its style at bit 22 and its colour at bit
    // 25; the other three sides go into the next word.
    Put32(b, Bits(fill, 0, 7) | (Bits(fill, 7, 7) << 7) | (Bits(more, 26, 6) << 16) |
                 (LineStyle5(Bits(lines, 12, 4)) << 22) | (Bits(more, 7, 7) << 25));
    Put32(b, LineStyle5(Bits(lines, 8, 4)) | (LineStyle5(Bits(lines, 0, 4)) << 3) |
                 (LineStyle5(Bits(lines, 4, 4)) << 6) | (Bits(more, 0, 7) << 9) | (Bits(sides, 0, 7) << 16) |
                 (Bits(sides, 7, 7) << 23));
    return b;
}

QByteArray XFBodyToBiff8(const QByteArray& b5) {
    if (b5.size() != Biff5XFSize)
        return QByteArray();
    const uint32_t align = uint32_t(BodyU16(b5, 6)), fills = BodyU32(b5, 8), borders = BodyU32(b5, 12);
    QByteArray b = b5.left(6);
    Put16(b, uint16_t((align & 0xFF) | (uint32_t(Rotations[Bits(align, 8, 2)]) << 8)));
    Put16(b, uint16_t(align & 0xFC00));
    Put16(b, uint16_t(Bits(borders, 3, 3) | (Bits(borders, 6, 3) << 4) | (Bits(borders, 0, 3) << 8) |
                      (Bits(fills, 22, 3) << 12)));
    Put16(b, uint16_t(Bits(borders, 16, 7) | (Bits(borders, 23, 7) << 7)));
    Put32(b, Bits(borders, 9, 7) | (Bits(fills, 25, 7) << 7) | (Bits(fills, 16, 6) << 26));
    Put16(b, uint16_t(Bits(fills, 0, 7) | (Bits(fills, 7, 7) << 7)));
    return b;
}
