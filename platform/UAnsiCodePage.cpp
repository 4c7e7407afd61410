/*
 * Converts text between UTF-16 and byte code pages, with a table for Windows-1252 and iconv for
 * other names. The AnsiCodePage functions open a converter for each iconv call and put a
 * replacement where a character cannot be converted; Encode and Decode use a program-wide name
 * kept behind a mutex. TCodePageEncoder instead keeps one converter open and remembers its
 * answers, so a caller can ask what the page holds before writing. Its Append checks the text
 * first, then converts it whole or in runs around the characters that do not fit.
 */
#include "platform/UAnsiCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "common/src/base/UException.h"

namespace {

std::mutex& NameMutex() {
    static std::mutex m;
    return m;
}
// Hands out a reference to the shared name, so callers hold NameMutex for as long as they use it.
QString& CurrentName() {
    static QString name = QStringLiteral("WINDOWS-1252");
    return name;
}

// Windows-1252 is the default and the hot path: a table, no iconv.
const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Only these two spellings, in any case, take the table path; another alias goes to iconv.
bool IsCp1252(const QString& name) {
    const QString n = name.toUpper();
    return n == QLatin1String("WINDOWS-1252") || n == QLatin1String("CP1252");
}

// Each byte gives exactly one UTF-16 unit, so the output size is known beforehand and no input
// fails: 0x80 gives U+20AC, 0x81 gives U+0081.
QString DecodeCp1252(const char* data, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 && b < 0xA0) {
            // The five unassigned bytes map to the C1 controls, as Windows does.
            char16_t c = kCp1252High[b - 0x80];
            d[i] = QChar(c == 0xFFFD ? char16_t(b) : c);
        } else {
            d[i] = QChar(char16_t(b));
        }
    }
    return out;
}

QByteArray EncodeCp1252(const QString& text) {
    // One byte per UTF-16 unit is the upper bound; a surrogate pair becomes a single '?', so the
    // final truncate drops the surplus.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    qsizetype j = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            d[j++] = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i;  // one '?' for the whole pair
        // The position in the table gives the byte: U+2122 is entry 25, so 0x80 + 25 = 0x99.
        // U+FFFD marks unassigned entries and must not match, or a real U+FFFD would be written as
        // 0x81.
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == c && c != 0xFFFD) {
                mapped = char(0x80 + k);
                break;
            }
        // Mirrors DecodeCp1252, so U+0081 goes back to 0x81. U+0080 stays '?', because byte 0x80
        // belongs to U+20AC.
        if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] == 0xFFFD)
            mapped = char(c);
        d[j++] = mapped;
    }
    out.truncate(j);
    return out;
}

struct Iconv {
    iconv_t Cd;
    Iconv(const QString& to, const QString& from) {
        Cd = iconv_open(to.toLatin1().constData(), from.toLatin1().constData());
        // Throwing from the constructor skips the destructor, so iconv_close never gets the failed
        // handle. The message names whichever side is not UTF-16LE.
        if (Cd == iconv_t(-1))
            throw Exception(QStringLiteral("Unknown code page: ") + (to == QLatin1String("UTF-16LE") ? from : to));
    }
    ~Iconv() { iconv_close(Cd); }
};

QString DecodeIconv(const QString& codePage, const char* data, qsizetype size) {
    Iconv cv(QStringLiteral("UTF-16LE"), codePage);
    QByteArray out(size * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(data);
    size_t inLeft = size_t(size);
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // iconv moves both pointers and both counts as it goes, so after an error in stands at the
        // offending byte and everything before it is already in out.
        size_t r = iconv(cv.Cd, &in, &inLeft, &o, &outLeft);
        if (r != size_t(-1))
            break;
        // EILSEQ is an invalid sequence, EINVAL one cut off by the end of the input; both are
        // handled a byte at a time. The replacement is written low byte first, to match UTF-16LE.
        if (errno == EILSEQ || errno == EINVAL) {
            // Undecodable byte: U+FFFD, go on with the next byte.
            if (outLeft < 2)
                break;
            *o++ = char(0xFD);
            *o++ = char(0xFF);
            outLeft -= 2;
            ++in;
            --inLeft;
            // Back to the initial shift state, so that what came before the skipped byte does not
            // affect the bytes after it.
            iconv(cv.Cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            break;
        }
    }
    const qsizetype bytes = o - out.data();
    return QString(reinterpret_cast<const QChar*>(out.constData()), bytes / 2);
}

QByteArray EncodeIconv(const QString& codePage, const QString& text) {
    Iconv cv(codePage, QStringLiteral("UTF-16LE"));
    QByteArray out(text.size() * 4 + 16, Qt::Uninitialized);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    // iconv counts bytes, and each UTF-16 unit is two.
    size_t inLeft = size_t(text.size()) * 2;
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        size_t r = iconv(cv.Cd, &in, &inLeft, &o, &outLeft);
        if (r != size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            if (outLeft < 1)
                break;
            *o++ = '?';
            --outLeft;
            // Skip one UTF-16 unit (or a whole surrogate pair).
            const char16_t c = char16_t(uchar(in[0]) | (uchar(in[1]) << 8));
            size_t skip = (QChar::isHighSurrogate(c) && inLeft >= 4) ? 4 : 2;
            in += skip;
            inLeft -= skip;
            iconv(cv.Cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            break;
        }
    }
    out.truncate(o - out.data());
    return out;
}

}  // namespace

