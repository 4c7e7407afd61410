/*
 * Converts between XML text and numbers, booleans and date serials, and hashes names. The Try
 * functions write the caller's variable only on success; XmlStrToFloat, XmlStrToIntDef and
 * XmlStrToDateTime wrap them and return a default on failure. The integer and float parsers must
 * use up the whole text, so trailing junk is a failure rather than a partial result. Both float
 * writers share one digit formatter that chooses between plain and exponent notation.
 */
#include "spreadsheet/package/xpgPUtils.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSUtils5.h"

namespace {

// Trims first because std::from_chars skips no leading blanks and the callers reject anything left
// over at the end.
QByteArray Trimmed(const QString& text) { return text.trimmed().toLatin1(); }

}  // namespace

bool TryXmlStrToFloat(const QString& text, double& value) {
    const QByteArray b = Trimmed(text);
    if (b.isEmpty())
        return false;
    const char* first = b.constData();
    const char* last = first + b.size();
    // std::from_chars accepts a minus sign but no plus sign, so the plus is stepped over here.
    if (*first == '+')
        ++first;
    double v = 0;
    auto [p, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // A number out of range, such as 1e999, also arrives here, matches none of the names below and
    // is refused.
    if (ec != std::errc() || p != last) {
        // INF, -INF and NaN as xsd:double writes them.
        const QByteArray u = b.toUpper();
        if (u == "INF" || u == "+INF")
            v = HUGE_VAL;
        else if (u == "-INF")
            v = -HUGE_VAL;
        else if (u == "NAN")
            v = std::nan("");
        else
            return false;
    }
    value = v;
    return true;
}

// Unreadable text gives 0, which the caller can't tell from a real zero; use TryXmlStrToFloat
// where that matters.
double XmlStrToFloat(const QString& text) {
    double v = 0;
    return TryXmlStrToFloat(text, v) ? v : 0.0;
}

// Ignores case but does not trim, so " true" with a blank throws like any other unknown word.
bool XmlStrToBool(const QString& text) {
    const QString t = text.toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("t"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("f"))
        return false;
    throw Exception(QStringLiteral("Invalid boolean value \"%1\"").arg(text));
}

// Narrower than XmlStrToBool: "1", "0", "t" and "f" return false here and leave value unchanged.
bool TryXmlStrToBool(const QString& text, bool& value) {
    const QString t = text.toLower();
    if (t == QLatin1String("true")) {
        value = true;
        return true;
    }
    if (t == QLatin1String("false")) {
        value = false;
        return true;
    }
    return false;
}

bool TryXmlStrToInt(const QString& text, int32_t& value) {
    const QByteArray b = Trimmed(text);
    if (b.isEmpty())
        return false;
    const char* first = b.constData();
    const char* last = first + b.size();
    int32_t v = 0;
    std::from_chars_result r;
    // After '#' the digits are a 32-bit pattern, read as unsigned so that the top bit may be set:
    // "#FFFFFFFF" gives -1. Decimal text has to fit the signed range, so "2147483648" fails.
    if (*first == '#') {
        r = std::from_chars(first + 1, last, reinterpret_cast<uint32_t&>(v), 16);
    } else {
        if (*first == '+')
            ++first;
        r = std::from_chars(first, last, v);
    }
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    value = v;
    return true;
}

int32_t XmlStrToIntDef(const QString& text, int32_t def) {
    int32_t v = 0;
    return TryXmlStrToInt(text, v) ? v : def;
}

// Decimal only. A minus sign fails because from_chars takes none for an unsigned type, and
// "4294967296" fails as out of range.
bool TryXmlStrToLongword(const QString& text, uint32_t& value) {
    const QByteArray b = Trimmed(text);
    if (b.isEmpty())
        return false;
    const char* first = b.constData();
    const char* last = first + b.size();
    if (*first == '+')
        ++first;
    uint32_t v = 0;
    auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    value = v;
    return true;
}

// Skips leading blanks only; a trailing blank makes the result 0. The sign comes before the hex
// mark, so "-$10" gives -16.
int32_t XmlAttrStrToInt(const QString& text) {
    QByteArray b = text.toLatin1();
    int p = 0;
    while (p < b.size() && (b[p] == ' ' || b[p] == '\t'))
        ++p;
    bool neg = false;
    if (p < b.size() && (b[p] == '-' || b[p] == '+'))
        neg = b[p++] == '-';
    int base = 10;
    if (p < b.size() && (b[p] == '$' || b[p] == 'x' || b[p] == 'X')) {
        base = 16;
        ++p;
    } else if (p + 1 < b.size() && b[p] == '0' && (b[p + 1] == 'x' || b[p + 1] == 'X')) {
        base = 16;
        p += 2;
    }
    const char* first = b.constData() + p;
    const char* last = b.constData() + b.size();
    if (first == last)
        return 0;
    // 64 bits wide so that values just past the 32-bit limits are still read exactly and can be
    // refused by the range checks below.
    uint64_t v = 0;
    auto r = std::from_chars(first, last, v, base);
    if (r.ec != std::errc() || r.ptr != last)
        return 0;
    if (base == 16) {
        if (v > 0xFFFFFFFFull)
            return 0;
        // Hex is taken as a bit pattern and negated modulo 2^32: "$FFFFFFFF" gives -1 and "-$1"
        // gives the same.
        const uint32_t u = neg ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
        return int32_t(u);
    }
    // The negative side reaches one further, so "-2147483648" converts while "2147483648" gives 0.
    // The negation below runs in 64 bits because that value has no positive int32_t.
    if (neg ? v > 2147483648ull : v > 2147483647ull)
        return 0;
    return neg ? int32_t(-int64_t(v)) : int32_t(v);
}

// Returns whole days plus the time as a fraction: 1900-01-01 06:00 is 2.25. An invalid date gives
// 0, the same as day 0 itself.
double XmlEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const QDate d(year, month, day);
    if (!d.isValid())
        return 0;
    const double days = double(QDate(1899, 12, 30).daysTo(d));
    const double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    return days >= 0 ? days + frac : days - frac;
}

