/*
 * Classifies RDF file names and takes terms apart by plain text scanning. QuotedLength measures a
 * quoted literal, and IndexOutsideTerms uses it to step over literals while looking for a
 * character; comment stripping and list splitting both rest on that search. SplitObjectTerm cuts a
 * term into views with the same measure, and ParseObjectTerm turns those views into strings and
 * resolves the value's escapes. Only the prefix list keeps state between calls.
 */
#include "formats/rdf/URdfTerms.h"

#include <QFileInfo>

#include "framework/core/UFileUtil.h"
#include "framework/core/UStringUtil.h"

QString GetRdfSyntaxName(const QString& fileName) {
    // Only the text after the last dot counts, in lower case: DATA.TTL gives ttl, while a.ttl.gz
    // gives gz and so ends at the default.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("rdf") || ext == QLatin1String("rdfs") || ext == QLatin1String("owl"))
        return QStringLiteral("xml");
    if (ext == QLatin1String("ttl"))
        return QStringLiteral("turtle");
    if (ext == QLatin1String("n3"))
        return QStringLiteral("n3");
    if (ext == QLatin1String("nt") || ext == QLatin1String("ntriples"))
        return QStringLiteral("ntriples");
    if (ext == QLatin1String("nq"))
        return QStringLiteral("nquads");
    if (ext == QLatin1String("jsonld") || ext == QLatin1String("json"))
        return QStringLiteral("jsonld");
    if (ext == QLatin1String("trix"))
        return QStringLiteral("trix");
    if (ext == QLatin1String("xhtml") || ext == QLatin1String("html") || ext == QLatin1String("svg"))
        return QStringLiteral("rdfa");
    if (ext == QLatin1String("trig"))
        return QStringLiteral("trig");
    return QStringLiteral("xml");
}

QString StripAngleBrackets(const QString& term) {
    if (term.size() >= 2 && term.startsWith(QLatin1Char('<')) && term.endsWith(QLatin1Char('>')))
        return TextBetween(term, QStringLiteral("<"), QStringLiteral(">"));
    return term;
}

QStringView StripAngleBrackets(QStringView term) {
    if (term.size() >= 2 && term.startsWith(u'<') && term.endsWith(u'>'))
        return term.mid(1, term.size() - 2);
    return term;
}

QString GetRdfLocalName(QStringView term) {
    QStringView text = StripAngleBrackets(term);
    qsizetype at = text.indexOf(QLatin1String("http://"));
    if (at >= 0) {
        text = text.mid(at + 7);
    } else {
        at = text.indexOf(QLatin1String("https://"));
        if (at >= 0)
            text = text.mid(at + 8);
    }
    const qsizetype hash = text.lastIndexOf(u'#');
    if (hash >= 0)
        return text.mid(hash + 1).toString();
    if (text.startsWith(u':') || text.startsWith(u'@'))
        return text.mid(1).toString();
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0) {
        QString name;
        name.reserve(text.size());
        name.append(text.left(colon)).append(u'_').append(text.mid(colon + 1));
        return name;
    }
    const qsizetype slash = text.lastIndexOf(u'/');
    if (slash >= 0)
        return text.mid(slash + 1).toString();
    return text.toString();
}

QString GetRdfClassLocalName(const QString& term) {
    QString text = term;
    if (text.contains(QLatin1Char('#')))
        text = text.mid(text.lastIndexOf(QLatin1Char('#')) + 1);
    else if (text.contains(QLatin1Char('/')))
        text = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
    return ExtractFileBaseName(text);
}

namespace {

// Length of the quoted literal starting at pos (its quote), including the
// closing quote(s); the rest of the text when it is never closed.
int QuotedLength(QStringView text, int pos, bool* closed = nullptr) {
    if (closed)
        *closed = true;
    const QChar quote = text[pos];
    const int n = int(text.size());
    // Three quotes in a row open a long literal. An empty literal "" has no third quote, so it
    // stays a short one of length 2.
    const bool isLong = pos + 2 < n && text[pos + 1] == quote && text[pos + 2] == quote;
    int i = pos + (isLong ? 3 : 1);
    while (i < n) {
        const QChar c = text[i];
        // The escaped character is skipped with its backslash, so \" does not close the literal. A
        // backslash at the very end moves i past n, which ends the loop as unclosed.
        if (c == QLatin1Char('\\')) {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (!isLong)
                return i + 1 - pos;
            if (i + 2 < n && text[i + 1] == quote && text[i + 2] == quote) {
                int end = i + 3;
                while (end < n && text[end] == quote)  // """a"""" ends with the last three
                    ++end;
                return end - pos;
            }
        }
        ++i;
    }
    if (closed)
        *closed = false;
    return n - pos;
}

}  // namespace

int IndexOutsideTerms(const QString& text, QChar c, int from) {
    const int n = int(text.size());
    int i = from;
    while (i < n) {
        const QChar ch = text[i];
        // This test comes before those for quotes and "<", so these characters can be searched for
        // too. The start must lie outside a term: from inside a literal, its closing quote would
        // be read as an opening one.
        if (ch == c)
            return i;
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            i += QuotedLength(text, i);
            continue;
        }
        if (ch == QLatin1Char('<')) {
            const int close = text.indexOf(QLatin1Char('>'), i + 1);
            // "<" without a closing ">" is no IRI (a comparison in N3, say)
            i = close < 0 ? i + 1 : close + 1;
            continue;
        }
        ++i;
    }
    return -1;
}

