// Number, fraction, scientific and date-time sections of the formatter.
#include "spreadsheet/model/ExcelMask.h"
#include "spreadsheet/model/ExcelMaskNumbers.h"

#include <QCalendar>
#include <QDate>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace ExcelMaskNumbers;

namespace {

using Tokens = TExcelMask::TMaskDataList;

int CountDigits(const Tokens& toks, size_t begin, size_t end) {
    int n = 0;
    for (size_t i = begin; i < end && i < toks.size(); ++i)
        n += IsDigitToken(toks[i].Kind) ? 1 : 0;
    return n;
}

QString Reversed(const QString& s) {
    QString r = s;
    std::reverse(r.begin(), r.end());
    return r;
}

QString LiteralText(const TExcelMask::TMaskData& t) {
    switch (t.Kind) {
    case TExcelMask::tkLiteral: return t.Text;
    case TExcelMask::tkSlash: return QStringLiteral("/");
    case TExcelMask::tkPercent: return QStringLiteral("%");
    default: return QString();
    }
}

// Writes integer digits into the digit placeholders of toks[begin, end) from
// right to left; the leftmost placeholder takes every digit left over.
QString IntegerPart(const Tokens& toks, size_t begin, size_t end, const std::string& digits, bool group, QChar sep) {
    // Counted first so that the walk from the right can tell which placeholder is leftmost. Under
    // #,##0 the digits 1234567 give 7, 6 and 5 to the three right places, and the leftmost # then
    // takes 4, 3, 2 and 1, which makes 1,234,567.
    const int placeholders = CountDigits(toks, begin, end);
    const int len = static_cast<int>(digits.size());
    QString rev;
    int k = 0, pos = 0, seen = 0;
    auto emitDigit = [&](QChar ch) {
        if (group && pos > 0 && pos % 3 == 0)
            rev += sep;
        rev += ch;
        ++pos;
    };
    for (size_t t = end; t-- > begin;) {
        const auto& tok = toks[t];
        if (IsDigitToken(tok.Kind)) {
            ++seen;
            const bool leftmost = seen == placeholders;
            if (k < len) {
                do {
                    emitDigit(QChar(digits[static_cast<size_t>(len - 1 - k)]));
                    ++k;
                } while (leftmost && k < len);
            } else if (tok.Kind == TExcelMask::tkDigit0) {
                emitDigit(u'0');
            } else if (tok.Kind == TExcelMask::tkDigitQ) {
                // A blank holds the place of a digit, so pos counts it too, and a 0 further left
                // still gets its separator in the right place.
                rev += u' ';
                ++pos;
            }
        } else {
            rev += Reversed(LiteralText(tok));
        }
    }
    return Reversed(rev);
}

// Writes fraction digits left to right; trailing zeros of '#' and '?'
// placeholders become nothing or a blank.
QString FractionPart(const Tokens& toks, size_t begin, size_t end, const std::string& digits, QChar point) {
    std::vector<size_t> places;
    for (size_t i = begin; i < end; ++i)
        if (IsDigitToken(toks[i].Kind))
            places.push_back(i);
    std::vector<QString> shown(places.size());
    bool trailing = true;
    // Runs from the right so that a zero is dropped while nothing but dropped places follows it.
    // Under 0.0## the digits 500 give .5; under .#0# the digits 000 give .00, since the 0 place
    // ends the trimming.
    for (size_t j = places.size(); j-- > 0;) {
        const QChar d = j < digits.size() ? QChar(digits[j]) : QChar(u'0');
        const auto kind = toks[places[j]].Kind;
        if (trailing && d == u'0' && kind != TExcelMask::tkDigit0) {
            shown[j] = kind == TExcelMask::tkDigitQ ? QStringLiteral(" ") : QString();
        } else {
            trailing = false;
            shown[j] = d;
        }
    }
    QString out;
    size_t j = 0;
    for (size_t i = begin; i < end; ++i) {
        if (IsDigitToken(toks[i].Kind))
            out += shown[j++];
        else if (toks[i].Kind == TExcelMask::tkPoint)
            out += point;
        else
            out += LiteralText(toks[i]);
    }
    return out;
}

long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    // C++ division cuts toward zero, so a negative quotient with a remainder is lowered by one: -1
    // / 3 gives -1 and not 0.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

}  // namespace

