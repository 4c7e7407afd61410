// The texts of cell values: a number in the general form, a boolean, and a
// number as its cell format shows it.
#include "spreadsheet/excel/XLSSheetData5.h"

#include "platform/USystemFormatSettings.h"
#include "spreadsheet/model/ExcelMask.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The general number text: at most 15 significant digits without trailing
// zeros; below 0.00001 or from 1E15 on an exponent without "+" or leading
// zeros (1E20, 1.5E-7).
//
// The shortest text that reads back as the value is found first: when it has
// no more digits than the rounding keeps, they are the digits the rounding
// gives (the value lies far closer to it than half a unit of the last kept
// digit), so only longer values take the exact, slower rounding.
bool ShortGeneralNumber(double value, double mag, QString& out) {
    if (mag < std::numeric_limits<double>::min())
        return false;  // subnormal: too few bits for the bound
    char s[32];
    const auto r = std::to_chars(s, s + sizeof s, mag, std::chars_format::scientific);
    if (r.ec != std::errc())
        return false;
    char digits[20];
    int k = 0;
    const char* p = s;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') {
            if (k == 17)
                return false;
            digits[k++] = *p;
        }
    if (p == r.ptr || k > 15)
        return false;
    // The exponent: "e", a sign, two or three digits (not NUL-terminated).
    int exp = 0;
    const char* ep = p + 1;
    const bool negative = ep < r.ptr && *ep == '-';
    if (ep < r.ptr && (*ep == '-' || *ep == '+'))
        ++ep;
    if (std::from_chars(ep, r.ptr, exp).ptr != r.ptr)
        return false;
    if (negative)
        exp = -exp;
    char buf[48];
    int n = 0;
    if (value < 0)
        buf[n++] = '-';
    if (mag < 1e-5 || mag >= 1e15) {
        buf[n++] = digits[0];
        if (k > 1) {
            buf[n++] = '.';
            for (int i = 1; i < k; ++i)
                buf[n++] = digits[i];
        }
        buf[n++] = 'E';
        const auto e = std::to_chars(buf + n, buf + sizeof buf, exp);
        out = QString::fromLatin1(buf, int(e.ptr - buf));
        return true;
    }
    const int intDigits = int(std::floor(std::log10(mag))) + 1;
    const int decimals = std::max(0, k - 1 - exp);
    if (decimals > std::max(0, 15 - intDigits))
        return false;
    if (exp < 0) {
        buf[n++] = '0';
        buf[n++] = '.';
        for (int i = 0; i < -exp - 1; ++i)
            buf[n++] = '0';
        for (int i = 0; i < k; ++i)
            buf[n++] = digits[i];
    } else {
        for (int i = 0; i <= exp; ++i)
            buf[n++] = i < k ? digits[i] : '0';
        if (k > exp + 1) {
            buf[n++] = '.';
            for (int i = exp + 1; i < k; ++i)
                buf[n++] = digits[i];
        }
    }
    out = QString::fromLatin1(buf, n);
    return true;
}

