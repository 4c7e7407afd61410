// Splits an arbitrary line of valid UTF-8 as bytes and, decoded, as text: a
// line the byte split takes must give the same values and must not be one the
// record builder runs on over the line break. (The byte split may decline more
// lines: those take the general way.)
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/src/base/UException.h"
#include "framework/core/UTextEncoding.h"
#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UUtf8Fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1 << 16)
        return 0;
    static const char delimiters[] = {',', '\t', ' ', ';', '"', '\0'};
    const char delimiter = delimiters[data[0] % sizeof delimiters];
    const char quote = data[1] % 3 == 0 ? '\0' : (data[1] % 3 == 1 ? '"' : '\'');
    if (delimiter == quote)
        return 0;  // the reader keeps such lines off the byte route
    const char* line = reinterpret_cast<const char*>(data + 2);
    const qsizetype length = qsizetype(size - 2);
    QString text;
    if (!TextEncoding::DecodeUtf8(line, length, text) || text.contains(u'\r') || text.contains(u'\n'))
        return 0;  // not one line of UTF-8: the byte route never takes it
    try {
        TUtf8Fields bytes;
        const bool closed = bytes.Split(line, length, delimiter, quote);
        TQuoteScan scan{QChar(char16_t(static_cast<unsigned char>(delimiter))),
                        QChar(char16_t(static_cast<unsigned char>(quote)))};
        scan.Feed(text);
        if (closed && scan.InQuotes())
            std::abort();  // the builder would join the next line
        if (!closed)
            return 0;
        QStringList expected;
        TLineTextParser::Split(text, QChar(char16_t(static_cast<unsigned char>(delimiter))),
                               QChar(char16_t(static_cast<unsigned char>(quote))), expected);
        QStringList got;
        bytes.Decode(got);
        if (got != expected)
            std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
