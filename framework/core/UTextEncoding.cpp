/*
 * Recognises a text file's encoding from its first bytes and decodes raw bytes into QString text.
 * The functions that take a file name read three or four bytes and pass them on with the file size
 * to their OfHead variants, so a caller that already holds the head gets the same answer. The
 * UTF-8 checks and the UTF-8 decoder share Utf8Sequence and therefore agree on what is malformed.
 * ANSI text takes the cheapest route that fits: plain widening, then a cached table, then the code
 * page's own decoder.
 */
#include "framework/core/UTextEncoding.h"

#include <QFile>
#include <cstring>

#include "platform/UAnsiCodePage.h"

QByteArray BomOfHead(const QByteArray& head, qint64 fileSize) {
    if (fileSize < 2)
        return QByteArray();
    if (head.size() >= 3 && head.startsWith("\xEF\xBB\xBF"))
        return head.left(3);
    if (head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE"))
        return head.left(2);
    return QByteArray();
}

QByteArray ReadBom(const QString& fileName) {
    // Unbuffered: three bytes are read, not a buffer's worth.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    return BomOfHead(f.read(3), f.size());
}

// "Ansi" stands for the absence of a mark, so an empty or unopenable file, for which ReadBom
// returns nothing, ends up here as "Ansi" too.
QString BomToEncodingName(const QByteArray& bom) {
    if (bom == QByteArray("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (bom == QByteArray("\xFF\xFE"))
        return QStringLiteral("Unicode");
    if (bom == QByteArray("\xFE\xFF"))
        return QStringLiteral("Unicode Big Endian");
    return QStringLiteral("Ansi");
}

QString GuessUtf16OfHead(const QByteArray& head, qint64 fileSize) {
    // The tests below index up to head[3], so a shorter head has to leave here.
    if (fileSize <= 3 || head.size() < 4)
        return QStringLiteral("UTF-8");
    // Latin text shows a zero in every high byte: "AB" is 00 41 00 42 in big endian and 41 00 42
    // 00 in little endian. Four zero bytes satisfy this first test and count as big endian. UTF-16
    // text whose first two units are both above 0xFF has no such zeros and falls through to
    // "UTF-8".
    if (head[0] == 0 && head[2] == 0)
        return QStringLiteral("Unicode Big Endian");
    if (head[1] == 0 && head[3] == 0)
        return QStringLiteral("Unicode");
    return QStringLiteral("UTF-8");
}

QString GuessUtf16(const QString& fileName) {
    QFile f(fileName);
    // The answer for an unopenable file equals the one for a file without zero bytes, so callers
    // cannot detect a failed open from it.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QStringLiteral("UTF-8");
    return GuessUtf16OfHead(f.read(4), f.size());
}

namespace TextEncoding {

namespace {

// A byte-to-character table of the ANSI code page when it is a single-byte
// code page (each byte one character, alone or in a run), else null. Built
// once per code page name.
const char16_t* AnsiSingleByteTable() {
    thread_local QString checkedName;
    // One table per thread needs no lock. The pointer handed out stays valid on that thread, but
    // its contents are overwritten when the code page name changes.
    thread_local char16_t table[256];
    thread_local bool singleByte = false;
    const QString name = AnsiCodePage::Name();
    if (name != checkedName) {
        char all[256];
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString text = AnsiCodePage::Decode(all, 256);
        singleByte = text.size() == 256;
        // A total of 256 characters does not prove one character per byte, because a merged pair
        // could be offset elsewhere. Each byte must also decode alone to the character it gave
        // within the run.
        for (int i = 0; singleByte && i < 256; ++i) {
            const QString one = AnsiCodePage::Decode(all + i, 1);
            singleByte = one.size() == 1 && one.at(0) == text.at(i);
            table[i] = text.at(i).unicode();
        }
        // Stored last, so that a decode that throws leaves the name unmatched and the next call
        // builds the table again.
        checkedName = name;
    }
    return singleByte ? table : nullptr;
}

// Whether the ANSI code page maps the bytes 0..127 to the same code points.
bool AnsiIsAsciiCompatible() {
    thread_local QString checkedName;
    thread_local bool compatible = false;
    const QString name = AnsiCodePage::Name();
    if (name != checkedName) {
        char bytes[128];
        for (int i = 0; i < 128; ++i)
            bytes[i] = char(i);
        const QString text = AnsiCodePage::Decode(bytes, 128);
        compatible = text.size() == 128;
        for (int i = 0; compatible && i < 128; ++i)
            compatible = text.at(i).unicode() == i;
        checkedName = name;
    }
    return compatible;
}

// Zero-extends each byte, which is correct ASCII decoding only for bytes below 0x80; DecodeAnsi
// checks that first. The unsigned cast keeps a negative char from being sign-extended.
void WidenAscii(const char* data, qsizetype size, QString& out) {
    out.resize(size);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i)
        d[i] = char16_t(static_cast<unsigned char>(data[i]));
}

// Length of the UTF-8 sequence that starts at p (at most n bytes available) and
// its code point; 0 when the sequence is malformed, -1 when it is cut short.
int Utf8Sequence(const unsigned char* p, qsizetype n, char32_t& cp) {
    const unsigned char b = p[0];
    int len;
    char32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        // Reached by the continuation bytes 80..BF, by C0 and C1, which could only begin overlong
        // forms, and by F5..FF, which would exceed U+10FFFF.
        return 0;
    }
    for (int i = 1; i < len; ++i) {
        // Tested byte by byte, so a sequence is reported as cut short only if everything present
        // is well formed: E2 82 at the end of the data gives -1, but E2 41 gives 0.
        if (i >= n)
            return -1;
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 and then to
        // 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
        // Reject overlong forms, surrogates and values above U+10FFFF as early as
        // the second byte allows, so that a cut-short prefix is judged correctly.
        if (i == 1) {
            // In order: E0 below A0 is overlong, ED above 9F is a surrogate, F0 below 90 is
            // overlong, and F4 above 8F lies beyond U+10FFFF.
            if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F) || (b == 0xF0 && p[1] < 0x90) ||
                (b == 0xF4 && p[1] > 0x8F))
                return 0;
        }
    }
    if (cp < min)
        return 0;
    return len;
}

}  // namespace

