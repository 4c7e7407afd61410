/*
 * Encrypts and decrypts with DES: each 64-bit block passes an initial permutation, sixteen rounds
 * and a final permutation, using subkeys derived from an 8-byte key. The text functions turn
 * characters into bytes, cut them into groups of 8 and run each group on its own, so equal groups
 * under one key give equal results. The hex functions wrap the text functions. No state is kept
 * between calls.
 */
#include "framework/core/UDesCipher.h"

#include "common/src/base/UException.h"

namespace {

// Bit tables, 1-based positions counted from the most significant bit of the first byte.
constexpr std::uint8_t IP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
                                 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
                                 27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of IP: IP moves bit 58 to place 1, and entry 58 here is 1, which moves it back.
constexpr std::uint8_t FP[64] = {40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
                                 62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
                                 51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48 by using the edge bits of each group of four twice, so neighbouring S-boxes
// share input bits.
constexpr std::uint8_t E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::uint8_t P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Positions 8, 16 and so on up to 64 do not occur, so the lowest bit of each key byte has no
// effect: key bytes 0x60 and 0x61 give the same subkeys.
constexpr std::uint8_t PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                  35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                  46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                  26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                  51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The amounts add up to 28, one full turn of a 28-bit half over the sixteen rounds.
constexpr std::uint8_t Shifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is stored flat as 4 rows of 16 values, which is why Feistel indexes it with row * 16 +
// col.
constexpr std::uint8_t S[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8, 14, 6,  11, 3,  4, 9, 7, 2,  13, 12, 0, 5, 10, 3,  13, 4,  7, 15, 2,  8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0,  14, 7, 11, 10, 4,  13, 1, 5, 8, 12, 6,  9,  3, 2, 15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0, 8, 13, 3,  12, 9, 7, 5, 10, 6, 1, 13, 0,  11, 7, 4, 9, 1,  10, 14, 3, 5, 12, 2,  15, 8, 6,
     1, 4,  11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5,  9, 2, 6,  11, 13, 8, 1, 4, 10, 7,  9,  5, 0, 15, 14, 2,  3, 12},
    {13, 2, 8, 4, 6,  15, 11, 1, 10, 9,  3,  14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7,  4,  12, 5, 6, 11, 0, 14, 9, 2, 7,
     11, 4, 1, 9, 12, 14, 2,  0, 6,  10, 13, 15, 3, 5, 8,  2, 1, 14, 7,  4, 10, 8, 13, 15, 12, 9, 0, 3,  5, 6,  11}};

// Picks the bits of `in` (of width inBits, bit 1 = most significant) named by the table.
std::uint64_t Permute(std::uint64_t in, int inBits, const std::uint8_t* table, int outBits) {
    std::uint64_t out = 0;
    // The first table entry becomes the top bit of the result. Positions count from 1 at the top,
    // so with inBits 64 entry 1 is reached by a shift of 63 and entry 64 by a shift of 0.
    for (int i = 0; i < outBits; ++i)
        out = (out << 1) | ((in >> (inBits - table[i])) & 1u);
    return out;
}

std::uint32_t Feistel(std::uint32_t r, std::uint64_t subkey) {
    const std::uint64_t x = Permute(r, 32, E, 48) ^ subkey;
    std::uint32_t s = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned six = unsigned(x >> (42 - 6 * i)) & 0x3Fu;
        // The outer two bits choose the row and the inner four the column. For six = 011011 the
        // row is 01 = 1 and the column 1101 = 13, so the first box gives S[0][29] = 5.
        const unsigned row = ((six & 0x20u) >> 4) | (six & 1u);
        const unsigned col = (six >> 1) & 0xFu;
        s = (s << 4) | S[i][row * 16 + col];
    }
    return std::uint32_t(Permute(s, 32, P, 32));
}

// Subkeys come out in encryption order; Crypt reads them from the end to decrypt.
std::array<std::uint64_t, 16> RoundKeys(const DesCipher::TBlock& key) {
    std::uint64_t k = 0;
    for (std::uint8_t b : key)
        k = (k << 8) | b;
    const std::uint64_t cd = Permute(k, 64, PC1, 56);
    std::uint32_t c = std::uint32_t(cd >> 28) & 0x0FFFFFFFu, d = std::uint32_t(cd) & 0x0FFFFFFFu;
    std::array<std::uint64_t, 16> keys{};
    for (int i = 0; i < 16; ++i) {
        // Rotates within 28 bits. The mask drops the bits shifted out at the top, which have
        // already come back in at the bottom; left in c they would distort later rounds. Both
        // halves carry over from round to round, so the rotations add up.
        c = ((c << Shifts[i]) | (c >> (28 - Shifts[i]))) & 0x0FFFFFFFu;
        d = ((d << Shifts[i]) | (d >> (28 - Shifts[i]))) & 0x0FFFFFFFu;
        keys[i] = Permute((std::uint64_t(c) << 28) | d, 56, PC2, 48);
    }
    return keys;
}

