#include "spreadsheet/package/xpgPXML.h"

#include <algorithm>
#include <cstring>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "common/src/base/UXmlEscape.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPXMLChars.h"

namespace {

using xpgxml::AppendUtf8;
using xpgxml::HexValue;

constexpr int kReadSize = 65536;
constexpr int kPastEndRead = 4096;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString kXmlnsNamespace = QStringLiteral("http://www.w3.org/2000/xmlns/");

}  // namespace

// ---------------------------------------------------------------- attributes

const TXpgXmlAttribute& TXpgXMLAttributeList::At(int i) const {
    if (i < 0 || i >= FCount)
        throw Exception(QStringLiteral("Index out of range"));
    return FItems[size_t(i)];
}

TXpgXmlAttribute& TXpgXMLAttributeList::NewItem() {
    if (size_t(FCount) >= FItems.size())
        FItems.resize(std::max<size_t>(16, FItems.size() * 2));
    return FItems[size_t(FCount++)];
}

QString TXpgXMLAttributeList::GetAsText(int i) const {
    return At(i).Name + QStringLiteral("=\"") + At(i).Value + QLatin1Char('"');
}

int TXpgXMLAttributeList::IndexOf(const QString& localName, const QString& namespaceURI) const {
    for (int i = 0; i < FCount; ++i)
        if (FItems[size_t(i)].LocalName == localName && FItems[size_t(i)].NamespaceURI == namespaceURI)
            return i;
    return -1;
}

const QString* TXpgXMLAttributeList::Find(const QString& localName, const QString& namespaceURI) const {
    const int i = IndexOf(localName, namespaceURI);
    return i < 0 ? nullptr : &FItems[size_t(i)].Value;
}

void TXpgXMLAttributeList::Add(const QString& name, const QString& value) {
    TXpgXmlAttribute& a = NewItem();
    a.Name = name;
    a.LocalName = XmlStripPrefix(name);
    a.NamespaceURI.clear();
    a.Value = value;
    const QByteArray local = a.LocalName.toUtf8();
    a.HashA = XmlBytesHashA(local.constData(), int(local.size()));
    a.HashB = XmlBytesHashB(local.constData(), int(local.size()));
}

// ---------------------------------------------------------------- reader

TXpgReadXML::TXpgReadXML() = default;

void TXpgReadXML::Fail(const QString& what) const {
    throw Exception(QStringLiteral("%1 (at byte %2)").arg(what).arg(Offset()));
}

bool TXpgReadXML::Fill(int64_t keepFrom) {
    if (FEof || !FStream)
        return false;
    if (FBuf.size() - keepFrom > MaxTokenSize)
        Fail(QStringLiteral("XML token longer than %1 bytes").arg(MaxTokenSize));
    // A block at most of what the stream says is left (all of it for a
    // sequential stream), so that a small part takes a small buffer; past the
    // stated end (a size may be wrong) a small look whether more comes.
    const qint64 size = FStream->size();
    const qint64 left = size - FStream->pos();
    const qint64 want = left > 0 ? std::min<qint64>(left, kReadSize) : size > 0 ? kPastEndRead : kReadSize;
    const qsizetype old = FBuf.size();
    FBuf.resize(old + want);
    const qint64 n = FStream->read(FBuf.data() + old, want);
    FBuf.resize(old + (n > 0 ? n : 0));
    if (n <= 0) {
        FEof = true;
        return false;
    }
    return true;
}

bool TXpgReadXML::Need(int64_t pos) {
    while (pos >= FBuf.size())
        if (!Fill(FTokenStart))
            return false;
    return true;
}

int64_t TXpgReadXML::FindSeq(int64_t from, const char* seq, int n) {
    int64_t p = from;
    for (;;) {
        const char* base = FBuf.constData();
        const int64_t size = FBuf.size();
        while (p + n <= size) {
            const void* hit = std::memchr(base + p, seq[0], size_t(size - p - n + 1));
            if (!hit) {
                p = size - n + 1;
                break;
            }
            p = static_cast<const char*>(hit) - base;
            if (std::memcmp(base + p, seq, size_t(n)) == 0)
                return p;
            ++p;
        }
        if (p < from)
            p = from;
        if (!Fill(FTokenStart))
            return -1;
    }
}