bool TryXmlStrToDateTime(const QString& text, double& value) {
    // xsd:dateTime / W3CDTF: YYYY-MM-DD[THH:MM[:SS[.fff]]][Z|+hh:mm]; the zone is dropped.
    const QString t = text.trimmed();
    // Fields are read at fixed positions, so the year must have four digits and month and day two.
    if (t.size() < 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return false;
    bool ok1, ok2, ok3;
    const int y = t.mid(0, 4).toInt(&ok1), mo = t.mid(5, 2).toInt(&ok2), d = t.mid(8, 2).toInt(&ok3);
    if (!ok1 || !ok2 || !ok3 || !QDate(y, mo, d).isValid())
        return false;
    int h = 0, mi = 0, s = 0, ms = 0;
    if (t.size() > 10) {
        if (t[10] != QLatin1Char('T') || t.size() < 16 || t[13] != QLatin1Char(':'))
            return false;
        bool a, b;
        h = t.mid(11, 2).toInt(&a);
        mi = t.mid(14, 2).toInt(&b);
        // Hour 24 and, below, second 60 are let through because XmlEncodeDateTime just adds them
        // up: 24:00 becomes midnight of the next day.
        if (!a || !b || h > 24 || mi > 59)
            return false;
        int p = 16;
        if (p < t.size() && t[p] == QLatin1Char(':')) {
            bool c;
            s = t.mid(p + 1, 2).toInt(&c);
            if (!c || s > 60)
                return false;
            p += 3;
            if (p < t.size() && t[p] == QLatin1Char('.')) {
                int q = p + 1;
                QString frac;
                while (q < t.size() && t[q].isDigit())
                    frac += t[q++];
                // Padding before cutting gives milliseconds for any number of digits: ".5" becomes
                // "5000", then 500, and ".12345" becomes 123, cut and not rounded.
                ms = (frac + QStringLiteral("000")).left(3).toInt();
                p = q;
            }
        }
        const QString zone = t.mid(p);
        if (!zone.isEmpty() && zone != QLatin1String("Z") &&
            !(zone.size() == 6 && (zone[0] == QLatin1Char('+') || zone[0] == QLatin1Char('-'))))
            return false;
    }
    value = XmlEncodeDateTime(y, mo, d, h, mi, s, ms);
    return true;
}

double XmlStrToDateTime(const QString& text) {
    double v = 0;
    return TryXmlStrToDateTime(text, v) ? v : 0.0;
}

QString XmlIntToStr(int64_t value) { return QString::number(value); }

// The digits argument is a minimum width: 255 with 6 gives "0000FF", while a longer number keeps
// all its digits.
QString XmlIntToHex(uint32_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString XmlIntToHex6(uint32_t value) { return XmlIntToHex(value, 6); }

namespace {

// With digits below 0: the shortest digits that read back as the same number.
QString XmlFloatDigits(double value, int digits) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal too, so it is written without its sign.
    if (value == 0)
        return QStringLiteral("0");
    // Round to the significant digits first, then choose the notation.
    char sci[64];
    // The exponent has to be that of the rounded number: 999999999999999.9 at 15 digits rounds up
    // to 1e15, which moves it from plain to exponent notation.
    auto r = digits < 0 ? std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific)
                        : std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, digits - 1);
    *r.ptr = 0;
    const char* e = std::strchr(sci, 'e');
    const int exp10 = std::atoi(e + 1);
    char out[400];
    if (exp10 >= -5 && exp10 < 15) {
        // Turns significant digits into decimals: 1234.5 at 15 digits has exponent 3, so 11
        // decimals are printed and the zeros are cut off below.
        const int decimals = std::max(0, digits - 1 - exp10);
        auto r2 = digits < 0 ? std::to_chars(out, out + sizeof out - 1, value, std::chars_format::fixed)
                             : std::to_chars(out, out + sizeof out - 1, value, std::chars_format::fixed, decimals);
        *r2.ptr = 0;
        QString s = QString::fromLatin1(out);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        return s;
    }
    QString mant = QString::fromLatin1(sci, int(e - sci));
    if (mant.contains(QLatin1Char('.'))) {
        while (mant.endsWith(QLatin1Char('0')))
            mant.chop(1);
        if (mant.endsWith(QLatin1Char('.')))
            mant.chop(1);
    }
    // The exponent is written anew without plus sign or leading zero, as in "1E20".
    return mant + QLatin1Char('E') + QString::number(exp10);
}

}  // namespace