namespace {

// Where a number format's parts stand: its decimal point, its exponent (the
// end of the number), the end of its integer part, the shift of the
// decimal point by percent signs and trailing commas, and whether commas
// group the integer part.
struct TNumberLayout {
    size_t PointAt, ExpAt, IntEnd;
    int Shift;
    bool Group;
};

TNumberLayout LayoutOf(const Tokens& toks) {
    TNumberLayout l{toks.size(), toks.size(), 0, 0, false};
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].Kind == TExcelMask::tkPoint && l.PointAt == toks.size())
            l.PointAt = i;
        if (toks[i].Kind == TExcelMask::tkExp && l.ExpAt == toks.size())
            l.ExpAt = i;
    }
    l.IntEnd = std::min(l.PointAt, l.ExpAt);
    int percents = 0;
    for (const TExcelMask::TMaskData& t : toks)
        percents += t.Kind == TExcelMask::tkPercent ? 1 : 0;
    size_t lastDigit = 0;
    for (size_t i = 0; i < l.ExpAt; ++i)
        if (IsDigitToken(toks[i].Kind))
            lastDigit = i;
    int scaling = 0;
    // A comma after the last digit place divides by a thousand; one before it turns grouping on if
    // it follows a digit place of the integer part. In a format of #,##0 and one more comma, the
    // last digit place is at index 4, so the comma at 1 groups and the one at 5 scales: Shift is
    // -3 and 1234567 shows as 1,235.
    for (size_t i = 0; i < l.ExpAt; ++i) {
        if (toks[i].Kind != TExcelMask::tkComma)
            continue;
        if (i > lastDigit)
            ++scaling;
        else if (i < l.IntEnd && CountDigits(toks, 0, i) > 0)
            l.Group = true;
    }
    // A percent sign moves the point two places right wherever it stands: 0.25 under 0% has Shift
    // 2 and shows 25%.
    l.Shift = 2 * percents - 3 * scaling;
    return l;
}

// The digits of the exponent and the literals around them.
QString ExponentText(const Tokens& toks, size_t expAt, long long expo) {
    QString out;
    const int expDigits = CountDigits(toks, expAt + 1, toks.size());
    bool written = false;
    for (size_t i = expAt + 1; i < toks.size(); ++i) {
        if (IsDigitToken(toks[i].Kind)) {
            // The first digit place takes the whole exponent, padded to the number of places, and
            // the others write nothing: 5 under E+00 gives 05. The sign is left to the caller.
            if (!written)
                out += Pad(std::llabs(expo), expDigits);
            written = true;
        } else {
            out += LiteralText(toks[i]);
        }
    }
    return out;
}

// The years a date format shows, as LibreOffice does, and the serials whose
// days are counted at all; beyond either the number itself is shown.
constexpr int MaxShownYear = 32767;
constexpr double MaxSerial = 2147483648.0;

// Whether a section shows a part of the date, not only the time.
bool ShowsDate(const Tokens& toks) {
    // Tests a range of TokenKind, so the year, month and day kinds must stay together in the enum.
    return std::any_of(toks.begin(), toks.end(), [](const TExcelMask::TMaskData& t) {
        return t.Kind >= TExcelMask::tkYear2 && t.Kind <= TExcelMask::tkDayLong;
    });
}

