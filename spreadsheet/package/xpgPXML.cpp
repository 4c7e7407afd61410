/*
 * Reads UTF-8 XML from a stream and reports it through BeginElement, EndElement, Comment and
 * ProcessingInstruction. Parse finds each '<' in a sliding buffer and hands it to the parser for
 * that kind of markup, which leaves the position after its token in FTokenStart. Names, text and
 * comments are kept as offsets into the buffer and become strings on request, so handlers must
 * fetch them during the call. An element's text is collected before BeginElement runs and is gone
 * by EndElement. Errors throw through Fail, and the lenient mode forgives loosely written
 * attributes.
 */
#include "spreadsheet/package/xpgPXML.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "common/src/base/UXmlEscape.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPXMLChars.h"

namespace {

using xpgxml::AppendUtf8;
using xpgxml::HexValue;

// Besides the block size, this is the least amount of consumed input that Parse bothers to remove
// from the buffer.
constexpr int kReadSize = 65536;
constexpr int kPastEndRead = 4096;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The prefixes xml and xmlns are bound to these names by the namespace standard, so ResolvePrefix
// answers them without any declaration.
const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString kXmlnsNamespace = QStringLiteral("http://www.w3.org/2000/xmlns/");

// Whether the text is these bytes, all ASCII.
bool SameAscii(const QString& text, const char* bytes, int64_t len) {
    if (text.size() != len)
        return false;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.constData());
    for (int64_t i = 0; i < len; ++i)
        if (uchar(bytes[i]) >= 0x80 || t[i] != char16_t(uchar(bytes[i])))
            return false;
    return true;
}

bool IsAscii(const char* p, int64_t len) {
    for (int64_t i = 0; i < len; ++i)
        if (uchar(p[i]) >= 0x80)
            return false;
    return true;
}

// Whether an attribute value of these bytes decodes to them as they are: ASCII
// without references, tabs or line ends.
bool IsPlainValue(const char* p, int64_t len) {
    for (int64_t i = 0; i < len; ++i) {
        const char c = p[i];
        if (uchar(c) >= 0x80 || c == '&' || c == '\r' || c == '\t' || c == '\n')
            return false;
    }
    return true;
}

// The strings of this thread's recent short ASCII names and values: a name
// met again shares the string made the first time instead of a new one.
class TAsciiStrings {
public:
    // Callers send longer texts elsewhere, which bounds the character data the table keeps alive
    // to 1024 x 128 UTF-16 units, or 256 KiB per thread.
    static constexpr int64_t kMaxLen = 128;
    // The text of 1..kMaxLen ASCII bytes.
    QString Get(const char* p, int64_t len) {
        QString& s = SlotOf(p, len);
        // Two texts with the same slot simply replace each other. Strings handed out earlier stay
        // intact, because QString shares its data by reference count.
        if (!SameAscii(s, p, len))
            s = QString::fromLatin1(p, len);
        return s;
    }
    // The text of these bytes into out when a recent string is theirs.
    bool Find(const char* p, int64_t len, QString& out) {
        // A miss leaves the slot as it is, unlike Get.
        const QString& s = SlotOf(p, len);
        if (!SameAscii(s, p, len))
            return false;
        out = s;
        return true;
    }

private:
    // Must stay a power of two, because SlotOf masks with kSlots - 1.
    static constexpr size_t kSlots = 1024;
    QString& SlotOf(const char* p, int64_t len) {
        // An FNV-1a hash; its upper half is folded into the lower one, as the mask looks at the
        // low 10 bits only.
        uint32_t h = 2166136261u;
        for (int64_t i = 0; i < len; ++i)
            h = (h ^ uchar(p[i])) * 16777619u;
        return FSlots[(h ^ (h >> 16)) & (kSlots - 1)];
    }
    std::array<QString, kSlots> FSlots;
};

// One table per thread, so lookups need no lock.
thread_local TAsciiStrings tAsciiStrings;

// QString::fromUtf8 of these bytes, shared with an earlier equal one where it can.
QString NameText(const char* p, int64_t len) {
    // The ASCII test matters because Get builds strings as Latin-1, which would misread the bytes
    // of a UTF-8 sequence.
    if (len > 0 && len <= TAsciiStrings::kMaxLen && IsAscii(p, len))
        return tAsciiStrings.Get(p, len);
    return QString::fromUtf8(p, len);
}

}  // namespace

// ---------------------------------------------------------------- attributes

const TXpgXmlAttribute& TXpgXMLAttributeList::At(int i) const {
    // Checked against FCount and not the array's size: the slots beyond it may still hold
    // attributes of earlier tags.
    if (i < 0 || i >= FCount)
        throw Exception(QStringLiteral("Index out of range"));
    return (*FItems)[size_t(i)];
}