DesCipher::TBlock Crypt(const DesCipher::TBlock& block, const DesCipher::TBlock& key, bool decrypt) {
    const auto keys = RoundKeys(key);  // derived anew each call: no shared table
    std::uint64_t v = 0;
    for (std::uint8_t b : block)
        v = (v << 8) | b;
    v = Permute(v, 64, IP, 64);
    std::uint32_t l = std::uint32_t(v >> 32), r = std::uint32_t(v);
    for (int i = 0; i < 16; ++i) {
        // The new right half needs the old l and r, so it is computed before either is
        // overwritten.
        const std::uint32_t next = l ^ Feistel(r, keys[decrypt ? 15 - i : i]);
        l = r;
        r = next;
    }
    // The halves are joined with r in front, which undoes the swap of the last round. That is what
    // lets the same loop decrypt when it takes the subkeys in reverse.
    v = Permute((std::uint64_t(r) << 32) | l, 64, FP, 64);
    DesCipher::TBlock out{};
    // Fills from the last byte back, because the lowest byte of v belongs at the end of the block.
    for (int i = 7; i >= 0; --i, v >>= 8)
        out[i] = std::uint8_t(v);
    return out;
}

// Characters after the eighth are ignored, and a character above 0xFF counts by its low byte:
// U+0141 acts like "A" (0x41).
DesCipher::TBlock KeyBlock(const QString& key) {
    DesCipher::TBlock k{};  // shorter keys are padded with zero bytes
    for (int i = 0; i < 8 && i < key.size(); ++i)
        k[i] = std::uint8_t(key.at(i).unicode() & 0xFF);
    return k;
}

}  // namespace

namespace DesCipher {

TBlock EncryptBlock(const TBlock& block, const TBlock& key) { return Crypt(block, key, false); }
TBlock DecryptBlock(const TBlock& block, const TBlock& key) { return Crypt(block, key, true); }

}  // namespace DesCipher

using DesCipher::DecryptBlock;
using DesCipher::EncryptBlock;
using DesCipher::TBlock;

QString DESEncryptText(const QString& text, const QString& key) {
    // DESDecryptText strips trailing zero characters as padding, so one that belonged to the text
    // would be lost on the way back; such a text is refused.
    if (!text.isEmpty() && text.back() == QChar(0))
        throw Exception(QStringLiteral("Error: the last char is NULL char."));
    const TBlock k = KeyBlock(key);
    QString out;
    // Rounds up to whole blocks: 9 characters give (9 + 7) / 8 * 8 = 16. An empty text has no
    // block and gives an empty result.
    out.reserve((text.size() + 7) / 8 * 8);
    for (qsizetype at = 0; at < text.size(); at += 8) {
        TBlock b{};
        for (int i = 0; i < 8 && at + i < text.size(); ++i)
            b[i] = std::uint8_t(text.at(at + i).unicode() & 0xFF);
        for (std::uint8_t c : EncryptBlock(b, k))
            out += QChar(c);
    }
    return out;
}

QString DESDecryptText(const QString& text, const QString& key) {
    const TBlock k = KeyBlock(key);
    QString out;
    for (qsizetype at = 0; at + 8 <= text.size(); at += 8) {
        TBlock b{};
        for (int i = 0; i < 8; ++i)
            b[i] = std::uint8_t(text.at(at + i).unicode() & 0xFF);
        for (std::uint8_t c : DecryptBlock(b, k))
            out += QChar(c);
    }
    // The padded length is not stored anywhere, so the padding is recognised only by its zero
    // characters.
    while (!out.isEmpty() && out.back() == QChar(0))
        out.chop(1);
    return out;
}

QString DESEncryptToHex(const QString& text, const QString& key) {
    static const char digits[] = "0123456789abcdef";
    QString hex;
    // Each character of the encrypted text is one byte, 0 to 255, so two digits hold it
    // completely: 0x3F becomes "3f".
    for (QChar c : DESEncryptText(text, key)) {
        hex += QLatin1Char(digits[(c.unicode() >> 4) & 0xF]);
        hex += QLatin1Char(digits[c.unicode() & 0xF]);
    }
    return hex;
}

QString DESDecryptFromHex(const QString& hex, const QString& key) {
    QString bytes;
    // Each pair gives at most 0xFF, one byte for one character. A pair with a character that is no
    // hex digit raises in HexToInt, before anything is decrypted.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        bytes += QChar(HexToInt(hex.mid(i, 2)));
    return DESDecryptText(bytes, key);
}

// Takes digits of either case from left to right, with no sign or prefix: "1F" gives 1 * 16 + 15 =
// 31. An empty text gives 0.
int HexToInt(const QString& text) {
    int value = 0;
    for (QChar c : text) {
        const ushort u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            throw Exception(QStringLiteral("Error: not a Hex String"));
        value = value * 16 + digit;
    }
    return value;
}
