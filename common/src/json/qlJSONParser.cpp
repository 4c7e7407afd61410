// The parser of the JSON value library. It accepts more than strict JSON:
// numbers are kept as the characters they are written with, unquoted values
// beginning with I, N or O read as text up to the next comma or closing brace,
// comments ("//" to the end of the line, "/*" to "*/") are skipped where a
// value or a member may start, "\'" is an escape, and an array may end with a
// comma. Only the first value of the text is read.
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>

#include "common/src/base/UTextValue.h"
#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "common/src/json/qlXXHash.h"
#include "platform/UMemoryPages.h"

namespace {

inline bool IsBlank(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
inline bool IsNumberChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e';
}

// The offending character as the messages show it.
QString CharText(char16_t c) {
    if (c < 0x20)
        return QString::number(int(c));
    if (c <= 0x7F)
        return QString(QChar(c));
    return QStringLiteral("U+") + QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The unit a one-character escape stands for (the character after the
// backslash); a quote, apostrophe, slash or backslash stands for itself.
inline char16_t EscapedUnit(char16_t e) {
    switch (e) {
    case u'b': return 0x08;
    case u'f': return 0x0C;
    case u'n': return 0x0A;
    case u'r': return 0x0D;
    case u't': return 0x09;
    default: return e;
    }
}

inline int Utf8SequenceLength(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Well-formed UTF-8 in [p, end) as UTF-16 at out; the end of what was written.
char16_t* DecodeUtf8(const unsigned char* p, const unsigned char* end, char16_t* out) {
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = b;
            ++p;
            continue;
        }
        const int n = Utf8SequenceLength(b);
        if (end - p < n)
            break;
        char32_t code = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (int k = 1; k < n; ++k)
            code = (code << 6) | (p[k] & 0x3F);
        p += n;
        if (code >= 0x10000) {
            code -= 0x10000;
            *out++ = char16_t(0xD800 + (code >> 10));
            *out++ = char16_t(0xDC00 + (code & 0x3FF));
        } else {
            *out++ = char16_t(code);
        }
    }
    return out;
}

// Parses UTF-16 text (Utf8 false) or well-formed UTF-8 bytes (Utf8 true); the
// UTF-8 parser turns each value into a QString only when it is complete, and
// reports places in UTF-16 units as the text parser does. Without Build it
// only checks the text, with the same errors, and counts the root array.
template <bool Utf8, bool Build = true>
class TParser {
public:
    using TUnit = std::conditional_t<Utf8, unsigned char, char16_t>;
    using TResult = std::conditional_t<Build, std::unique_ptr<TqlJSONValue>, bool>;

    TParser(const TUnit* text, qsizetype length, TqlJSONDuplicates duplicates, bool unify = true)
        : Text(text), Length(length), Duplicates(duplicates),
          UnifyStrings(Build && unify && length >= kUnifyThreshold) {}
    // A parse of a long text empties the unifier tables when it ends, failed or not.
    ~TParser() {
        if (UnifyStrings)
            TidyStringUnifiers();
    }

    TResult ParseValue();
    // The next element of an array whose elements are parsed one at a time
    // from Cursor on; Cursor is left at the start of the one after it.
    TResult ParseElement() {
        TResult value = ParseValue();
        TrailingChar = SkipBlanks(TrailingChar);
        return value;
    }
    // Only blanks and comments may follow the value just parsed.
    void CheckRest() {
        char16_t c = SkipComments(SkipBlanks(TrailingChar == 0x20 ? NextChar() : TrailingChar));
        if (c != 0)
            Fail("Unexpected text after the value \"%1\"", c);
    }

private:
    // The character at the cursor, U+0000 past the end; counts line feeds.
    char16_t NextChar() {
        const char16_t c = Cursor < Length ? char16_t(Text[Cursor]) : char16_t(0);
        if (c == 0x0A) {
            LineStart = Cursor;
            ++LineCount;
        }
        ++Cursor;
        return c;
    }
    char16_t SkipBlanks(char16_t c) {
        while (IsBlank(c))
            c = NextChar();
        return c;
    }
    // Skips the comment whose slash has been read; a comment still open at the
    // end of the text ends there (the end stays unread).
    void SkipComment();
    // Skips comments starting at c, and the blanks after each; the next character.
    char16_t SkipComments(char16_t c) {
        while (c == u'/') {
            SkipComment();
            c = SkipBlanks(NextChar());
        }
        return c;
    }

    TResult ParseObject();
    TResult ParseArray();
    TResult ParseImmediate(char16_t first);
    QString ParseJsonString();
    // A member name and its hash; names seen before share one string.
    QString ParseName(uint32_t& hash);

    // The text of [start, end) as a new string.
    QString Make(qsizetype start, qsizetype end) const {
        if constexpr (Utf8)
            return FromUtf8Value(QByteArrayView(Text + start, end - start));
        else
            return QString(reinterpret_cast<const QChar*>(Text + start), end - start);
    }
    // The text of [start, end) as a view, decoded into FScratch for UTF-8.
    QStringView View(qsizetype start, qsizetype end) {
        if constexpr (Utf8) {
            FScratch.resize(end - start);
            char16_t* out = reinterpret_cast<char16_t*>(FScratch.data());
            FScratch.truncate(DecodeUtf8(Text + start, Text + end, out) - out);
            return FScratch;
        } else {
            return QStringView(Text + start, end - start);
        }
    }
    // The position in UTF-16 units of a cursor (which may be past the end).
    qsizetype Units(qsizetype pos) const {
        if constexpr (Utf8) {
            const qsizetype n = std::min(pos, Length);
            qsizetype units = 0;
            for (qsizetype i = 0; i < n; ++i)
                units += ((Text[i] & 0xC0) != 0x80) + (Text[i] >= 0xF0);
            // Just past a four-byte lead only its high surrogate was read.
            if (n > 0 && n == pos && Text[n - 1] >= 0xF0)
                --units;
            return units + (pos - n);
        } else {
            return pos;
        }
    }

    QString Location() const {
        const qsizetype cursor = Units(Cursor);
        if (LineCount == 0)
            return QStringLiteral("line 1, col %1").arg(cursor);
        const qsizetype lineStart = Units(LineStart);
        return QStringLiteral("line %1, col %2 (offset %3)").arg(LineCount + 1).arg(cursor - lineStart).arg(cursor);
    }
    [[noreturn]] void Fail(const QString& message) const {
        const qsizetype cursor = Units(Cursor);
        throw EqlJSONParseError(message, Location(), LineCount + 1,
                                LineCount == 0 ? cursor : cursor - Units(LineStart) - 1);
    }
    // c was read last: a UTF-8 lead byte stands for the first UTF-16 unit of its character.
    [[noreturn]] void Fail(const char* message, char16_t c) const {
        if constexpr (Utf8) {
            if (c >= 0x80 && Cursor <= Length) {
                // A lead byte gives the first unit; the byte after a four-byte
                // lead (read on its own after a slash) gives the low surrogate.
                qsizetype at = Cursor - 1;
                const bool low = (Text[at] & 0xC0) == 0x80;
                while (at > 0 && (Text[at] & 0xC0) == 0x80)
                    --at;
                char16_t units[2] = {};
                DecodeUtf8(Text + at, Text + std::min(Length, at + Utf8SequenceLength(Text[at])), units);
                c = units[low ? 1 : 0];
            }
        }
        Fail(QString::fromLatin1(message).arg(CharText(c)));
    }

    struct TDepthGuard {
        explicit TDepthGuard(TParser& p) : P(p) {
            if (++P.Depth > TqlJSONValue::kMaxDepth)
                P.Fail(QStringLiteral("Nesting deeper than %1 levels").arg(TqlJSONValue::kMaxDepth));
        }
        ~TDepthGuard() { --P.Depth; }
        TParser& P;
    };

public:
    // From now on the bytes before the cursor are given back as the parse
    // passes them (UTF-8 only): for bytes that are the parser's alone, already
    // checked, read for nothing else afterwards.
    void DiscardAsRead() {
        if constexpr (Utf8 && Build)
            DiscardAt = Cursor + kDiscardStep;
    }

    const TUnit* Text;
    qsizetype Length;
    qsizetype Cursor = 0;
    // Without Build: the elements of the root array and where the first
    // starts; -1 when the root is no array.
    qsizetype RootCount = -1;
    qsizetype RootFirst = 0;

private:
    // Bytes given back at a time.
    static constexpr qsizetype kDiscardStep = qsizetype(1) << 20;
    // Gives back the bytes before pos once they are a step or more.
    void Discard(qsizetype pos) {
        if (pos < DiscardAt)
            return;
        MemoryPages::Discard(const_cast<TUnit*>(Text) + Discarded, pos - Discarded);
        Discarded = pos;
        DiscardAt = pos + kDiscardStep;
    }
    // UTF-8 [from, to), of a complete string, decoded at out a step at a time,
    // each step given back once decoded; the end of what was written.
    char16_t* DecodeDiscarding(qsizetype from, qsizetype to, char16_t* out) {
        while (to - from > kDiscardStep) {
            qsizetype stop = from + kDiscardStep;
            while ((Text[stop] & 0xC0) == 0x80)
                --stop;  // never inside a character
            out = DecodeUtf8(Text + from, Text + stop, out);
            from = stop;
            Discard(from);
        }
        return DecodeUtf8(Text + from, Text + to, out);
    }
    // Make of a long string while giving back its bytes.
    QString MakeDiscarding(qsizetype start, qsizetype end) {
        QString result(end - start, Qt::Uninitialized);
        // A mark at the start of the string is a character of it.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        QChar* out = result.data();
        for (qsizetype from = start; from < end; from += kDiscardStep) {
            const qsizetype n = std::min(kDiscardStep, end - from);
            out = decoder.appendToBuffer(out, QByteArrayView(Text + from, n));
            Discard(from + n);
        }
        result.truncate(out - result.constData());
        return result;
    }

    // Past the end: nothing is given back.
    qsizetype DiscardAt = std::numeric_limits<qsizetype>::max();
    qsizetype Discarded = 0;
    qsizetype LineStart = 0;
    int LineCount = 0;
    char16_t TrailingChar = 0x20;
    TqlJSONDuplicates Duplicates;
    // Long texts: every string and name passes through the unifier tables.
    bool UnifyStrings;
    int Depth = 0;
    // Member names met before, kept between parses on this thread (one line
    // of a JSON Lines file is one parse).
    static QHash<uint32_t, QString>& NameCache() {
        thread_local QHash<uint32_t, QString> names;
        return names;
    }
    QHash<uint32_t, QString>& FNames = NameCache();
    QString FScratch;
    struct TPending {
        QString Name;
        uint32_t Hash;
        std::unique_ptr<TqlJSONValue> Value;
    };
    // The members of the objects being parsed, by depth: each object gets its exact size.
    std::vector<std::vector<TPending>> FPending;
};

template <bool Utf8, bool Build>
void TParser<Utf8, Build>::SkipComment() {
    const char16_t kind = NextChar();
    // The character after the slash is read whole, as the text parser reads
    // it; of a four-byte one only its high surrogate, as there.
    if constexpr (Utf8)
        if (kind >= 0x80 && Utf8SequenceLength(Text[Cursor - 1]) < 4)
            Cursor = std::min(Length, Cursor - 1 + Utf8SequenceLength(Text[Cursor - 1]));
    if (kind == u'/') {
        for (;;) {
            const char16_t c = NextChar();
            if (c == 0) {
                --Cursor;
                return;
            }
            if (c == 0x0D || c == 0x0A)
                return;
        }
    }
    if (kind == u'*') {
        char16_t prev = 0;
        for (;;) {
            const char16_t c = NextChar();
            if (c == 0) {
                --Cursor;
                return;
            }
            if (prev == u'*' && c == u'/')
                return;
            prev = c;
        }
    }
    if (kind == 0)
        --Cursor;
}

template <bool Utf8, bool Build>
typename TParser<Utf8, Build>::TResult TParser<Utf8, Build>::ParseValue() {
    for (;;) {
        const char16_t c = NextChar();
        if (c == 0) {
            TrailingChar = 0;
            return TResult();
        }
        if (IsBlank(c))
            continue;
        if (c == u'/') {
            SkipComment();
            continue;
        }
        if (c == u']' || c == u'}') {
            TrailingChar = c;
            return TResult();
        }
        if (c == u'{')
            return ParseObject();
        if (c == u'[')
            return ParseArray();
        if (c == u'"' || c == u'-' || (c >= u'0' && c <= u'9') || c == u'I' || c == u'N' || c == u'O' || c == u'f' ||
            c == u'n' || c == u't')
            return ParseImmediate(c);
        Fail("Invalid value start character \"%1\"", c);
    }
}

template <bool Utf8, bool Build>
typename TParser<Utf8, Build>::TResult TParser<Utf8, Build>::ParseObject() {
    TDepthGuard guard(*this);
    const size_t level = size_t(Depth);
    if constexpr (Build) {
        if (FPending.size() <= level)
            FPending.resize(level + 1);
        FPending[level].clear();
    }
    int count = 0;
    char16_t c = SkipBlanks(NextChar());
    for (;;) {
        c = SkipComments(c);
        if (c != u'"') {
            if (count == 0)
                break;
            Fail("Invalid object pair name start character \"%1\"", c);
        }
        uint32_t hash = 0;
        QString name = ParseName(hash);
        c = SkipBlanks(NextChar());
        if (c != u':')
            Fail("Invalid object pair name separator character \"%1\"", c);
        TResult value = ParseValue();
        if (!value)
            Fail(QStringLiteral("Missing element value"));
        ++count;
        if constexpr (Build)
            FPending[level].push_back(TPending{std::move(name), hash, std::move(value)});
        c = SkipBlanks(TrailingChar);
        if (c != u',')
            break;
        c = SkipBlanks(NextChar());
    }
    c = SkipComments(c);
    if (c != u'}')
        Fail("Invalid object termination character \"%1\"", c);
    TrailingChar = 0x20;
    if constexpr (Build) {
        auto object = std::make_unique<TqlJSONObject>();
        std::vector<TPending>& pending = FPending[level];
        object->ReserveMembers(pending.size());
        for (TPending& m : pending)
            object->AddMember(std::move(m.Name), m.Hash, std::move(m.Value));
        pending.clear();
        if (Duplicates == TqlJSONDuplicates::KeepLast)
            object->RemoveRepeatedNames();
        return object;
    } else {
        return true;
    }
}

template <bool Utf8, bool Build>
typename TParser<Utf8, Build>::TResult TParser<Utf8, Build>::ParseArray() {
    TDepthGuard guard(*this);
    std::unique_ptr<TqlJSONArray> array;
    if constexpr (Build)
        array = std::make_unique<TqlJSONArray>();
    const bool root = !Build && Depth == 1;
    if (root) {
        RootFirst = Cursor;
        RootCount = 0;
    }
    for (;;) {
        TResult value = ParseValue();
        if (!value)
            break;
        if constexpr (Build)
            array->Add(std::move(value));
        else if (root)
            ++RootCount;
        TrailingChar = SkipBlanks(TrailingChar);
        if (TrailingChar != u',')
            break;
    }
    TrailingChar = SkipComments(TrailingChar);
    if (TrailingChar != u']')
        Fail("Invalid array termination character \"%1\"", TrailingChar);
    TrailingChar = 0x20;
    if constexpr (Build)
        return array;
    else
        return true;
}

template <bool Utf8, bool Build>
typename TParser<Utf8, Build>::TResult TParser<Utf8, Build>::ParseImmediate(char16_t first) {
    TrailingChar = 0x20;
    if (first == u'"') {
        QString text = ParseJsonString();
        if constexpr (Build)
            return std::make_unique<TqlJSONImmediate>(TqlJSONKind::String, std::move(text));
        else
            return true;
    }
    if (first == u'-' || (first >= u'0' && first <= u'9')) {
        const qsizetype start = Cursor - 1;
        char16_t c;
        do {
            c = NextChar();
        } while (IsNumberChar(c));
        TrailingChar = c;
        const qsizetype end = std::min(Cursor - 1, Length);
        if constexpr (Build)
            return std::make_unique<TqlJSONImmediate>(TqlJSONKind::Number, Make(start, end));
        else
            return true;
    }
    if (first == u'I' || first == u'N' || first == u'O') {
        const qsizetype start = Cursor - 1;
        char16_t c;
        do {
            c = NextChar();
        } while (c != u',' && c != u'}' && c != 0);
        TrailingChar = c;
        const qsizetype end = std::min(Cursor - 1, Length);
        if constexpr (Build)
            return std::make_unique<TqlJSONImmediate>(TqlJSONKind::String, Make(start, end));
        else
            return true;
    }
    const char* rest = first == u't' ? "rue" : first == u'f' ? "alse" : "ull";
    for (const char* p = rest; *p; ++p)
        if (NextChar() != char16_t(*p))
            Fail(QStringLiteral("Invalid immediate value"));
    if constexpr (!Build)
        return true;
    else if (first == u'n')
        return std::make_unique<TqlJSONImmediate>(TqlJSONKind::Null, QString());
    else
        return TqlJSONImmediate::MakeBoolean(first == u't');
}

template <bool Utf8, bool Build>
QString TParser<Utf8, Build>::ParseName(uint32_t& hash) {
    const qsizetype start = Cursor;
    for (qsizetype i = start; i < Length; ++i) {
        const char16_t c = Text[i];
        if (c == u'\\' || c == 0)
            break;
        if (c != u'"')
            continue;
        if constexpr (!Build) {
            Cursor = i + 1;
            return QString();
        }
        const QStringView view = View(start, i);
        hash = TextHash(view);
        Cursor = i + 1;
        if (UnifyStrings)
            return UnifyString(view);
        auto it = FNames.constFind(hash);
        if (it != FNames.constEnd() && it.value() == view)
            return it.value();
        QString name = view.toString();
        if (it == FNames.constEnd() && FNames.size() < 4096)
            FNames.insert(hash, name);
        return name;
    }
    QString name = ParseJsonString();
    if constexpr (Build)
        hash = TextHash(name);
    return name;
}

// After the opening quote. Line feeds inside strings are not counted.
template <bool Utf8, bool Build>
QString TParser<Utf8, Build>::ParseJsonString() {
    const qsizetype start = Cursor;
    qsizetype i = start;
    while (i < Length) {
        const char16_t c = Text[i];
        if (c == u'"') {
            Cursor = i + 1;
            if constexpr (!Build)
                return QString();
            // From UTF-8 the new string itself goes to the unifier: no scratch copy of a long value.
            if constexpr (Utf8) {
                if (i >= DiscardAt)
                    return UnifyStrings ? UnifyString(MakeDiscarding(start, i)) : MakeDiscarding(start, i);
                return UnifyStrings ? UnifyString(Make(start, i)) : Make(start, i);
            } else {
                return UnifyStrings ? UnifyString(View(start, i)) : Make(start, i);
            }
        }
        if (c == u'\\' || c == 0)
            break;
        ++i;
    }
    // Escapes only shorten the text, so the characters up to the closing
    // quote bound its length: the string is built in place in one buffer.
    qsizetype end = i;
    while (end < Length && Text[end] != u'"' && Text[end] != 0)
        end += Text[end] == u'\\' ? 2 : 1;
    // A UTF-8 character never takes more UTF-16 units than bytes.
    QString result(Build ? std::min(end, Length) - start : 0, Qt::Uninitialized);
    char16_t* const first = reinterpret_cast<char16_t*>(result.data());
    char16_t* out = first;
    if constexpr (!Build)
        (void)end;
    else if constexpr (Utf8)
        out = i >= DiscardAt ? DecodeDiscarding(start, i, out) : DecodeUtf8(Text + start, Text + i, out);
    else
        out = std::copy(Text + start, Text + i, out);
    auto put = [&](char16_t c) {
        if constexpr (Build)
            *out++ = c;
    };
    Cursor = i;
    auto read = [this]() -> char16_t { return Cursor < Length ? char16_t(Text[Cursor++]) : (++Cursor, char16_t(0)); };
    for (;;) {
        if constexpr (Utf8 && Build)
            Discard(Cursor);
        const char16_t c = read();
        if (c == 0) {
            Cursor = start;
            Fail(QStringLiteral("Unterminated UnicodeString"));
        }
        if (c == u'"') {
            if constexpr (!Build)
                return QString();
            result.truncate(out - first);
            // A text much shorter than its buffer (mostly \u escapes) gives the rest back.
            if (result.capacity() - result.size() > 4096 && result.size() < result.capacity() / 2)
                result.squeeze();
            return UnifyStrings ? UnifyString(result) : result;
        }
        if (c != u'\\') {
            if constexpr (Utf8) {
                if (c >= 0x80) {
                    const qsizetype at = Cursor - 1;
                    Cursor = std::min(Length, at + Utf8SequenceLength(c));
                    if constexpr (Build)
                        out = DecodeUtf8(Text + at, Text + Cursor, out);
                    continue;
                }
            }
            put(c);
            continue;
        }
        const char16_t e = read();
        switch (e) {
        case u'"':
        case u'\'':
        case u'/':
        case u'\\':
        case u'b':
        case u'f':
        case u'n':
        case u'r':
        case u't': put(EscapedUnit(e)); break;
        case u'u': {
            char16_t unit = 0;
            for (int k = 0; k < 4; ++k) {
                const char16_t h = read();
                int d;
                if (h >= u'0' && h <= u'9')
                    d = h - u'0';
                else if (h >= u'a' && h <= u'f')
                    d = h - u'a' + 10;
                else if (h >= u'A' && h <= u'F')
                    d = h - u'A' + 10;
                else
                    Fail("Invalid unicode hex character \"%1\"", h);
                unit = char16_t((unit << 4) | d);
            }
            put(unit);
            break;
        }
        default: Fail("Invalid character \"%1\" after escape", e);
        }
    }
}

}  // namespace

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseString(const QString& text, TqlJSONDuplicates duplicates) {
    TParser<false> parser(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), duplicates);
    return parser.ParseValue();
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseWholeText(const QString& text, TqlJSONDuplicates duplicates) {
    TParser<false> parser(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), duplicates);
    std::unique_ptr<TqlJSONValue> value = parser.ParseValue();
    parser.CheckRest();
    return value;
}

