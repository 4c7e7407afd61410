#include "sql/USqliteDBHelper.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// A plain number as its significant digits (no leading or trailing zeros, ""
// for zero) and the power of ten of its first digit.
struct TDecimal {
    std::string Digits;
    long long Power = 0;
    bool operator==(const TDecimal&) const = default;
};

TDecimal DecimalOf(const std::string& text) {
    TDecimal d;
    size_t i = text.find_first_not_of("+-");
    long long point = -1, count = 0, firstDigit = -1;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            point = count;
            continue;
        }
        if (firstDigit < 0 && text[i] != '0')
            firstDigit = count;
        if (firstDigit >= 0)
            d.Digits += text[i];
        ++count;
    }
    if (point < 0)
        point = count;
    const long long exponent = i < text.size() ? std::atoll(text.c_str() + i + 1) : 0;
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (!d.Digits.empty())
        d.Power = point - firstDigit - 1 + exponent;
    return d;
}

bool KeepsPlainNumber(const std::string& text) {
    const TDecimal d = DecimalOf(text);
    if (d.Digits.empty())
        return true;
    if (text.find_first_of(".eE") == std::string::npos) {
        // An integer literal: 64 bits hold it, or SQLite takes a double.
        if (d.Power < 18)
            return true;
        if (d.Power > 18)
            return false;
        const std::string digits = d.Digits + std::string(size_t(19 - d.Digits.size()), '0');
        return digits <= (text[0] == '-' ? "9223372036854775808" : "9223372036854775807");
    }
    // Fifteen digits survive a double within its normal range.
    if (d.Digits.size() <= 15 && d.Power > -300 && d.Power < 300)
        return true;
    // Read as the engine reads it, whatever the C locale's decimal point.
    double value = 0;
    const auto r = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), value);
    if (r.ec != std::errc() || !std::isfinite(value) || value == 0)
        return false;
    const QString shortest = QString::number(value, 'g', QLocale::FloatingPointShortest);
    return DecimalOf(shortest.toStdString()) == d;
}

}  // namespace

// Fifteen characters without an exponent hold at most fifteen digits.
bool TSqliteDBHelper::KeepsNumber(const QString& number) const {
    if (number.size() <= 15 && !number.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return true;
    return KeepsPlainNumber(number.toStdString());
}

bool TSqliteDBHelper::KeepsNumber(QByteArrayView number) const {
    if (number.size() <= 15 && !number.contains('e') && !number.contains('E'))
        return true;
    return KeepsPlainNumber(std::string(number.data(), size_t(number.size())));
}

QString TSqliteDBHelper::QuoteName(const QString& name) const {
    if (name.contains(QLatin1Char(']')))
        return QuoteWith(name, QLatin1Char('"'), QLatin1Char('"'));
    return QuoteWith(name, QLatin1Char('['), QLatin1Char(']'));
}

QString TSqliteDBHelper::StringLiteral(const QString& text) const {
    if (!text.contains(QStringLiteral("\r\n")))
        return TDBHelper::StringLiteral(text);
    // Each CR that ends a line stands as a mark that replace() turns back
    // into a CR: one call whatever the count, where a chain of "||char(13)||"
    // grows SQLite's expression tree past its depth limit. The mark is absent
    // from the text and no end of it begins it, so no other place reads as one.
    QString mark = QStringLiteral("{r}");
    for (int n = 1; text.contains(mark); ++n)
        mark = QStringLiteral("{r%1}").arg(n);
    QString marked = text;
    marked.replace(QStringLiteral("\r\n"), mark + QLatin1Char('\n'));
    return QStringLiteral("replace(") + TDBHelper::StringLiteral(marked) + QLatin1Char(',') +
           TDBHelper::StringLiteral(mark) + QStringLiteral(",char(13))");
}

QString TSqliteDBHelper::GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                      const QStringList& columns, const QStringList& values) const {
    return UpdateThenInsertSql(schema, table, key, columns, values, QString());
}