QString TXpgXMLAttributeList::GetAsText(int i) const {
    // The value is the decoded one and is not escaped again, so this is not always valid XML.
    return At(i).Name + QStringLiteral("=\"") + At(i).Value + QLatin1Char('"');
}

int TXpgXMLAttributeList::IndexOf(const QString& localName, const QString& namespaceURI) const {
    for (int i = 0; i < FCount; ++i)
        if ((*FItems)[size_t(i)].LocalName == localName && (*FItems)[size_t(i)].NamespaceURI == namespaceURI)
            return i;
    return -1;
}

// The pointer leads into the shared array and is good only until the next tag refills it or Add
// enlarges it.
const QString* TXpgXMLAttributeList::Find(const QString& localName, const QString& namespaceURI) const {
    const int i = IndexOf(localName, namespaceURI);
    return i < 0 ? nullptr : &(*FItems)[size_t(i)].Value;
}

void TXpgXMLAttributeList::SetAttributes(TXpgXmlAttributeArray& array, int count) {
    // The array is shared, not copied, so it must outlive its use here, and Add writes into it.
    FItems = &array;
    FCount = std::clamp(count, 0, int(array.size()));
}

void TXpgXMLAttributeList::Add(const QString& name, const QString& value) {
    // Grows by doubling, from at least 16 slots; this moves the items and ends the life of
    // pointers obtained from Find.
    if (size_t(FCount) >= FItems->size())
        FItems->resize(std::max<size_t>(16, FItems->size() * 2));
    TXpgXmlAttribute& a = (*FItems)[size_t(FCount++)];
    a.Name = name;
    a.LocalName = XmlStripPrefix(name);
    // No prefix is resolved here, so an added attribute is found only with an empty namespace.
    a.NamespaceURI.clear();
    a.Value = value;
    a.Shared = false;
    // Hashed over the UTF-8 bytes of the local name, as TakeAttributes does, so that both sources
    // give equal hashes.
    const QByteArray local = a.LocalName.toUtf8();
    a.HashA = XmlBytesHashA(local.constData(), int(local.size()));
    a.HashB = XmlBytesHashB(local.constData(), int(local.size()));
}

void TXpgXMLAttributeList::AddList(const TXpgXmlAttributeArray& array, int count) {
    // Copied first: the array may be the one the list shares and Add fills.
    const TXpgXmlAttributeArray items(array.begin(), array.begin() + std::clamp(count, 0, int(array.size())));
    for (const TXpgXmlAttribute& a : items)
        Add(a.Name, a.Value);
}

// ---------------------------------------------------------------- reader

TXpgReadXML::TXpgReadXML() = default;

// Never returns, and the callers rely on that: the code after a failed check assumes that the
// check held.
void TXpgReadXML::Fail(const QString& what) const {
    throw Exception(QStringLiteral("%1 (at byte %2)").arg(what).arg(Offset()));
}

// Appends more input to FBuf and returns false once the stream has no more. The buffer may move,
// so pointers into it are void after a call while offsets stay right. That is why the scanners
// work with offsets.
bool TXpgReadXML::Fill(int64_t keepFrom) {
    if (FEof || !FStream)
        return false;
    // Measured from the start of the current token, which must stay in memory whole; this bounds
    // the memory that an unclosed quote or comment can use.
    if (FBuf.size() - keepFrom > MaxTokenSize)
        Fail(QStringLiteral("XML token longer than %1 bytes").arg(MaxTokenSize));
    // A block at most of what the stream says is left (all of it for a
    // sequential stream), so that a small part takes a small buffer; past the
    // stated end (a size may be wrong) a small look whether more comes.
    const qint64 size = FStream->size();
    const qint64 left = size - FStream->pos();
    if (left <= 0 && size > 0) {
        // Read aside: the buffer grows only when more did come.
        char more[kPastEndRead];
        const qint64 n = FStream->read(more, kPastEndRead);
        if (n <= 0) {
            FEof = true;
            return false;
        }
        FBuf.append(more, n);
        return true;
    }
    // With 100000 bytes left, the first call reads 65536 and the next one 34464.
    const qint64 want = left > 0 ? std::min<qint64>(left, kReadSize) : kReadSize;
    const qsizetype old = FBuf.size();
    FBuf.resize(old + want);
    const qint64 n = FStream->read(FBuf.data() + old, want);
    // Cuts off the part of the enlarged buffer that the read did not fill, so that no undefined
    // bytes are parsed.
    FBuf.resize(old + (n > 0 ? n : 0));
    if (n <= 0) {
        FEof = true;
        return false;
    }
    return true;
}

// Makes the byte at index pos available, so At(pos) may be used only after this returned true. It
// can move the buffer.
bool TXpgReadXML::Need(int64_t pos) {
    while (pos >= FBuf.size())
        if (!Fill(FTokenStart))
            return false;
    return true;
}