bool IsAscii(const char* data, qsizetype size) {
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 w;
        // Copying avoids an unaligned read. The mask tests the top bit of all eight bytes at once,
        // so the machine's byte order does not matter.
        std::memcpy(&w, data + i, 8);
        if (w & 0x8080808080808080ULL)
            return false;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

bool IsValidUtf8(const char* data, qsizetype size, bool allowTruncatedEnd) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time where the text allows.
        quint64 eight;
        if (size - i >= 8 && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080ULL) == 0)) {
            i += 8;
            continue;
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const int len = Utf8Sequence(p + i, size - i, cp);
        if (len == -1)
            return allowTruncatedEnd;
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

qsizetype FirstInvalidUtf8(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const int len = Utf8Sequence(p + i, size - i, cp);
        // A sequence cut short by the end counts as invalid here. The index is that of the lead
        // byte, not of the byte that broke it: 41 E2 41 gives 1.
        if (len <= 0)
            return i;
        i += len;
    }
    return size;
}

bool DecodeUtf8(const char* data, qsizetype size, QString& out) {
    out.resize(size);  // never more UTF-16 units than bytes
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0, j = 0;
    while (i < size) {
        // Eight ASCII bytes at a time where the text allows.
        quint64 eight;
        if (size - i >= 8 && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080ULL) == 0)) {
            for (int k = 0; k < 8; ++k)
                d[j + k] = p[i + k];
            i += 8;
            j += 8;
            continue;
        }
        if (p[i] < 0x80) {
            d[j++] = p[i++];
            continue;
        }
        char32_t cp;
        const int len = Utf8Sequence(p + i, size - i, cp);
        if (len <= 0)
            return false;
        i += len;
        // A surrogate pair takes two units for four source bytes, so j never overtakes i and the
        // buffer sized above is large enough.
        if (cp >= 0x10000) {
            d[j++] = QChar::highSurrogate(cp);
            d[j++] = QChar::lowSurrogate(cp);
        } else {
            d[j++] = char16_t(cp);
        }
    }
    if (j != size)
        out.resize(j);
    return true;
}

void DecodeAnsi(const char* data, qsizetype size, QString& out) {
    // Pure ASCII bytes are not enough for the shortcut: the code page must also map 0..127 to
    // themselves, or widening would give other characters than the code page does.
    if (IsAscii(data, size) && AnsiIsAsciiCompatible()) {
        WidenAscii(data, size, out);
        return;
    }
    if (const char16_t* table = AnsiSingleByteTable()) {
        out.resize(size);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = 0; i < size; ++i)
            d[i] = table[static_cast<unsigned char>(data[i])];
        return;
    }
    out = AnsiCodePage::Decode(data, size);
}

void DecodeUtf16(const char* data, qsizetype size, bool bigEndian, QString& out) {
    // An odd last byte is dropped: 5 bytes give 2 units. A byte-order mark is not skipped and
    // would come out as U+FEFF.
    const qsizetype units = size / 2;
    out.resize(units);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (bigEndian) {
        for (qsizetype i = 0; i < units; ++i)
            d[i] = char16_t((p[2 * i] << 8) | p[2 * i + 1]);
    } else {
        for (qsizetype i = 0; i < units; ++i)
            d[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    }
}

}  // namespace TextEncoding
