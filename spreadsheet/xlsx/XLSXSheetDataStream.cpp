/*
 * Passes a worksheet part on to an XML parser as a read-only device, but takes the content of
 * sheetData out on the way and hands its rows and cells to a sink. readData moves through three
 * states: the head is scanned tag by tag, the sheet data is read unit by unit, the tail is copied
 * as it is. What the scan of the head can not handle sets FPass, and the rest goes through
 * unchanged; inside the sheet data it throws TXLSXSheetDataFallback instead. Parsed tags and
 * attributes point into FBuf and are void after the next Fill.
 */
#include "spreadsheet/xlsx/XLSXSheetDataStream.h"

#include "spreadsheet/package/xpgPXML.h"
#include "spreadsheet/sml/xpgPSmlBase.h"

#include <cstring>

namespace {

// The bytes asked of the source at a time, and the amount of head at which ScanHead stops to let
// readData hand it out.
constexpr int64_t kBlock = 256 * 1024;
// A unit (a tag, a cell) longer than this is left to the parser and its token limit.
constexpr int64_t kMaxUnit = 64LL * 1024 * 1024;
// Zero-based: the last cell, XFD1048576, is column 16383 and row 1048575.
constexpr int kMaxCol = 16383;
constexpr int kMaxRow = 1048575;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

[[noreturn]] void Fallback() { throw TXLSXSheetDataFallback(); }

// The bytes at p have no terminating zero, so the lengths are compared before the content.
bool Is(const char* p, int len, const char* text) {
    const size_t n = std::strlen(text);
    return size_t(len) == n && std::memcmp(p, text, n) == 0;
}

// Plain decimal digits, as the element classes read them.
bool ParseUInt(const char* p, int len, uint32_t& v) {
    // Nine digits give at most 999999999, which fits; ten could overflow and are refused even
    // where they would fit. Signs and blanks are refused as well.
    if (len < 1 || len > 9)
        return false;
    v = 0;
    for (int i = 0; i < len; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + uint32_t(p[i] - '0');
    }
    return true;
}

bool ParseBool(const char* p, int len, bool& v) {
    if (Is(p, len, "1") || Is(p, len, "true"))
        v = true;
    else if (Is(p, len, "0") || Is(p, len, "false"))
        v = false;
    else
        return false;
    return true;
}

// A reference like A1 in capitals without $, inside the sheet.
bool ParseRef(const char* p, int len, int& col, int& row) {
    // Letters count in base 26 with A as 1: AB12 gives c = 1 * 26 + 2 = 28, so column 27, and row
    // 12 - 1 = 11.
    int i = 0, c = 0;
    // Goes up to a fourth letter so that the test below can see it and refuse the reference.
    while (i < len && i < 4 && p[i] >= 'A' && p[i] <= 'Z')
        c = c * 26 + (p[i++] - 'A' + 1);
    // Refuses a missing column or row, a row starting with 0 and more than seven digits, so r
    // stays at 1 or above and fits an int.
    if (i == 0 || i > 3 || i >= len || p[i] == '0' || len - i > 7)
        return false;
    int r = 0;
    for (; i < len; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        r = r * 10 + (p[i] - '0');
    }
    col = c - 1;
    row = r - 1;
    // col and row are already set when this is false, so they count only after true.
    return col <= kMaxCol && row <= kMaxRow;
}

// An attribute value taken as it stands: ASCII without references or blanks
// that the parser would change.
bool PlainValue(const char* p, int len) {
    for (int i = 0; i < len; ++i) {
        const uchar c = uchar(p[i]);
        if (c >= 0x80 || c == '&' || c == '\t' || c == '\n' || c == '\r')
            return false;
    }
    return true;
}

// For text the parser would change there is no result, only the fallback. ASCII bytes are the same
// in Latin-1, so the conversion loses nothing.
QString PlainString(const char* p, int len) {
    if (!PlainValue(p, len))
        Fallback();
    return QString::fromLatin1(p, len);
}

// Element text as the parser gives it: references resolved, line ends
// normalised, _xHHHH_ escapes decoded; no text is a null string.
QString DecodeText(const char* p, int64_t len) {
    if (len <= 0)
        return QString();
    bool plain = true;
    for (int64_t i = 0; i < len && plain; ++i) {
        const uchar c = uchar(p[i]);
        plain = c < 0x80 && c != '&' && c != '\r';
    }
    QString s;
    if (plain) {
        s = QString::fromLatin1(p, qsizetype(len));
        // Searched in the bytes, which hold the same characters as s here; without the mark there
        // is no escape to decode.
        if (!memmem(p, size_t(len), "_x", 2))
            return s;
    } else {
        s = XmlDecodeBytes(p, len, false);
    }
    // Tested on the decoded text, because a reference can form the mark: &#95;x0041_ becomes
    // _x0041_ first and then A.
    if (s.contains(QLatin1String("_x")))
        s = XmlDecodeXEscapes(s);
    return s;
}

// Example: x:row with length 5 gives row with length 3. Without a colon the result is qname
// itself, by which IsSmlElement knows there is no prefix.
const char* LocalName(const char* qname, int len, int& localLen) {
    const char* c = len > 0 ? static_cast<const char*>(memrchr(qname, ':', size_t(len))) : nullptr;
    localLen = c ? int(len - (c - qname) - 1) : len;
    return c ? c + 1 : qname;
}

}  // namespace

