/*
 * Recognises how a text writes its number and rewrites it with a decimal point or the locale's
 * separator. DetectFormat names the kind; the caller hands that kind to FormatNumber, which runs
 * Convert and, when asked for a verdict, tests the grouping of the original text and then the
 * converted text with IsNumberText. The grouping has to be judged on the original, because Convert
 * drops the separators that show it. The program-wide import separator is read when a parser is
 * constructed, so a later change reaches only parsers made afterwards.
 */
#include "framework/dates/UNumberFormatParser.h"

#include <charconv>

#include "common/src/base/UException.h"
#include "framework/core/UStringUtil.h"

namespace {

// A static inside a function exists from its first call on, so it can be used during static
// initialisation too. It starts as the null character, which the constructor takes as "use the
// locale's".
QChar& ProgramImportSeparator() {
    static QChar sep;
    return sep;
}

// Whether every group separator of text stands where a grouping puts one: in
// the integer part, after one to three digits, between groups of three.
bool GroupingIsSound(const QString& text, QChar group, QChar decimal) {
    qsizetype at = text.indexOf(group);
    if (at < 0)
        return true;
    // A group separator after the decimal one is refused: with "," as group, "1.234,5" has its
    // point at 1 and its comma at 5.
    const qsizetype decimalAt = text.indexOf(decimal);
    if (decimalAt >= 0 && decimalAt < at)
        return false;
    // Counts back from the first separator and stops at a non-digit, so a sign or "$" in front
    // does no harm: "$1,234" gives a lead of 1.
    qsizetype lead = 0;
    while (at - lead > 0 && IsAsciiDigit(text[at - lead - 1]))
        ++lead;
    if (lead < 1 || lead > 3)
        return false;
    const qsizetype n = text.size();
    // One round takes a separator and its three digits, hence the step of 4: in "1,234,567" at
    // goes 1, 5, 9 and ends. "1,2345" counts four digits and fails.
    while (at < n && text[at] == group) {
        qsizetype digits = 0;
        while (at + 1 + digits < n && IsAsciiDigit(text[at + 1 + digits]))
            ++digits;
        if (digits != 3)
            return false;
        at += 4;
    }
    // The loop stops at the first character that is no separator; one further on, as in
    // "1,234.5,6", still makes the grouping unsound.
    return text.indexOf(group, at) < 0;
}

}  // namespace

QString NumberFormatName(TNumberFormat kind) {
    switch (kind) {
    case nfUndefined: return QStringLiteral("nfUndefined");
    case nfNethedland: return QStringLiteral("nfNethedland");
    case nfBoolean: return QStringLiteral("nfBoolean");
    case nfHex: return QStringLiteral("nfHex");
    case nfDollar: return QStringLiteral("nfDollar");
    case nfNumberInt: return QStringLiteral("nfNumberInt");
    case nfNumberLong: return QStringLiteral("nfNumberLong");
    case nfNormal: return QStringLiteral("nfNormal");
    }
    // Reached for a value outside the enumeration.
    return QString();
}

QString FastStringReplace(const QString& text, const QString& oldText, const QString& newText, int flags) {
    // An empty oldText must not reach the search below: it would match without moving pos, and
    // with rfReplaceAll the loop would not end.
    if (text.isEmpty() || oldText.isEmpty())
        return text;
    const bool all = flags & rfReplaceAll;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QList<qsizetype> hits;
    qsizetype pos = 0;
    while ((pos = text.indexOf(oldText, pos, cs)) >= 0) {
        hits << pos;
        // The search resumes behind the hit, so hits do not overlap: "aa" is found once in "aaa".
        pos += oldText.size();
        if (!all)
            break;
    }
    if (hits.isEmpty())
        return text;
    // With equal lengths a replacement shifts nothing, so the collected positions stay valid while
    // the copy is changed in place.
    if (oldText.size() == newText.size()) {
        QString result = text;
        for (qsizetype h : hits)
            result.replace(h, newText.size(), newText);
        return result;
    }
    QString result;
    // The final length, reserved at once: "a,b,c" with "," replaced by "--" needs 5 + 2 * (2 - 1)
    // = 7 characters.
    result.reserve(text.size() + hits.size() * (newText.size() - oldText.size()));
    qsizetype from = 0;
    for (qsizetype h : hits) {
        result.append(QStringView(text).mid(from, h - from));
        result.append(newText);
        from = h + oldText.size();
    }
    result.append(QStringView(text).mid(from));
    return result;
}

