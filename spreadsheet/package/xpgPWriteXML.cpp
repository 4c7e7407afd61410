/*
 * Writes XML to a QIODevice through one byte buffer. Attributes gather, already escaped, in
 * FPending until OpenTag puts them into the next tag, and the public Text waits for EndTag or
 * SimpleTag to write it. FStack holds the open tag names, which supply the end tags and tell Emit
 * when the document element has closed. BeginWrite has to come first, because Out throws without a
 * stream.
 */
#include "spreadsheet/package/xpgPWriteXML.h"

#include "common/src/base/UException.h"
#include "common/src/base/UXmlEscape.h"
#include "spreadsheet/package/xpgPBytes.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPXMLChars.h"

#include <cstdio>
#include <cstring>

namespace {

using xpgbytes::Put;
using xpgxml::AppendUtf8;
using xpgxml::HexValue;

// Seven characters plus the closing null fill buf exactly, since a ushort never needs more than
// four hex digits.
inline void AppendXEscape(QByteArray& out, ushort u) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(u));
    out.append(buf, 7);
}

// Expects the caller to have found '_' at i and checks the other six characters of the seven.
bool IsXEscapeAt(const QString& t, int i) {
    if (i + 6 >= t.size() || t[i + 1] != QLatin1Char('x') || t[i + 6] != QLatin1Char('_'))
        return false;
    for (int k = 2; k < 6; ++k)
        if (HexValue(t[i + k]) < 0)
            return false;
    return true;
}

// Appends t, escaped, to out: ASCII without markup characters is copied as it
// is, the rest of the text from the first other character on is escaped.
void EscapeTo(QByteArray& out, const QString& t, bool attribute) {
    const qsizetype n = t.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(t.constData());
    const qsizetype at = out.size();
    // Room for one byte per character, which the plain case fills exactly; at the first other
    // character the length is cut back to what was copied.
    out.resize(at + n);
    char* p = out.data() + at;
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x20 || u >= 0x80 || u == '&' || u == '<' || u == '>' || u == '"' || u == '\'' || u == '_')
            break;
        p[i] = char(u);
    }
    if (i == n)
        return;
    out.resize(at + i);
    for (; i < n; ++i) {
        const ushort u = s[i];
        if (u < 0x80 && u >= 0x20 && u != '&' && u != '<' && u != '>' && u != '"' && u != '\'' && u != '_') {
            out += char(u);
            continue;
        }
        if (const char* entity = XmlPredefinedEntity(u)) {
            out += entity;
            continue;
        }
        if (u == '_') {
            // Text that already looks like an escape gets its underscore escaped: "_x000D_" goes
            // out as "_x005F_x000D_", so decoding restores the literal text instead of a CR.
            if (!attribute && IsXEscapeAt(t, int(i)))
                out += "_x005F_";
            else
                out += '_';
            continue;
        }
        if (u < 0x20) {
            // XML readers turn a raw tab or line end in an attribute into a blank, so there they
            // go out as character references; in element text they can stand as they are.
            if (u == '\t' || u == '\n') {
                if (attribute)
                    out += u == '\t' ? "&#9;" : "&#10;";
                else
                    out += char(u);
            } else if (u == '\r' && attribute) {
                out += "&#13;";
            } else {
                // This includes CR in element text, which a reader would otherwise change to LF.
                AppendXEscape(out, u);
            }
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const uint32_t cp = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
            continue;
        }
        // XML 1.0 allows neither U+FFFE nor U+FFFF as a character.
        if (u >= 0xFFFE) {
            AppendXEscape(out, u);
            continue;
        }
        AppendUtf8(out, u);
    }
}

QByteArray Escape(const QString& t, bool attribute) {
    QByteArray out;
    EscapeTo(out, t, attribute);
    return out;
}

}  // namespace

QByteArray TXpgWriteXML::EscapeText(const QString& text) { return Escape(text, false); }
QByteArray TXpgWriteXML::EscapeAttribute(const QString& text) { return Escape(text, true); }
void TXpgWriteXML::AppendText(QByteArray& to, const QString& text) { EscapeTo(to, text, false); }

void TXpgWriteXML::WriteRaw(const char* bytes, qsizetype n) {
    Put(FBuffer, bytes, n);
    Emit();
}