// Unbuffered, because the class holds back its own bytes in FBuf and FOut. The source is used by
// reference and has to outlive the stream.
TXLSXSheetDataStream::TXLSXSheetDataStream(QIODevice& source, TSink& sink) : FSource(source), FSink(sink) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TXLSXSheetDataStream::~TXLSXSheetDataStream() = default;

// Moves the unread bytes to the front, so positions and pointers taken before no longer hold.
void TXLSXSheetDataStream::Compact() {
    if (FPos > 0) {
        FBuf.remove(0, qsizetype(FPos));
        FPos = 0;
    }
}

// Adds a block behind the unread bytes; false means nothing was added. Callers then parse the cut
// unit again from FPos instead of going on with old pointers.
bool TXLSXSheetDataStream::Fill() {
    if (FEof)
        return false;
    Compact();
    const qsizetype old = FBuf.size();
    FBuf.resize(old + qsizetype(kBlock));
    const qint64 n = FSource.read(FBuf.data() + old, kBlock);
    // Cuts the buffer back to what was really read; an error adds nothing.
    FBuf.resize(old + qsizetype(n > 0 ? n : 0));
    if (n <= 0) {
        FEof = true;
        return false;
    }
    return true;
}

qint64 TXLSXSheetDataStream::readData(char* data, qint64 maxlen) {
    for (;;) {
        // Bytes already gathered go out before anything more is scanned, which keeps the
        // document's order.
        if (FOutPos < FOut.size()) {
            const qint64 n = std::min<qint64>(maxlen, FOut.size() - FOutPos);
            std::memcpy(data, FOut.constData() + FOutPos, size_t(n));
            FOutPos += n;
            // Starts FOut afresh, so that ScanHead measures its next block from zero.
            if (FOutPos >= FOut.size()) {
                FOut.clear();
                FOutPos = 0;
            }
            return n;
        }
        // With FPass set the head is no longer scanned and drops to the plain copy below.
        if (FState == sHead && !FPass) {
            ScanHead();
            continue;
        }
        // Returns with the end tag of sheetData in FOut and the state at the tail, or throws
        // through this call to whoever reads the device.
        if (FState == sSheetData) {
            ReadSheetData();
            continue;
        }
        // What is left in the buffer comes before the source in the document, so it has to go out
        // first.
        if (FPos < FBuf.size()) {
            const qint64 n = std::min<qint64>(maxlen, FBuf.size() - FPos);
            std::memcpy(data, FBuf.constData() + FPos, size_t(n));
            FPos += n;
            return n;
        }
        if (FEof)
            return 0;
        // With both buffers empty the tail goes straight into the caller's memory.
        const qint64 n = FSource.read(data, maxlen);
        return n < 0 ? -1 : n;
    }
}

