/*
 * Decides from sample rows whether a column holds numbers, integers or floats, and whether it has
 * overlong text. The three number tests hand a text test to AllValues, which walks the column and
 * stops at the first value that fails. The text tests scan characters themselves, so that they
 * check a value's form and range without converting it.
 */
#include "framework/dates/UColumnTests.h"

#include <limits>

#include "framework/core/UStringUtil.h"

namespace {

bool IsSkipped(const QString& value) {
    return value.isEmpty() || value.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0;
}

bool ColumnValid(const TSampleRows& rows, int column) {
    return !rows.isEmpty() && column >= 0 && column < rows.first().size();
}

template <class Test>
bool AllValues(const TSampleRows& rows, int column, Test test) {
    if (!ColumnValid(rows, column))
        return false;
    // Set once a value has passed, so a column of nothing but skipped values is no number column.
    bool any = false;
    for (const QStringList& row : rows) {
        // value() gives an empty string for a row too short to have the column, and such a row is
        // skipped.
        const QString value = row.value(column);
        if (IsSkipped(value))
            continue;
        if (!test(value))
            return false;
        any = true;
    }
    return any;
}

// Integer text as the run-time's integer reader takes it; false on overflow.
bool ParseInteger(const QString& text, qint64 low, qint64 high) {
    qsizetype i = 0, n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // The base prefix comes after the sign, so "-$1F" and "+0x1F" are both read as hex.
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Refuses an empty text, and a sign or a prefix with no digits after it.
    if (i >= n)
        return false;
    // Magnitude limit: |low| for a negative value, high otherwise (hex may use the full unsigned width).
    const quint64 limit = base == 16 ? quint64(high) * 2 + 1 : (negative ? quint64(-(low + 1)) + 1 : quint64(high));
    // For 32 bits the limit is 2147483647, or 2147483648 after a minus, or 4294967295 in hex.
    // Adding 1 to low before negating it keeps the lowest 64-bit value from overflowing.
    quint64 value = 0;
    for (; i < n; ++i) {
        ushort u = text[i].unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            return false;
        // Tests before multiplying, so value cannot wrap. With the limit 2147483647 and value
        // 214748364, the digit 7 passes, as (limit - 7) / 10 is 214748364; the digit 8 gives
        // 214748363 and fails.
        if (value > (limit - d) / base)
            return false;
        value = value * base + d;
    }
    return true;
}

}  // namespace

bool IsInt32Text(const QString& text) {
    return ParseInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
}

bool IsInt64Text(const QString& text) {
    return ParseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

bool IsLocaleFloatText(const QString& text, QChar decimalSeparator) {
    const QString t = text.trimmed();
    qsizetype i = 0, n = t.size();
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && IsAsciiDigit(t[i]))
        ++i, ++digits;
    if (i < n && t[i] == decimalSeparator) {
        ++i;
        while (i < n && IsAsciiDigit(t[i]))
            ++i, ++digits;
    }
    // Digits on either side of the separator are enough: "5." and ".5" pass with a point as
    // separator, a lone "." does not.
    if (digits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        qsizetype exp = 0;
        while (i < n && IsAsciiDigit(t[i]))
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    return i == n;
}

bool IsNumberColumn(const TSampleRows& rows, int column) { return AllValues(rows, column, IsNumberText); }

bool IsIntegerColumn(const TSampleRows& rows, int column) { return AllValues(rows, column, IsInt32Text); }

bool IsFloatColumn(const TSampleRows& rows, int column, const TLocaleFormatSettings& settings) {
    const QChar sep = settings.DecimalSeparator;
    // The integer test adds hex texts such as "$1F", which the float form refuses.
    return AllValues(rows, column, [sep](const QString& v) { return IsLocaleFloatText(v, sep) || IsInt64Text(v); });
}

bool HasLongValue(const TSampleRows& rows, int column) {
    if (!ColumnValid(rows, column))
        return false;
    for (const QStringList& row : rows) {
        if (row.value(column).size() > 255)
            return true;
    }
    return false;
}
