/*
 * Turns stored bytes into text without losing a leading U+FEFF, and looks for bytes that are not
 * UTF-8. Both forms of FirstInvalidUtf8 run the same forward scan, which skips ASCII in blocks and
 * checks other sequences byte by byte. The functions keep no state between calls, so a caller that
 * scans a stream has to pass the position to go on from.
 */
#include "common/src/base/UTextValue.h"

#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstring>

QString FromUtf8ValueMarked(QByteArrayView bytes) {
    // The rest starts with no mark, so fromUtf8 drops nothing.
    qsizetype marks = 0;
    // The size test comes first so that sliced() stays inside the bytes. For EF BB BF EF BB BF 41
    // marks ends at 2, and the result is two U+FEFF and "A".
    while (bytes.size() - 3 * marks >= 3 && bytes.sliced(3 * marks, 3) == QByteArrayView("\xEF\xBB\xBF", 3))
        ++marks;
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(bytes.sliced(3 * marks));
}

QString FromUtf16LEValue(const void* data, qsizetype units) {
    if (units <= 0)
        return QString();
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(data, units, text.data());
    return text;
}

namespace {

// FirstInvalidUtf8 from byte i on; with cutShort, whether the sequence found
// is well-formed up to the end of the bytes, only too short.
inline qsizetype ScanUtf8(QByteArrayView bytes, qsizetype i, bool* cutShort) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (cutShort)
        *cutShort = false;
    while (i < n) {
        // Thirty-two ASCII bytes at a time, then eight.
        while (i + 32 <= n) {
            uint64_t w[4];
            // Copied into words because b + i may have any alignment. The mask tests the top bit
            // of each byte, so the byte order of the machine does not matter.
            std::memcpy(w, b + i, 32);
            if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL)
                break;
            i += 32;
        }
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, b + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        // lo and hi bound the second byte only. E0 and F0 raise lo to shut out overlong forms, ED
        // lowers hi to shut out surrogates, and F4 lowers it to stop at U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        // Checks just the bytes that are there. E2 82 at the end has len 3 and present 2, and 82
        // fits, so cutShort becomes true; E2 41 returns the same index with cutShort false.
        const int present = int(std::min<qsizetype>(len, n - i));
        for (int k = 1; k < present; ++k) {
            const unsigned char t = b[i + k];
            if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF))
                return i;
        }
        if (present < len) {
            if (cutShort)
                *cutShort = true;
            return i;
        }
        i += len;
    }
    return -1;
}

}  // namespace

qsizetype FirstInvalidUtf8(QByteArrayView bytes) { return ScanUtf8(bytes, 0, nullptr); }

qsizetype FirstInvalidUtf8(QByteArrayView bytes, qsizetype from, bool& cutShort) {
    return ScanUtf8(bytes, from, &cutShort);
}
