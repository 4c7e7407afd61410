#pragma once
// The parser of the JSON value library (inside the library only). It accepts
// more than strict JSON: numbers are kept as the characters they are written
// with, unquoted values beginning with I, N or O read as text up to the next
// comma or closing brace, comments ("//" to the end of the line, "/*" to "*/")
// are skipped where a value or a member may start, "\'" is an escape, and an
// array may end with a comma. Only the first value of the text is read.
//
// The text is held whole, or arrives in pieces (TParserInput): a piece is
// asked for where the bytes held end, and appended; the bytes already held
// stay where they are until the reader of the pieces moves them between two
// calls (Rebase).
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "common/src/base/UTextValue.h"
#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "common/src/json/qlXXHash.h"
#include "platform/UMemoryPages.h"

namespace qlJSONInternal {

inline bool IsBlank(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
inline bool IsNumberChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e';
}

// The offending character (a code point) as the messages show it.
inline QString CharText(char32_t c) {
    if (c < 0x20)
        return QString::number(int(c));
    if (c <= 0x7F)
        return QString(QChar(char16_t(c)));
    return QStringLiteral("U+") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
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

inline int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

inline int Utf8SequenceLength(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Well-formed UTF-8 in [p, end) as UTF-16 at out; the end of what was written.
inline char16_t* DecodeUtf8(const unsigned char* p, const unsigned char* end, char16_t* out) {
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

// The bytes of a word whose high bit is set, given only high bits (a sum of
// the bytes instead of a call of popcount, which needs no CPU feature here).
inline int HighBits(uint64_t high) { return int(((high >> 7) * 0x0101010101010101ULL) >> 56); }

// The UTF-16 units of well-formed UTF-8 bytes [p, p + n).
inline qsizetype Utf16Units(const unsigned char* p, qsizetype n) {
    qsizetype units = 0, i = 0;
    // Eight bytes at a time: one unit a byte, less the continuation bytes
    // (10xxxxxx), plus one for each four-byte lead (11110xxx).
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        const uint64_t continuation = w & ~(w << 1) & kHigh;
        const uint64_t fourByteLead = w & (w << 1) & (w << 2) & (w << 3) & kHigh;
        units += 8 - HighBits(continuation) + HighBits(fourByteLead);
    }
    for (; i < n; ++i)
        units += ((p[i] & 0xC0) != 0x80) + (p[i] >= 0xF0);
    return units;
}

// Names the class of value whose body ParseBody reads.
template <class TValue>
struct TBody {};

// Where a parse of a document read in pieces gets its next bytes. The bytes
// held never end inside a character, except at the end of the document.
class TParserInput {
public:
    virtual ~TParserInput() = default;
    // Appends the next piece to the bytes held; false at the end of the
    // document. The bytes held may move either way.
    virtual bool More() = 0;
    // Gives up the first n bytes held.
    virtual void Drop(qsizetype n) = 0;
    virtual const unsigned char* Data() const = 0;
    virtual qsizetype Size() const = 0;
};

// A place in the text: just after the character that opens a value.
struct TPlace {
    qsizetype Pos = 0;        // in the bytes held; -1 once pinned (PosUnits)
    qint64 Line = 0;          // line feeds read before it
    qsizetype LineStart = 0;  // the last line feed before it, in the bytes held; -1: LineStartUnits
    qsizetype PosUnits = 0;
    qsizetype LineStartUnits = 0;
};

// Parses UTF-16 text (Utf8 false) or well-formed UTF-8 bytes (Utf8 true); the
// UTF-8 parser turns each value into a QString only when it is complete, and
// reports places in UTF-16 units as the text parser does. Without Build it
// only checks the text, with the same errors, and counts the root array.
template <bool Utf8, bool Build = true>
class TqlJSONParserState {
public:
    using TUnit = std::conditional_t<Utf8, unsigned char, char16_t>;
    using TResult = std::conditional_t<Build, std::unique_ptr<TqlJSONValue>, bool>;

    TqlJSONParserState(const TUnit* text, qsizetype length, TqlJSONDuplicates duplicates, bool unify = true)
        : Text(text), Length(length), Duplicates(duplicates),
          UnifyStrings(Build && unify && length >= kUnifyThreshold) {}
    // A parse of a long text empties the unifier tables when it ends, failed or not.
    ~TqlJSONParserState() {
        if (UnifyStrings)
            TidyStringUnifiers();
    }

    TResult ParseValue() {
        const char16_t c = ValueStart();
        return StartsValue(c) ? ParseValueAt(c) : TResult();
    }
    // Only blanks and comments may follow the value just parsed.
    void CheckRest() {
        const char16_t c = RestStart();
        if (c != 0)
            Fail("Unexpected text after the value \"%1\"", c);
    }
    // After the value: the first character that is no blank and in no comment.
    char16_t RestStart() { return SkipComments(SkipBlanks(TrailingChar == 0x20 ? NextChar() : TrailingChar)); }
    char16_t ReadChar() { return NextChar(); }
    // Goes on at end past a value read without the parser (an object: as
    // after its brace), with lineFeeds line feeds outside its strings, the
    // last at lastLineFeed.
    void PassOver(qsizetype end, qint64 lineFeeds, qsizetype lastLineFeed) {
        Cursor = end;
        if (lineFeeds > 0) {
            LineCount += lineFeeds;
            LineStart = lastLineFeed;
        }
        TrailingChar = 0x20;
    }

    // ---- A step at a time, for a document read in pieces (and the whole parse).

    // Skips blanks and comments up to the start of a value: its first
    // character, read; 0 (the end), ']' or '}' when no value starts here
    // (TrailingChar then holds it).
    char16_t ValueStart() {
        for (;;) {
            const char16_t c = NextChar();
            if (c == 0) {
                TrailingChar = 0;
                return 0;
            }
            if (IsBlank(c))
                continue;
            if (c == u'/') {
                SkipComment();
                continue;
            }
            if (c == u']' || c == u'}')
                TrailingChar = c;
            return c;
        }
    }
    static bool StartsValue(char16_t c) { return c != 0 && c != u']' && c != u'}'; }
    // The value whose first character c was read.
    TResult ParseValueAt(char16_t c) {
        if (c == u'{')
            return ParseBody(TBody<TqlJSONObject>(), c);
        if (c == u'[')
            return ParseBody(TBody<TqlJSONArray>(), c);
        if (c == u'"' || c == u'-' || (c >= u'0' && c <= u'9') || c == u'I' || c == u'N' || c == u'O' || c == u'f' ||
            c == u'n' || c == u't')
            return ParseBody(TBody<TqlJSONImmediate>(), c);
        Fail("Invalid value start character \"%1\"", c);
    }

    // The members of an object whose brace was read.
    struct TObjectStep {
        char16_t C = 0;
        int Count = 0;
        TPlace Start;
    };
    TObjectStep ObjectBegin() {
        TObjectStep s;
        s.Start = Here();
        s.C = SkipBlanks(NextChar());
        return s;
    }
    // The next member's name, read up to its separator; false when the members end.
    bool ObjectName(TObjectStep& s, QString& name, uint32_t& hash) {
        s.C = SkipComments(s.C);
        if (s.C != u'"') {
            if (s.Count == 0)
                return false;
            FailIn(s.Start, "object", "Invalid object pair name start character \"%1\"", s.C);
        }
        name = ParseName(hash);
        const char16_t c = SkipBlanks(NextChar());
        if (c != u':')
            FailIn(s.Start, "object", "Invalid object pair name separator character \"%1\"", c);
        return true;
    }
    [[noreturn]] void FailMissingValue(const TObjectStep& s) {
        if (AtEnd())
            FailAtEnd("object", s.Start, QStringLiteral("Missing element value"), Here());
        Fail(QStringLiteral("Missing element value"));
    }
    // After a member's value: true when a comma says another member follows.
    bool ObjectNext(TObjectStep& s) {
        ++s.Count;
        s.C = SkipBlanks(TrailingChar);
        if (s.C != u',')
            return false;
        s.C = SkipBlanks(NextChar());
        return true;
    }
    void ObjectEnd(TObjectStep& s) {
        s.C = SkipComments(s.C);
        if (s.C != u'}')
            FailIn(s.Start, "object", "Invalid object termination character \"%1\"", s.C);
        TrailingChar = 0x20;
    }
    // After an element of an array: true when a comma follows.
    bool ArrayNext() {
        TrailingChar = SkipBlanks(TrailingChar);
        return TrailingChar == u',';
    }
    // After the last element (or none): the closing bracket.
    void ArrayEnd(const TPlace& start) {
        TrailingChar = SkipComments(TrailingChar);
        if (TrailingChar != u']')
            FailIn(start, "array", "Invalid array termination character \"%1\"", TrailingChar);
        TrailingChar = 0x20;
    }
    // One level deeper, for a container read a step at a time.
    void EnterLevel() {
        if (++Depth > TqlJSONValue::kMaxDepth)
            Fail(QStringLiteral("Nesting deeper than %1 levels").arg(TqlJSONValue::kMaxDepth));
    }
    void LeaveLevel() { --Depth; }

    // Past the end of the text: the last character read was its end.
    bool AtEnd() const { return Cursor > Length; }
    // The place just after the character read last.
    TPlace Here() const {
        TPlace p;
        p.Pos = Cursor;
        p.Line = LineCount;
        p.LineStart = LineStart;
        p.LineStartUnits = LineStartPinned;
        return p;
    }
    // The place held in units, so that it survives a Rebase.
    void Pin(TPlace& p) const {
        if (p.Pos >= 0) {
            p.PosUnits = AbsUnits(p.Pos);
            p.Pos = -1;
        }
        if (p.LineStart >= 0) {
            p.LineStartUnits = AbsUnits(p.LineStart);
            p.LineStart = -1;
        }
    }
    // Gives up the bytes before dropped, a character's start at or before the
    // cursor (between two steps: no place of the parse still points there but
    // pinned ones); positions move down.
    void Rebase(qsizetype dropped) {
        if (LineStart >= 0 && LineStart < dropped) {
            LineStartPinned = AbsUnits(LineStart);
            LineStart = -1;
        } else if (LineStart >= 0) {
            LineStart -= dropped;
        }
        UnitsBase += Units(dropped);
        Cursor -= dropped;
        Input->Drop(dropped);
        Text = Input->Data();
        Length = Input->Size();
    }
    // "%1 ends inside the %2 that begins at %3": what is read, for the messages.
    void SetWholeFile(bool value) { Noun = value ? "file" : "text"; }
    // Line feeds read so far.
    qint64 Lines() const { return LineCount; }
    qsizetype TextUnits() const { return AbsUnits(Cursor); }

    [[noreturn]] void Fail(const QString& message) const {
        const qsizetype cursor = AbsUnits(Cursor);
        throw EqlJSONParseError(message, Location(), LineNumber(LineCount),
                                LineCount == 0 ? cursor : cursor - LineStartUnits() - 1);
    }
    // c was read last: a UTF-8 lead byte stands for the first UTF-16 unit of
    // its character. The message names the whole character, a surrogate pair
    // as one code point.
    [[noreturn]] void Fail(const char* message, char16_t c) const {
        char32_t code = c;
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
                code = units[low ? 1 : 0];
                if (!low && QChar::isHighSurrogate(units[0]) && QChar::isLowSurrogate(units[1]))
                    code = QChar::surrogateToUcs4(units[0], units[1]);
            }
        } else if (QChar::isHighSurrogate(c) && Cursor < Length && QChar::isLowSurrogate(Text[Cursor])) {
            code = QChar::surrogateToUcs4(c, Text[Cursor]);
        }
        Fail(QString::fromLatin1(message).arg(CharText(code)));
    }
    // The text ended inside a value that began at start. Where the error the
    // text ending makes is true (a string never closed, a missing value),
    // its message and place come first: "<error>, at <place>; the text ends
    // inside ...". Otherwise it would name the end as a character "0".
    [[noreturn]] void FailAtEnd(const char* kind, const TPlace& start, const QString& error = {},
                                const TPlace& at = {}) const {
        QString message = QStringLiteral("The %1 ends inside the %2 that begins at %3")
                              .arg(QLatin1String(Noun), QLatin1String(kind), LocationOf(start));
        const TPlace& place = error.isEmpty() ? start : at;
        QString what = message;
        if (!error.isEmpty()) {
            message[0] = message[0].toLower();
            what = error + QStringLiteral("; ") + message;
            message = error + QStringLiteral(", at ") + LocationOf(at) + QStringLiteral("; ") + message;
        }
        EqlJSONParseError e(message);
        e.What = what;
        e.Line = LineNumber(place.Line);
        const qsizetype units = place.Pos >= 0 ? AbsUnits(place.Pos) : place.PosUnits;
        e.Column = place.Line == 0 ? units : units - PlaceLineStartUnits(place) - 1;
        throw e;
    }
    // As Fail, or FailAtEnd when the text has ended.
    [[noreturn]] void FailIn(const TPlace& start, const char* kind, const char* message, char16_t c) const {
        if (c == 0 && AtEnd())
            FailAtEnd(kind, start);
        Fail(message, c);
    }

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
    // Gives the pieces of a document read in pieces (UTF-8 only); none for a text held whole.
    TParserInput* Input = nullptr;
    // Without Build: the elements of the root array and where the first
    // starts; -1 when the root is no array.
    qsizetype RootCount = -1;
    qsizetype RootFirst = 0;
    char16_t TrailingChar = 0x20;
    int Depth = 0;

private:
    // The character at the cursor, U+0000 past the end; counts line feeds.
    char16_t NextChar() {
        char16_t c = 0;
        if (Cursor < Length || (Cursor == Length && Refill()))
            c = char16_t(Text[Cursor]);
        if (c == 0x0A) {
            LineStart = Cursor;
            ++LineCount;
        }
        ++Cursor;
        return c;
    }
    // More bytes where those held end (a document read in pieces); false at its end.
    bool Refill() {
        if constexpr (Utf8) {
            if (!Input)
                return false;
            const bool more = Input->More();
            Text = Input->Data();
            Length = Input->Size();
            return more;
        } else {
            return false;
        }
    }
    // True while pos is within the bytes held, asking for more at their end.
    bool Holds(qsizetype pos) { return pos < Length || (pos == Length && Refill()); }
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

    // The rest of a value whose first character was read, by the class of
    // the value it makes: the members of an object, the elements of an
    // array, or a scalar.
    TResult ParseBody(TBody<TqlJSONObject>, char16_t first);
    TResult ParseBody(TBody<TqlJSONArray>, char16_t first);
    TResult ParseBody(TBody<TqlJSONImmediate>, char16_t first);
    QString ParseJsonString();
    // The escape whose backslash was read, into out; start is the string's place.
    template <typename TPut>
    void ParseEscape(const TPlace& start, TPut&& put);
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
    // The position in UTF-16 units, from the start of the bytes held, of a
    // cursor (which may be past the end).
    qsizetype Units(qsizetype pos) const {
        if constexpr (Utf8) {
            const qsizetype n = std::min(pos, Length);
            qsizetype units = Utf16Units(Text, n);
            // Just past a four-byte lead only its high surrogate was read.
            if (n > 0 && n == pos && Text[n - 1] >= 0xF0)
                --units;
            return units + (pos - n);
        } else {
            return pos;
        }
    }
    // The same from the start of the text.
    qsizetype AbsUnits(qsizetype pos) const { return UnitsBase + Units(pos); }
    qsizetype LineStartUnits() const { return LineStart >= 0 ? AbsUnits(LineStart) : LineStartPinned; }
    qsizetype PlaceLineStartUnits(const TPlace& p) const {
        return p.LineStart >= 0 ? AbsUnits(p.LineStart) : p.LineStartUnits;
    }
    static int LineNumber(qint64 lineFeeds) {
        return int(std::min<qint64>(lineFeeds + 1, std::numeric_limits<int>::max()));
    }
    static QString LocationText(qsizetype cursor, qint64 lineFeeds, qsizetype lineStart) {
        if (lineFeeds == 0)
            return QStringLiteral("line 1, col %1").arg(cursor);
        return QStringLiteral("line %1, col %2 (offset %3)").arg(lineFeeds + 1).arg(cursor - lineStart).arg(cursor);
    }
    QString Location() const { return LocationText(AbsUnits(Cursor), LineCount, LineStartUnits()); }
    QString LocationOf(const TPlace& p) const {
        return LocationText(p.Pos >= 0 ? AbsUnits(p.Pos) : p.PosUnits, p.Line, PlaceLineStartUnits(p));
    }

    struct TDepthGuard {
        explicit TDepthGuard(TqlJSONParserState& p) : P(p) { P.EnterLevel(); }
        ~TDepthGuard() { P.LeaveLevel(); }
        TqlJSONParserState& P;
    };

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
    // The string [start, end) without escapes, as a new string.
    QString MakePlain(qsizetype start, qsizetype end) {
        if constexpr (Utf8) {
            if (end >= DiscardAt)
                return UnifyStrings ? UnifyString(MakeDiscarding(start, end)) : MakeDiscarding(start, end);
            return UnifyStrings ? UnifyString(Make(start, end)) : Make(start, end);
        } else {
            return UnifyStrings ? UnifyString(View(start, end)) : Make(start, end);
        }
    }

    // Past the end: nothing is given back.
    qsizetype DiscardAt = std::numeric_limits<qsizetype>::max();
    qsizetype Discarded = 0;
    // Units before the first byte held, and of the last line start given up.
    qsizetype UnitsBase = 0;
    qsizetype LineStartPinned = 0;
    qsizetype LineStart = 0;
    qint64 LineCount = 0;
    TqlJSONDuplicates Duplicates;
    const char* Noun = "text";
    // Long texts: every string and name passes through the unifier tables.
    bool UnifyStrings;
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
void TqlJSONParserState<Utf8, Build>::SkipComment() {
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
typename TqlJSONParserState<Utf8, Build>::TResult TqlJSONParserState<Utf8, Build>::ParseBody(TBody<TqlJSONObject>,
                                                                                             char16_t) {
    TDepthGuard guard(*this);
    const size_t level = size_t(Depth);
    if constexpr (Build) {
        if (FPending.size() <= level)
            FPending.resize(level + 1);
        FPending[level].clear();
    }
    TObjectStep s = ObjectBegin();
    QString name;
    uint32_t hash = 0;
    while (ObjectName(s, name, hash)) {
        TResult value = ParseValue();
        if (!value)
            FailMissingValue(s);
        if constexpr (Build)
            FPending[level].push_back(TPending{std::move(name), hash, std::move(value)});
        hash = 0;
        if (!ObjectNext(s))
            break;
    }
    ObjectEnd(s);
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
typename TqlJSONParserState<Utf8, Build>::TResult TqlJSONParserState<Utf8, Build>::ParseBody(TBody<TqlJSONArray>,
                                                                                             char16_t) {
    TDepthGuard guard(*this);
    const TPlace start = Here();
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
        if (!ArrayNext())
            break;
    }
    ArrayEnd(start);
    if constexpr (Build)
        return array;
    else
        return true;
}

template <bool Utf8, bool Build>
typename TqlJSONParserState<Utf8, Build>::TResult TqlJSONParserState<Utf8, Build>::ParseBody(TBody<TqlJSONImmediate>,
                                                                                             char16_t first) {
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
    const TPlace start = Here();
    const char* rest = first == u't' ? "rue" : first == u'f' ? "alse" : "ull";
    for (const char* p = rest; *p; ++p) {
        const char16_t c = NextChar();
        if (c != char16_t(*p)) {
            if (c == 0 && AtEnd())
                FailAtEnd("value", start, QStringLiteral("Invalid immediate value"), Here());
            Fail(QStringLiteral("Invalid immediate value"));
        }
    }
    if constexpr (!Build)
        return true;
    else if (first == u'n')
        return std::make_unique<TqlJSONImmediate>(TqlJSONKind::Null, QString());
    else
        return TqlJSONImmediate::MakeBoolean(first == u't');
}

template <bool Utf8, bool Build>
QString TqlJSONParserState<Utf8, Build>::ParseName(uint32_t& hash) {
    const qsizetype start = Cursor;
    for (qsizetype i = start; Holds(i); ++i) {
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

template <bool Utf8, bool Build>
template <typename TPut>
void TqlJSONParserState<Utf8, Build>::ParseEscape(const TPlace& start, TPut&& put) {
    auto read = [this]() -> char16_t { return Holds(Cursor) ? char16_t(Text[Cursor++]) : (++Cursor, char16_t(0)); };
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
    case u't': put(EscapedUnit(e)); return;
    case u'u': {
        char16_t unit = 0;
        for (int k = 0; k < 4; ++k) {
            const char16_t h = read();
            const int d = HexDigit(h);
            if (d < 0)
                FailIn(start, "string", "Invalid unicode hex character \"%1\"", h);
            unit = char16_t((unit << 4) | d);
        }
        put(unit);
        return;
    }
    default: FailIn(start, "string", "Invalid character \"%1\" after escape", e);
    }
}

// After the opening quote. Line feeds inside strings are not counted.
template <bool Utf8, bool Build>
QString TqlJSONParserState<Utf8, Build>::ParseJsonString() {
    const qsizetype start = Cursor;
    qsizetype i = start;
    while (Holds(i)) {
        const char16_t c = Text[i];
        if (c == u'"') {
            Cursor = i + 1;
            if constexpr (!Build)
                return QString();
            else
                return MakePlain(start, i);
        }
        if (c == u'\\' || c == 0)
            break;
        ++i;
    }
    const TPlace place = Here();
    // Escapes only shorten the text, so the characters up to the closing
    // quote bound its length: the string is built in place in one buffer.
    qsizetype end = i;
    while (Holds(end) && Text[end] != u'"' && Text[end] != 0) {
        if (Text[end] == u'\\' && end + 1 == Length)
            Refill();
        end += Text[end] == u'\\' ? 2 : 1;
    }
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
    for (;;) {
        if constexpr (Utf8 && Build)
            Discard(Cursor);
        const char16_t c = Holds(Cursor) ? char16_t(Text[Cursor++]) : (++Cursor, char16_t(0));
        if (c == 0) {
            // The error's place is the string's first character, as for a NUL inside it.
            if (AtEnd())
                FailAtEnd("string", place, QStringLiteral("Unterminated UnicodeString"), place);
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
        ParseEscape(place, put);
    }
}

}  // namespace qlJSONInternal