// Searched from the back, so the innermost declaration wins: with x bound at depths 1 and 2, the
// one at 2 is found. An empty prefix stands for the default namespace.
const TXLSXSheetDataStream::TBinding* TXLSXSheetDataStream::Resolve(const char* prefix, int len) const {
    for (auto it = FBindings.rbegin(); it != FBindings.rend(); ++it)
        if (it->Prefix.size() == len && std::memcmp(it->Prefix.constData(), prefix, size_t(len)) == 0)
            return &*it;
    return nullptr;
}

bool TXLSXSheetDataStream::IsSmlElement(const TTag& tag, const char* local) const {
    int localLen = 0;
    const char* l = LocalName(tag.Name, tag.NameLen, localLen);
    if (!Is(l, localLen, local))
        return false;
    // For x:row, l is two past the name's start, so the prefix has 2 - 1 = 1 character.
    const int prefixLen = l == tag.Name ? 0 : int(l - tag.Name - 1);
    const TBinding* b = Resolve(tag.Name, prefixLen);
    return b && b->Sml;
}

// True for attributes the readers may pass over. Namespace declarations are not among them, so a
// declaration on a row or cell ends in the fallback.
bool TXLSXSheetDataStream::IsForeignAttribute(const char* name, int len) const {
    const char* c = static_cast<const char*>(std::memchr(name, ':', size_t(len)));
    if (!c)
        return false;
    const int prefixLen = int(c - name);
    if (Is(name, prefixLen, "xml"))
        return true;
    if (Is(name, prefixLen, "xmlns"))
        return false;
    // An unbound prefix is read by its local name alone.
    const TBinding* b = Resolve(name, prefixLen);
    return b && !b->Empty && !b->Sml && !b->Rel;
}

