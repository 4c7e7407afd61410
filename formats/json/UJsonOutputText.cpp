/*
 * Checks whether a text is already a valid JSON number or value, and escapes plain text for use
 * inside a JSON string. The two checks share scanners that return the length of the token at a
 * position, with 0 meaning invalid; the caller advances by that length and judges what follows.
 * Nothing is parsed into values, and the value check keeps its own stack instead of recursing, so
 * nesting does not consume call stack.
 */
#include "formats/json/UJsonOutputText.h"

#include <vector>

namespace JsonOutput {

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsHexDigit(QChar c) {
    return IsDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Length of the number that starts at i, 0 when none does.
qsizetype NumberLength(QStringView t, qsizetype i) {
    const qsizetype start = i;
    const qsizetype n = t.size();
    if (i < n && t[i] == u'-')
        ++i;
    if (i >= n || !IsDigit(t[i]))
        return 0;
    // A leading zero stands alone: "012" gives length 1, so IsNumberText refuses it because the
    // length is not 3, and IsValueText because "12" follows a finished value.
    if (t[i] == u'0')
        ++i;
    else
        while (i < n && IsDigit(t[i]))
            ++i;
    if (i < n && t[i] == u'.') {
        ++i;
        // A point without a digit makes the whole number invalid: "1." gives 0, not the length of
        // "1". The exponent below follows the same rule.
        if (i >= n || !IsDigit(t[i]))
            return 0;
        while (i < n && IsDigit(t[i]))
            ++i;
    }
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (i >= n || !IsDigit(t[i]))
            return 0;
        while (i < n && IsDigit(t[i]))
            ++i;
    }
    return i - start;
}

// Length of the string that starts at the quote at i, 0 when it is not valid.
qsizetype StringLength(QStringView t, qsizetype i) {
    // The length includes both quotes.
    const qsizetype start = i++;
    const qsizetype n = t.size();
    while (i < n) {
        const QChar c = t[i];
        if (c == u'"')
            return i + 1 - start;
        // Control characters are valid in a JSON string only when escaped.
        if (c.unicode() < 0x20)
            return 0;
        if (c == u'\\') {
            if (++i >= n)
                return 0;
            const QChar e = t[i];
            if (e == u'u') {
                for (int k = 1; k <= 4; ++k)
                    if (i + k >= n || !IsHexDigit(t[i + k]))
                        return 0;
                // Leaves i on the last hex digit; the increment at the end of the loop steps past
                // it, as it does for the one-letter escapes.
                i += 4;
            } else if (!QStringView(u"\"\\/bfnrt").contains(e)) {
                return 0;
            }
        }
        ++i;
    }
    return 0;
}

}  // namespace

// The number must fill the text, so blanks around it are refused, unlike in IsValueText.
bool IsNumberText(QStringView text) { return !text.isEmpty() && NumberLength(text, 0) == text.size(); }

bool IsValueText(QStringView t, int maxDepth) {
    // One loop over the text with a stack of open containers; after a value the
    // next token must close or separate.
    std::vector<char> stack;  // '{' or '['
    const qsizetype n = t.size();
    qsizetype i = 0;
    auto skip = [&] {
        while (i < n && IsBlank(t[i]))
            ++i;
    };
    // What the next token must be. Key also covers the colon after the key, so that Value always
    // follows it.
    enum { Value, AfterValue, Key } want = Value;
    bool done = false;
    while (true) {
        skip();
        // Once the outermost value is complete only blanks may follow: "1 " passes, "1 2" does
        // not.
        if (done)
            return i == n;
        if (i >= n)
            return false;
        const QChar c = t[i];
        if (want == Key) {
            const qsizetype len = c == u'"' ? StringLength(t, i) : 0;
            if (len == 0)
                return false;
            i += len;
            skip();
            if (i >= n || t[i] != u':')
                return false;
            ++i;
            want = Value;
            continue;
        }
        if (want == Value) {
            if (c == u'{' || c == u'[') {
                // Counts the containers already open: with maxDepth 2, "[[1]]" passes and a third
                // "[" fails. With 0 only strings, numbers and literals pass.
                if (int(stack.size()) >= maxDepth)
                    return false;
                stack.push_back(char(c.unicode()));
                ++i;
                skip();
                // An empty container must be closed here, because neither Key nor Value accepts a
                // closing bracket.
                if (i < n && t[i] == (c == u'{' ? u'}' : u']')) {
                    ++i;
                    stack.pop_back();
                    want = AfterValue;
                } else {
                    want = c == u'{' ? Key : Value;
                }
            } else {
                qsizetype len = 0;
                // A literal is matched by its beginning only; in "truex" the "x" left over is
                // refused on the next pass.
                if (c == u'"')
                    len = StringLength(t, i);
                else if (c == u'-' || IsDigit(c))
                    len = NumberLength(t, i);
                else if (t.mid(i).startsWith(u"true"))
                    len = 4;
                else if (t.mid(i).startsWith(u"false"))
                    len = 5;
                else if (t.mid(i).startsWith(u"null"))
                    len = 4;
                if (len == 0)
                    return false;
                i += len;
                want = AfterValue;
            }
            if (want == AfterValue && stack.empty())
                done = true;
            continue;
        }
        // AfterValue inside a container
        if (c == u',') {
            ++i;
            // A comma demands another member, so "[1,]" and "{"a":1,}" fail on the closing
            // bracket. The stack cannot be empty here: the value that empties it sets done, and
            // the next pass returns.
            want = stack.back() == '{' ? Key : Value;
        } else if ((c == u'}' && stack.back() == '{') || (c == u']' && stack.back() == '[')) {
            ++i;
            stack.pop_back();
            if (stack.empty())
                done = true;
        } else {
            return false;
        }
    }
}

// Appends without adding the surrounding quotes and leaves what is already in out untouched. Text
// outside ASCII is copied as it is, except for unpaired surrogates.
void AppendEscaped(QString& out, QStringView text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20) {
            switch (u) {
            case 0x08: out += QStringLiteral("\\b"); break;
            case 0x09: out += QStringLiteral("\\t"); break;
            case 0x0A: out += QStringLiteral("\\n"); break;
            case 0x0C: out += QStringLiteral("\\f"); break;
            case 0x0D: out += QStringLiteral("\\r"); break;
            default:
                out += QStringLiteral("\\u00");
                out += QLatin1Char(kHex[u >> 4]);
                out += QLatin1Char(kHex[u & 15]);
            }
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Both halves of a pair are copied together and the index moves past the low one,
            // which would otherwise be taken for an unpaired surrogate.
            out += c;
            out += text[++i];
        } else if (c.isSurrogate()) {
            out += QStringLiteral("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(kHex[(u >> shift) & 15]);
        } else {
            out += c;
        }
    }
}

QString Escaped(QStringView text) {
    QString out;
    // Only a starting size; escapes may make the string grow further.
    out.reserve(text.size() + 2);
    AppendEscaped(out, text);
    return out;
}

}  // namespace JsonOutput
