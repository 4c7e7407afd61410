#include "spreadsheet/xlsx/XLSXSheetDataStream.h"

#include "spreadsheet/package/xpgPXML.h"
#include "spreadsheet/sml/xpgPSmlBase.h"

#include <cstring>

namespace {

constexpr int64_t kBlock = 256 * 1024;
// A unit (a tag, a cell) longer than this is left to the parser and its token limit.
constexpr int64_t kMaxUnit = 64LL * 1024 * 1024;
constexpr int kMaxCol = 16383;
constexpr int kMaxRow = 1048575;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

[[noreturn]] void Fallback() { throw TXLSXSheetDataFallback(); }

bool Is(const char* p, int len, const char* text) {
    const size_t n = std::strlen(text);
    return size_t(len) == n && std::memcmp(p, text, n) == 0;
}

// Plain decimal digits, as the element classes read them.
bool ParseUInt(const char* p, int len, uint32_t& v) {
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
    int i = 0, c = 0;
    while (i < len && i < 4 && p[i] >= 'A' && p[i] <= 'Z')
        c = c * 26 + (p[i++] - 'A' + 1);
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
        if (!memmem(p, size_t(len), "_x", 2))
            return s;
    } else {
        s = XmlDecodeBytes(p, len, false);
    }
    if (s.contains(QLatin1String("_x")))
        s = XmlDecodeXEscapes(s);
    return s;
}

const char* LocalName(const char* qname, int len, int& localLen) {
    const char* c = len > 0 ? static_cast<const char*>(memrchr(qname, ':', size_t(len))) : nullptr;
    localLen = c ? int(len - (c - qname) - 1) : len;
    return c ? c + 1 : qname;
}

}  // namespace

TXLSXSheetDataStream::TXLSXSheetDataStream(QIODevice& source, TSink& sink) : FSource(source), FSink(sink) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TXLSXSheetDataStream::~TXLSXSheetDataStream() = default;

void TXLSXSheetDataStream::Compact() {
    if (FPos > 0) {
        FBuf.remove(0, qsizetype(FPos));
        FPos = 0;
    }
}

bool TXLSXSheetDataStream::Fill() {
    if (FEof)
        return false;
    Compact();
    const qsizetype old = FBuf.size();
    FBuf.resize(old + qsizetype(kBlock));
    const qint64 n = FSource.read(FBuf.data() + old, kBlock);
    FBuf.resize(old + qsizetype(n > 0 ? n : 0));
    if (n <= 0) {
        FEof = true;
        return false;
    }
    return true;
}

qint64 TXLSXSheetDataStream::readData(char* data, qint64 maxlen) {
    for (;;) {
        if (FOutPos < FOut.size()) {
            const qint64 n = std::min<qint64>(maxlen, FOut.size() - FOutPos);
            std::memcpy(data, FOut.constData() + FOutPos, size_t(n));
            FOutPos += n;
            if (FOutPos >= FOut.size()) {
                FOut.clear();
                FOutPos = 0;
            }
            return n;
        }
        if (FState == sHead && !FPass) {
            ScanHead();
            continue;
        }
        if (FState == sSheetData) {
            ReadSheetData();
            continue;
        }
        if (FPos < FBuf.size()) {
            const qint64 n = std::min<qint64>(maxlen, FBuf.size() - FPos);
            std::memcpy(data, FBuf.constData() + FPos, size_t(n));
            FPos += n;
            return n;
        }
        if (FEof)
            return 0;
        const qint64 n = FSource.read(data, maxlen);
        return n < 0 ? -1 : n;
    }
}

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
    const int prefixLen = l == tag.Name ? 0 : int(l - tag.Name - 1);
    const TBinding* b = Resolve(tag.Name, prefixLen);
    return b && b->Sml;
}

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
        const char* close = static_cast<const char*>(std::memchr(b + p + 1, q, size_t(n - p - 1)));
        if (!close)
            return 0;
        attrs.push_back({b + an, int(anLen), b + p + 1, int(close - (b + p + 1))});
        p = close - b + 1;
    }
    tag.End = p;
    return 1;
}