QString XmlFloatToStr(double value) { return XmlFloatDigits(value, 15); }

QString XmlFloatToExactStr(double value) { return XmlFloatDigits(value, -1); }

QString XmlDateTimeToStr(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 3e6)
        return QString();
    const double whole = std::floor(value);
    const QDate d = QDate(1899, 12, 30).addDays(qint64(whole));
    int64_t ms = int64_t(std::llround((value - whole) * 86400000.0));
    // A fraction within half a millisecond of midnight rounds to a full day, which would print as
    // 24:00:00; it is held at 23:59:59 of the same day.
    if (ms >= 86400000)
        ms = 86399999;
    const int64_t secs = ms / 1000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", d.year(), d.month(), d.day(), int(secs / 3600),
                  int((secs / 60) % 60), int(secs % 60));
    return QString::fromLatin1(buf);
}

QString XmlBoolToStr(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

QString XmlStripPrefix(const QString& name) {
    // The position is 1-based: the local name starts right at it.
    const int p = XmlCharPos(QLatin1Char(':'), name);
    // For "xr:uid" the position is 3, and mid(3) is "uid".
    return p < 0 ? name : name.mid(p);
}

int XmlCharPos(QChar c, const QString& text) { return CharPos(c, text); }

int XmlCharLastPos(QChar c, const QString& text) { return CharLastPos(c, text); }

QString XmlSplitAtChar(QChar c, QString& text) { return SplitAtChar(c, text); }

// A plain byte sum, so "ab" and "ba" collide; XmlBytesHashB depends on the order and tells them
// apart.
uint32_t XmlBytesHashA(const char* p, int n) {
    uint32_t h = 0;
    for (int i = 0; i < n; ++i)
        h += uint8_t(p[i]);
    return h;
}

// The multiplier changes with each byte, and both products wrap modulo 2^32 by design of unsigned
// arithmetic.
uint32_t XmlBytesHashB(const char* p, int n) {
    uint32_t h = 0, a = 63689;
    for (int i = 0; i < n; ++i) {
        h = h * a + uint8_t(p[i]);
        a *= 378551u;
    }
    return h;
}

// Equals XmlBytesHashA for ASCII text only: other characters are summed here from their UTF-16
// bytes, not from UTF-8.
uint32_t XmlStrHashA(const QString& text) {
    uint32_t h = 0;
    for (QChar c : text)
        h += (c.unicode() & 0xFF) + (c.unicode() >> 8);
    return h;
}

uint32_t XmlStrHashB(const QString& text) {
    uint32_t h = 0, a = 63689;
    for (QChar c : text) {
        h = h * a + c.unicode();
        a *= 378551u;
    }
    return h;
}

void XmlNormalizeAttrValue(QString& text) {
    auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    const QString& in = text;  // read without detaching: most values have nothing to change
    if (std::none_of(in.begin(), in.end(), [&](QChar c) { return c == QLatin1Char('\t') || isBreak(c); }))
        return;
    int a = 0, b = int(in.size());
    while (a < b && isBreak(in[a]))
        ++a;
    while (b > a && isBreak(in[b - 1]))
        --b;
    QString out;
    out.reserve(b - a);
    for (int i = a; i < b; ++i) {
        const QChar c = in[i];
        if (c == QLatin1Char('\t'))
            continue;
        if (isBreak(c)) {
            // CR LF or LF CR counts as one break and gives one blank, while two equal breaks give
            // two.
            if (i + 1 < b && isBreak(in[i + 1]) && in[i + 1] != c)
                ++i;
            out += QLatin1Char(' ');
            continue;
        }
        out += c;
    }
    text = out;
}