QString TXpgReadXML::GetName() const { return QString::fromUtf8(FBuf.constData() + FLocalStart, FLocalLen); }

QString TXpgReadXML::GetPrefix() const { return QString::fromUtf8(FBuf.constData() + FPrefixStart, FPrefixLen); }

QString TXpgReadXML::GetQName() const {
    if (FPrefixLen == 0)
        return GetName();
    return GetPrefix() + QLatin1Char(':') + GetName();
}

bool TXpgReadXML::NameIs(const char* text) const {
    const size_t n = std::strlen(text);
    return int64_t(n) == FLocalLen && std::memcmp(FBuf.constData() + FLocalStart, text, n) == 0;
}

bool TXpgReadXML::NameIs(const QString& namespaceURI, const char* localName) const {
    return NameIs(localName) && FNamespace == namespaceURI;
}

void TXpgReadXML::SkipElement() { FSkipRequested = true; }

QString TXpgReadXML::GetComment() const { return QString::fromUtf8(FBuf.constData() + FCommentStart, FCommentLen); }

// Whether the text is these bytes, all ASCII.
static bool SameAscii(const QString& text, const char* bytes, int64_t len) {
    if (text.size() != len)
        return false;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.constData());
    for (int64_t i = 0; i < len; ++i)
        if (uchar(bytes[i]) >= 0x80 || t[i] != char16_t(uchar(bytes[i])))
            return false;
    return true;
}

QString TXpgReadXML::Decode(int64_t first, int64_t len, bool attribute) const {
    return XmlDecodeBytes(FBuf.constData() + first, len, attribute);
}

QString XmlDecodeBytes(const char* p, int64_t len, bool attribute) {
    bool plain = true;
    for (int64_t i = 0; i < len; ++i) {
        const char c = p[i];
        if (c == '&' || c == '\r' || (attribute && (c == '\t' || c == '\n'))) {
            plain = false;
            break;
        }
    }
    if (plain)
        return FromUtf8Value(QByteArrayView(p, len));
    QByteArray out;
    out.reserve(len);
    for (int64_t i = 0; i < len; ++i) {
        const char c = p[i];
        if (c == '\r') {
            if (i + 1 < len && p[i + 1] == '\n')
                ++i;
            out += attribute ? ' ' : '\n';
            continue;
        }
        if (attribute && (c == '\t' || c == '\n')) {
            out += ' ';
            continue;
        }
        if (c != '&') {
            out += c;
            continue;
        }
        int64_t semi = -1;
        for (int64_t k = i + 1; k < len && k < i + 12; ++k)
            if (p[k] == ';') {
                semi = k;
                break;
            }
        if (semi < 0) {
            out += c;
            continue;
        }
        const QByteArray name(p + i + 1, semi - i - 1);
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "apos")
            out += '\'';
        else if (name == "quot")
            out += '"';
        else if (name.startsWith('#')) {
            bool ok = false;
            uint32_t cp = 0;
            if (name.size() > 2 && (name[1] == 'x' || name[1] == 'X'))
                cp = name.mid(2).toUInt(&ok, 16);
            else if (name.size() > 1)
                cp = name.mid(1).toUInt(&ok, 10);
            if (!ok) {
                out.append(p + i, semi - i + 1);
                i = semi;
                continue;
            }
            AppendUtf8(out, cp);
        } else {
            // Unknown entity (no DTD is read): kept as written.
            out.append(p + i, semi - i + 1);
        }
        i = semi;
    }
    return FromUtf8Value(out);
}

QString TXpgReadXML::GetText() const {
    if (!FHasText)
        return QString();
    QString s;
    const char* base = FBuf.constData();
    for (qsizetype k = 0; k < FTextCData.size(); ++k) {
        // FText holds (start, length) pairs as int64 values; FTextCData says which are CDATA.
        int64_t start, len;
        std::memcpy(&start, FText.constData() + k * 16, 8);
        std::memcpy(&len, FText.constData() + k * 16 + 8, 8);
        if (FTextCData[k] == '1') {
            QString part = FromUtf8Value(QByteArrayView(base + start, len));
            part.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            part.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            s += part;
        } else {
            s += Decode(start, len, false);
        }
    }
    if (DecodeXEscapes && s.contains(QLatin1String("_x")))
        s = XmlDecodeXEscapes(s);
    return s;
}

