#include "framework/engine/UWriterEncoding.h"

#include "framework/core/UException.h"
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
    for (const auto& n : names)
        if (name.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0)
            return n.Encoding;
    throw Exception(QStringLiteral("Unknown encoding name \"") + name + QStringLiteral("\""));
}

QByteArray WriterEncodingBom(TWriterEncoding encoding) {
    switch (encoding) {
    case TWriterEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF", 3);
    case TWriterEncoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case TWriterEncoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    default:
        return {};
    }
}

QByteArray EncodeWriterText(TWriterEncoding encoding, const QString& text) {
    switch (encoding) {
    case TWriterEncoding::Ansi:
        return AnsiCodePage::Encode(text);
    case TWriterEncoding::Utf8:
    case TWriterEncoding::Utf8Bom:
        return text.toUtf8();
    case TWriterEncoding::Utf16LE:
    case TWriterEncoding::Utf16BE: {
        const bool big = encoding == TWriterEncoding::Utf16BE;
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        char* out = bytes.data();
        for (QChar c : text) {
            const char16_t u = c.unicode();
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            *out++ = big ? hi : lo;
            *out++ = big ? lo : hi;
        }
        return bytes;
    }
    }
    return {};
}
