/*
 * Escapes text for XML and HTML and tells which characters XML can hold. Element content and
 * attribute values share one loop that differs only in tab and LF, and the HTML form takes most of
 * its entities from the same table. What FirstNonXmlChar reports is what the XML escaping leaves
 * out, so a caller can detect the loss beforehand.
 */
#include "common/src/base/UXmlEscape.h"

namespace {

QString EscapeXml(QStringView text, bool attribute) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A pair is copied whole, since each half alone fails IsXmlChar and would be dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += text.mid(i, 2);
            ++i;
            continue;
        }
        const char32_t u = c.unicode();
        if (const char* entity = XmlPredefinedEntity(u)) {
            // Entities and CR must be handled before the IsXmlChar test, which accepts them and
            // would copy them unescaped.
            out += QLatin1String(entity);
        } else if (u == '\r') {
            out += QLatin1String("&#13;");
        } else if (attribute && (u == '\t' || u == '\n')) {
            out += QLatin1String(u == '\t' ? "&#9;" : "&#10;");
        } else if (IsXmlChar(u)) {
            out += c;
        }
    }
    return out;
}

}  // namespace

const char* XmlPredefinedEntity(char32_t c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    default: return nullptr;
    }
}

bool IsXmlChar(uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The index counts UTF-16 units: for "a", a surrogate pair and U+0001 it is 3.
qsizetype FirstNonXmlChar(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (!IsXmlChar(c.unicode()))
            return i;
    }
    return -1;
}

QString EscapeXmlText(QStringView text) { return EscapeXml(text, false); }

QString XmlEscapeAttribute(QStringView text) { return EscapeXml(text, true); }

QString HtmlEscape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Tested before the table, which would give "&apos;".
        if (c == QLatin1Char('\''))
            out += QLatin1String("&#39;");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("&#13;");
        else if (const char* entity = XmlPredefinedEntity(c.unicode()))
            out += QLatin1String(entity);
        else
            out += c;
    }
    return out;
}