QString XmlDecodeXEscapes(const QString& text) {
    QString out;
    out.reserve(text.size());
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        if (text[i] == QLatin1Char('_') && i + 6 < n && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            int v = 0;
            bool ok = true;
            for (int k = 2; k < 6; ++k) {
                const int h = HexValue(text[i + k]);
                if (h < 0) {
                    ok = false;
                    break;
                }
                v = v * 16 + h;
            }
            if (ok) {
                out += QChar(ushort(v));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Decode into a string not shared with anyone, its storage reused for an
// ASCII value without references (most are).
void TXpgReadXML::DecodeAttribute(QString& out, int64_t first, int64_t len) const {
    const char* p = FBuf.constData() + first;
    bool reuse = len > 0 && out.isDetached() && out.capacity() >= len;
    for (int64_t i = 0; reuse && i < len; ++i) {
        const char c = p[i];
        reuse = uchar(c) < 0x80 && c != '&' && c != '\r' && c != '\t' && c != '\n';
    }
    if (!reuse) {
        out = Decode(first, len, true);
        return;
    }
    out.resize(len);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (int64_t i = 0; i < len; ++i)
        d[i] = char16_t(uchar(p[i]));
}

// The tag name at these bytes into prefix and local name, its hashes and
// its namespace.
void TXpgReadXML::SplitTagName(int64_t nameStart, int64_t nameLen) {
    const char* name = FBuf.constData() + nameStart;
    const char* c = nameLen > 0 ? static_cast<const char*>(memrchr(name, ':', size_t(nameLen))) : nullptr;
    const int64_t colon = c ? c - name : -1;
    FPrefixStart = nameStart;
    FPrefixLen = colon < 0 ? 0 : colon;
    FLocalStart = colon < 0 ? nameStart : nameStart + colon + 1;
    FLocalLen = colon < 0 ? nameLen : nameLen - colon - 1;
    FTagHashA = XmlBytesHashA(FBuf.constData() + FLocalStart, int(FLocalLen));
    FTagHashB = XmlBytesHashB(FBuf.constData() + FLocalStart, int(FLocalLen));
    FNamespace = ResolvePrefix(colon < 0 ? QByteArray() : QByteArray(name, colon), true);
}

QString TXpgReadXML::ResolvePrefix(const QByteArray& prefix, bool isElement) const {
    if (prefix.isEmpty() && !isElement)
        return QString();
    if (prefix == "xml")
        return kXmlNamespace;
    if (prefix == "xmlns")
        return kXmlnsNamespace;
    for (auto it = FBindings.rbegin(); it != FBindings.rend(); ++it)
        if (it->Prefix == prefix)
            return it->URI;
    return QString();
}

void TXpgReadXML::ReadTextAfter(int64_t pos) {
    FText.clear();
    FTextCData.clear();
    FHasText = false;
    int64_t p = pos;
    auto addSpan = [&](int64_t start, int64_t len, char kind) {
        if (len <= 0)
            return;
        char raw[16];
        std::memcpy(raw, &start, 8);
        std::memcpy(raw + 8, &len, 8);
        FText.append(raw, 16);
        FTextCData += kind;
        FHasText = true;
    };
    for (;;) {
        const int64_t lt = FindSeq(p, "<", 1);
        if (lt < 0)
            return;  // the caller reports the missing end tag
        addSpan(p, lt - p, '0');
        if (!Need(lt + 8))
            return;
        if (std::memcmp(FBuf.constData() + lt, "<![CDATA[", 9) != 0)
            return;
        const int64_t end = FindSeq(lt + 9, "]]>", 3);
        if (end < 0)
            Fail(QStringLiteral("Unexpected end of file in XML: CDATA section not closed"));
        addSpan(lt + 9, end - lt - 9, '1');
        p = end + 3;
    }
}

int64_t TXpgReadXML::LoadFromStream(QIODevice& stream) {
    FStream = &stream;
    FBuf.clear();
    FEof = false;
    FConsumedBefore = 0;
    FTokenStart = 0;
    FOpen.clear();
    FBindings.clear();
    FSkipDepth = 0;
    FRootSeen = false;
    FAttributes.Clear();
    int64_t pos = 0;
    bool first = true;
    for (;;) {
        if (pos > kReadSize && pos > FBuf.size() / 2) {
            FBuf.remove(0, pos);
            FConsumedBefore += pos;
            pos = 0;
        }
        FTokenStart = pos;
        if (first) {
            if (!Need(3))
                Need(FBuf.size());
            if (FBuf.size() >= 2 &&
                ((uchar(At(0)) == 0xFF && uchar(At(1)) == 0xFE) || (uchar(At(0)) == 0xFE && uchar(At(1)) == 0xFF)))
                Fail(QStringLiteral("Unsupported encoding of xml: \"UTF-16\". Must be utf-8"));
            if (FBuf.size() >= 3 && uchar(At(0)) == 0xEF && uchar(At(1)) == 0xBB && uchar(At(2)) == 0xBF)
                pos = 3;
            first = false;
            continue;
        }
        const int64_t lt = FindSeq(pos, "<", 1);
        if (lt < 0)
            break;
        FTokenStart = lt;
        if (!Need(lt + 1))
            Fail(QStringLiteral("Unexpected end of file in XML"));
        const char c = At(lt + 1);
        if (c == '/')
            ParseEndTag(lt);
        else if (c == '?')
            ParsePI(lt);
        else if (c == '!')
            ParseBang(lt);
        else
            ParseStartTag(lt);
        pos = FTokenStart;  // the parsers leave the position after their token here
    }
    if (!FOpen.empty())
        Fail(QStringLiteral("Unexpected end of file in XML: element <%1> is not closed")
                 .arg(QString::fromUtf8(FOpen.back())));
    const int64_t total = FConsumedBefore + FBuf.size();
    FBuf.clear();
    FBuf.squeeze();
    FStream = nullptr;
    return total;
}

// The end of the tag name from p.
int64_t TXpgReadXML::ScanTagName(int64_t p) {
    for (;;) {
        if (!Need(p))
            Fail(QStringLiteral("Unexpected end of file in XML"));
        const char c = At(p);
        if (IsBlank(c) || c == '>' || c == '/')
            return p;
        if (c == '<' || c == '"' || c == '\'' || c == '=')
            Fail(QStringLiteral("Syntax error in XML: invalid tag name"));
        ++p;
    }
}

// The attributes of the tag from p into FRaw; returns the position past the tag.
int64_t TXpgReadXML::ScanAttributes(int64_t p, int64_t nameStart, int64_t nameLen, bool& empty) {
    FRaw.clear();
    empty = false;
    for (;;) {
        if (!Need(p))
            Fail(QStringLiteral("Unexpected end of file in XML"));
        char c = At(p);
        if (IsBlank(c)) {
            ++p;
            continue;
        }
        if (c == '>')
            return p + 1;
        if (c == '/') {
            if (!Need(p + 1) || At(p + 1) != '>')
                Fail(QStringLiteral("Syntax error in XML: '/' not followed by '>'"));
            empty = true;
            return p + 2;
        }
        const int64_t an = p;
        while (true) {
            if (!Need(p))
                Fail(QStringLiteral("Unexpected end of file in XML"));
            c = At(p);
            if (IsBlank(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\'')
                break;
            ++p;
        }
        const int64_t anLen = p - an;
        while (Need(p) && IsBlank(At(p)))
            ++p;
        if (anLen == 0 || !Need(p) || At(p) != '=')
            Fail(QStringLiteral("Syntax error in XML: attribute without value in <%1>")
                     .arg(QString::fromUtf8(FBuf.constData() + nameStart, nameLen)));
        ++p;
        while (Need(p) && IsBlank(At(p)))
            ++p;
        if (!Need(p))
            Fail(QStringLiteral("Unexpected end of file in XML"));
        const char q = At(p);
        if (q != '"' && q != '\'')
            Fail(QStringLiteral("Syntax error in XML: attribute value not quoted"));
        const char qs[2] = {q, 0};
        const int64_t close = FindSeq(p + 1, qs, 1);
        if (close < 0)
            Fail(QStringLiteral("Unexpected end of file in XML"));
        FRaw.push_back({an, anLen, p + 1, close - p - 1});
        p = close + 1;
    }
}

// The namespace declarations among the tag's attributes, bound at depth.
void TXpgReadXML::BindNamespaces(int depth) {
    for (const TRawAttr& a : FRaw) {
        const char* n = FBuf.constData() + a.NameStart;
        if (a.NameLen >= 5 && std::memcmp(n, "xmlns", 5) == 0 && (a.NameLen == 5 || n[5] == ':')) {
            TBinding b;
            b.Prefix = a.NameLen == 5 ? QByteArray() : QByteArray(n + 6, a.NameLen - 6);
            b.URI = Decode(a.ValueStart, a.ValueLen, true);
            b.Depth = depth;
            FBindings.push_back(std::move(b));
        }
    }
}

// The tag's attributes into the attribute list, their prefixes resolved.
void TXpgReadXML::TakeAttributes() {
    FAttributes.Clear();
    for (const TRawAttr& a : FRaw) {
        TXpgXmlAttribute& x = FAttributes.NewItem();
        const char* n = FBuf.constData() + a.NameStart;
        const char* c = static_cast<const char*>(std::memchr(n, ':', size_t(a.NameLen)));
        const int64_t pl = c ? c - n : 0;
        const char* local = c ? c + 1 : n;
        const int64_t ll = c ? a.NameLen - pl - 1 : a.NameLen;
        // A slot mostly holds the same name tag after tag: kept then.
        if (!SameAscii(x.Name, n, a.NameLen)) {
            x.Name = QString::fromUtf8(n, a.NameLen);
            x.LocalName = c ? QString::fromUtf8(local, ll) : x.Name;
        }
        if (c)
            x.NamespaceURI = ResolvePrefix(QByteArray(n, pl), false);
        else if (!x.NamespaceURI.isNull())
            x.NamespaceURI = QString();
        x.HashA = XmlBytesHashA(local, int(ll));
        x.HashB = XmlBytesHashB(local, int(ll));
        DecodeAttribute(x.Value, a.ValueStart, a.ValueLen);
    }
}

void TXpgReadXML::ParseStartTag(int64_t lt) {
    const int64_t nameStart = lt + 1;
    const int64_t nameEnd = ScanTagName(nameStart);
    const int64_t nameLen = nameEnd - nameStart;
    if (nameLen == 0)
        Fail(QStringLiteral("Syntax error in XML: missing tag name"));
    bool empty = false;
    const int64_t p = ScanAttributes(nameEnd, nameStart, nameLen, empty);
    if (int(FOpen.size()) >= MaxDepth)
        Fail(QStringLiteral("XML nested deeper than %1 elements").arg(MaxDepth));
    if (!empty)
        FOpen.emplace_back(FBuf.constData() + nameStart, nameLen);
    const int depth = int(FOpen.size()) + (empty ? 1 : 0);

    if (FSkipDepth > 0) {
        if (!empty)
            ++FSkipDepth;
        FTokenStart = p;
        return;
    }
    BindNamespaces(depth);
    SplitTagName(nameStart, nameLen);
    TakeAttributes();
    FRootSeen = true;
    if (!empty) {
        ReadTextAfter(p);
    } else {
        FHasText = false;
        FText.clear();
        FTextCData.clear();
    }
    FSkipRequested = false;
    BeginElement();
    const bool skip = FSkipRequested;
    FSkipRequested = false;
    if (empty) {
        if (!skip)
            EndElement();
        while (!FBindings.empty() && FBindings.back().Depth >= depth)
            FBindings.pop_back();
    } else if (skip) {
        FSkipDepth = 1;
    }
    FTokenStart = p;
}

void TXpgReadXML::ParseEndTag(int64_t lt) {
    int64_t p = lt + 2;
    const int64_t nameStart = p;
    for (;;) {
        if (!Need(p))
            Fail(QStringLiteral("Unexpected end of file in XML"));
        const char c = At(p);
        if (IsBlank(c) || c == '>')
            break;
        ++p;
    }
    const int64_t nameLen = p - nameStart;
    while (Need(p) && IsBlank(At(p)))
        ++p;
    if (!Need(p) || At(p) != '>')
        Fail(QStringLiteral("Syntax error in XML: end tag not closed"));
    ++p;
    const QByteArrayView qname(FBuf.constData() + nameStart, nameLen);
    if (FOpen.empty())
        Fail(QStringLiteral("Syntax error in XML: end tag </%1> without start tag").arg(QString::fromUtf8(qname)));
    if (QByteArrayView(FOpen.back()) != qname)
        Fail(QStringLiteral("Syntax error in XML: end tag </%1> does not match <%2>")
                 .arg(QString::fromUtf8(qname), QString::fromUtf8(FOpen.back())));
    const int depth = int(FOpen.size());
    if (FSkipDepth > 0) {
        --FSkipDepth;
    } else {
        SplitTagName(nameStart, nameLen);
        FHasText = false;
        EndElement();
    }
    FOpen.pop_back();
    while (!FBindings.empty() && FBindings.back().Depth >= depth)
        FBindings.pop_back();
    FTokenStart = p;
}

void TXpgReadXML::ParsePI(int64_t lt) {
    const int64_t end = FindSeq(lt + 2, "?>", 2);
    if (end < 0)
        Fail(QStringLiteral("Unexpected end of file in XML"));
    int64_t p = lt + 2;
    const int64_t nameStart = p;
    while (p < end && !IsBlank(At(p)))
        ++p;
    FPrefixStart = nameStart;
    FPrefixLen = 0;
    FLocalStart = nameStart;
    FLocalLen = p - nameStart;
    FCommentStart = p;
    FCommentLen = end - p;
    FTagHashA = XmlBytesHashA(FBuf.constData() + FLocalStart, int(FLocalLen));
    FTagHashB = XmlBytesHashB(FBuf.constData() + FLocalStart, int(FLocalLen));
    FNamespace.clear();
    if (NameIs("xml")) {
        const QByteArray decl(FBuf.constData() + p, end - p);
        const int e = int(decl.indexOf("encoding"));
        if (e >= 0) {
            int k = e + 8;
            while (k < decl.size() && (IsBlank(decl[k]) || decl[k] == '='))
                ++k;
            if (k < decl.size() && (decl[k] == '"' || decl[k] == '\'')) {
                const int close = int(decl.indexOf(decl[k], k + 1));
                if (close > k) {
                    const QByteArray value = decl.mid(k + 1, close - k - 1);
                    const QByteArray low = value.toLower();
                    if (low != "utf-8" && low != "utf8")
                        Fail(QStringLiteral("Unsupported encoding of xml: \"%1\". Must be utf-8")
                                 .arg(QString::fromLatin1(value)));
                }
            }
        }
    }
    FHasText = false;
    if (FSkipDepth == 0)
        ProcessingInstruction();
    FTokenStart = end + 2;
}

void TXpgReadXML::ParseBang(int64_t lt) {
    if (!Need(lt + 3))
        Fail(QStringLiteral("Unexpected end of file in XML"));
    if (At(lt + 2) == '-' && At(lt + 3) == '-') {
        const int64_t end = FindSeq(lt + 4, "-->", 3);
        if (end < 0)
            Fail(QStringLiteral("Unexpected end of file in XML: comment not closed"));
        FCommentStart = lt + 4;
        FCommentLen = end - lt - 4;
        if (FSkipDepth == 0)
            Comment();
        FTokenStart = end + 3;
        return;
    }
    if (Need(lt + 8) && std::memcmp(FBuf.constData() + lt, "<![CDATA[", 9) == 0) {
        // CDATA outside the text right after a start tag: not delivered (mixed content).
        const int64_t end = FindSeq(lt + 9, "]]>", 3);
        if (end < 0)
            Fail(QStringLiteral("Unexpected end of file in XML: CDATA section not closed"));
        FTokenStart = end + 3;
        return;
    }
    // Document type declaration or other markup: skipped, never expanded.
    int64_t p = lt + 2;
    int brackets = 0;
    char quote = 0;
    for (;;) {
        if (!Need(p))
            Fail(QStringLiteral("Unexpected end of file in XML"));
        const char c = At(p);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            break;
        }
        ++p;
    }
    FTokenStart = p + 1;
}
