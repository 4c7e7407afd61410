/*
 * Turns UTF-16 text into the bytes of an output encoding chosen by name. WriterEncodingFromName
 * gives the encoding, and AppendWriterText picks the conversion and adds its bytes behind those
 * already in the buffer. The byte order mark comes only from WriterEncodingBom, so a caller that
 * wants one has to write it ahead of the text.
 */
#include "framework/engine/UWriterEncoding.h"

#include <cstring>

#include "common/src/base/UException.h"
#include "platform/UAnsiCodePage.h"

TWriterEncoding WriterEncodingFromName(const QString& name) {
    static const struct {
        const char* Name;
        TWriterEncoding Encoding;
    } names[] = {{"ANSI", TWriterEncoding::Ansi},
                 {"UTF-8", TWriterEncoding::Utf8},
                 {"UTF-8 + BOM", TWriterEncoding::Utf8Bom},
                 {"Unicode", TWriterEncoding::Utf16LE},
                 {"Unicode Big Endian", TWriterEncoding::Utf16BE}};
    // The whole name has to match, apart from case; anything else raises instead of falling back
    // to a default.
    for (const auto& n : names)
        if (name.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0)
            return n.Encoding;
    throw Exception(QStringLiteral("Unknown encoding name \"") + name + QStringLiteral("\""));
}

QByteArray WriterEncodingBom(TWriterEncoding encoding) {
    switch (encoding) {
    case TWriterEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF", 3);
    case TWriterEncoding::Utf16LE: return QByteArray("\xFF\xFE", 2);
    case TWriterEncoding::Utf16BE: return QByteArray("\xFE\xFF", 2);
    // ANSI and plain UTF-8 have no mark and give an empty array.
    default: return {};
    }
}

// ASCII runs are copied byte by byte.
char* EncodeUtf8(QStringView text, char* out) {
    // out must have room for 3 bytes per UTF-16 unit. No terminating zero is written; the returned
    // pointer, just behind the last byte, gives the length.
    auto* d = reinterpret_cast<unsigned char*>(out);
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        // Four ASCII units at a time where the text allows.
        quint64 four;
        // The mask covers the same bits in each 16-bit unit, so the result is zero only when all
        // four are below 0x80, whatever the machine's byte order. The memcpy reads them without
        // needing 8-byte alignment.
        if (end - p >= 4 && (std::memcpy(&four, p, 8), (four & 0xFF80FF80FF80FF80ULL) == 0)) {
            for (int i = 0; i < 4; ++i)
                *d++ = static_cast<unsigned char>(p[i]);
            p += 4;
            continue;
        }
        const char16_t u = *p++;
        if (u < 0x80) {
            *d++ = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            *d++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *d++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *d++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *d++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            // The units D83D DE00 make U+1F600 and give F0 9F 98 80: four bytes for two units,
            // within the room of six.
            const char32_t cp = QChar::surrogateToUcs4(u, *p++);
            *d++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            *d++ = '?';  // a lone surrogate
        }
    }
    return reinterpret_cast<char*>(d);
}

namespace {

void AppendUtf8(QStringView text, QByteArray& out) {
    const qsizetype start = out.size();
    out.resize(start + text.size() * 3);  // at most 3 bytes per UTF-16 unit
    // Cuts the buffer to what was written, counted from its beginning so that earlier bytes stay:
    // with 10 bytes present, "é" grows it to 13 and leaves 12.
    out.resize(EncodeUtf8(text, out.data() + start) - out.data());
}

void AppendUtf16(QStringView text, bool big, QByteArray& out) {
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    char* d = out.data() + start;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Shifting makes the order independent of the machine: U+20AC goes out as 20 AC in big
        // endian and AC 20 in little endian.
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        *d++ = big ? hi : lo;
        *d++ = big ? lo : hi;
    }
}

}  // namespace

// For UTF-8 a surrogate pair must not be split between two calls, as each half would become "?".
void AppendWriterText(TWriterEncoding encoding, QStringView text, QByteArray& out) {
    switch (encoding) {
    case TWriterEncoding::Ansi: out += AnsiCodePage::Encode(text.toString()); return;
    case TWriterEncoding::Utf8:
    case TWriterEncoding::Utf8Bom: AppendUtf8(text, out); return;
    case TWriterEncoding::Utf16LE:
    case TWriterEncoding::Utf16BE: AppendUtf16(text, encoding == TWriterEncoding::Utf16BE, out); return;
    }
}

QByteArray EncodeWriterText(TWriterEncoding encoding, QStringView text) {
    QByteArray bytes;
    AppendWriterText(encoding, text, bytes);
    return bytes;
}