// Returns 1 for a whole tag, 0 when the buffer ends inside it and -1 when it is malformed. pos is
// at the opening bracket; only after 1 are tag and attrs complete.
int TXLSXSheetDataStream::ParseTag(int64_t pos, TTag& tag, std::vector<TAttr>& attrs) const {
    const char* b = FBuf.constData();
    const int64_t n = FBuf.size();
    int64_t p = pos + 1;
    const int64_t nameStart = p;
    for (;;) {
        if (p >= n)
            return 0;
        const char c = b[p];
        if (IsBlank(c) || c == '>' || c == '/')
            break;
        if (c == '<' || c == '"' || c == '\'' || c == '=')
            return -1;
        ++p;
    }
    if (p == nameStart)
        return -1;
    tag.Name = b + nameStart;
    tag.NameLen = int(p - nameStart);
    tag.Empty = false;
    attrs.clear();
    for (;;) {
        if (p >= n)
            return 0;
        char c = b[p];
        if (IsBlank(c)) {
            ++p;
            continue;
        }
        if (c == '>') {
            ++p;
            break;
        }
        if (c == '/') {
            // A slash as the last byte is undecided, so more data is asked for instead of calling
            // the tag malformed.
            if (p + 1 >= n)
                return 0;
            if (b[p + 1] != '>')
                return -1;
            tag.Empty = true;
            p += 2;
            break;
        }
        const int64_t an = p;
        for (;;) {
            if (p >= n)
                return 0;
            c = b[p];
            if (IsBlank(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\'')
                break;
            ++p;
        }
        const int64_t anLen = p - an;
        while (p < n && IsBlank(b[p]))
            ++p;
        if (p >= n)
            return 0;
        if (anLen == 0 || b[p] != '=')
            return -1;
        ++p;
        while (p < n && IsBlank(b[p]))
            ++p;
        if (p >= n)
            return 0;
        const char q = b[p];
        if (q != '"' && q != '\'')
            return -1;
        // Only the same quote closes the value, so a > or the other quote inside it does not end
        // the tag.
        const char* close = static_cast<const char*>(std::memchr(b + p + 1, q, size_t(n - p - 1)));
        if (!close)
            return 0;
        attrs.push_back({b + an, int(anLen), b + p + 1, int(close - (b + p + 1))});
        p = close - b + 1;
    }
    tag.End = p;
    return 1;
}

// Has the results of ParseTag, with -1 also for another name. The name is compared with its
// prefix, as XML demands of an end tag.
int TXLSXSheetDataStream::ParseEndTag(int64_t pos, const char* qname, int qlen, int64_t& end) const {
    const char* b = FBuf.constData();
    const int64_t n = FBuf.size();
    int64_t p = pos + 2;
    const int64_t nameStart = p;
    while (p < n && !IsBlank(b[p]) && b[p] != '>')
        ++p;
    // Comes before the comparison: a name cut short by the buffer's end, such as </ro for row, is
    // not wrong yet.
    if (p >= n)
        return 0;
    if (p - nameStart != qlen || std::memcmp(b + nameStart, qname, size_t(qlen)) != 0)
        return -1;
    while (p < n && IsBlank(b[p]))
        ++p;
    if (p >= n)
        return 0;
    if (b[p] != '>')
        return -1;
    end = p + 1;
    return 1;
}

// Gives the position of the next tag or other markup, or -1 when the buffer holds only text from
// there on.
int64_t TXLSXSheetDataStream::SkipText(int64_t from) const {
    const char* b = FBuf.constData();
    const void* lt = from < FBuf.size() ? std::memchr(b + from, '<', size_t(FBuf.size() - from)) : nullptr;
    return lt ? static_cast<const char*>(lt) - b : -1;
}

// Copies the head to FOut one whole unit at a time. FPos stays at the start of a unit that is cut
// off, so it can be scanned again after a Fill.
void TXLSXSheetDataStream::ScanHead() {
    while (FState == sHead && !FPass && FOut.size() < kBlock) {
        const int64_t lt = SkipText(FPos);
        if (lt < 0) {
            FOut.append(FBuf.constData() + FPos, qsizetype(FBuf.size() - FPos));
            FPos = FBuf.size();
            // The source ended before any sheet data, so there is nothing left to scan.
            if (!Fill())
                FPass = true;
            continue;
        }
        if (lt > FPos) {
            FOut.append(FBuf.constData() + FPos, qsizetype(lt - FPos));
            FPos = lt;
        }
        // Nine bytes are the length of <![CDATA[. With fewer, a cut <![CD would be taken for a
        // document type and end the scan.
        if (FBuf.size() - lt < 9 && !FEof) {
            MoreHead();
            continue;
        }
        const int64_t end = HeadUnitEnd(lt);
        // HeadUnitEnd has changed FState or FPass by now, and that ends the loop.
        if (end == kHeadStop)
            continue;
        if (end < 0) {
            if (FEof)
                FPass = true;
            else
                MoreHead();
            continue;
        }
        FOut.append(FBuf.constData() + lt, qsizetype(end - lt));
        FPos = end;
    }
}

// Gives up the scan when the source has no more or the unit has grown past kMaxUnit; the bytes
// still go through unchanged.
void TXLSXSheetDataStream::MoreHead() {
    if (FBuf.size() - FPos > kMaxUnit || !Fill())
        FPass = true;
}

// Returns the position just past the unit, -1 when the buffer ends inside it, or kHeadStop when
// the scan is over.
int64_t TXLSXSheetDataStream::HeadUnitEnd(int64_t lt) {
    const char* b = FBuf.constData();
    const int64_t n = FBuf.size();
    const char* t = b + lt;
    const int64_t avail = n - lt;
    auto find = [&](const char* seq, int64_t from) -> int64_t {
        const void* hit = from < n ? memmem(b + from, size_t(n - from), seq, std::strlen(seq)) : nullptr;
        return hit ? static_cast<const char*>(hit) - b + int64_t(std::strlen(seq)) : -1;
    };
    // The search starts behind the opening mark, so the dashes of <!--> are not taken for its end
    // as well.
    if (avail >= 4 && std::memcmp(t, "<!--", 4) == 0)
        return find("-->", lt + 4);
    if (avail >= 9 && std::memcmp(t, "<![CDATA[", 9) == 0)
        return find("]]>", lt + 9);
    if (avail >= 2 && t[1] == '?')
        return find("?>", lt + 2);
    if (avail >= 2 && t[1] == '!') {
        FPass = true;  // a document type: left to the parser
        return kHeadStop;
    }
    if (avail >= 2 && t[1] == '/') {
        const void* gt = std::memchr(t, '>', size_t(avail));
        if (!gt)
            return -1;
        // Lowered only once the whole end tag is there; a cut tag is scanned again and would count
        // twice.
        --FDepth;
        // Bindings of the closed element go: from depth 2 to 1, those made at 2 are removed.
        while (!FBindings.empty() && FBindings.back().Depth > FDepth)
            FBindings.pop_back();
        return static_cast<const char*>(gt) - b + 1;
    }
    return HeadStartTag(lt);
}

int64_t TXLSXSheetDataStream::HeadStartTag(int64_t lt) {
    TTag tag;
    const int r = ParseTag(lt, tag, FAttrs);
    // Has to come before BindNamespaces, or a tag scanned twice would bind its prefixes twice.
    if (r == 0)
        return -1;
    const int depth = FDepth + 1;
    bool declares = false;
    // The order matters: a tag's own declarations apply to its own name, so they are bound before
    // the root is checked.
    if (r < 0 || !BindNamespaces(depth, declares) || (FDepth == 0 && !IsSmlElement(tag, "worksheet"))) {
        FPass = true;
        return kHeadStop;
    }
    // Only a child of the root with content and without declarations is taken over; an empty
    // sheetData passes like any other element.
    if (FDepth == 1 && !tag.Empty && !declares && IsSmlElement(tag, "sheetData")) {
        // Copied, because the start tag leaves the buffer long before ReadUnit compares the end
        // tag with it.
        FSheetDataName = QByteArray(tag.Name, tag.NameLen);
        // The parser gets this start tag and later the end tag, with nothing in between.
        FOut.append(FBuf.constData() + lt, qsizetype(tag.End - lt));
        FPos = tag.End;
        FDepth = depth;
        FState = sSheetData;
        return kHeadStop;
    }
    if (tag.Empty) {
        // An empty element ends at once, so its bindings go and FDepth stays.
        while (!FBindings.empty() && FBindings.back().Depth > FDepth)
            FBindings.pop_back();
    } else {
        FDepth = depth;
    }
    return tag.End;
}

bool TXLSXSheetDataStream::BindNamespaces(int depth, bool& declares) {
    for (const TAttr& a : FAttrs) {
        // Lets through xmlns and xmlns:x, but not a longer name such as xmlnsx.
        if (a.NameLen < 5 || std::memcmp(a.Name, "xmlns", 5) != 0 || (a.NameLen > 5 && a.Name[5] != ':'))
            continue;
        declares = true;
        // A value with references or line breaks is not resolved here, so the namespace can not be
        // told.
        if (!PlainValue(a.Value, a.ValueLen))
            return false;
        const QString uri = QString::fromLatin1(a.Value, a.ValueLen);
        TBinding bind;
        bind.Prefix = a.NameLen == 5 ? QByteArray() : QByteArray(a.Name + 6, a.NameLen - 6);
        bind.Sml = TXPGSmlBase::IsSmlNamespace(uri);
        bind.Rel = TXPGSmlBase::IsRelNamespace(uri);
        // An empty declaration gets an entry too, which hides the outer binding of the same
        // prefix.
        bind.Empty = uri.isEmpty();
        bind.Depth = depth;
        FBindings.push_back(std::move(bind));
    }
    return true;
}

// Reads units until the end tag, and fetches a block whenever one is cut off. The unit is then
// read again from its start, since FPos moves only past whole units.
void TXLSXSheetDataStream::ReadSheetData() {
    while (FState == sSheetData) {
        if (ReadUnit())
            continue;
        // The end of the part inside the sheet data: the parser tells what is wrong.
        if (FBuf.size() - FPos > kMaxUnit || !Fill())
            Fallback();
    }
}

// Handles a row's start tag, a whole cell or an end tag. False means the buffer ended first, with
// nothing of the unit given to the sink.
bool TXLSXSheetDataStream::ReadUnit() {
    const int64_t lt = SkipText(FPos);
    if (lt < 0) {
        FPos = FBuf.size();  // text between elements is not read
        return false;
    }
    FPos = lt;
    const char* b = FBuf.constData();
    if (FBuf.size() - lt < 2)
        return false;
    const char next = b[lt + 1];
    if (next == '/') {
        int64_t end = 0;
        // Inside a row only the row's end tag may come, outside it only that of the sheet data.
        const QByteArray& name = FInRow ? FRowName : FSheetDataName;
        const int r = ParseEndTag(lt, name.constData(), int(name.size()), end);
        if (r == 0)
            return false;
        if (r < 0)
            Fallback();
        if (FInRow) {
            FInRow = false;
            FPos = end;
            FSink.EndRow();
            return true;
        }
        // The end tag goes to the parser, and the new state ends the loop in ReadSheetData.
        FOut.append(b + lt, qsizetype(end - lt));
        FPos = end;
        FState = sTail;
        return true;
    }
    if (next == '!' || next == '?')
        Fallback();
    TTag tag;
    const int r = ParseTag(lt, tag, FAttrs);
    if (r == 0)
        return false;
    if (r < 0)
        Fallback();
    if (FInRow) {
        if (!IsSmlElement(tag, "c"))
            Fallback();
        int64_t end = 0;
        // ReadCell gives the cell to the sink itself; FPos moves only afterwards, so a cell is not
        // delivered twice.
        if (!ReadCell(tag, end))
            return false;
        FPos = end;
        return true;
    }
    if (!IsSmlElement(tag, "row"))
        Fallback();
    // Stays 0 for a row without r, and the sink gets that 0.
    uint32_t row = 0;
    for (const TAttr& a : FAttrs) {
        if (Is(a.Name, a.NameLen, "r")) {
            if (!ParseUInt(a.Value, a.ValueLen, row))
                Fallback();
            continue;
        }
        // These are accepted, but their values are not read here and do not reach the sink.
        static const char* const known[] = {
            "spans",        "s",         "customFormat", "ht",       "hidden", "customHeight",
            "outlineLevel", "collapsed", "thickTop",     "thickBot", "ph"};
        bool ok = false;
        for (const char* k : known)
            if (Is(a.Name, a.NameLen, k)) {
                ok = true;
                break;
            }
        if (!ok && !IsForeignAttribute(a.Name, a.NameLen))
            Fallback();
    }
    // The name is needed for the end tag when the start tag may have left the buffer. It is copied
    // only when it differs from the last row's.
    if (FRowName.size() != tag.NameLen || std::memcmp(FRowName.constData(), tag.Name, size_t(tag.NameLen)) != 0)
        FRowName = QByteArray(tag.Name, tag.NameLen);
    FPos = tag.End;
    FInRow = !tag.Empty;
    FSink.BeginRow(row);
    // No end tag follows an empty row, so its EndRow is called at once.
    if (tag.Empty)
        FSink.EndRow();
    return true;
}

// text is set only when the end tag is in the buffer whole; on false the caller reads the entire
// cell again later.
bool TXLSXSheetDataStream::ReadText(int64_t from, const TTag& tag, QString& text, int64_t& end) const {
    const int64_t lt = SkipText(from);
    if (lt < 0 || FBuf.size() - lt < 2)
        return false;
    if (FBuf.constData()[lt + 1] != '/')
        Fallback();  // CDATA, comments or elements inside
    const int r = ParseEndTag(lt, tag.Name, tag.NameLen, end);
    if (r == 0)
        return false;
    if (r < 0)
        Fallback();
    text = DecodeText(FBuf.constData() + from, lt - from);
    return true;
}

// The attributes of a cell: r, s and t, each as the element classes read it.
void TXLSXSheetDataStream::ReadCellAttributes(TCellPlace& place) {
    TXLSXReadCell& c = FCell;
    for (const TAttr& a : FAttrs) {
        if (Is(a.Name, a.NameLen, "r")) {
            // An empty r counts as no reference.
            place.HasRef = a.ValueLen > 0;
            if (place.HasRef && !ParseRef(a.Value, a.ValueLen, place.Col, place.Row))
                Fallback();
        } else if (Is(a.Name, a.NameLen, "s")) {
            if (!ParseUInt(a.Value, a.ValueLen, c.Style))
                Fallback();
        } else if (Is(a.Name, a.NameLen, "t")) {
            // The position in this list is the type's number: b is 0, n is 1, which is also the
            // default ReadCell sets.
            static const char* const types[] = {"b", "n", "d", "e", "s", "str", "inlineStr"};
            c.Type = -1;
            for (int i = 0; i < 7 && c.Type < 0; ++i)
                if (Is(a.Value, a.ValueLen, types[i]))
                    c.Type = i;
            if (c.Type < 0)
                Fallback();
        } else if (!Is(a.Name, a.NameLen, "cm") && !Is(a.Name, a.NameLen, "vm") && !Is(a.Name, a.NameLen, "ph") &&
                   !IsForeignAttribute(a.Name, a.NameLen)) {
            Fallback();
        }
    }
}

// The attributes of a formula: its type, area, shared index, data table inputs and flags.
void TXLSXSheetDataStream::ReadFormulaAttributes() {
    TXLSXReadCell& c = FCell;
    // The record is reused, so what the last formula left has to go before the attributes are
    // read.
    c.FormulaType = 0;
    c.Ref = c.R1 = c.R2 = QString();
    // HasSharedIndex tells this starting value from an index of 65535 that was read.
    c.SharedIndex = 65535;
    c.HasSharedIndex = false;
    c.CalcFlags = c.TableFlags = 0;
    for (const TAttr& a : FInner) {
        if (Is(a.Name, a.NameLen, "t")) {
            static const char* const types[] = {"normal", "array", "dataTable", "shared"};
            c.FormulaType = -1;
            for (int i = 0; i < 4 && c.FormulaType < 0; ++i)
                if (Is(a.Value, a.ValueLen, types[i]))
                    c.FormulaType = i;
            if (c.FormulaType < 0)
                Fallback();
        } else if (Is(a.Name, a.NameLen, "ref")) {
            c.Ref = PlainString(a.Value, a.ValueLen);
        } else if (Is(a.Name, a.NameLen, "r1")) {
            c.R1 = PlainString(a.Value, a.ValueLen);
        } else if (Is(a.Name, a.NameLen, "r2")) {
            c.R2 = PlainString(a.Value, a.ValueLen);
        } else if (Is(a.Name, a.NameLen, "si")) {
            if (!ParseUInt(a.Value, a.ValueLen, c.SharedIndex))
                Fallback();
            c.HasSharedIndex = true;
        } else if (!IsForeignAttribute(a.Name, a.NameLen)) {
            static const char* const flags[] = {"aca", "bx", "ca", "dtr", "dt2D", "del1", "del2"};
            // The first three bits belong to CalcFlags, the other four to TableFlags, so 4 can
            // occur twice: ca sets it in the one, dtr in the other.
            static const uint8_t bits[] = {1, 2, 4, 0x04, 0x08, 0x10, 0x20};
            int k = -1;
            bool flag = false;
            for (int i = 0; i < 7 && k < 0; ++i)
                if (Is(a.Name, a.NameLen, flags[i]))
                    k = i;
            if (k < 0 || !ParseBool(a.Value, a.ValueLen, flag))
                Fallback();
            uint8_t& target = k < 3 ? c.CalcFlags : c.TableFlags;
            // A flag given as false clears its bit. dt2D="1" is k = 4 and sets 0x08 in TableFlags.
            target = uint8_t(flag ? target | bits[k] : target & ~bits[k]);
        }
    }
}

// An inline string of one text element; rich text and phonetic runs are left
// to the parser. p: past its start tag, then past its end.
bool TXLSXSheetDataStream::ReadInlineString(const TTag& is, int64_t& p) {
    // Checked before the loop, because ParseTag refills FInner with the attributes of the inner
    // element.
    for (const TAttr& a : FInner)
        if (!IsForeignAttribute(a.Name, a.NameLen))
            Fallback();
    bool hasT = false;
    TTag inner;
    while (!is.Empty) {
        const int64_t at = SkipText(p);
        if (at < 0 || FBuf.size() - at < 2)
            return false;
        if (FBuf.constData()[at + 1] == '/') {
            const int e = ParseEndTag(at, is.Name, is.NameLen, p);
            if (e == 0)
                return false;
            if (e < 0)
                Fallback();
            break;
        }
        if (FBuf.constData()[at + 1] == '!' || FBuf.constData()[at + 1] == '?')
            Fallback();
        const int e = ParseTag(at, inner, FInner);
        if (e == 0)
            return false;
        // A second text element falls back, as does anything else than t, such as a rich text run.
        if (e < 0 || hasT || !IsSmlElement(inner, "t"))
            Fallback();
        hasT = true;
        for (const TAttr& a : FInner)
            if (!IsForeignAttribute(a.Name, a.NameLen))
                Fallback();
        FCell.Inline.Text = QString();
        p = inner.End;
        // ReadText moves p past the end tag; an empty t has none, so p is right already.
        if (!inner.Empty && !ReadText(inner.End, inner, FCell.Inline.Text, p))
            return false;
    }
    return true;
}

// One child of a cell: its value, formula or inline string. p: past the
// child's start tag, then past its end; false when the buffer ends first.
bool TXLSXSheetDataStream::ReadCellChild(const TTag& inner, TCellPlace& place, int64_t& p) {
    TXLSXReadCell& c = FCell;
    p = inner.End;
    if (IsSmlElement(inner, "v")) {
        // Its attributes are not read.
        c.HasValue = true;
        // A second v replaces the first, while a second f or is falls back.
        c.Value = QString();
        // An empty element is complete with its start tag, where p already stands.
        return inner.Empty || ReadText(inner.End, inner, c.Value, p);
    }
    if (IsSmlElement(inner, "f")) {
        if (c.HasFormula)
            Fallback();
        c.HasFormula = true;
        ReadFormulaAttributes();
        c.Formula = QString();
        return inner.Empty || ReadText(inner.End, inner, c.Formula, p);
    }
    if (!IsSmlElement(inner, "is") || place.HasInline)
        Fallback();
    place.HasInline = true;
    return ReadInlineString(inner, p);
}

// The cell is read into the reused record, which goes to the sink only when
// it was read whole: a cell the buffer ends inside is read again from its start.
bool TXLSXSheetDataStream::ReadCell(const TTag& tag, int64_t& end) {
    TXLSXReadCell& c = FCell;
    // The cell before left its values here, and attributes at their default are often not written.
    // Type 1 is n.
    c.Style = 0;
    c.Type = 1;
    c.HasValue = c.HasFormula = false;
    c.Value.clear();
    c.Inline.Text.clear();
    c.Inline.Runs.clear();
    TCellPlace place;
    // Comes before the children. They are parsed into FInner, so the cell's own attributes in
    // FAttrs are not overwritten.
    ReadCellAttributes(place);
    int64_t p = tag.End;
    TTag inner;
    while (!tag.Empty) {
        const int64_t lt = SkipText(p);
        if (lt < 0 || FBuf.size() - lt < 2)
            return false;
        const char next = FBuf.constData()[lt + 1];
        if (next == '/') {
            const int r = ParseEndTag(lt, tag.Name, tag.NameLen, p);
            if (r == 0)
                return false;
            if (r < 0)
                Fallback();
            break;
        }
        if (next == '!' || next == '?')
            Fallback();
        const int r = ParseTag(lt, inner, FInner);
        if (r == 0)
            return false;
        if (r < 0)
            Fallback();
        if (!ReadCellChild(inner, place, p))
            return false;
    }
    end = tag.Empty ? tag.End : p;
    // Without a reference Col and Row still hold an earlier cell's place; the second argument of
    // Cell tells the sink so.
    if (place.HasRef) {
        c.Col = place.Col;
        c.Row = place.Row;
    }
    // ReadCellChild fills these only for a cell with a formula, so an earlier cell's would show up
    // here.
    if (!c.HasFormula) {
        c.Formula.clear();
        c.Ref.clear();
    }
    FSink.Cell(c, place.HasRef);
    return true;
}
