/*
 * Computes the 32-bit xxHash of bytes and, through TextHash, of a text, whose units are hashed in
 * little-endian order so that equal texts hash alike on every platform.
 */
#include "common/src/json/qlXXHash.h"

#include <QtEndian>
#include <cstring>

namespace {
constexpr uint32_t P1 = 2654435761U;
constexpr uint32_t P2 = 2246822519U;
constexpr uint32_t P3 = 3266489917U;
constexpr uint32_t P4 = 668265263U;
constexpr uint32_t P5 = 374761393U;

inline uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t Read32(const unsigned char* p) {
    uint32_t v;
    // Copied instead of read through a cast pointer, because p may be unaligned.
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

inline uint32_t Round(uint32_t acc, uint32_t input) { return Rotl(acc + input * P2, 13) * P1; }
}  // namespace

uint32_t XXHash32(const void* data, size_t length, uint32_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    const unsigned char* end = p + length;
    uint32_t h;
    if (length >= 16) {
        uint32_t v1 = seed + P1 + P2, v2 = seed + P2, v3 = seed, v4 = seed - P1;
        // The last position with 16 whole bytes ahead. For 39 bytes it is 23, so two blocks are
        // mixed and 7 bytes remain: one step of four and three single bytes below.
        const unsigned char* limit = end - 16;
        do {
            v1 = Round(v1, Read32(p));
            v2 = Round(v2, Read32(p + 4));
            v3 = Round(v3, Read32(p + 8));
            v4 = Round(v4, Read32(p + 12));
            p += 16;
        } while (p <= limit);
        h = Rotl(v1, 1) + Rotl(v2, 7) + Rotl(v3, 12) + Rotl(v4, 18);
    } else {
        h = seed + P5;
    }
    h += static_cast<uint32_t>(length);
    while (p + 4 <= end) {
        h = Rotl(h + Read32(p) * P3, 17) * P4;
        p += 4;
    }
    while (p < end) {
        h = Rotl(h + (*p) * P5, 11) * P1;
        ++p;
    }
    h ^= h >> 15;
    h *= P2;
    h ^= h >> 13;
    h *= P3;
    h ^= h >> 16;
    return h;
}

uint32_t TextHash(QStringView text) {
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        return XXHash32(text.constData(), size_t(text.size()) * 2);
    // On a big-endian machine the units are swapped into a temporary array first.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return XXHash32(bytes.constData(), size_t(bytes.size()));
}