namespace AnsiCodePage {

// Returns a copy made under the lock, so the caller can use it after another thread sets a new
// name.
QString Name() {
    std::lock_guard<std::mutex> g(NameMutex());
    return CurrentName();
}

void SetName(const QString& name) {
    // Probing before the assignment means a refused name throws with the current one unchanged.
    Iconv probe(QStringLiteral("UTF-16LE"), name);  // raises for an unknown name
    std::lock_guard<std::mutex> g(NameMutex());
    CurrentName() = name;
}

QByteArray EncodeAs(const QString& codePage, const QString& text) {
    return IsCp1252(codePage) ? EncodeCp1252(text) : EncodeIconv(codePage, text);
}

QString DecodeAs(const QString& codePage, const char* data, qsizetype size) {
    return IsCp1252(codePage) ? DecodeCp1252(data, size) : DecodeIconv(codePage, data, size);
}

// The name is read once and the lock released before converting, so a concurrent SetName affects
// later calls, not this one.
QByteArray Encode(const QString& text) { return EncodeAs(Name(), text); }

QString Decode(const char* data, qsizetype size) { return DecodeAs(Name(), data, size); }

}  // namespace AnsiCodePage

// Index at must lie inside text, and on the first half of a pair: on the second half the unit
// counts as a lone surrogate.
QString CharacterText(QStringView text, qsizetype at) {
    const char16_t u = text[at].unicode();
    const bool pair =
        QChar::isHighSurrogate(u) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode());
    const char32_t c = pair ? QChar::surrogateToUcs4(u, text[at + 1].unicode()) : char32_t(u);
    // Hex digits are padded to at least four: U+0041 from 41, while 1F600 keeps its five.
    QString code = QString::number(quint32(c), 16).toUpper();
    while (code.size() < 4)
        code.prepend(QLatin1Char('0'));
    const QString shown = QChar::isSurrogate(u) && !pair ? QString() : text.mid(at, pair ? 2 : 1).toString();
    return QStringLiteral("the character \"") + shown + QStringLiteral("\" (U+") + code + QLatin1Char(')');
}

struct TCodePageEncoder::TIconv {
    iconv_t Cd;
    explicit TIconv(const QString& codePage) {
        Cd = iconv_open(codePage.toLatin1().constData(), "UTF-16LE");
        if (Cd == iconv_t(-1))
            throw Exception(QStringLiteral("Unknown code page: ") + codePage);
    }
    ~TIconv() { iconv_close(Cd); }
    // Converts the UTF-16 units from the initial shift state back to it;
    // false when a character has no code in the code page.
    bool Convert(const char16_t* units, qsizetype count, QByteArray& out) {
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units));
        size_t inLeft = size_t(count) * 2;
        const qsizetype start = out.size();
        // A first guess only; E2BIG below doubles it.
        qsizetype room = count * 4 + 16;
        // Each attempt starts again from the first unit and overwrites from start, so a short
        // buffer leaves no partial output behind.
        for (;;) {
            out.resize(start + room);
            char* o = out.data() + start;
            size_t outLeft = size_t(room);
            char* inAt = in;
            size_t inAtLeft = inLeft;
            // A failed attempt may have left the converter in a shifted state, so every retry
            // resets it.
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
            size_t r = iconv(Cd, &inAt, &inAtLeft, &o, &outLeft);
            // Writes any closing shift sequence, so that separately converted pieces can be joined
            // in out.
            if (r != size_t(-1))
                r = iconv(Cd, nullptr, nullptr, &o, &outLeft);  // back to the initial state
            if (r == size_t(-1) && errno == E2BIG) {
                room *= 2;
                continue;
            }
            if (r == size_t(-1)) {
                // On failure out is cut back to what the caller passed in.
                out.resize(start);
                return false;
            }
            out.resize(o - out.data());
            return true;
        }
    }
};