namespace {
// The bytes after a UTF-8 byte-order mark; false when they are not parsed
// from UTF-8 (a UTF-16 byte-order mark, or bytes that are not UTF-8).
bool Utf8Body(const QByteArray& bytes, const unsigned char*& b, qsizetype& n, bool utf8Known = false) {
    b = reinterpret_cast<const unsigned char*>(bytes.constData());
    n = bytes.size();
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
        return false;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        b += 3;
        n -= 3;
    }
    return utf8Known || FirstInvalidUtf8(QByteArrayView(b, n)) < 0;
}
}  // namespace

bool TqlJSONValue::CheckWholeBytes(const QByteArray& bytes, qsizetype& rootCount, qsizetype& rootFirst,
                                   bool utf8Known) {
    const unsigned char* b;
    qsizetype n;
    if (!Utf8Body(bytes, b, n, utf8Known))
        return false;
    TParser<true, false> parser(b, n, TqlJSONDuplicates::KeepLast);
    parser.ParseValue();
    parser.CheckRest();
    rootCount = parser.RootCount;
    rootFirst = parser.RootFirst + (b - reinterpret_cast<const unsigned char*>(bytes.constData()));
    return true;
}

struct TqlJSONElementReader::TImpl {
    TParser<true> Parser;
};

TqlJSONElementReader::TqlJSONElementReader(const QByteArray& bytes, qsizetype first, qsizetype count,
                                           TqlJSONDuplicates duplicates)
    : FBytes(bytes), FCount(count) {
    // Values of one element at a time are not worth unifying.
    FImpl.reset(new TImpl{
        TParser<true>(reinterpret_cast<const unsigned char*>(FBytes.constData()), FBytes.size(), duplicates, false)});
    FImpl->Parser.Cursor = std::clamp<qsizetype>(first, 0, FBytes.size());
}