// The calendar date of a serial day in the date system; the 1900 system has
// its day 0 (January 0) and the 29 February 1900 that never was. Days before
// day 0 count back from 30 December 1899 (1 January 1904), and dates before
// 15 October 1582 are Julian, as LibreOffice shows them. False when the year
// lies beyond what a date format shows.
bool CalendarDate(long long days, bool date1904, int& year, int& month, int& day, int& weekday) {
    // The 1900 system needs two starting days because of its extra 29 February: serial 59 counts
    // from 31 December 1899 to 28 February 1900, while serial 61 counts from 30 December to 1
    // March.
    QDate dt;
    if (date1904)
        dt = QDate(1904, 1, 1).addDays(days);
    else if (days == 0 || days == 60)
        dt = QDate(1900, 2, 28);  // the weekday of a day that has no date of its own
    else
        dt = days > 0 && days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    if (!dt.isValid())
        return false;
    // Qt numbers Monday 1 to Sunday 7; the remainder makes Sunday 0, the order of the day-name
    // lists.
    weekday = dt.dayOfWeek() % 7;
    // The formula makes serial 1 a Sunday and serial 60 a Wednesday, so serial 61, a Thursday by
    // the real calendar, follows without a break. Serials 0 and 60 are filled in by hand, as QDate
    // has neither day.
    if (!date1904 && days >= 0 && days <= 60) {
        // Excel's weekdays until March 1900 follow its leap day.
        weekday = static_cast<int>((days + 6) % 7);
        if (days == 0 || days == 60) {
            year = 1900;
            month = days == 0 ? 1 : 2;
            day = days == 0 ? 0 : 29;
            return true;
        }
    }
    if (dt < QDate(1582, 10, 15)) {
        const QCalendar::YearMonthDay julian = QCalendar(QCalendar::System::Julian).partsFromDate(dt);
        year = julian.year;
        month = julian.month;
        day = julian.day;
    } else {
        year = dt.year();
        month = dt.month();
        day = dt.day();
    }
    return year >= -MaxShownYear && year <= MaxShownYear;
}

// A year of four digits or more, its sign ahead of the padding.
QString YearText(int year) { return year < 0 ? u'-' + Pad(-year, 4) : Pad(year, 4); }

}  // namespace

// Works on the absolute value and puts the sign in front at the end, ahead of the literals. The
// section takes one of four paths: a fraction, text with no digit place, scientific notation, or
// plain digits.
QString TExcelMask::FormatNumberSection(const Section& section, double value, bool showMinus) {
    const Tokens& toks = section.Tokens;
    const double a = std::fabs(value);
    const QChar point = FSettings.DecimalSeparator;
    // A slash is a fraction bar when a digit place stands somewhere before it and a digit place or
    // a one-digit literal right after it; otherwise it is written as text.
    for (size_t i = 0; i < toks.size(); ++i)
        if (toks[i].Kind == tkSlash && CountDigits(toks, 0, i) > 0 && i + 1 < toks.size() &&
            (IsDigitToken(toks[i + 1].Kind) ||
             (toks[i + 1].Kind == tkLiteral && toks[i + 1].Text.size() == 1 && toks[i + 1].Text[0].isDigit())))
            return FormatFraction(section, value, showMinus, i);
    const TNumberLayout l = LayoutOf(toks);
    const size_t pointAt = l.PointAt, expAt = l.ExpAt, numEnd = l.ExpAt, intEnd = l.IntEnd;
    const int shift = l.Shift;
    const bool group = l.Group;
    bool minus = showMinus && value < 0;
    if (CountDigits(toks, 0, numEnd) == 0 && pointAt == toks.size()) {
        QString out;
        for (const TExcelMask::TMaskData& t : toks)
            out += t.Kind == tkGeneral ? GeneralText(a, point) : LiteralText(t);
        return (minus ? QStringLiteral("-") : QString()) + out;
    }
    const TDecimal d = ToDecimal(a);
    const int intDigits = CountDigits(toks, 0, intEnd);
    const int fracDigits = pointAt < numEnd ? CountDigits(toks, pointAt + 1, numEnd) : 0;
    std::string ip, fp;
    QString out;
    if (expAt < toks.size()) {
        // Several integer places with a # among them ask for exponents that are multiples of their
        // count. Under ##0.0E+0, 12345 has e10 4, so the exponent becomes 3 and the mantissa 12.3.
        const bool engineering =
            intDigits > 1 && std::any_of(toks.begin(), toks.begin() + static_cast<long>(intEnd),
                                         [](const TExcelMask::TMaskData& t) { return t.Kind == tkDigitHash; });
        long long expo = 0;
        if (a != 0) {
            // The power of ten of the first digit. It is the exponent itself for a mantissa with
            // one digit before the point, and one less than the exponent when the format has no
            // integer place: 12345 under .00E+0 gives .12E+5.
            const int e10 = d.Exp + shift;
            if (engineering)
                expo = FloorDiv(e10, intDigits) * intDigits;
            else if (intDigits == 0)
                expo = e10 + 1;
            else
                expo = e10;
            Fixed(d, fracDigits, shift - static_cast<int>(expo), ip, fp);
            // Rounding can add a digit to the mantissa: 9.99 under 0.0E+0 first gives 10.0, so the
            // exponent goes up by one and d, not the rounded text, is rounded again to give
            // 1.0E+1.
            if (static_cast<int>(ip.size()) > std::max(intDigits, 1)) {
                expo += engineering ? intDigits : 1;
                Fixed(d, fracDigits, shift - static_cast<int>(expo), ip, fp);
            }
        } else {
            fp.assign(static_cast<size_t>(fracDigits), '0');
        }
        out = IntegerPart(toks, 0, intEnd, ip, group, FSettings.ThousandSeparator);
        if (pointAt < numEnd)
            out += FractionPart(toks, pointAt, numEnd, fp, point);
        minus =
            minus && (ip.find_first_not_of('0') != std::string::npos || fp.find_first_not_of('0') != std::string::npos);
        out += toks[expAt].Text.isEmpty() ? QStringLiteral("E") : toks[expAt].Text;
        if (expo < 0)
            out += u'-';
        else if (toks[expAt].Count == 1)
            out += u'+';
        out += ExponentText(toks, expAt, expo);
        return (minus ? QStringLiteral("-") : QString()) + out;
    }
    Fixed(d, fracDigits, shift, ip, fp);
    // A number that rounds to zero shows no sign.
    minus = minus && (!ip.empty() || fp.find_first_not_of('0') != std::string::npos);
    // With no integer place, digits before the point would have nowhere to go, so they are written
    // whole after the literals: 12.5 under .00 gives 12.50, and 0.5 gives .50.
    if (intDigits == 0) {
        out = IntegerPart(toks, 0, intEnd, std::string(), false, FSettings.ThousandSeparator);
        if (!ip.empty())
            out += QString::fromLatin1(ip);
    } else {
        out = IntegerPart(toks, 0, intEnd, ip, group, FSettings.ThousandSeparator);
    }
    if (pointAt < numEnd)
        out += FractionPart(toks, pointAt, numEnd, fp, point);
    for (size_t i = numEnd; i < toks.size(); ++i)
        out += LiteralText(toks[i]);
    return (minus ? QStringLiteral("-") : QString()) + out;
}