int TXLSXSheetDataStream::ParseEndTag(int64_t pos, const char* qname, int qlen, int64_t& end) const {
    const char* b = FBuf.constData();
    const int64_t n = FBuf.size();
    int64_t p = pos + 2;
    const int64_t nameStart = p;
    while (p < n && !IsBlank(b[p]) && b[p] != '>')
        ++p;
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

int64_t TXLSXSheetDataStream::SkipText(int64_t from) const {
    const char* b = FBuf.constData();
    const void* lt = from < FBuf.size() ? std::memchr(b + from, '<', size_t(FBuf.size() - from)) : nullptr;
    return lt ? static_cast<const char*>(lt) - b : -1;
}

void TXLSXSheetDataStream::ScanHead() {
    while (FState == sHead && !FPass && FOut.size() < kBlock) {
        const char* b = FBuf.constData();
        const int64_t n = FBuf.size();
        const int64_t lt = SkipText(FPos);
        if (lt < 0) {
            FOut.append(b + FPos, qsizetype(n - FPos));
            FPos = n;
            if (!Fill())
                FPass = true;
            continue;
        }
        if (lt > FPos) {
            FOut.append(b + FPos, qsizetype(lt - FPos));
            FPos = lt;
        }
        auto more = [this] {
            if (FBuf.size() - FPos > kMaxUnit || !Fill())
                FPass = true;
        };
        if (n - lt < 9 && !FEof) {
            more();
            continue;
        }
        auto find = [&](const char* seq, int64_t from) -> int64_t {
            const void* hit = from < n ? memmem(b + from, size_t(n - from), seq, std::strlen(seq)) : nullptr;
            return hit ? static_cast<const char*>(hit) - b + int64_t(std::strlen(seq)) : -1;
        };
        int64_t end = -1;
        const char* t = b + lt;
        const int64_t avail = n - lt;
        if (avail >= 4 && std::memcmp(t, "<!--", 4) == 0) {
            end = find("-->", lt + 4);
        } else if (avail >= 9 && std::memcmp(t, "<![CDATA[", 9) == 0) {
            end = find("]]>", lt + 9);
        } else if (avail >= 2 && t[1] == '?') {
            end = find("?>", lt + 2);
        } else if (avail >= 2 && t[1] == '!') {
            FPass = true;  // a document type: left to the parser
            continue;
        } else if (avail >= 2 && t[1] == '/') {
            const void* gt = std::memchr(t, '>', size_t(avail));
            if (gt) {
                end = static_cast<const char*>(gt) - b + 1;
                --FDepth;
                while (!FBindings.empty() && FBindings.back().Depth > FDepth)
                    FBindings.pop_back();
            }
        } else {
            TTag tag;
            const int r = ParseTag(lt, tag, FAttrs);
            if (r < 0) {
                FPass = true;
                continue;
            }
            if (r > 0) {
                const int depth = FDepth + 1;
                bool declares = false;
                for (const TAttr& a : FAttrs) {
                    if (a.NameLen < 5 || std::memcmp(a.Name, "xmlns", 5) != 0 || (a.NameLen > 5 && a.Name[5] != ':'))
                        continue;
                    declares = true;
                    if (!PlainValue(a.Value, a.ValueLen)) {
                        FPass = true;
                        break;
                    }
                    const QString uri = QString::fromLatin1(a.Value, a.ValueLen);
                    TBinding bind;
                    bind.Prefix = a.NameLen == 5 ? QByteArray() : QByteArray(a.Name + 6, a.NameLen - 6);
                    bind.Sml = TXPGSmlBase::IsSmlNamespace(uri);
                    bind.Rel = TXPGSmlBase::IsRelNamespace(uri);
                    bind.Empty = uri.isEmpty();
                    bind.Depth = depth;
                    FBindings.push_back(std::move(bind));
                }
                if (FPass)
                    continue;
                if (FDepth == 0 && !IsSmlElement(tag, "worksheet")) {
                    FPass = true;
                    continue;
                }
                if (FDepth == 1 && !tag.Empty && !declares && IsSmlElement(tag, "sheetData")) {
                    FSheetDataName = QByteArray(tag.Name, tag.NameLen);
                    FOut.append(t, qsizetype(tag.End - lt));
                    FPos = tag.End;
                    FDepth = depth;
                    FState = sSheetData;
                    return;
                }
                if (tag.Empty) {
                    while (!FBindings.empty() && FBindings.back().Depth > FDepth)
                        FBindings.pop_back();
                } else {
                    FDepth = depth;
                }
                end = tag.End;
            }
        }
        if (end < 0) {
            if (FEof)
                FPass = true;
            else
                more();
            continue;
        }
        FOut.append(t, qsizetype(end - lt));
        FPos = end;
    }
}

void TXLSXSheetDataStream::ReadSheetData() {
    while (FState == sSheetData) {
        if (ReadUnit())
            continue;
        // The end of the part inside the sheet data: the parser tells what is wrong.
        if (FBuf.size() - FPos > kMaxUnit || !Fill())
            Fallback();
    }
}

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
        if (!ReadCell(tag, end))
            return false;
        FPos = end;
        return true;
    }
    if (!IsSmlElement(tag, "row"))
        Fallback();
    uint32_t row = 0;
    for (const TAttr& a : FAttrs) {
        if (Is(a.Name, a.NameLen, "r")) {
            if (!ParseUInt(a.Value, a.ValueLen, row))
                Fallback();
            continue;
        }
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
    if (FRowName.size() != tag.NameLen || std::memcmp(FRowName.constData(), tag.Name, size_t(tag.NameLen)) != 0)
        FRowName = QByteArray(tag.Name, tag.NameLen);
    FPos = tag.End;
    FInRow = !tag.Empty;
    FSink.BeginRow(row);
    if (tag.Empty)
        FSink.EndRow();
    return true;
}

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