// The letter is required so that plain digits such as "123" are not taken for hexadecimal. "1F"
// passes; "1f" and "0x1F" do not.
bool IsHexText(const QString& text) {
    if (text.isEmpty())
        return false;
    bool letter = false;
    for (QChar c : text) {
        ushort u = c.unicode();
        if (u >= 'A' && u <= 'F')
            letter = true;
        else if (!(u >= '0' && u <= '9'))
            return false;
    }
    return letter;
}

// One index walks the text part by part, and a part that has begun must have digits: "5.", ".5"
// and "1E" are refused.
bool IsNumberText(const QString& text) {
    qsizetype i = 0, n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && IsAsciiDigit(text[i]))
        ++i, ++digits;
    if (digits == 0)
        return false;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        qsizetype frac = 0;
        while (i < n && IsAsciiDigit(text[i]))
            ++i, ++frac;
        if (frac == 0)
            return false;
    }
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        qsizetype exp = 0;
        while (i < n && IsAsciiDigit(text[i]))
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    // Whatever is left over, even a trailing blank, makes the text no number.
    return i == n;
}

TNumberFormatParser::TNumberFormatParser(const TLocaleFormatSettings& settings)
    : LocaleDecimalSeparator(settings.DecimalSeparator) {
    QChar program = ProgramImportSeparator();
    ImportDecimalSeparator = program.isNull() ? LocaleDecimalSeparator : program;
}

void TNumberFormatParser::SetDefaultImportDecimalSeparator(QChar separator) { ProgramImportSeparator() = separator; }

QChar TNumberFormatParser::DefaultImportDecimalSeparator() { return ProgramImportSeparator(); }

// The first matching test wins, so their order is part of the rule: a text starting with "$" is
// settled before its comma is looked at, and nfNormal is what remains.
TNumberFormat TNumberFormatParser::DetectFormat(const QString& text) const {
    const QString trimmed = text.trimmed();
    // A dollar amount is written the US way: its comma groups thousands.
    if (trimmed.startsWith(QLatin1Char('$')) || trimmed.startsWith(QLatin1String("US$")))
        return nfDollar;
    // Decimal comma.
    if (text.endsWith(QLatin1Char('-')))
        return nfNethedland;
    // Judged by what follows the first comma. "1,5" has one character there and is a decimal
    // comma; "1,234,567" has a second comma there and goes on to the later tests.
    qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0 && comma + 1 < text.size()) {
        const QString after = text.mid(comma + 1);
        // Exactly three characters may be a thousands group, so "1,234" stays undecided here
        // unless the locale writes a decimal comma. "0,125" is a decimal in either case, since no
        // group follows a lone 0.
        if (after.size() != 3) {
            if (!after.contains(QLatin1Char(',')))
                return nfNethedland;
        } else if (text.left(comma) == QLatin1String("0") || LocaleDecimalSeparator == QLatin1Char(',')) {
            return nfNethedland;
        }
    }
    static const QStringList words{"true", "false", "y", "n", "yes", "no", QStringLiteral("是"), QStringLiteral("否")};
    if (words.contains(text.toLower().trimmed()))
        return nfBoolean;
    // "1E5" is a number with an exponent, as spreadsheets write large ones.
    if (IsHexText(text) && !IsNumberText(text))
        return nfHex;
    if (trimmed.startsWith(QLatin1String("NumberInt")))
        return nfNumberInt;
    if (trimmed.startsWith(QLatin1String("NumberLong")))
        return nfNumberLong;
    return nfNormal;
}

