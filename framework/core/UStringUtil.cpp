/*
 * Cuts, quotes, pads and escapes text for parsing, messages and log lines. The functions share no
 * changing state and return new values, except SplitText, which fills the caller's list.
 * LogSafeText keeps a text on one log line, and the surrogate functions rest on
 * FirstLoneSurrogate, which skips complete pairs and finds halves standing alone.
 */
#include "framework/core/UStringUtil.h"

#include <QRegularExpression>
#include <algorithm>

#include "platform/UFileNameBytes.h"
#include "platform/USecretMask.h"

QString TrimControls(const QString& text) {
    qsizetype b = 0, e = text.size();
    // Below 33 means the blank (32) and the control characters; a no-break space (160) stays.
    while (b < e && text.at(b).unicode() < 33)
        ++b;
    while (e > b && text.at(e - 1).unicode() < 33)
        --e;
    return text.mid(b, e - b);
}

void SplitText(const QString& text, const QString& delimiter, QStringList& list) {
    list.clear();
    // Only the ends of the whole text are trimmed: " a, b " cut at "," gives "a" and " b". A tab
    // delimiter at either end is trimmed away before the cut and yields no empty entry.
    QString rest = TrimControls(text);
    if (!delimiter.isEmpty()) {
        for (qsizetype at = rest.indexOf(delimiter); at >= 0; at = rest.indexOf(delimiter)) {
            list << rest.left(at);
            rest.remove(0, at + delimiter.size());
        }
    }
    // What follows the last delimiter is an entry even when empty, so "a," gives "a" and "".
    list << rest;
}

