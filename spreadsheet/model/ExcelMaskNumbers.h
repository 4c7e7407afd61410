/*
 * Breaks a double into decimal digits and rounds those digits to a fixed number of places, so that
 * the formatter works on decimal text and not on binary fractions. ToDecimal comes first; its
 * result can then go to Fixed more than once with different shifts, as the scientific format does.
 * The small helpers classify tokens, pad numbers and build literal tokens for the sources that
 * share them.
 */
#pragma once
// Decimal digits and token helpers shared by the formatter's sources.
#include "spreadsheet/model/ExcelMask.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace ExcelMaskNumbers {

// A non-negative number as at most 15 significant decimal digits:
// value = Digits[0].Digits[1..] x 10^Exp.
struct TDecimal {
    std::string Digits = "0";
    int Exp = 0;
};

inline TDecimal ToDecimal(double a) {
    TDecimal d;
    if (a == 0 || !std::isfinite(a))
        return d;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), a, std::chars_format::scientific, 14);
    const std::string s(buf, res.ptr);
    const size_t e = s.find('e');
    // Drops the point after the first digit: 1234.5 prints as 1.23450000000000e+03, which gives
    // the digits 123450000000000 and Exp 3.
    d.Digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.Exp = std::stoi(s.substr(e + 1));
    return d;
}

// The number x 10^shift rounded half away from zero to `decimals` places:
// integer digits without leading zeros (empty for 0) and exactly `decimals`
// fraction digits.
inline void Fixed(const TDecimal& d, int decimals, int shift, std::string& intPart, std::string& fracPart) {
    const int e = d.Exp + shift;
    const int top = std::max(e, 0);
    // out[top] holds the units digit and out[top - p] the digit of 10^p; slots that no digit
    // reaches stay 0.
    std::vector<int> out(static_cast<size_t>(top + decimals + 1), 0);
    int roundDigit = 0;
    for (size_t j = 0; j < d.Digits.size(); ++j) {
        const int p = e - static_cast<int>(j);
        const int digit = d.Digits[j] - '0';
        if (p >= -decimals)
            out[static_cast<size_t>(top - p)] = digit;
        else if (p == -decimals - 1)
            roundDigit = digit;
    }
    if (roundDigit >= 5) {
        int i = static_cast<int>(out.size()) - 1;
        while (i >= 0) {
            if (++out[static_cast<size_t>(i)] < 10)
                break;
            out[static_cast<size_t>(i)] = 0;
            --i;
        }
        // The carry ran past the front: 9.99 to one place goes from 9,9 to 1,0,0, so the integer
        // part becomes 10.
        if (i < 0)
            out.insert(out.begin(), 1);
    }
    const size_t intCount = out.size() - static_cast<size_t>(decimals);
    intPart.clear();
    for (size_t i = 0; i < intCount; ++i)
        if (!intPart.empty() || out[i] != 0)
            intPart += static_cast<char>('0' + out[i]);
    fracPart.clear();
    for (size_t i = intCount; i < out.size(); ++i)
        fracPart += static_cast<char>('0' + out[i]);
}

inline bool IsDigitToken(TExcelMask::TokenKind k) {
    return k == TExcelMask::tkDigit0 || k == TExcelMask::tkDigitHash || k == TExcelMask::tkDigitQ;
}

// Holds while the date and time kinds stay one unbroken run in TokenKind.
inline bool IsDateToken(TExcelMask::TokenKind k) { return k >= TExcelMask::tkYear2 && k <= TExcelMask::tkSubSecond; }

inline QChar Filler(TExcelMask::TokenKind k) {
    return k == TExcelMask::tkDigit0 ? QChar(u'0') : k == TExcelMask::tkDigitQ ? QChar(u' ') : QChar();
}

inline QString Pad(long long v, int width) {
    QString s = QString::number(v);
    while (s.size() < width)
        s.prepend(u'0');
    return s;
}

inline TExcelMask::TMaskData Lit(const QString& text, bool quoted = false) {
    return TExcelMask::TMaskData{TExcelMask::tkLiteral, text, quoted ? 1 : 0};
}

}  // namespace ExcelMaskNumbers
