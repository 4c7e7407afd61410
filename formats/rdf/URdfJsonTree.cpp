/*
 * Decodes JSON bytes to text and builds the value tree by recursive descent. One position moves
 * forward through the text, and each parsing step leaves it just behind what it consumed, so the
 * steps can follow one another without passing indexes. Every syntax error ends in an exception,
 * so a caller gets a complete tree or none.
 */
#include "formats/rdf/URdfJsonTree.h"

#include <QFile>

#include "common/src/base/UException.h"

// The pointer leads into this value's own list, so it is valid only while the value lives and its
// members are not changed.
const TRdfJsonValue* TRdfJsonValue::Member(const QString& name) const {
    for (const auto& m : Members)
        if (m.first == name)
            return &m.second;
    return nullptr;
}

namespace {

class TParser {
public:
    TParser(const QString& text, const QString& fileName) : FText(text), FFileName(fileName) {}

    TRdfJsonValue ParseDocument() {
        SkipSpace();
        TRdfJsonValue value = ParseValue(0);
        SkipSpace();
        if (FPos < FText.size())
            Fail(QStringLiteral("text after the end of the document"));
        return value;
    }

private:
    [[noreturn]] void Fail(const QString& message) const {
        int line = 1;
        int column = 1;
        for (int i = 0; i < FPos && i < FText.size(); ++i) {
            if (FText[i] == QLatin1Char('\n')) {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw Exception(QStringLiteral("JSON parse error in %1 at line %2, column %3: %4")
                            .arg(FFileName)
                            .arg(line)
                            .arg(column)
                            .arg(message));
    }

    void SkipSpace() {
        while (FPos < FText.size()) {
            const QChar c = FText[FPos];
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                ++FPos;
            else
                break;
        }
    }

    // Past the end this gives the null character, which matches no JSON token, so callers can
    // compare without testing the end first.
    QChar Peek() const { return FPos < FText.size() ? FText[FPos] : QChar(); }

    void Expect(QChar c) {
        if (Peek() != c)
            Fail(QStringLiteral("'%1' expected").arg(c));
        ++FPos;
    }

    // The depth is the number of containers around the value, and the check bounds the recursion
    // before anything is read. A value inside 512 arrays is accepted, one inside 513 is refused.
    TRdfJsonValue ParseValue(int depth) {
        if (depth > RdfJsonMaxDepth)
            Fail(QStringLiteral("values nested deeper than %1").arg(RdfJsonMaxDepth));
        TRdfJsonValue v;
        const QChar c = Peek();
        if (c == QLatin1Char('{')) {
            v.Kind = TRdfJsonValue::TKind::Object;
            ++FPos;
            SkipSpace();
            // The empty object is settled before the loop, because the loop demands a name after
            // each comma; this is how a trailing comma as in {"a":1,} gets refused.
            if (Peek() == QLatin1Char('}')) {
                ++FPos;
                return v;
            }
            for (;;) {
                SkipSpace();
                if (Peek() != QLatin1Char('"'))
                    Fail(QStringLiteral("member name expected"));
                QString name = ParseString();
                SkipSpace();
                Expect(QLatin1Char(':'));
                SkipSpace();
                // Appended without looking for an equal name, which keeps repeated members in
                // their written order.
                v.Members.append({name, ParseValue(depth + 1)});
                SkipSpace();
                if (Peek() == QLatin1Char(',')) {
                    ++FPos;
                    continue;
                }
                Expect(QLatin1Char('}'));
                return v;
            }
        }
        if (c == QLatin1Char('[')) {
            v.Kind = TRdfJsonValue::TKind::Array;
            ++FPos;
            SkipSpace();
            // As with objects, "]" is accepted here or after an element, but not after a comma: in
            // [1,] the next ParseValue meets "]" and fails.
            if (Peek() == QLatin1Char(']')) {
                ++FPos;
                return v;
            }
            for (;;) {
                SkipSpace();
                v.Elements.append(ParseValue(depth + 1));
                SkipSpace();
                if (Peek() == QLatin1Char(',')) {
                    ++FPos;
                    continue;
                }
                Expect(QLatin1Char(']'));
                return v;
            }
        }
        if (c == QLatin1Char('"')) {
            v.Kind = TRdfJsonValue::TKind::String;
            v.Text = ParseString();
            return v;
        }
        // Only the beginning is compared, so "nullx" passes here as null; the caller then finds
        // the "x" where a separator or the end must stand and fails.
        for (const char* word : {"true", "false", "null"}) {
            const QLatin1String w(word);
            if (QStringView(FText).mid(FPos, w.size()) == w) {
                FPos += int(w.size());
                v.Kind = w == QLatin1String("null") ? TRdfJsonValue::TKind::Null : TRdfJsonValue::TKind::Bool;
                v.Text = w;
                return v;
            }
        }
        if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            // The number is cut out as text and not converted, so 1.50 keeps its final zero and
            // long numbers lose no digits.
            const int start = FPos;
            ++FPos;
            while (FPos < FText.size()) {
                const QChar d = FText[FPos];
                if ((d >= QLatin1Char('0') && d <= QLatin1Char('9')) || d == QLatin1Char('.') || d == QLatin1Char('e') ||
                    d == QLatin1Char('E') || d == QLatin1Char('+') || d == QLatin1Char('-'))
                    ++FPos;
                else
                    break;
            }
            v.Kind = TRdfJsonValue::TKind::Number;
            v.Text = FText.mid(start, FPos - start);
            return v;
        }
        // The position, not the character, tells the two cases apart, as Peek gives a null
        // character at the end.
        Fail(FPos >= FText.size() ? QStringLiteral("unexpected end of the text") : QStringLiteral("value expected"));
    }

    // The position moves only after the four digits are converted, so an error points at the first
    // of them.
    int Hex4() {
        if (FPos + 4 > FText.size())
            Fail(QStringLiteral("broken \\u escape"));
        bool ok = false;
        const int code = FText.mid(FPos, 4).toInt(&ok, 16);
        if (!ok)
            Fail(QStringLiteral("broken \\u escape"));
        FPos += 4;
        return code;
    }

    // Must be called with the position on the opening quote, which is skipped unchecked; both
    // callers have tested it.
    QString ParseString() {
        ++FPos;  // the opening quote
        QString out;
        for (;;) {
            if (FPos >= FText.size())
                Fail(QStringLiteral("unterminated string"));
            const QChar c = FText[FPos++];
            if (c == QLatin1Char('"'))
                return out;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (FPos >= FText.size())
                Fail(QStringLiteral("unterminated string"));
            const QChar e = FText[FPos++];
            switch (e.unicode()) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            // Each escape adds one UTF-16 unit, so a character outside the basic plane, written as
            // the two escapes D83D and DE00, becomes a proper surrogate pair in the text.
            case 'u': out += QChar(char16_t(Hex4())); break;
            default: Fail(QStringLiteral("unknown escape \\%1").arg(e));
            }
        }
    }

    const QString& FText;
    QString FFileName;
    int FPos = 0;
};

}  // namespace

TRdfJsonValue ParseRdfJson(const QByteArray& data, const QString& fileName) {
    QString text = QString::fromUtf8(data);
    // A byte-order mark left at the start would fail as an unexpected character, since SkipSpace
    // does not pass over it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The parser refers to this local text without copying it; that holds because the parser is
    // gone before the text is.
    return TParser(text, fileName).ParseDocument();
}

TRdfJsonValue ParseRdfJsonFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") + file.errorString());
    return ParseRdfJson(file.readAll(), fileName);
}