int64_t TXpgReadXML::FindSeq(int64_t from, const char* seq, int n) {
    int64_t p = from;
    for (;;) {
        // Fetched again in each round because Fill may have moved the buffer.
        const char* base = FBuf.constData();
        const int64_t size = FBuf.size();
        while (p + n <= size) {
            const void* hit = std::memchr(base + p, seq[0], size_t(size - p - n + 1));
            if (!hit) {
                // The last n - 1 bytes are looked at again after the next Fill, as a sequence may
                // be split between two blocks: with "]]>" and 10 bytes, the search resumes at 8.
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

QString TXpgReadXML::GetName() const { return NameText(FBuf.constData() + FLocalStart, FLocalLen); }

QString TXpgReadXML::GetPrefix() const { return NameText(FBuf.constData() + FPrefixStart, FPrefixLen); }

QString TXpgReadXML::GetQName() const {
    if (FPrefixLen == 0)
        return GetName();
    // The prefix, the colon and the local name lie one after another.
    return NameText(FBuf.constData() + FPrefixStart, FLocalStart + FLocalLen - FPrefixStart);
}

// Compares raw bytes, so a handler can test tag names without creating a string for each.
bool TXpgReadXML::NameIs(const char* text) const {
    const size_t n = std::strlen(text);
    return int64_t(n) == FLocalLen && std::memcmp(FBuf.constData() + FLocalStart, text, n) == 0;
}

bool TXpgReadXML::NameIs(const QString& namespaceURI, const char* localName) const {
    // The local name is compared first because it is cheaper and rules out most candidates.
    return NameIs(localName) && FNamespace == namespaceURI;
}

// Only sets a flag. ParseStartTag clears it before BeginElement and looks at it right after, so a
// call has effect only from within BeginElement.
void TXpgReadXML::SkipElement() { FSkipRequested = true; }

QString TXpgReadXML::GetComment() const { return QString::fromUtf8(FBuf.constData() + FCommentStart, FCommentLen); }

QString TXpgReadXML::Decode(int64_t first, int64_t len, bool attribute) const {
    return XmlDecodeBytes(FBuf.constData() + first, len, attribute);
}

// Decode(first, len, true), shared with a recent equal string where it can.
QString TXpgReadXML::AttributeText(int64_t first, int64_t len) const {
    const char* p = FBuf.constData() + first;
    const bool plain = len > 0 && len <= TAsciiStrings::kMaxLen && IsPlainValue(p, len);
    return plain ? tAsciiStrings.Get(p, len) : Decode(first, len, true);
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
    // Most input takes this way, without a second buffer.
    if (plain)
        return FromUtf8Value(QByteArrayView(p, len));
    QByteArray out;
    out.reserve(len);
    for (int64_t i = 0; i < len; ++i) {
        const char c = p[i];
        if (c == '\r') {
            // CR LF counts as a single line end, so it gives one LF in text and one blank in an
            // attribute.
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
        // The semicolon is sought at most 11 bytes ahead, enough for "&#x1F600;". An ampersand
        // without one is kept as a plain character, and the search stays short in text full of
        // them.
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
            // "&#x41;" is parsed as hex 41 and "&#65;" as decimal 65, both giving A. A reference
            // without valid digits is copied unchanged below.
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
        // Goes on behind the semicolon, so output is not decoded twice: "&amp;lt;" gives the text
        // "&lt;" and no less-than sign.
        i = semi;
    }
    return FromUtf8Value(out);
}

QString TXpgReadXML::GetText() const {
    if (!FHasText)
        return QString();
    QString s;
    const char* base = FBuf.constData();
    // There is more than one span when CDATA sections are mixed with ordinary text.
    for (const TTextSpan& span : FText) {
        if (span.CData) {
            // References inside CDATA are literal text, so only the line ends are normalized here.
            QString part = FromUtf8Value(QByteArrayView(base + span.Start, span.Len));
            part.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            part.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            s += part;
        } else {
            s += Decode(span.Start, span.Len, false);
        }
    }
    // The quick search spares most texts the copy that the decoder makes.
    if (DecodeXEscapes && s.contains(QLatin1String("_x")))
        s = XmlDecodeXEscapes(s);
    return s;
}

// Turns "_x000D_" into a CR. Output is not scanned again, so "_x005F_x000D_" gives the literal
// "_x000D_", which undoes the escaping of element text by the writer. Anything that is not four
// hex digits between the marks stays as it is.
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
                // With the loop's own step this passes all seven characters of the escape.
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Decode the value into the slot. An ASCII value without references (most
// are) goes into the slot's own storage when no one shares it; when the
// handlers keep the values, a short one shares a recent equal string.
void TXpgReadXML::DecodeAttribute(TXpgXmlAttribute& x, int64_t first, int64_t len) const {
    QString& out = x.Value;
    const char* p = FBuf.constData() + first;
    const bool plain = len > 0 && IsPlainValue(p, len);
    // Remembered before the flag is reset, as it tells below whether the current string came from
    // the thread's table or was the slot's own.
    const bool fromShared = x.Shared;
    x.Shared = false;
    // Detached means that neither a handler nor the table refers to this string, so writing over
    // it changes nobody else's value. If the capacity suffices, no memory is allocated.
    if (plain && out.isDetached() && out.capacity() >= len) {
        out.resize(len);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (int64_t i = 0; i < len; ++i)
            d[i] = char16_t(uchar(p[i]));
        return;
    }
    // Kept by the handler: a recent equal string shared. A shared string no
    // longer kept is, on a miss, replaced by one of the slot's own, so that a
    // handler that keeps nothing gets back to reusing the slot.
    if (plain && len <= TAsciiStrings::kMaxLen && !out.isDetached()) {
        // The slot's own string is shared, so somebody has kept it; from here on values come from
        // the table.
        if (!fromShared) {
            out = tAsciiStrings.Get(p, len);
            x.Shared = true;
            return;
        }
        if (tAsciiStrings.Find(p, len, out)) {
            x.Shared = true;
            return;
        }
    }
    out = Decode(first, len, true);
}

// The tag name at these bytes into prefix and local name, its hashes and
// its namespace.
void TXpgReadXML::SplitTagName(int64_t nameStart, int64_t nameLen) {
    const char* name = FBuf.constData() + nameStart;
    // For "xdr:from" the colon is at 3, which gives a prefix of 3 bytes and a local name of 4
    // starting at offset 4.
    const char* c = nameLen > 0 ? static_cast<const char*>(memrchr(name, ':', size_t(nameLen))) : nullptr;
    const int64_t colon = c ? c - name : -1;
    FPrefixStart = nameStart;
    FPrefixLen = colon < 0 ? 0 : colon;
    FLocalStart = colon < 0 ? nameStart : nameStart + colon + 1;
    FLocalLen = colon < 0 ? nameLen : nameLen - colon - 1;
    FTagHashA = XmlBytesHashA(FBuf.constData() + FLocalStart, int(FLocalLen));
    FTagHashB = XmlBytesHashB(FBuf.constData() + FLocalStart, int(FLocalLen));
    // Needs the tag's own declarations to be bound already, so BindNamespaces has to run first.
    FNamespace = ResolvePrefix(QByteArrayView(name, colon < 0 ? 0 : colon), true);
}

QString TXpgReadXML::ResolvePrefix(QByteArrayView prefix, bool isElement) const {
    // The default namespace applies to elements only; an attribute without prefix belongs to none.
    if (prefix.isEmpty() && !isElement)
        return QString();
    if (prefix == "xml")
        return kXmlNamespace;
    if (prefix == "xmlns")
        return kXmlnsNamespace;
    // Searched from the newest binding back, so an inner declaration hides an outer one of the
    // same prefix. An undeclared prefix gives an empty namespace and no error.
    for (auto it = FBindings.rbegin(); it != FBindings.rend(); ++it)
        if (QByteArrayView(FPrefixes.constData() + it->PrefixStart, it->PrefixLen) == prefix)
            return it->URI;
    return QString();
}

// Drops the namespace bindings made at depth or deeper.
void TXpgReadXML::PopBindings(int depth) {
    while (!FBindings.empty() && FBindings.back().Depth >= depth) {
        // The prefixes lie one after another in FPrefixes in binding order, so cutting at the
        // start of the last one removes exactly that one.
        FPrefixes.resize(FBindings.back().PrefixStart);
        FBindings.removeLast();
    }
}

QByteArrayView TXpgReadXML::OpenName(qsizetype i) const {
    // FOpen stores only start offsets, and a name ends where the next one starts. With worksheet
    // and sheetData open, FOpen is 0 and 9, and the first name is bytes 0 to 8. The view is good
    // until FOpenNames changes.
    const qsizetype end = i + 1 < FOpen.size() ? FOpen[i + 1] : FOpenNames.size();
    return QByteArrayView(FOpenNames.constData() + FOpen[i], end - FOpen[i]);
}

void TXpgReadXML::ReadTextAfter(int64_t pos) {
    CollectText(pos);
    if (FLenient)
        DropLeadingLineEnds();
}

// The lenient parse skips the CR and LF the text begins with.
void TXpgReadXML::DropLeadingLineEnds() {
    // A span that consisted of line ends only is removed and the next one is examined, until a
    // CDATA section or other text comes first.
    while (!FText.empty() && !FText.front().CData) {
        TTextSpan& span = FText.front();
        while (span.Len > 0 && (At(span.Start) == '\r' || At(span.Start) == '\n')) {
            ++span.Start;
            --span.Len;
        }
        if (span.Len > 0)
            break;
        FText.erase(FText.begin());
    }
    FHasText = !FText.empty();
}

// Gathers the text directly behind a start tag, through any CDATA sections, up to the first other
// markup. Only offsets are recorded, and the position of the main loop does not change.
void TXpgReadXML::CollectText(int64_t pos) {
    FText.clear();
    FHasText = false;
    int64_t p = pos;
    auto addSpan = [&](int64_t start, int64_t len, bool cdata) {
        // Empty pieces are left out, so an element without content, or with an empty CDATA section
        // only, has no text.
        if (len <= 0)
            return;
        FText.append({start, len, cdata});
        FHasText = true;
    };
    for (;;) {
        const int64_t lt = FindSeq(p, "<", 1);
        if (lt < 0)
            return;  // the caller reports the missing end tag
        addSpan(p, lt - p, false);
        // The CDATA opening is 9 bytes long, so the last one needed is at lt + 8. If the input
        // ends earlier there can be no section.
        if (!Need(lt + 8))
            return;
        if (std::memcmp(FBuf.constData() + lt, "<![CDATA[", 9) != 0)
            return;
        const int64_t end = FindSeq(lt + 9, "]]>", 3);
        if (end < 0)
            Fail(QStringLiteral("Unexcpected end of file in XML: CDATA section not closed"));
        addSpan(lt + 9, end - lt - 9, true);
        p = end + 3;
    }
}

int64_t TXpgReadXML::LoadFromStream(QIODevice& stream) {
    FLenient = false;
    return Parse(stream);
}

int64_t TXpgReadXML::LoadFromStreamLenient(QIODevice& stream) {
    FLenient = true;
    return Parse(stream);
}

// Runs the whole document and returns the number of bytes read. The state is reset first, so a
// reader can be used again, even after a parse that ended in an exception.
int64_t TXpgReadXML::Parse(QIODevice& stream) {
    FStream = &stream;
    FBuf.clear();
    FEof = false;
    FConsumedBefore = 0;
    FTokenStart = 0;
    FOpen.clear();
    FOpenNames.clear();
    FBindings.clear();
    FPrefixes.clear();
    FSkipDepth = 0;
    FRootSeen = false;
    FAttributes.Clear();
    int64_t pos = 0;
    bool first = true;
    for (;;) {
        // Consumed input is removed only when it is over 64 KiB and more than half of the buffer,
        // so each move copies less than it frees. It happens here, between tokens, because it
        // shifts every stored offset.
        if (pos > kReadSize && pos > FBuf.size() / 2) {
            FBuf.remove(0, pos);
            FConsumedBefore += pos;
            pos = 0;
        }
        FTokenStart = pos;
        if (first) {
            if (!Need(3))
                Need(FBuf.size());
            // Either UTF-16 byte order mark is refused at once; a UTF-8 mark is stepped over.
            if (FBuf.size() >= 2 &&
                ((uchar(At(0)) == 0xFF && uchar(At(1)) == 0xFE) || (uchar(At(0)) == 0xFE && uchar(At(1)) == 0xFF)))
                Fail(QStringLiteral("Unsupported encoding of xml: \"UTF-16\". Must be utf-8"));
            if (FBuf.size() >= 3 && uchar(At(0)) == 0xEF && uchar(At(1)) == 0xBB && uchar(At(2)) == 0xBF)
                pos = 3;
            first = false;
            continue;
        }
        // Text between two tags is passed over here: what belongs to an element was already
        // collected behind its start tag, and text after a child element is not delivered.
        const int64_t lt = FindSeq(pos, "<", 1);
        if (FOpen.empty() && !FLenient)
            CheckOutsideText(pos, lt < 0 ? FBuf.size() : lt);
        // No further markup means the end of the document, which is correct only if no element is
        // open, as checked after the loop.
        if (lt < 0)
            break;
        FTokenStart = lt;
        if (!Need(lt + 1))
            Fail(QStringLiteral("Unexcpected end of file in XML"));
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
        Fail(QStringLiteral("Unexcpected end of file in XML: element <%1> is not closed")
                 .arg(QString::fromUtf8(OpenName(FOpen.size() - 1))));
    const int64_t total = FConsumedBefore + FBuf.size();
    // Cleared and squeezed to give the memory back, as a reader may live on after the parse.
    FBuf.clear();
    FBuf.squeeze();
    FStream = nullptr;
    return total;
}

// Outside the document element only blanks and line ends may stand between
// the markup; text there is no part of the document.
void TXpgReadXML::CheckOutsideText(int64_t from, int64_t to) {
    int64_t p = from;
    while (p < to && IsBlank(At(p)))
        ++p;
    if (p == to)
        return;
    int64_t end = p;
    // The message quotes at most 40 bytes of one line, which keeps it readable for large stray
    // content.
    while (end < to && end - p < 40 && At(end) != '\r' && At(end) != '\n')
        ++end;
    FTokenStart = p;
    Fail(QStringLiteral("Syntax error in XML: can not find \"<\": text \"%1\" %2 the document element")
             .arg(QString::fromUtf8(FBuf.constData() + p, end - p),
                  FRootSeen ? QStringLiteral("after") : QStringLiteral("before")));
}

// The end of the tag name from p.
int64_t TXpgReadXML::ScanTagName(int64_t p) {
    for (;;) {
        if (!Need(p))
            Fail(QStringLiteral("Unexcpected end of file in XML"));
        const char c = At(p);
        // The slash ends a name so that a self-closing tag without a blank is split properly. An
        // immediate end gives an empty name, which ParseStartTag refuses.
        if (IsBlank(c) || c == '>' || c == '/')
            return p;
        if (c == '<' || c == '"' || c == '\'' || c == '=')
            Fail(QStringLiteral("Syntax error in XML: invalid tag name"));
        ++p;
    }
}

// The attributes of the tag from p into FRaw; returns the position past the tag.
int64_t TXpgReadXML::ScanAttributes(int64_t p, int64_t nameStart, int64_t nameLen, bool& empty) {
    // FRaw holds offsets only; nothing is decoded yet, because the whole tag has to be seen before
    // its namespaces are known.
    FRaw.clear();
    empty = false;
    for (;;) {
        if (!Need(p))
            Fail(QStringLiteral("Unexcpected end of file in XML"));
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
                Fail(QStringLiteral("Unexcpected end of file in XML"));
            c = At(p);
            if (IsBlank(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\'')
                break;
            ++p;
        }
        const int64_t anLen = p - an;
        while (Need(p) && IsBlank(At(p)))
            ++p;
        // In the lenient mode a name without a value is dropped and scanning goes on behind it.
        if (anLen == 0 || !Need(p) || At(p) != '=') {
            if (!FLenient)
                Fail(QStringLiteral("Syntax error in XML: attribute without value in <%1>")
                         .arg(QString::fromUtf8(FBuf.constData() + nameStart, nameLen)));
            // An empty name means that p stands on a character such as a quote or '='. It has to
            // be stepped over, or the loop would stay there for good.
            if (anLen == 0)
                p = SkipLooseAttribute(p);
            continue;
        }
        ++p;
        while (Need(p) && IsBlank(At(p)))
            ++p;
        int64_t valueStart = 0, valueLen = 0;
        p = ScanValue(p, nameStart, nameLen, valueStart, valueLen);
        FRaw.push_back({an, anLen, valueStart, valueLen});
    }
}

// The value of an attribute from p (after its '='); returns the position
// after it. Only the lenient parse takes a value without quotes, which ends
// at a blank, '>' or "/>".
int64_t TXpgReadXML::ScanValue(int64_t p, int64_t nameStart, int64_t nameLen, int64_t& valueStart, int64_t& valueLen) {
    if (!Need(p))
        Fail(QStringLiteral("Unexcpected end of file in XML"));
    const char q = At(p);
    if (q == '"' || q == '\'') {
        const char qs[2] = {q, 0};
        // Only the same kind of quote closes the value, so the other kind may occur in it, and so
        // may '>'.
        const int64_t close = FindSeq(p + 1, qs, 1);
        if (close < 0)
            Fail(QStringLiteral("Unexcpected end of file in XML"));
        valueStart = p + 1;
        valueLen = close - p - 1;
        return close + 1;
    }
    if (!FLenient)
        Fail(QStringLiteral("Syntax error in XML: attribute value not quoted in <%1>")
                 .arg(QString::fromUtf8(FBuf.constData() + nameStart, nameLen)));
    valueStart = p;
    for (;;) {
        if (!Need(p))
            Fail(QStringLiteral("Unexcpected end of file in XML"));
        const char c = At(p);
        // A slash ends the value only right before '>': the value a/b is kept whole, while in
        // x=1/> it is just 1.
        if (IsBlank(c) || c == '>' || (c == '/' && Need(p + 1) && At(p + 1) == '>'))
            break;
        ++p;
    }
    valueLen = p - valueStart;
    return p;
}

// Past a character that starts no attribute name in a loosely written tag:
// a quoted text is passed over whole.
int64_t TXpgReadXML::SkipLooseAttribute(int64_t p) {
    if (!Need(p))
        Fail(QStringLiteral("Unexcpected end of file in XML"));
    const char q = At(p);
    // A new tag opening here means that the current one was never closed, which even the lenient
    // mode does not accept.
    if (q == '<')
        Fail(QStringLiteral("Syntax error in XML: '<' inside a tag"));
    if (q != '"' && q != '\'')
        return p + 1;
    const char qs[2] = {q, 0};
    const int64_t close = FindSeq(p + 1, qs, 1);
    if (close < 0)
        Fail(QStringLiteral("Unexcpected end of file in XML"));
    return close + 1;
}

// The namespace declarations among the tag's attributes, bound at depth.
void TXpgReadXML::BindNamespaces(int depth) {
    for (const TRawAttr& a : FRaw) {
        const char* n = FBuf.constData() + a.NameStart;
        // The sixth byte must be a colon, so that a name which merely begins with xmlns is not
        // taken for a declaration.
        if (a.NameLen >= 5 && std::memcmp(n, "xmlns", 5) == 0 && (a.NameLen == 5 || n[5] == ':')) {
            TBinding b;
            b.PrefixStart = FPrefixes.size();
            // The 6 stands for "xmlns:" with its colon: "xmlns:r" has 7 bytes and leaves a prefix
            // of 1. The default namespace is stored with an empty prefix.
            b.PrefixLen = a.NameLen == 5 ? 0 : a.NameLen - 6;
            FPrefixes.append(n + 6, b.PrefixLen);
            b.URI = AttributeText(a.ValueStart, a.ValueLen);
            b.Depth = depth;
            FBindings.push_back(std::move(b));
        }
    }
}

// The tag's attributes into the attribute list, their prefixes resolved.
void TXpgReadXML::TakeAttributes() {
    // The array only grows and its slots are reused from tag to tag, which lets names and values
    // keep their memory.
    if (size_t(FRaw.size()) > FAttrArray.size())
        FAttrArray.resize(std::max<size_t>(size_t(FRaw.size()), std::max<size_t>(16, FAttrArray.size() * 2)));
    int count = 0;
    for (const TRawAttr& a : FRaw) {
        TXpgXmlAttribute& x = FAttrArray[size_t(count++)];
        const char* n = FBuf.constData() + a.NameStart;
        const char* c = static_cast<const char*>(std::memchr(n, ':', size_t(a.NameLen)));
        const int64_t pl = c ? c - n : 0;
        const char* local = c ? c + 1 : n;
        const int64_t ll = c ? a.NameLen - pl - 1 : a.NameLen;
        // A slot mostly holds the same name tag after tag: kept then.
        if (!SameAscii(x.Name, n, a.NameLen)) {
            x.Name = NameText(n, a.NameLen);
            x.LocalName = c ? NameText(local, ll) : x.Name;
        }
        if (c)
            x.NamespaceURI = ResolvePrefix(QByteArrayView(n, pl), false);
        else if (!x.NamespaceURI.isNull())
            x.NamespaceURI = QString();
        x.HashA = XmlBytesHashA(local, int(ll));
        x.HashB = XmlBytesHashB(local, int(ll));
        DecodeAttribute(x, a.ValueStart, a.ValueLen);
    }
    // Passing the count hides slots left over from an earlier tag with more attributes.
    FAttributes.SetAttributes(FAttrArray, count);
}

void TXpgReadXML::ParseStartTag(int64_t lt) {
    const int64_t nameStart = lt + 1;
    const int64_t nameEnd = ScanTagName(nameStart);
    const int64_t nameLen = nameEnd - nameStart;
    if (nameLen == 0)
        Fail(QStringLiteral("Syntax error in XML: missing tag name"));
    bool empty = false;
    // Scans the complete tag before anything is reported, so no handler sees a tag that turns out
    // to be malformed.
    const int64_t p = ScanAttributes(nameEnd, nameStart, nameLen, empty);
    if (int(FOpen.size()) >= MaxDepth)
        Fail(QStringLiteral("XML nested deeper than %1 elements").arg(MaxDepth));
    if (!empty) {
        // The length of FOpenNames before the append is where this name starts.
        FOpen.append(FOpenNames.size());
        FOpenNames.append(FBuf.constData() + nameStart, nameLen);
    }
    // A self-closing element is not pushed but counts as a level of its own. With two elements
    // open its depth is 3, so popping at 3 removes just its own bindings.
    const int depth = int(FOpen.size()) + (empty ? 1 : 0);

    // Within a skipped element tags are still checked and matched, but nothing is bound, decoded
    // or reported. FSkipDepth counts the open elements from the skipped one inwards.
    if (FSkipDepth > 0) {
        if (!empty)
            ++FSkipDepth;
        FTokenStart = p;
        return;
    }
    // Declarations come first because they apply to the tag that carries them, to its own name as
    // well as to attributes written before them.
    BindNamespaces(depth);
    SplitTagName(nameStart, nameLen);
    TakeAttributes();
    FRootSeen = true;
    if (!empty) {
        // Collected before BeginElement so that the handler can already call GetText there.
        ReadTextAfter(p);
    } else {
        FHasText = false;
        FText.clear();
    }
    FSkipRequested = false;
    BeginElement();
    const bool skip = FSkipRequested;
    FSkipRequested = false;
    if (empty) {
        // A skipped element gets no EndElement, whether it is self-closing or not.
        if (!skip)
            EndElement();
        PopBindings(depth);
    } else if (skip) {
        // Counts the skipped element itself; its end tag brings the count back to 0 and reporting
        // resumes.
        FSkipDepth = 1;
    }
    // Set to the end of the tag and not of the text, so the main loop runs over the text once more
    // to reach the next markup.
    FTokenStart = p;
}

void TXpgReadXML::ParseEndTag(int64_t lt) {
    int64_t p = lt + 2;
    const int64_t nameStart = p;
    for (;;) {
        if (!Need(p))
            Fail(QStringLiteral("Unexcpected end of file in XML"));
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
    const QByteArrayView open = OpenName(FOpen.size() - 1);
    // Compared as written, prefix included: another prefix does not match even if it is bound to
    // the same namespace.
    if (open != qname)
        Fail(QStringLiteral("Syntax error in XML: end tag </%1> does not match <%2>")
                 .arg(QString::fromUtf8(qname), QString::fromUtf8(open)));
    const int depth = int(FOpen.size());
    if (FSkipDepth > 0) {
        --FSkipDepth;
    } else {
        // The name fields still describe the last tag reported, perhaps a child, and are set again
        // for EndElement. The bindings of this element are still in place at this point.
        SplitTagName(nameStart, nameLen);
        // From here GetText gives an empty string, so a handler has to take the text in
        // BeginElement.
        FHasText = false;
        EndElement();
    }
    // Cuts the name off the end of FOpenNames, using the start offset that the next line removes.
    FOpenNames.resize(FOpen.back());
    FOpen.removeLast();
    PopBindings(depth);
    FTokenStart = p;
}

void TXpgReadXML::ParsePI(int64_t lt) {
    const int64_t end = FindSeq(lt + 2, "?>", 2);
    if (end < 0)
        Fail(QStringLiteral("Unexcpected end of file in XML"));
    int64_t p = lt + 2;
    const int64_t nameStart = p;
    while (p < end && !IsBlank(At(p)))
        ++p;
    // The target takes the place of the tag name and the rest that of a comment, so handlers read
    // both through the same getters.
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
        const QByteArrayView decl(FBuf.constData() + p, end - p);
        const int e = int(decl.indexOf("encoding"));
        // A declaration without an encoding passes, since UTF-8 is the XML default; any other
        // named encoding is refused, whatever its case.
        if (e >= 0) {
            int k = e + 8;
            while (k < decl.size() && (IsBlank(decl[k]) || decl[k] == '='))
                ++k;
            if (k < decl.size() && (decl[k] == '"' || decl[k] == '\'')) {
                const int close = int(decl.indexOf(decl[k], k + 1));
                if (close > k) {
                    const QByteArray value = decl.sliced(k + 1, close - k - 1).toByteArray();
                    const QByteArray low = value.toLower();
                    if (low != "utf-8" && low != "utf8")
                        Fail(QStringLiteral("Unsupported encoding of xml: \"%1\". Must be utf-8")
                                 .arg(QString::fromLatin1(value)));
                }
            }
        }
    }
    FHasText = false;
    // Instructions inside a skipped element are parsed but not reported.
    if (FSkipDepth == 0)
        ProcessingInstruction();
    FTokenStart = end + 2;
}

void TXpgReadXML::ParseBang(int64_t lt) {
    // Four bytes are enough to recognize a comment, the shortest form told apart here.
    if (!Need(lt + 3))
        Fail(QStringLiteral("Unexcpected end of file in XML"));
    if (At(lt + 2) == '-' && At(lt + 3) == '-') {
        const int64_t end = FindSeq(lt + 4, "-->", 3);
        if (end < 0)
            Fail(QStringLiteral("Unexcpected end of file in XML: comment not closed"));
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
            Fail(QStringLiteral("Unexcpected end of file in XML: CDATA section not closed"));
        FTokenStart = end + 3;
        return;
    }
    // Document type declaration or other markup: skipped, never expanded.
    int64_t p = lt + 2;
    // A '>' ends the declaration only outside quotes and brackets, because an internal subset
    // holds complete declarations with their own '>'. Entities defined there are not stored, so
    // XmlDecodeBytes leaves references to them as written.
    int brackets = 0;
    char quote = 0;
    for (;;) {
        if (!Need(p))
            Fail(QStringLiteral("Unexcpected end of file in XML"));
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