bool TXLSXSheetDataStream::ReadCell(const TTag& tag, int64_t& end) {
    bool hasRef = false;
    int col = 0, row = 0;
    uint32_t style = 0;
    int type = 1;
    for (const TAttr& a : FAttrs) {
        if (Is(a.Name, a.NameLen, "r")) {
            hasRef = a.ValueLen > 0;
            if (hasRef && !ParseRef(a.Value, a.ValueLen, col, row))
                Fallback();
        } else if (Is(a.Name, a.NameLen, "s")) {
            if (!ParseUInt(a.Value, a.ValueLen, style))
                Fallback();
        } else if (Is(a.Name, a.NameLen, "t")) {
            static const char* const types[] = {"b", "n", "d", "e", "s", "str", "inlineStr"};
            type = -1;
            for (int i = 0; i < 7 && type < 0; ++i)
                if (Is(a.Value, a.ValueLen, types[i]))
                    type = i;
            if (type < 0)
                Fallback();
        } else if (!Is(a.Name, a.NameLen, "cm") && !Is(a.Name, a.NameLen, "vm") && !Is(a.Name, a.NameLen, "ph") &&
                   !IsForeignAttribute(a.Name, a.NameLen)) {
            Fallback();
        }
    }
    QString value, inlineText, formula, ref, r1, r2;
    bool hasValue = false, hasInline = false, hasFormula = false, hasSi = false;
    int formulaType = 0;
    uint32_t si = 65535;
    uint8_t calcFlags = 0, tableFlags = 0;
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
        if (IsSmlElement(inner, "v")) {
            // Its attributes are not read.
            hasValue = true;
            value = QString();
            p = inner.End;
            if (!inner.Empty && !ReadText(inner.End, inner, value, p))
                return false;
        } else if (IsSmlElement(inner, "f")) {
            if (hasFormula)
                Fallback();
            hasFormula = true;
            for (const TAttr& a : FInner) {
                bool flag = false;
                if (Is(a.Name, a.NameLen, "t")) {
                    static const char* const types[] = {"normal", "array", "dataTable", "shared"};
                    formulaType = -1;
                    for (int i = 0; i < 4 && formulaType < 0; ++i)
                        if (Is(a.Value, a.ValueLen, types[i]))
                            formulaType = i;
                    if (formulaType < 0)
                        Fallback();
                } else if (Is(a.Name, a.NameLen, "ref")) {
                    ref = PlainString(a.Value, a.ValueLen);
                } else if (Is(a.Name, a.NameLen, "r1")) {
                    r1 = PlainString(a.Value, a.ValueLen);
                } else if (Is(a.Name, a.NameLen, "r2")) {
                    r2 = PlainString(a.Value, a.ValueLen);
                } else if (Is(a.Name, a.NameLen, "si")) {
                    if (!ParseUInt(a.Value, a.ValueLen, si))
                        Fallback();
                    hasSi = true;
                } else if (!IsForeignAttribute(a.Name, a.NameLen)) {
                    static const char* const flags[] = {"aca", "bx", "ca", "dtr", "dt2D", "del1", "del2"};
                    static const uint8_t bits[] = {1, 2, 4, 0x04, 0x08, 0x10, 0x20};
                    int k = -1;
                    for (int i = 0; i < 7 && k < 0; ++i)
                        if (Is(a.Name, a.NameLen, flags[i]))
                            k = i;
                    if (k < 0 || !ParseBool(a.Value, a.ValueLen, flag))
                        Fallback();
                    uint8_t& target = k < 3 ? calcFlags : tableFlags;
                    target = uint8_t(flag ? target | bits[k] : target & ~bits[k]);
                }
            }
            formula = QString();
            p = inner.End;
            if (!inner.Empty && !ReadText(inner.End, inner, formula, p))
                return false;
        } else if (IsSmlElement(inner, "is")) {
            if (hasInline)
                Fallback();
            hasInline = true;
            for (const TAttr& a : FInner)
                if (!IsForeignAttribute(a.Name, a.NameLen))
                    Fallback();
            p = inner.End;
            bool hasT = false;
            const TTag is = inner;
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
                if (e < 0 || hasT || !IsSmlElement(inner, "t"))
                    Fallback();  // rich text, phonetic runs
                hasT = true;
                for (const TAttr& a : FInner)
                    if (!IsForeignAttribute(a.Name, a.NameLen))
                        Fallback();
                inlineText = QString();
                p = inner.End;
                if (!inner.Empty && !ReadText(inner.End, inner, inlineText, p))
                    return false;
            }
        } else {
            Fallback();
        }
    }
    end = tag.Empty ? tag.End : p;

    TXLSXReadCell& c = FCell;
    if (hasRef) {
        c.Col = col;
        c.Row = row;
    }
    c.Style = style;
    c.Type = type;
    c.Value = std::move(value);
    c.HasValue = hasValue;
    c.Inline.Text = hasInline ? std::move(inlineText) : QString();
    c.Inline.Runs.clear();
    c.HasFormula = hasFormula;
    if (hasFormula) {
        c.FormulaType = formulaType;
        c.Formula = std::move(formula);
        c.Ref = std::move(ref);
        c.SharedIndex = si;
        c.HasSharedIndex = hasSi;
        c.CalcFlags = calcFlags;
        c.TableFlags = tableFlags;
        c.R1 = std::move(r1);
        c.R2 = std::move(r2);
    } else {
        c.Formula.clear();
        c.Ref.clear();
    }
    FSink.Cell(c, hasRef);
    return true;
}