namespace {

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

}  // namespace

QString StripTrailingComment(const QString& line) {
    const int at = IndexOutsideTerms(line, QLatin1Char('#'));
    if (at < 0)
        return line;
    return line.left(at).trimmed();
}

QStringList SplitObjectList(const QString& text) {
    QStringList terms;
    int start = 0;
    for (;;) {
        // A comma inside a literal does not split: "a,b"@en, <c> gives two terms. With no further
        // comma the rest of the text is the last term.
        const int comma = IndexOutsideTerms(text, QLatin1Char(','), start);
        const QString term = (comma < 0 ? text.mid(start) : text.mid(start, comma - start)).trimmed();
        if (!term.isEmpty())
            terms.append(term);
        if (comma < 0)
            break;
        start = comma + 1;
    }
    return terms;
}

// Each resolved escape moves i to its last character and the loop's own step moves past it.
// Whatever is not resolved falls out of the switch to the append at the end.
QString UnescapeRdfString(QStringView text) {
    if (!text.contains(QLatin1Char('\\')))
        return text.toString();
    QString out;
    out.reserve(text.size());
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out.append(c);
            continue;
        }
        const QChar e = text[i + 1];
        switch (e.unicode()) {
        case 't':
            out.append(QLatin1Char('\t'));
            ++i;
            continue;
        case 'n':
            out.append(QLatin1Char('\n'));
            ++i;
            continue;
        case 'r':
            out.append(QLatin1Char('\r'));
            ++i;
            continue;
        case 'b':
            out.append(QLatin1Char('\b'));
            ++i;
            continue;
        case 'f':
            out.append(QLatin1Char('\f'));
            ++i;
            continue;
        case '"':
        case '\'':
        case '\\':
            out.append(e);
            ++i;
            continue;
        case 'u':
        case 'U': {
            const int digits = e == QLatin1Char('u') ? 4 : 8;
            if (i + 1 + digits < n) {
                char32_t code = 0;
                bool ok = true;
                for (int k = 0; k < digits && ok; ++k) {
                    const int h = HexValue(text[i + 2 + k]);
                    ok = h >= 0;
                    code = code * 16 + char32_t(h < 0 ? 0 : h);
                }
                if (ok && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                    out.append(QChar::fromUcs4(code));  // fromUcs4 would drop a U+FEFF
                    i += 1 + digits;
                    continue;
                }
            }
            break;
        }
        default: break;
        }
        // Only the backslash is written here; the character after it is copied as an ordinary one
        // in the next round, so \x comes out as \x.
        out.append(c);
    }
    return out;
}

// The parts are views into the caller's text, which must outlive the result.
TRdfObjectSpans SplitObjectTerm(QStringView term) {
    TRdfObjectSpans result;
    const QStringView text = term.trimmed();
    if (text.isEmpty() || (text[0] != QLatin1Char('"') && text[0] != QLatin1Char('\''))) {
        result.Value = text;
        return result;
    }
    result.Literal = true;
    const QChar quote = text[0];
    bool closed = true;
    const int length = QuotedLength(text, 0, &closed);
    // This must agree with the test in QuotedLength, since the quotes taken off here are those
    // counted there.
    const bool isLong = text.size() >= 3 && text[1] == quote && text[2] == quote;
    const int open = isLong ? 3 : 1;
    // For """a""" the length is 7 and 6 quotes go, leaving 1. An unclosed literal loses only its
    // opening quotes: "ab without its end has length 3 and keeps 2.
    const int valueLength = closed ? length - 2 * open : length - open;
    result.Value = text.mid(open, qMax(0, valueLength));
    const QStringView rest = text.mid(length).trimmed();
    if (rest.startsWith(QLatin1String("^^")))
        result.Datatype = rest.mid(2).trimmed();
    else if (rest.startsWith(QLatin1Char('@')))
        result.Language = rest.mid(1).trimmed();
    return result;
}

TRdfObjectTerm ParseObjectTerm(const QString& term) {
    TRdfObjectTerm result;
    const QString text = term.trimmed();
    if (text.isEmpty() || (text[0] != QLatin1Char('"') && text[0] != QLatin1Char('\''))) {
        result.Value = text;
        return result;
    }
    // The spans point into the local text, so each part is copied to a string before returning.
    const TRdfObjectSpans spans = SplitObjectTerm(text);
    result.Literal = true;
    result.Value = UnescapeRdfString(spans.Value);
    result.Datatype = spans.Datatype.toString();
    result.Language = spans.Language.toString();
    return result;
}

// Keeps names unique without regard to case, which is why the first match ends the search. A
// replaced entry keeps its place and the spelling first given.
void TRdfPrefixList::Set(const QString& name, const QString& iri) {
    for (int i = 0; i < FItems.size(); ++i) {
        if (FItems[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            if (iri.isEmpty())
                FItems.removeAt(i);
            else
                FItems[i].second = iri;
            return;
        }
    }
    if (!iri.isEmpty())
        FItems.append({name, iri});
}

// An empty result means the name is not set, as Set stores no empty IRI.
QString TRdfPrefixList::IriOf(const QString& name) const {
    for (const auto& item : FItems)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second;
    return {};
}