TCodePageEncoder::TCodePageEncoder(const QString& codePage, bool assignedOnly)
    : FCodePage(codePage), FCp1252(IsCp1252(codePage)), FAssignedOnly(assignedOnly) {
    if (!FCp1252) {
        FIconv = std::make_unique<TIconv>(codePage);
        // One byte for each code point below U+10000, all starting as unknown; the table path
        // needs no cache.
        FKnown.assign(0x10000, 0);
    }
}

// Defined here because unique_ptr needs the complete TIconv to destroy it.
TCodePageEncoder::~TCodePageEncoder() = default;

bool TCodePageEncoder::CanEncode(char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;  // a lone surrogate is no character
    if (FCp1252) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            return true;
        // U+0081 is held unless FAssignedOnly is set; U+0080 is refused either way, as its byte
        // means U+20AC.
        if (c >= 0x80 && c < 0xA0)
            return !FAssignedOnly && kCp1252High[c - 0x80] == 0xFFFD;  // the five unassigned bytes
        for (char16_t h : kCp1252High)
            if (h == c && h != 0xFFFD)
                return true;
        return false;
    }
    if (c < 0x10000 && FKnown[c] != 0)
        return FKnown[c] == 1;
    char16_t units[2];
    qsizetype count = 1;
    if (c < 0x10000) {
        units[0] = char16_t(c);
    } else {
        units[0] = QChar::highSurrogate(c);
        units[1] = QChar::lowSurrogate(c);
        count = 2;
    }
    // The converted bytes are thrown away; only whether Convert succeeded matters.
    QByteArray scratch;
    const bool held = FIconv->Convert(units, count, scratch);
    // Code points from U+10000 up lie outside the cache and are converted again on each call.
    if (c < 0x10000)
        FKnown[c] = held ? 1 : 2;
    return held;
}

qsizetype TCodePageEncoder::FirstUnencodable(QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // ASCII is taken as held without asking the converter.
        if (u < 0x80)
            continue;
        char32_t c = u;
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode());
        if (pair)
            c = QChar::surrogateToUcs4(u, text[i + 1].unicode());
        if (!CanEncode(c))
            return i;
        if (pair)
            ++i;
    }
    return -1;
}

qsizetype TCodePageEncoder::Append(QStringView text, QByteArray& out) {
    const qsizetype first = FirstUnencodable(text);
    if (FCp1252) {
        out += EncodeCp1252(text.toString());
        return first;
    }
    if (first < 0) {
        // Still able to fail after the check, since ASCII was not tested there; out is then
        // unchanged.
        if (!FIconv->Convert(text.utf16(), text.size(), out))
            throw Exception(QStringLiteral("Cannot encode text in code page ") + FCodePage);
        return -1;
    }
    // Piece by piece: the characters held, and '?' for each of the others.
    const qsizetype n = text.size();
    // Start of the text accepted but not yet converted. For "ab😀c" in ISO-8859-1, the pair at 2
    // fails: units 0 and 1 are converted, '?' is added, run becomes 4, and the tail gives "ab?c"
    // with 2 returned.
    qsizetype run = 0;
    for (qsizetype i = 0; i < n;) {
        const char16_t u = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode());
        const char32_t c = pair ? QChar::surrogateToUcs4(u, text[i + 1].unicode()) : char32_t(u);
        const qsizetype width = pair ? 2 : 1;
        if (u < 0x80 || CanEncode(c)) {
            i += width;
            continue;
        }
        // Nothing is pending when two refused characters stand side by side.
        if (i > run)
            FIconv->Convert(text.utf16() + run, i - run, out);
        out += '?';
        i += width;
        run = i;
    }
    if (n > run)
        FIconv->Convert(text.utf16() + run, n - run, out);
    return first;
}