QString DequotedText(const QString& text, QChar quote) {
    // The size test keeps a single quote character from serving as both opening and closing quote.
    if (text.size() < 2 || text.front() != quote || text.back() != quote)
        return text;
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

QString UnquoteText(const QString& text, QChar quote) {
    QString result;
    // Stays true when the scan meets no closing quote or meets it as the last character; text
    // after a closing quote makes it false.
    bool ranToEnd = true;
    if (text.startsWith(quote)) {
        const qsizetype n = text.size();
        for (qsizetype i = 1; i < n; ++i) {
            if (text.at(i) != quote) {
                result += text.at(i);
            } else if (i + 1 < n && text.at(i + 1) == quote) {
                // A doubled quote yields one quote, and the extra step skips its second half:
                // "a""b" in quotes becomes a"b.
                result += quote;
                ++i;
            } else {
                ranToEnd = i == n - 1;
                break;
            }
        }
    }
    const bool enclosed = text.startsWith(quote) && text.endsWith(quote);
    // Without a closing quote at the end the raw text is taken back, and the steps below drop its
    // stray quote: "ab and ab" both give ab. But "ab"c keeps the scanned ab and loses the c.
    if (!text.isEmpty() && !enclosed && (result.isEmpty() || ranToEnd))
        result = text;
    if (result.startsWith(quote) && !result.endsWith(quote))
        result.remove(0, 1);
    if (result.endsWith(quote) && !result.startsWith(quote))
        result.chop(1);
    // Six double quotes scan to two, which count as empty here; quote characters other than " and
    // ' keep such a pair.
    if (result.size() == 2 && result.at(0) == quote && result.at(1) == quote && (quote == u'"' || quote == u'\''))
        result.clear();
    return result;
}

int CountOccurrences(const QString& sub, const QString& text) {
    if (sub.isEmpty())
        return 0;
    int count = 0;
    // Moving on by the whole length avoids overlaps: "aa" occurs once in "aaa".
    for (qsizetype at = text.indexOf(sub); at >= 0; at = text.indexOf(sub, at + sub.size()))
        ++count;
    return count;
}

int LastCharPos(QChar c, const QString& text) {
    const qsizetype at = text.lastIndexOf(c);
    return at < 0 ? -1 : int(at + 1);
}

QString TextAfterLastChar(const QString& text, QChar c) {
    const qsizetype at = text.lastIndexOf(c);
    return at < 0 ? text : text.mid(at + 1);
}

QString TextAfter(const QString& text, const QString& sub) {
    const qsizetype at = text.indexOf(sub);
    return at < 0 ? QString() : text.mid(at + sub.size());
}

QString TextBefore(const QString& text, const QString& sub) {
    const qsizetype at = text.indexOf(sub);
    return at < 0 ? QString() : text.left(at);
}

QString TextBetween(const QString& text, const QString& opening, const QString& closing) {
    // The closing text is searched only behind the first opening one; if either is missing the
    // result is empty.
    return TextBefore(TextAfter(text, opening), closing);
}

QString PadLeft(const QString& text, int width, QChar c) {
    // A text longer than the width is returned uncut; "7" padded to 3 with "0" gives "007".
    return text.size() >= width ? text : QString(width - text.size(), c) + text;
}

QString LineBreaksToBlanks(const QString& text) {
    QString s = text;
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

// QString::right returns the whole text for a negative count, hence the test.
QString RightChars(const QString& text, int n) { return n <= 0 ? QString() : text.right(n); }

QString DropRightChars(const QString& text, int n) {
    if (n <= 0)
        return text;
    return n >= text.size() ? QString() : text.left(text.size() - n);
}

QString DropTrailingChar(const QString& text, QChar c) { return text.endsWith(c) ? text.chopped(1) : text; }

bool IsEmailAddress(const QString& text) {
    static const QRegularExpression re(QStringLiteral("\\w+([-+.']\\w+)*@\\w+([-.]\\w+)*\\.\\w+([-.]\\w+)*"));
    return re.match(text).hasMatch();
}

QString LogSafeText(const QString& text, bool keepTabs) {
    // Done before the escaping, so that characters in a restored path are escaped too.
    const QString shown = FileNameBytes::WithOriginalPaths(text);
    QString out;
    out.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        const char16_t u = c.unicode();
        if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += keepTabs ? QStringLiteral("\t") : QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0'));
        else if (c.isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate()) {
            // A full pair is copied whole and its second half skipped. Otherwise a low half from
            // DC80 to DCFF would be taken for a file name byte by the next branch, which writes a
            // lone DCE9 as \xe9.
            out += c;
            out += shown.at(++i);
        } else if (u >= 0xDC80 && u <= 0xDCFF)  // a byte of a file name that is not UTF-8 (FileNameBytes)
            out += QStringLiteral("\\x") + QString::number(u - 0xDC00, 16);
        else if (c.isSurrogate())
            out += QStringLiteral("\\x") + QString::number(u, 16);
        else
            out += c;
    }
    return out;
}

QString UrlForLog(const QString& text) { return MaskSecrets(text); }

qsizetype FirstLoneSurrogate(QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // The mask keeps the top five bits, so one comparison covers all surrogates, D800 to DFFF.
        if ((u & 0xF800) != 0xD800)
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

QString LoneSurrogateText(QStringView text, qsizetype at) {
    // The index must lie inside the text and point at a lone surrogate; another character would be
    // quoted unescaped.
    return QStringLiteral(" holds the lone surrogate ") + EscapeLoneSurrogates(text.sliced(at, 1)) +
           QStringLiteral(", half of a pair, which no Unicode text can hold.");
}

QString EscapeLoneSurrogates(QStringView text) {
    qsizetype at = FirstLoneSurrogate(text);
    if (at < 0)
        return text.toString();
    QString out;
    while (at >= 0) {
        out += text.first(at);
        out += QStringLiteral("\\u") +
               QStringLiteral("%1").arg(int(text[at].unicode()), 4, 16, QLatin1Char('0')).toUpper();
        // The cut falls just behind a lone half, so it never splits a pair; the next index counts
        // from the shortened text.
        text = text.sliced(at + 1);
        at = FirstLoneSurrogate(text);
    }
    return out.append(text);
}