void TXpgWriteXML::Out(const QByteArray& bytes) {
    if (!FStream)
        throw Exception(QStringLiteral("XML writer has no stream"));
    // A short write counts as a failure as well, since the output would have a gap.
    if (FStream->write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Can not write XML: %1").arg(FStream->errorString()));
}

// Tags gather in one buffer that goes to the stream when it is large and
// whenever the document element has closed.
void TXpgWriteXML::Emit() {
    if (FBuffer.size() < FlushSize && !FStack.IsEmpty())
        return;
    Out(FBuffer);
    // Unlike clear, resize(0) keeps the allocated block for the next tags.
    FBuffer.resize(0);
}

// Names are not escaped, so the caller must pass valid XML names. One non-ASCII character sends
// the whole name through toUtf8.
void TXpgWriteXML::AppendName(QByteArray& to, const QString& name) {
    for (QChar ch : name)
        if (ch.unicode() >= 0x80) {
            to += name.toUtf8();
            return;
        }
    const qsizetype at = to.size();
    to.resize(at + name.size());
    char* p = to.data() + at;
    for (QChar ch : name)
        *p++ = char(ch.unicode());
}

void TXpgWriteXML::BeginWrite(QIODevice& stream) {
    // The stream is only pointed to and must outlive the writing.
    FStream = &stream;
    FPending.resize(0);
    FStack.Clear();
    Text.clear();
    FBuffer.resize(0);
    FBuffer.reserve(FlushSize + 4096);
    FBuffer += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";
    Emit();
}

// The blank after each value separates it from the next one and also stays before the tag's end.
void TXpgWriteXML::AddAttribute(const QString& name, const QString& value) {
    AppendName(FPending, name);
    Put(FPending, "=\"");
    EscapeTo(FPending, value, true);
    Put(FPending, "\" ");
}

// Nothing is escaped or added: the text needs its own quotes, and a trailing blank if more
// attributes follow.
void TXpgWriteXML::AddRawAttributes(const QString& text) { FPending += text.toUtf8(); }

void TXpgWriteXML::OpenTag(const QString& name) {
    FBuffer += '<';
    AppendName(FBuffer, name);
    if (!FPending.isEmpty()) {
        FBuffer += ' ';
        Put(FBuffer, FPending);
        FPending.resize(0);
    }
}

void TXpgWriteXML::BeginTag(const QString& name) {
    OpenTag(name);
    Put(FBuffer, ">\r");
    // Pushed before Emit, which would take an empty stack for a finished document and flush at
    // once.
    FStack.Push(name);
    Emit();
}

void TXpgWriteXML::EndTag() {
    if (FStack.IsEmpty())
        throw Exception(QStringLiteral("Empty stack"));
    if (!Text.isEmpty()) {
        EscapeTo(FBuffer, Text, false);
        Text.clear();
    }
    Put(FBuffer, "</");
    AppendName(FBuffer, FStack.Pop());
    Put(FBuffer, ">\r");
    // Attributes added but never used by a tag are dropped here, so they can't slip into the next
    // one.
    FPending.resize(0);
    Emit();
}

void TXpgWriteXML::SimpleTag(const QString& name) {
    if (!Text.isEmpty()) {
        // Text is emptied before the element is written, so the next tag does not repeat it.
        const QString t = Text;
        Text.clear();
        WriteTextTag(name, t);
        return;
    }
    OpenTag(name);
    Put(FBuffer, "/>\r");
    Emit();
}

// No line end follows the start tag, as it would become part of the text.
void TXpgWriteXML::WriteTextTag(const QString& name, const QString& text) {
    OpenTag(name);
    FBuffer += '>';
    EscapeTo(FBuffer, text, false);
    Put(FBuffer, "</");
    AppendName(FBuffer, name);
    Put(FBuffer, ">\r");
    Emit();
}

// Does not touch FPending: waiting attributes stay for the next tag that goes through OpenTag.
void TXpgWriteXML::WriteEmptyTag(const QString& name) {
    FBuffer += '<';
    AppendName(FBuffer, name);
    Put(FBuffer, "/>\r");
    Emit();
}