TqlJSONElementReader::~TqlJSONElementReader() = default;

std::unique_ptr<TqlJSONValue> TqlJSONElementReader::Next() {
    if (FIndex >= FCount)
        return nullptr;
    ++FIndex;
    return FImpl->Parser.ParseElement();
}

bool TqlJSONElementReader::NextFlat(TqlJSONFlatObject& flat) {
    const qsizetype at = FImpl->Parser.Cursor;
    if (FIndex >= FCount || at >= FBytes.size())
        return false;
    const QByteArrayView bytes(FBytes);
    const qsizetype length = flat.ScanPrefix(bytes.sliced(at));
    if (length < 0)
        return false;
    // Where ParseElement leaves the cursor: past the comma or bracket after the element.
    qsizetype p = at + length;
    while (p < bytes.size() && IsBlank(static_cast<unsigned char>(bytes[p])))
        ++p;
    if (p >= bytes.size() || (bytes[p] != ',' && bytes[p] != ']'))
        return false;
    FImpl->Parser.Cursor = p + 1;
    ++FIndex;
    return true;
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseWholeBytes(const QByteArray& bytes, TqlJSONDuplicates duplicates) {
    const unsigned char* b;
    qsizetype n;
    if (!Utf8Body(bytes, b, n))
        return ParseWholeText(BytesToText(bytes), duplicates);
    TParser<true> parser(b, n, duplicates);
    std::unique_ptr<TqlJSONValue> value = parser.ParseValue();
    parser.CheckRest();
    return value;
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseCheckedBytes(QByteArray&& bytes, TqlJSONDuplicates duplicates) {
    const QByteArray own = std::move(bytes);
    const unsigned char* b;
    qsizetype n;
    Utf8Body(own, b, n, true);
    TParser<true> parser(b, n, duplicates);
    // Bytes shared with another owner are left whole.
    if (own.isDetached())
        parser.DiscardAsRead();
    std::unique_ptr<TqlJSONValue> value = parser.ParseValue();
    parser.CheckRest();
    return value;
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseWholeUtf8(QByteArrayView bytes, TqlJSONDuplicates duplicates) {
    TParser<true> parser(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), duplicates);
    std::unique_ptr<TqlJSONValue> value = parser.ParseValue();
    parser.CheckRest();
    return value;
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseFile(const QString& fileName) {
    const QString text = LoadTextFromFile(fileName);
    return ParseString(text, TqlJSONDuplicates::KeepLast);
}

// ---- TqlJSONFlatObject: the same grammar as TParser, narrowed to one level
// of scalar members. Whatever it does not take is left to the parser, so that
// every error keeps the parser's message.

namespace {
inline int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The closing quote of the string whose opening quote is before p; null when
// the string does not end as the parser reads it.
const unsigned char* ScanFlatString(const unsigned char* p, const unsigned char* end, bool& escaped) {
    escaped = false;
    // Bytes with the high bit of each set where the byte of x is zero (and maybe above it).
    auto zeroBytes = [](uint64_t x) { return (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL; };
    for (;;) {
        // Eight bytes at a time up to one that may be a quote, a backslash or a NUL.
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (zeroBytes(w ^ 0x2222222222222222ULL) | zeroBytes(w ^ 0x5C5C5C5C5C5C5C5CULL) | zeroBytes(w))
                break;
            p += 8;
        }
        if (p >= end)
            return nullptr;
        const unsigned char c = *p;
        if (c == '"')
            return p;
        if (c == 0)
            return nullptr;
        if (c != '\\') {
            ++p;
            continue;
        }
        escaped = true;
        if (end - p < 2)
            return nullptr;
        switch (p[1]) {
        case '"':
        case '\'':
        case '/':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': p += 2; break;
        case 'u':
            if (end - p < 6)
                return nullptr;
            for (int k = 2; k < 6; ++k)
                if (HexDigit(p[k]) < 0)
                    return nullptr;
            p += 6;
            break;
        default: return nullptr;
        }
    }
}
}  // namespace

bool TqlJSONFlatObject::Scan(QByteArrayView bytes) {
    const qsizetype end = ScanPrefix(bytes);
    if (end < 0)
        return false;
    qsizetype i = end;
    while (i < bytes.size() && IsBlank(static_cast<unsigned char>(bytes[i])))
        ++i;
    return i == bytes.size();
}

qsizetype TqlJSONFlatObject::ScanPrefix(QByteArrayView bytes) {
    FMembers.clear();
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* const end = p + bytes.size();
    auto skipBlanks = [&p, end] {
        while (p < end && IsBlank(*p))
            ++p;
    };
    skipBlanks();
    if (p == end || *p != '{')
        return -1;
    ++p;
    skipBlanks();
    if (p < end && *p == '}') {
        ++p;
    } else {
        for (;;) {
            if (p == end || *p != '"')
                return -1;
            TMember m;
            const unsigned char* q = ScanFlatString(p + 1, end, m.NameEscaped);
            if (!q)
                return -1;
            m.Name = QByteArrayView(p + 1, q);
            p = q + 1;
            skipBlanks();
            if (p == end || *p != ':')
                return -1;
            ++p;
            skipBlanks();
            if (p == end)
                return -1;
            const unsigned char c = *p;
            if (c == '"') {
                q = ScanFlatString(p + 1, end, m.ValueEscaped);
                if (!q)
                    return -1;
                m.Value = QByteArrayView(p + 1, q);
                m.Kind = TqlJSONKind::String;
                p = q + 1;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                q = p + 1;
                while (q < end && IsNumberChar(*q))
                    ++q;
                m.Value = QByteArrayView(p, q);
                m.Kind = TqlJSONKind::Number;
                p = q;
            } else {
                const QByteArrayView word = c == 't'   ? QByteArrayView("true")
                                            : c == 'f' ? QByteArrayView("false")
                                            : c == 'n' ? QByteArrayView("null")
                                                       : QByteArrayView();
                if (word.isEmpty() || end - p < word.size() || QByteArrayView(p, word.size()) != word)
                    return -1;
                m.Value = QByteArrayView(p, word.size());
                m.Kind = c == 'n' ? TqlJSONKind::Null : TqlJSONKind::Boolean;
                p += word.size();
            }
            FMembers.push_back(m);
            skipBlanks();
            if (p == end)
                return -1;
            if (*p == '}') {
                ++p;
                break;
            }
            if (*p != ',')
                return -1;
            ++p;
            skipBlanks();
        }
    }
    return p - begin;
}

QString TqlJSONFlatObject::Text(QByteArrayView raw, bool escaped) {
    if (!escaped)
        return FromUtf8Value(raw);
    // Escapes only shorten the text, and UTF-8 never takes fewer bytes than UTF-16 units.
    QString result(raw.size(), Qt::Uninitialized);
    char16_t* const first = reinterpret_cast<char16_t*>(result.data());
    char16_t* out = first;
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* const end = p + raw.size();
    while (p < end) {
        const unsigned char* run = p;
        while (p < end && *p != '\\')
            ++p;
        out = DecodeUtf8(run, p, out);
        if (p == end)
            break;
        // Scan let through only whole escapes.
        const unsigned char e = p[1];
        p += 2;
        switch (e) {
        case 'u': {
            char16_t unit = 0;
            for (int k = 0; k < 4; ++k)
                unit = char16_t((unit << 4) | HexDigit(p[k]));
            p += 4;
            *out++ = unit;
            break;
        }
        default: *out++ = EscapedUnit(e);
        }
    }
    result.truncate(out - first);
    return result;
}

QString TqlJSONFlatObject::ValueText(const TMember& member) {
    switch (member.Kind) {
    case TqlJSONKind::Null: return QStringLiteral("null");
    case TqlJSONKind::Boolean: return member.Value.size() == 4 ? QStringLiteral("true") : QStringLiteral("false");
    case TqlJSONKind::String: return Text(member.Value, member.ValueEscaped);
    default: return QString::fromUtf8(member.Value);
    }
}
