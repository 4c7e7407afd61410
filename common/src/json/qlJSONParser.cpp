// The parser of the JSON value library. It accepts more than strict JSON:
// numbers are kept as the characters they are written with, unquoted values
// beginning with I, N or O read as text up to the next comma or closing brace,
// comments ("//" to the end of the line, "/*" to "*/") are skipped where a
// value or a member may start, "\'" is an escape, and an array may end with a
// comma. Only the first value of the text is read.
#include <QHash>
#include <algorithm>
#include <iterator>
#include <memory>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "common/src/json/qlXXHash.h"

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

class TParser {
public:
    TParser(const QString& text, TqlJSONDuplicates duplicates)
        : Text(text.constData()), Length(text.size()), Duplicates(duplicates),
          UnifyStrings(text.size() >= kUnifyThreshold) {}
    // A parse of a long text empties the unifier tables when it ends, failed or not.
    ~TParser() {
        if (UnifyStrings)
            TidyStringUnifiers();
    }

    std::unique_ptr<TqlJSONValue> ParseValue();
    // Only blanks and comments may follow the value just parsed.
    void CheckRest() {
        char16_t c = SkipComments(SkipBlanks(TrailingChar == 0x20 ? NextChar() : TrailingChar));
        if (c != 0)
            Fail("Unexpected text after the value \"%1\"", c);
    }

private:
    // The character at the cursor, U+0000 past the end; counts line feeds.
    char16_t NextChar() {
        const char16_t c = Cursor < Length ? Text[Cursor].unicode() : char16_t(0);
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

    std::unique_ptr<TqlJSONValue> ParseObject();
    std::unique_ptr<TqlJSONValue> ParseArray();
    std::unique_ptr<TqlJSONValue> ParseImmediate(char16_t first);
    QString ParseJsonString();
    // A member name and its hash; names seen before share one string.
    QString ParseName(uint32_t& hash);

    QString Location() const {
        if (LineCount == 0)
            return QStringLiteral("line 1, col %1").arg(Cursor);
        return QStringLiteral("line %1, col %2 (offset %3)").arg(LineCount + 1).arg(Cursor - LineStart).arg(Cursor);
    }
    [[noreturn]] void Fail(const QString& message) const {
        throw EqlJSONParseError(message, Location(), LineCount + 1, LineCount == 0 ? Cursor : Cursor - LineStart - 1);
    }
    [[noreturn]] void Fail(const char* message, char16_t c) const {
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

    const QChar* Text;
    qsizetype Length;
    qsizetype Cursor = 0;
    qsizetype LineStart = 0;
    int LineCount = 0;
    char16_t TrailingChar = 0x20;
    TqlJSONDuplicates Duplicates;
    // Long texts: every string and name passes through the unifier tables.
    bool UnifyStrings;
    int Depth = 0;
    QHash<uint32_t, QString> FNames;
};

void TParser::SkipComment() {
    const char16_t kind = NextChar();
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

std::unique_ptr<TqlJSONValue> TParser::ParseValue() {
    for (;;) {
        const char16_t c = NextChar();
        if (c == 0) {
            TrailingChar = 0;
            return nullptr;
        }
        if (IsBlank(c))
            continue;
        if (c == u'/') {
            SkipComment();
            continue;
        }
        if (c == u']' || c == u'}') {
            TrailingChar = c;
            return nullptr;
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

std::unique_ptr<TqlJSONValue> TParser::ParseObject() {
    TDepthGuard guard(*this);
    auto object = std::make_unique<TqlJSONObject>();
    char16_t c = SkipBlanks(NextChar());
    for (;;) {
        c = SkipComments(c);
        if (c != u'"') {
            if (object->ElementCount() == 0)
                break;
            Fail("Invalid object pair name start character \"%1\"", c);
        }
        uint32_t hash = 0;
        QString name = ParseName(hash);
        c = SkipBlanks(NextChar());
        if (c != u':')
            Fail("Invalid object pair name separator character \"%1\"", c);
        std::unique_ptr<TqlJSONValue> value = ParseValue();
        if (!value)
            Fail(QStringLiteral("Missing element value"));
        object->AddMember(std::move(name), hash, std::move(value));
        c = SkipBlanks(TrailingChar);
        if (c != u',')
            break;
        c = SkipBlanks(NextChar());
    }
    c = SkipComments(c);
    if (c != u'}')
        Fail("Invalid object termination character \"%1\"", c);
    if (Duplicates == TqlJSONDuplicates::KeepLast)
        object->RemoveRepeatedNames();
    TrailingChar = 0x20;
    return object;
}

std::unique_ptr<TqlJSONValue> TParser::ParseArray() {
    TDepthGuard guard(*this);
    auto array = std::make_unique<TqlJSONArray>();
    for (;;) {
        std::unique_ptr<TqlJSONValue> value = ParseValue();
        if (!value)
            break;
        array->Add(std::move(value));
        TrailingChar = SkipBlanks(TrailingChar);
        if (TrailingChar != u',')
            break;
    }
    TrailingChar = SkipComments(TrailingChar);
    if (TrailingChar != u']')
        Fail("Invalid array termination character \"%1\"", TrailingChar);
    TrailingChar = 0x20;
    return array;
}

std::unique_ptr<TqlJSONValue> TParser::ParseImmediate(char16_t first) {
    TrailingChar = 0x20;
    if (first == u'"')
        return std::make_unique<TqlJSONImmediate>(TqlJSONKind::String, ParseJsonString());
    if (first == u'-' || (first >= u'0' && first <= u'9')) {
        const qsizetype start = Cursor - 1;
        char16_t c;
        do {
            c = NextChar();
        } while (IsNumberChar(c));
        TrailingChar = c;
        const qsizetype end = std::min(Cursor - 1, Length);
        return std::make_unique<TqlJSONImmediate>(TqlJSONKind::Number, QString(Text + start, end - start));
    }
    if (first == u'I' || first == u'N' || first == u'O') {
        const qsizetype start = Cursor - 1;
        char16_t c;
        do {
            c = NextChar();
        } while (c != u',' && c != u'}' && c != 0);
        TrailingChar = c;
        const qsizetype end = std::min(Cursor - 1, Length);
        return std::make_unique<TqlJSONImmediate>(TqlJSONKind::String, QString(Text + start, end - start));
    }
    const char* rest = first == u't' ? "rue" : first == u'f' ? "alse" : "ull";
    for (const char* p = rest; *p; ++p)
        if (NextChar() != char16_t(*p))
            Fail(QStringLiteral("Invalid immediate value"));
    if (first == u'n')
        return std::make_unique<TqlJSONImmediate>(TqlJSONKind::Null, QString());
    return TqlJSONImmediate::MakeBoolean(first == u't');
}

QString TParser::ParseName(uint32_t& hash) {
    const qsizetype start = Cursor;
    for (qsizetype i = start; i < Length; ++i) {
        const char16_t c = Text[i].unicode();
        if (c == u'\\' || c == 0)
            break;
        if (c != u'"')
            continue;
        const QStringView view(Text + start, i - start);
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
    hash = TextHash(name);
    return name;
}

// After the opening quote. Line feeds inside strings are not counted.
QString TParser::ParseJsonString() {
    const qsizetype start = Cursor;
    qsizetype i = start;
    while (i < Length) {
        const char16_t c = Text[i].unicode();
        if (c == u'"') {
            Cursor = i + 1;
            const QStringView view(Text + start, i - start);
            return UnifyStrings ? UnifyString(view) : view.toString();
        }
        if (c == u'\\' || c == 0)
            break;
        ++i;
    }
    // Escapes only shorten the text, so the characters up to the closing
    // quote bound its length: the string is built in place in one buffer.
    qsizetype end = i;
    while (end < Length && Text[end].unicode() != u'"' && Text[end].unicode() != 0)
        end += Text[end].unicode() == u'\\' ? 2 : 1;
    QString result(std::min(end, Length) - start, Qt::Uninitialized);
    char16_t* const first = reinterpret_cast<char16_t*>(result.data());
    std::copy(Text + start, Text + i, reinterpret_cast<QChar*>(first));
    char16_t* out = first + (i - start);
    auto put = [&out](char16_t c) { *out++ = c; };
    Cursor = i;
    auto read = [this]() -> char16_t { return Cursor < Length ? Text[Cursor++].unicode() : (++Cursor, char16_t(0)); };
    for (;;) {
        const char16_t c = read();
        if (c == 0) {
            Cursor = start;
            Fail(QStringLiteral("Unterminated UnicodeString"));
        }
        if (c == u'"') {
            result.truncate(out - first);
            // A text much shorter than its buffer (mostly \u escapes) gives the rest back.
            if (result.capacity() - result.size() > 4096 && result.size() < result.capacity() / 2)
                result.squeeze();
            return UnifyStrings ? UnifyString(result) : result;
        }
        if (c != u'\\') {
            put(c);
            continue;
        }
        const char16_t e = read();
        switch (e) {
        case u'"':
        case u'\'':
        case u'/':
        case u'\\': put(e); break;
        case u'b': put(0x08); break;
        case u'f': put(0x0C); break;
        case u'n': put(0x0A); break;
        case u'r': put(0x0D); break;
        case u't': put(0x09); break;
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
    TParser parser(text, duplicates);
    return parser.ParseValue();
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseWholeText(const QString& text, TqlJSONDuplicates duplicates) {
    TParser parser(text, duplicates);
    std::unique_ptr<TqlJSONValue> value = parser.ParseValue();
    parser.CheckRest();
    return value;
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseFile(const QString& fileName) {
    const QString text = LoadTextFromFile(fileName);
    return ParseString(text, TqlJSONDuplicates::KeepLast);
}