// Splits the value into a whole part and a fraction when the format has digit places left of the
// numerator. Without them the fraction may be improper, so 1.25 shows as 1 1/4 under # ?/? and as
// 5/4 under ?/?.
QString TExcelMask::FormatFraction(const Section& section, double value, bool showMinus, size_t slash) {
    const Tokens& toks = section.Tokens;
    size_t numStart = slash;
    while (numStart > 0 && IsDigitToken(toks[numStart - 1].Kind))
        --numStart;
    const bool hasInt = CountDigits(toks, 0, numStart) > 0;
    size_t denEnd = slash + 1;
    QString denText;
    // Collects the denominator as text. A 0 place counts as the digit 0 here, so that a literal 1
    // followed by a 0 place reads as the fixed denominator 10.
    while (denEnd < toks.size()) {
        const TExcelMask::TMaskData& t = toks[denEnd];
        if (IsDigitToken(t.Kind))
            denText += t.Kind == tkDigit0 ? u'0' : t.Kind == tkDigitHash ? u'#' : u'?';
        else if (t.Kind == tkLiteral && t.Text.size() == 1 && t.Text[0].isDigit())
            denText += t.Text[0];
        else
            break;
        ++denEnd;
    }
    bool fixedDen = false;
    for (QChar c : denText)
        fixedDen = fixedDen || (c >= u'1' && c <= u'9');
    const double a = std::fabs(value);
    // The bounds also keep the arithmetic inside 64 bits: a value below 1e12 without a whole part,
    // times the largest fixed denominator 1000000, stays below 1e18.
    if (a >= (hasInt ? 1e15 : 1e12)) {
        // No fraction is left to show at this magnitude.
        std::string digits, unused;
        Fixed(ToDecimal(a), 0, 0, digits, unused);
        const QString whole = (showMinus && value < 0 ? QStringLiteral("-") : QString()) + QString::fromLatin1(digits);
        return hasInt ? whole : whole + QStringLiteral("/1");
    }
    long long ip = 0;
    double f = a;
    if (hasInt) {
        ip = static_cast<long long>(std::floor(a));
        f = a - static_cast<double>(ip);
    }
    long long num = 0, den = 1;
    if (fixedDen) {
        bool ok = false;
        den = denText.toLongLong(&ok);
        if (!ok || den <= 0 || den > 1000000)
            den = 1000000;
        num = std::llround(f * static_cast<double>(den));
    } else {
        const int width = std::min<int>(static_cast<int>(denText.size()), 5);
        long long maxDen = 1;
        for (int i = 0; i < width; ++i)
            maxDen *= 10;
        --maxDen;
        // Starts above the largest possible error, which is one half, so q = 1 is taken first. A
        // later q must be better by more than 1e-12, which keeps 1/2 from turning into 2/4.
        double best = 2;
        for (long long q = 1; q <= std::max(1LL, maxDen); ++q) {
            const long long p = std::llround(f * static_cast<double>(q));
            const double err = std::fabs(f - static_cast<double>(p) / static_cast<double>(q));
            if (err < best - 1e-12) {
                best = err;
                num = p;
                den = q;
            }
        }
    }
    // The fraction can round up to a whole: 1.99 under # ?/? gives 1/1, which is carried so that 2
    // is shown.
    if (hasInt && den > 0 && num >= den) {
        ip += num / den;
        num %= den;
    }
    const bool minus = showMinus && value < 0 && (ip > 0 || num > 0);
    std::string intDigits = ip > 0 ? std::to_string(ip) : std::string();
    if (hasInt && ip == 0 && num == 0 && !fixedDen)
        intDigits.assign(1, '0');
    QString out = IntegerPart(toks, 0, numStart, intDigits, false, FSettings.ThousandSeparator);
    // Numerator right-aligned in its placeholders.
    QString numText = QString::number(num);
    QString numOut;
    const int numWidth = static_cast<int>(slash - numStart);
    for (int i = 0; i < numWidth - static_cast<int>(numText.size()); ++i) {
        const auto k = toks[numStart + static_cast<size_t>(i)].Kind;
        numOut += k == tkDigit0 ? QStringLiteral("0") : k == tkDigitQ ? QStringLiteral(" ") : QString();
    }
    numOut += numText;
    QString denOut;
    if (fixedDen) {
        denOut = QString::number(den);
    } else {
        denOut = QString::number(den);
        for (int i = static_cast<int>(denOut.size()); i < denText.size(); ++i)
            denOut += denText[i] == u'?' ? QStringLiteral(" ") : denText[i] == u'0' ? QStringLiteral("0") : QString();
    }
    QString frac = numOut + u'/' + denOut;
    // A whole number keeps blanks as wide as the fraction, so that columns stay aligned: 5 under #
    // ?/? is a 5 and four blanks.
    if (hasInt && num == 0)
        frac = QString(frac.size(), u' ');
    out += frac;
    for (size_t i = denEnd; i < toks.size(); ++i)
        out += LiteralText(toks[i]);
    return (minus ? QStringLiteral("-") : QString()) + out;
}