// Applies the rule of the kind without judging the result, except that nfHex raises on text it
// cannot read. Callers learn from FormatNumber whether the outcome is a number.
QString TNumberFormatParser::Convert(const QString& text, TNumberFormat kind, bool localForm) const {
    QString s = text;
    switch (kind) {
    case nfNethedland:
        // The decimal comma is already the local form, so the text keeps its separators.
        if (localForm && LocaleDecimalSeparator == QLatin1Char(','))
            break;
        if (s.endsWith(QLatin1Char('-')))
            s = QLatin1Char('-') + s.left(s.indexOf(QLatin1Char('-')));
        // The points must go before the comma becomes one, or the new decimal point would be
        // removed as well: "1.234,5-" becomes "-1.234,5", then "-1234,5", then "-1234.5".
        s.remove(QLatin1Char('.'));
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        break;
    case nfBoolean: {
        // A word outside the four for true gives "0", not an error.
        const QString w = s.toLower().trimmed();
        s = (w == QLatin1String("true") || w == QLatin1String("y") || w == QLatin1String("yes") ||
             w == QStringLiteral("是"))
                ? QStringLiteral("1")
                : QStringLiteral("0");
        break;
    }
    case nfHex: {
        // Sixteen hexadecimal digits fill the 64 bits of value; a longer text is refused before it
        // is parsed.
        if (s.size() > 16)
            throw Exception(QStringLiteral("'$%1' is not a valid integer value").arg(s));
        const QByteArray digits = s.toLatin1();
        quint64 value = 0;
        // from_chars stops at the first character that is no digit and reports no error for it, so
        // ptr must have reached the end too: "12G" fails there, while "1F" gives 31.
        auto [ptr, ec] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value, 16);
        if (ec != std::errc() || ptr != digits.constData() + digits.size())
            throw Exception(QStringLiteral("'$%1' is not a valid integer value").arg(s));
        s = QString::number(value);
        break;
    }
    // Everything up to the first "$" goes: "US$1,234.50" leaves "1,234.50" and then "1234.50".
    // Without a "$" indexOf gives -1, and mid(0) keeps the whole text.
    case nfDollar:
        // A dollar amount keeps the US grouping comma out.
        s = s.mid(s.indexOf(QLatin1Char('$')) + 1);
        s.remove(QLatin1Char(','));
        break;
    case nfNumberInt:
    case nfNumberLong: {
        // "NumberInt(42)" becomes "42". The two ends are handled apart, so a text without the
        // opening part still loses a closing bracket.
        const QString open = kind == nfNumberInt ? QStringLiteral("NumberInt(") : QStringLiteral("NumberLong(");
        qsizetype pos = s.indexOf(open);
        if (pos >= 0)
            s = s.mid(pos + open.size());
        if (s.endsWith(QLatin1Char(')')))
            s.chop(1);
        break;
    }
    case nfNormal:
    case nfUndefined:
        // The result needs a decimal point here. With an import separator of "," the comma turns
        // into it ("1,5" gives "1.5"); otherwise commas count as grouping and go ("1,234.5" gives
        // "1234.5").
        if (!localForm || LocaleDecimalSeparator == QLatin1Char('.')) {
            if (ImportDecimalSeparator == QLatin1Char(','))
                s.replace(QLatin1Char(','), QLatin1Char('.'));
            else
                s.remove(QLatin1Char(','));
        } else if (LocaleDecimalSeparator == QLatin1Char(',')) {
            s.replace(QLatin1Char('.'), QLatin1Char(','));
        } else if (LocaleDecimalSeparator != QLatin1Char(' ')) {
            s.remove(QLatin1Char(','));
            s.replace(QLatin1Char('.'), LocaleDecimalSeparator);
        }
        break;
    }
    // Runs for every kind, including an nfNethedland text left unchanged above, and the trim comes
    // last so that blanks inside the quotes go too.
    return DequotedText(DequotedText(s, QLatin1Char('\'')), QLatin1Char('"')).trimmed();
}

// The tests follow the branches of Convert, so a change there has to be matched here. For
// nfNethedland the roles swap: "1.5" has one digit after its point and fails, since dropping the
// point would make it 15.
bool TNumberFormatParser::GroupsThousands(const QString& text, TNumberFormat kind, const QString& target) const {
    const bool localForm = target == QLatin1String("DB");
    if (kind == nfDollar ||
        ((kind == nfNormal || kind == nfUndefined) && (!localForm || LocaleDecimalSeparator == QLatin1Char('.')) &&
         ImportDecimalSeparator != QLatin1Char(',')))
        return GroupingIsSound(text, QLatin1Char(','), QLatin1Char('.'));
    if (kind == nfNethedland && !(localForm && LocaleDecimalSeparator == QLatin1Char(',')))
        return GroupingIsSound(text, QLatin1Char('.'), QLatin1Char(','));
    return true;
}

QString TNumberFormatParser::FormatNumber(const QString& text, TNumberFormat kind, const QString& target,
                                          bool* isNumber) const {
    const bool localForm = target == QLatin1String("DB");
    const QString result = Convert(text, kind, localForm);
    if (isNumber) {
        // The converted text is returned even when the grouping is unsound: "1,5" in a
        // decimal-point column comes back as "15" with isNumber false, so the caller must look at
        // the flag before using it as a number.
        if (!GroupsThousands(text, kind, target)) {
            *isNumber = false;
            return result;
        }
        // IsNumberText knows only the decimal point, so a copy is brought to that form and the
        // result itself stays local. In a comma locale "1.234,5" is checked as "1234.5"; the
        // points must go before the comma is replaced.
        QString check = result;
        if (localForm && LocaleDecimalSeparator != QLatin1Char('.')) {
            if (LocaleDecimalSeparator == QLatin1Char(','))
                check.remove(QLatin1Char('.'));
            check.replace(LocaleDecimalSeparator, QLatin1Char('.'));
        }
        *isNumber = IsNumberText(check) && !check.startsWith(QLatin1Char(' '));
    }
    return result;
}
