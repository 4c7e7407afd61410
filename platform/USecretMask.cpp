#include "platform/USecretMask.h"

#include <QUrl>
#include <vector>

#include "platform/UHttpClient.h"

namespace {

const QString kHidden = QStringLiteral("***");

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsSchemeChar(QChar c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

bool IsSlash(QChar c) { return c == u'/' || c == u'\\'; }

bool IsWordBreak(QChar c) { return c.isSpace() || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'`'; }

// The end of a scheme that starts at i (two characters or more, so that a
// drive letter is none) when ":" and a slash or backslash follow it; -1 otherwise.
qsizetype SchemeEnd(QStringView word, qsizetype i) {
    const qsizetype n = word.size();
    if (!IsAsciiLetter(word[i]) || (i > 0 && IsSchemeChar(word[i - 1])))
        return -1;
    qsizetype j = i + 1;
    while (j < n && IsSchemeChar(word[j]))
        ++j;
    if (j - i < 2 || j + 1 >= n || word[j] != u':' || !IsSlash(word[j + 1]))
        return -1;
    return j;
}

// Where an address without a scheme starts in a word: after a leading
// "Key=", when "user:password@" follows before any slash; -1 when none does.
qsizetype LoginAddressStart(QStringView word) {
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < word.size() && (IsSchemeChar(word[i]) || word[i] == u'_') && word[i] != u'.' && word[i] != u'+')
        ++i;
    if (i > 0 && i < word.size() && word[i] == u'=')
        start = i + 1;
    const qsizetype at = word.indexOf(u'@', start);
    if (at < 0)
        return -1;
    const QStringView login = word.sliced(start, at - start);
    if (!login.contains(u':') || login.contains(u'/') || login.contains(u'\\'))
        return -1;
    return start;
}

// What may be a login where the parser reads no address: from after the
// scheme and its slashes (the start when the text has no scheme followed by a
// slash) up to the last "@" before the path, the query or the fragment.
// [from, to) of the text to remove; from == to when nothing is.
std::pair<qsizetype, qsizetype> LikelyLogin(QStringView address) {
    qsizetype from = 0;
    if (const qsizetype end = SchemeEnd(address, 0); end > 0) {
        from = end + 1;
        while (from < address.size() && IsSlash(address[from]))
            ++from;
    }
    qsizetype stop = from;
    while (stop < address.size() && !IsSlash(address[stop]) && address[stop] != u'?' && address[stop] != u'#')
        ++stop;
    const qsizetype at = address.sliced(from, stop - from).lastIndexOf(u'@');
    return at < 0 ? std::pair{from, from} : std::pair{from, from + at + 1};
}

// The address (which runs to the end of the text) without the login that a
// transfer reads in it.
QString WithoutLogin(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    if (at < 0)
        return address;  // no login without its "@"
    const HttpClient::TAddressParts parts = HttpClient::ReadAddress(address);
    if (parts.Read && !parts.User && !parts.Password && !parts.Options)
        return address;
    if (parts.Read) {
        // The login ends at the first "@" of the address; it is cut as written.
        const QString login = parts.User.value_or(QString()) +
                              (parts.Password ? QLatin1Char(':') + *parts.Password : QString()) +
                              (parts.Options ? QLatin1Char(';') + *parts.Options : QString());
        const qsizetype from = at - login.size();
        if (from >= 0 && QStringView(address).sliced(from, login.size()) == login)
            return address.left(from) + address.mid(at + 1);
    }
    const auto [from, to] = LikelyLogin(address);
    return address.left(from) + address.mid(to);
}

enum class TPart { Path, Query, Fragment };

// Whether c ends an item's name or value in that part of an address.
bool EndsItem(TPart part, QChar c, bool value) {
    switch (part) {
    case TPart::Path: return c == u';' || c == u'?' || c == u'#' || c == u'/' || (!value && c == u'=');
    case TPart::Query: return c == u'&' || c == u';' || c == u'#' || (!value && c == u'=');
    case TPart::Fragment: return c == u'&' || c == u';' || (!value && c == u'=');
    }
    return true;
}

// The values of secret items as "***": path parameters after ";", query
// items after "?", "&" or ";", fragment items after "#", "&" or ";".
QString MaskSecretItems(const QString& text) {
    QString out;
    out.reserve(text.size());
    TPart part = TPart::Path;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        out += c;
        ++i;
        bool item = false;
        if (c == u'?' && part == TPart::Path)
            part = TPart::Query, item = true;
        else if (c == u'#' && part != TPart::Fragment)
            part = TPart::Fragment, item = true;
        else
            item = c == u';' || (c == u'&' && part != TPart::Path);
        if (!item)
            continue;
        qsizetype nameEnd = i;
        while (nameEnd < n && !EndsItem(part, text[nameEnd], false))
            ++nameEnd;
        if (nameEnd >= n || text[nameEnd] != u'=' || !IsSecretName(text.mid(i, nameEnd - i)))
            continue;
        qsizetype valueEnd = nameEnd + 1;
        while (valueEnd < n && !EndsItem(part, text[valueEnd], true))
            ++valueEnd;
        out += QStringView(text).sliced(i, nameEnd + 1 - i);
        out += kHidden;
        i = valueEnd;
    }
    return out;
}

// One word: each address in it without its login (an address inside
// another's query first), then every secret item's value hidden.
QString MaskWord(QString word) {
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (SchemeEnd(word, i) > 0)
            starts.push_back(i);
    if (starts.empty())
        if (const qsizetype start = LoginAddressStart(word); start >= 0)
            starts.push_back(start);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        word = word.left(*it) + WithoutLogin(word.mid(*it));
    return MaskSecretItems(word);
}

}  // namespace

bool IsSecretName(const QString& name) {
    const QString decoded = QUrl::fromPercentEncoding(name.toUtf8());
    const QString lower = decoded.toLower();
    static const char* const kParts[] = {"pass", "pwd",        "token",   "secret", "key",
                                         "auth", "credential", "session", "sessid", "sig"};
    for (const char* part : kParts)
        if (lower.contains(QLatin1String(part)))
            return true;
    static const char* const kWords[] = {"pw", "jwt", "sid", "otp"};
    qsizetype i = 0;
    while (i < decoded.size()) {
        if (!decoded[i].isLetterOrNumber()) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < decoded.size() && decoded[j].isLetterOrNumber() &&
               !(decoded[j].isUpper() && decoded[j - 1].isLower()))
            ++j;
        const QString word = lower.mid(i, j - i);
        for (const char* w : kWords)
            if (word == QLatin1String(w))
                return true;
        i = j;
    }
    return false;
}

QString MaskSecrets(const QString& text) {
    // Neither a login nor an item without one of these.
    bool marked = false;
    for (const QChar c : text)
        if (c == u'@' || c == u'?' || c == u'#' || c == u';') {
            marked = true;
            break;
        }
    if (!marked)
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (IsWordBreak(text[i])) {
            out += text[i++];
            continue;
        }
        qsizetype j = i;
        while (j < n && !IsWordBreak(text[j]))
            ++j;
        out += MaskWord(text.mid(i, j - i));
        i = j;
    }
    return out;
}