// The text of a value with few decimals, as ShortGeneralNumber gives it: a
// decimal of at most 15 significant digits that reads back as the value is
// the only one in its rounding interval, so it is the shortest text. Found
// as n / 10^d for the first d whose quotient is the value (the division
// rounds correctly); false for a value that has none within the decimals
// the general form keeps.
bool FewDecimals(double value, double mag, QString& out) {
    static constexpr double Powers[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int intDigits = int(std::floor(std::log10(mag))) + 1;
    const int most = std::min(22, std::max(0, 15 - intDigits));
    int64_t n = 0;
    int d = 1;
    for (;; ++d) {
        if (d > most)
            return false;
        const double product = mag * Powers[d];
        const double scaled = std::nearbyint(product);
        if (scaled >= 1e15)
            return false;  // more than 15 significant digits
        // The product of a solution lies within 0.2 of its integer: others
        // are passed without the division.
        if (std::fabs(product - scaled) < 0.25 && scaled / Powers[d] == mag) {
            n = static_cast<int64_t>(scaled);
            break;
        }
    }
    while (n % 10 == 0 && d > 0) {
        n /= 10;
        --d;
    }
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    const int k = int(r.ptr - digits);
    const int whole = std::max(0, k - d);  // digits before the point
    const int size = (value < 0 ? 1 : 0) + (whole ? whole : 1) + 1 + d;
    QString text(size, Qt::Uninitialized);
    char16_t* t = reinterpret_cast<char16_t*>(text.data());
    if (value < 0)
        *t++ = u'-';
    if (!whole)
        *t++ = u'0';
    for (int i = 0; i < whole; ++i)
        *t++ = char16_t(digits[i]);
    *t++ = u'.';
    for (int i = k - d; i < 0; ++i)
        *t++ = u'0';
    for (int i = whole; i < k; ++i)
        *t++ = char16_t(digits[i]);
    out = std::move(text);
    return true;
}

QString GeneralNumber(double value) {
    if (!std::isfinite(value))
        return CellErrorToErrorText(errNum);
    if (value == 0)
        return QStringLiteral("0");
    const double mag = std::fabs(value);
    // An integral value below 1E15 has at most 15 digits: its text is the integer.
    if (mag < 1e15 && value == std::trunc(value)) {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value));
        return QString::fromLatin1(digits, int(r.ptr - digits));
    }
    QString shortText;
    if (mag >= 1e-5 && mag < 1e15 && FewDecimals(value, mag, shortText))
        return shortText;
    char buf[400];
    if (ShortGeneralNumber(value, mag, shortText))
        return shortText;
    auto trim = [](std::string t) {
        if (t.find('.') != std::string::npos) {
            while (!t.empty() && t.back() == '0')
                t.pop_back();
            if (!t.empty() && t.back() == '.')
                t.pop_back();
        }
        return t;
    };
    if (mag < 1e-5 || mag >= 1e15) {
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
        std::string t(buf, r.ptr);
        const size_t e = t.find('e');
        const int exp = std::atoi(t.c_str() + e + 1);
        return QString::fromLatin1(trim(t.substr(0, e)) + "E" + std::to_string(exp));
    }
    const int intDigits = int(std::floor(std::log10(mag))) + 1;
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(0, 15 - intDigits));
    return QString::fromLatin1(trim(std::string(buf, r.ptr)));
}

// The text with the user's decimal separator.
QString WithSystemSeparator(QString text) {
    const QChar separator = TSystemFormatSettings::System().DecimalSeparator;
    if (separator != u'.') {
        const qsizetype point = text.indexOf(u'.');
        if (point >= 0)
            text[point] = separator;
    }
    return text;
}

}  // namespace

QString XLSGeneralNumber(double value) { return WithSystemSeparator(GeneralNumber(value)); }

QString XLSExactGeneralNumber(double value) {
    QString text = GeneralNumber(value);
    const QByteArray general = text.toLatin1();
    double back = 0;
    std::from_chars(general.constData(), general.constData() + general.size(), back);
    if (std::isfinite(value) && back != value) {
        // In the General text's own form: an exponent where it has one.
        char buf[400];
        const auto format = text.contains(u'E') ? std::chars_format::scientific : std::chars_format::fixed;
        const auto r = std::to_chars(buf, buf + sizeof buf, value, format);
        text = QString::fromLatin1(buf, int(r.ptr - buf)).toUpper();
    }
    return WithSystemSeparator(text);
}

QString XLSBooleanText(bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

QString XLSBuiltInDateCode(int id, bool wholeDay) {
    const TSystemFormatSettings& s = TSystemFormatSettings::System();
    switch (id) {
    case 14: return s.ShortDateFormat;
    case 20: return s.LongTimeFormat;
    case 22: return wholeDay ? s.ShortDateFormat : s.ShortDateFormat + u' ' + s.LongTimeFormat;
    default: return QString();
    }
}

// Dates and times of the built-in ids 14, 20 and 22 are shown in the user's
// short date and long time; every other format goes through its code.
QString FormatCellNumber(const TXc12Manager& m, const TXc12XF* xf, double value) {
    const TXc12NumberFormat* nf = xf ? xf->GetNumberFormat() : nullptr;
    if (!nf)
        return XLSGeneralNumber(value);
    const QString dateCode = XLSBuiltInDateCode(nf->Index, std::isfinite(value) && value == std::floor(value));
    if (!dateCode.isEmpty())
        return m.FormatValue(value, dateCode);
    const QString code = nf->GetFormatCode();
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return XLSGeneralNumber(value);
    return m.FormatValue(value, code);
}