// A negative value under an elapsed-time format is a negative duration: its
// magnitude, led by a minus sign. Any other serial is a point in time, its day
// counted from the floor. A value whose date can not be shown is written as
// the number itself.
QString TExcelMask::FormatDateTime(const Section& section, double value) {
    const Tokens& toks = section.Tokens;
    int prec = 0;
    bool twelve = false, elapsed = false;
    // AM/PM and elapsed tokens affect tokens that stand before them, so the list is read once
    // before anything is written. Subseconds are computed to at most three places.
    for (const TExcelMask::TMaskData& t : toks) {
        if (t.Kind == tkSubSecond)
            prec = std::max(prec, std::min(t.Count, 3));
        twelve = twelve || t.Kind == tkAmPm;
        elapsed = elapsed || t.Kind == tkElapsedHour || t.Kind == tkElapsedMinute || t.Kind == tkElapsedSecond;
    }
    // Written as a negated comparison so that NaN, which compares false, leaves here too and does
    // not reach the integer casts.
    if (!(std::fabs(value) < MaxSerial))
        return GeneralText(value, FSettings.DecimalSeparator);
    const bool negative = elapsed && value < 0;
    const double serial = negative ? -value : value;
    long long scale = 1;
    for (int i = 0; i < prec; ++i)
        scale *= 10;
    const long long perDay = 86400LL * scale;
    double whole = std::floor(serial);
    long long days = static_cast<long long>(whole);
    // The time is rounded once, to the smallest unit shown, and the fields are cut from the
    // result. So 0.999999 in whole seconds rounds to 86400 and becomes 0:00:00 of the next day
    // instead of showing 60 seconds.
    long long ticks = std::llround((serial - whole) * static_cast<double>(perDay));
    if (ticks >= perDay) {
        ++days;
        ticks -= perDay;
    }
    const long long secs = ticks / scale;
    const long long sub = ticks % scale;
    const int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60),
              second = static_cast<int>(secs % 60);
    int year = 0, month = 1, day = 1, weekday = 0;
    // CalendarDate must stand first in this test, as it fills the date fields. Its failure matters
    // just where the format shows a date; a time alone is still written.
    if (!CalendarDate(days, FDate1904, year, month, day, weekday) && ShowsDate(toks))
        return GeneralText(value, FSettings.DecimalSeparator);
    // Elapsed tokens count whole days too: 1.5 is 129600 seconds and shows 36 under [h].
    const long long totalSecs = days * 86400 + secs;
    // A duration that rounds to zero gets no sign. The first elapsed token takes the sign through
    // std::exchange and leaves it empty, so it is written once.
    QString sign = negative && (days != 0 || ticks != 0) ? QStringLiteral("-") : QString();
    QString out;
    for (size_t i = 0; i < toks.size(); ++i) {
        const TExcelMask::TMaskData& t = toks[i];
        switch (t.Kind) {
        case tkLiteral:
            if (t.Count == 0 && t.Text == QLatin1String(":"))
                out += FSettings.TimeSeparator;
            else
                out += t.Text;
            break;
        case tkSlash: out += FSettings.DateSeparator; break;
        case tkPoint: out += FSettings.DecimalSeparator; break;
        case tkPercent: out += u'%'; break;
        case tkComma: out += u','; break;
        case tkDigit0: out += u'0'; break;
        case tkYear2: out += Pad(std::abs(year) % 100, 2); break;
        case tkYear4: out += YearText(year); break;
        case tkMonth: out += QString::number(month); break;
        case tkMonth2: out += Pad(month, 2); break;
        case tkMonthShort: out += FSettings.ShortMonthNames.value(month - 1); break;
        case tkMonthLong: out += FSettings.LongMonthNames.value(month - 1); break;
        case tkMonthLetter: out += FSettings.LongMonthNames.value(month - 1).left(1); break;
        case tkDay: out += QString::number(day); break;
        case tkDay2: out += Pad(day, 2); break;
        case tkDayShort: out += FSettings.ShortDayNames.value(weekday); break;
        case tkDayLong: out += FSettings.LongDayNames.value(weekday); break;
        case tkHour:
        case tkHour2: {
            // With an AM/PM token, hours 0 and 12 show 12, and 13 shows 1.
            int h = hour;
            if (twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += t.Kind == tkHour ? QString::number(h) : Pad(h, 2);
            break;
        }
        case tkMinute: out += QString::number(minute); break;
        case tkMinute2: out += Pad(minute, 2); break;
        case tkSecond: out += QString::number(second); break;
        case tkSecond2: out += Pad(second, 2); break;
        case tkElapsedHour: out += std::exchange(sign, QString()) + Pad(totalSecs / 3600, t.Count); break;
        case tkElapsedMinute: out += std::exchange(sign, QString()) + Pad(totalSecs / 60, t.Count); break;
        case tkElapsedSecond: out += std::exchange(sign, QString()) + Pad(totalSecs, t.Count); break;
        case tkAmPm: {
            const bool pm = hour >= 12;
            if (t.Text.size() == 5)
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            else
                out += pm ? (t.Text[0].isUpper() ? u'P' : u'p') : (t.Text[0].isUpper() ? u'A' : u'a');
            break;
        }
        // sub has prec digits, the widest count among the tokens up to 3. A narrower token cuts it
        // and a wider one adds zeros: half a second under .0000 has sub 500 and shows .5000.
        case tkSubSecond:
            if (t.Count > 0) {
                out += FSettings.DecimalSeparator;
                QString digits = Pad(sub, prec);
                while (digits.size() < t.Count)
                    digits += u'0';
                out += digits.left(t.Count);
            }
            break;
        default: break;
        }
    }
    return out;
}
