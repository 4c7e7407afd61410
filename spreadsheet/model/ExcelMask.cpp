/*
 * Turns a number format code into text for a value. SetMask splits the code into sections and
 * parses each into tokens, with its colour, condition and date or text flags set on the way.
 * FormatNumber then picks one section by the value's sign or the conditions, records its colour
 * and hands it to FormatSection, which chooses general, text, date or number output. The colour
 * fields describe the latest FormatNumber call only, so they must be read before the next one.
 */
#include "spreadsheet/model/ExcelMask.h"

#include "platform/USystemFormatSettings.h"
#include "spreadsheet/model/ExcelMaskNumbers.h"
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/Xc12Utils5.h"

#include <QLocale>
#include <cmath>

using namespace ExcelMaskNumbers;

TExcelMaskSettings::TExcelMaskSettings() {
    // The user's separators, as every number shown to the user has them.
    const TSystemFormatSettings& system = TSystemFormatSettings::System();
    DecimalSeparator = system.DecimalSeparator;
    // A thousand separator equal to the decimal one would make numbers ambiguous, so it isn't
    // taken over. With a decimal comma the point replaces it; otherwise the member keeps its
    // initial value.
    if (!system.ThousandSeparator.isNull() && system.ThousandSeparator != DecimalSeparator)
        ThousandSeparator = system.ThousandSeparator;
    else if (DecimalSeparator == u',')
        ThousandSeparator = u'.';
    // Month and day names are fixed English, unlike the separators, and the day lists start at
    // Sunday.
    ShortMonthNames = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    LongMonthNames = QStringList{"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
    ShortDayNames = QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    LongDayNames = QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
}

// Writes a number without a mask. Digits holds the significant digits and Exp the power of ten of
// the first one, so digits 1234 with Exp 1 are 12.34.
QString TExcelMask::GeneralText(double value, QChar decimalSeparator) {
    if (std::isnan(value))
        return QStringLiteral("#NUM!");
    if (std::isinf(value))
        return QStringLiteral("#NUM!");
    // Negative zero also compares equal to 0, so it is written without a minus sign.
    if (value == 0)
        return QStringLiteral("0");
    TDecimal d = ToDecimal(std::fabs(value));
    // Trailing zeros carry no value here, but one digit must stay because Digits[0] is read below.
    while (d.Digits.size() > 1 && d.Digits.back() == '0')
        d.Digits.pop_back();
    QString s = value < 0 ? QStringLiteral("-") : QString();
    const int n = static_cast<int>(d.Digits.size());
    // Plain notation is used for exponents from -9 to 15; anything smaller or larger gets the E
    // form.
    if (d.Exp >= -9 && d.Exp <= 15) {
        if (d.Exp >= 0) {
            // Missing digits of the whole part are filled with zeros: digits 12 with Exp 3 give
            // 1200.
            for (int i = 0; i <= d.Exp; ++i)
                s += i < n ? QChar(d.Digits[static_cast<size_t>(i)]) : QChar(u'0');
            if (n > d.Exp + 1) {
                s += decimalSeparator;
                s += QString::fromLatin1(d.Digits.substr(static_cast<size_t>(d.Exp + 1)));
            }
        } else {
            s += u'0';
            s += decimalSeparator;
            // Adds the zeros between the separator and the first digit: digit 5 with Exp -3 needs
            // two, giving 0.005.
            s += QString(-d.Exp - 1, u'0');
            s += QString::fromLatin1(d.Digits);
        }
        return s;
    }
    // One digit goes before the separator and the rest after it, so digits 15 with Exp 20 become
    // 1.5E+20.
    s += QChar(d.Digits[0]);
    if (n > 1) {
        s += decimalSeparator;
        s += QString::fromLatin1(d.Digits.substr(1));
    }
    s += d.Exp < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    s += Pad(std::abs(d.Exp), 2);
    return s;
}

void TExcelMask::SetMask(const QString& code) {
    // Raises before anything is changed, so the previous mask stays in use after a failure.
    if (code.size() > MaxCodeLength)
        RaiseXc12(QStringLiteral("Format string more than 255 characthers"));
    FCode = code;
    FSections.clear();
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Quotes only switch the state and are still copied to the section, because ParseSection
        // needs them to recognise literals.
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'\\' || c == u'_' || c == u'*') && i + 1 < code.size()) {
            // Both characters are copied together, so an escaped semicolon or quote neither splits
            // the code nor opens quoted text.
            cur += c;
            cur += code[++i];
            continue;
        } else if (!quoted && c == u';') {
            parts << cur;
            cur.clear();
            // Four sections are the limit, and whatever follows the fourth semicolon is ignored.
            if (parts.size() == 4)
                break;
            continue;
        }
        cur += c;
    }
    // Adds the section after the last semicolon. An empty code therefore still yields one section,
    // without tokens.
    if (parts.size() < 4)
        parts << cur;
    for (const QString& p : parts) {
        Section s;
        ParseSection(p, s);
        FSections.push_back(std::move(s));
    }
}

void TExcelMask::ParseBracket(const QString& content, Section& section) {
    const QString up = content.toUpper();
    static const struct {
        const char* Name;
        uint32_t Rgb;
    } colors[] = {{"BLACK", 0x000000},   {"BLUE", 0x0000FF}, {"CYAN", 0x00FFFF},  {"GREEN", 0x00FF00},
                  {"MAGENTA", 0xFF00FF}, {"RED", 0xFF0000},  {"WHITE", 0xFFFFFF}, {"YELLOW", 0xFFFF00}};
    for (const auto& c : colors)
        if (up == QLatin1String(c.Name)) {
            section.HasColor = true;
            // Swaps red and blue, so that red ends up in the low byte: 0x0000FF for blue is stored
            // as 0xFF0000.
            section.Color = ((c.Rgb >> 16) & 0xFF) | (c.Rgb & 0xFF00) | ((c.Rgb & 0xFF) << 16);
            return;
        }
    if (up.startsWith(QLatin1String("COLOR"))) {
        bool ok = false;
        const int n = up.mid(5).toInt(&ok);
        if (ok && n >= 1 && n <= 56) {
            section.HasColor = true;
            // Colour numbers start at 1 and map to palette entries 8 to 63, so COLOR1 reads entry
            // 8.
            section.Color = Xc12IndexedPalette[n + 7];
        }
        return;
    }
    if (up.startsWith(u'$')) {
        // The text between the dollar sign and the dash is kept as a literal and the rest is
        // dropped: [$kr-414] leaves kr, while [$-409] leaves nothing.
        const int dash = content.indexOf(u'-');
        const QString text = dash < 0 ? content.mid(1) : content.mid(1, dash - 1);
        if (!text.isEmpty())
            section.Tokens.push_back(Lit(text, true));
        return;
    }
    if (up.startsWith(u'<') || up.startsWith(u'>') || up.startsWith(u'=')) {
        int op, len = 1;
        // Two-character operators are tested first. Otherwise "<=5" would be taken as "<", leaving
        // "=5", which is no number. The codes stored here are the ones Matches switches on.
        if (up.startsWith(QLatin1String("<="))) {
            op = 2;
            len = 2;
        } else if (up.startsWith(QLatin1String(">="))) {
            op = 4;
            len = 2;
        } else if (up.startsWith(QLatin1String("<>"))) {
            op = 6;
            len = 2;
        } else {
            op = up[0] == u'<' ? 1 : up[0] == u'>' ? 3 : 5;
        }
        bool ok = false;
        // Read with the C locale, since the code uses a decimal point whatever the user's
        // separators are. If the number can't be read, the section simply gets no condition.
        const double v = QLocale::c().toDouble(up.mid(len).trimmed(), &ok);
        if (ok) {
            section.HasCondition = true;
            section.CondOp = op;
            section.CondValue = v;
        }
        return;
    }
    // Accepts one letter repeated, such as [h] or [mm], and keeps the length of the run in the
    // token.
    if (!up.isEmpty() && up.count(up[0]) == up.size()) {
        const QChar c = up[0];
        TokenKind k;
        if (c == u'H')
            k = tkElapsedHour;
        else if (c == u'M')
            k = tkElapsedMinute;
        else if (c == u'S')
            k = tkElapsedSecond;
        else
            return;
        section.Tokens.push_back(TMaskData{k, QString(), static_cast<int>(up.size())});
    }
    // Anything else (locale codes, calendars, [DBNum]) is ignored.
}

namespace {

// The next date or time letter from a position, outside quoted text, escapes
// and brackets (an elapsed seconds bracket counts as s); none when there is none.
QChar NextDateLetter(const QString& text, int from) {
    bool q = false;
    for (int j = from; j < text.size(); ++j) {
        const QChar c = text[j].toLower();
        if (text[j] == u'"') {
            q = !q;
            continue;
        }
        if (q)
            continue;
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++j;
            continue;
        }
        if (c == u'[') {
            const int close = text.indexOf(u']', j);
            if (close > j + 1 && text[j + 1].toLower() == u's')
                return u's';
            // Jumps to the closing bracket, or ends the search when there is none.
            j = close < 0 ? text.size() : close;
            continue;
        }
        if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's')
            return c;
    }
    return QChar();
}

// A run of one date or time letter at i: its token, m as minutes after an
// hour or before seconds (seconds turn the month before them into minutes).
// lastDate: the index of the last date or time token. Returns the position past the run.
int ParseDateRun(const QString& text, int i, TExcelMask::TMaskDataList& toks, int& lastDate) {
    using M = TExcelMask;
    const int n = text.size();
    const QChar lc = text[i].toLower();
    int k = i;
    while (k < n && text[k].toLower() == lc)
        ++k;
    const int run = k - i;
    M::TokenKind kind;
    if (lc == u'y') {
        // One or two letters give the short year, three or more the long one.
        kind = run <= 2 ? M::tkYear2 : M::tkYear4;
    } else if (lc == u'd') {
        kind = run == 1 ? M::tkDay : run == 2 ? M::tkDay2 : run == 3 ? M::tkDayShort : M::tkDayLong;
    } else if (lc == u'h') {
        kind = run == 1 ? M::tkHour : M::tkHour2;
    } else if (lc == u's') {
        if (lastDate >= 0 && toks[static_cast<size_t>(lastDate)].Kind == M::tkMonth)
            toks[static_cast<size_t>(lastDate)].Kind = M::tkMinute;
        else if (lastDate >= 0 && toks[static_cast<size_t>(lastDate)].Kind == M::tkMonth2)
            toks[static_cast<size_t>(lastDate)].Kind = M::tkMinute2;
        kind = run == 1 ? M::tkSecond : M::tkSecond2;
    } else {
        // Looks at the nearest earlier date token to tell minutes from months. In "d/m h:mm" the
        // first m follows a day and comes before h, so it is a month; mm follows the hour and
        // becomes minutes.
        const M::TokenKind prev = lastDate >= 0 ? toks[static_cast<size_t>(lastDate)].Kind : M::tkLiteral;
        const bool afterHour = prev == M::tkHour || prev == M::tkHour2 || prev == M::tkElapsedHour;
        // Runs of three or more are always months, even straight after an hour.
        if (run <= 2 && (afterHour || NextDateLetter(text, k) == u's'))
            kind = run == 1 ? M::tkMinute : M::tkMinute2;
        else
            kind = run == 1   ? M::tkMonth
                   : run == 2 ? M::tkMonth2
                   : run == 3 ? M::tkMonthShort
                   : run == 4 ? M::tkMonthLong
                              : M::tkMonthLetter;
    }
    // The new token becomes the last date token, which the next run and a following ".0" depend
    // on.
    toks.push_back(M::TMaskData{kind, QString(), run});
    lastDate = static_cast<int>(toks.size()) - 1;
    return k;
}

}  // namespace

// Reads the section from left to right, each branch consuming its characters and moving i on.
// Jumps of two may pass the end, which simply stops the loop. Characters with no meaning of their
// own become literals.
void TExcelMask::ParseSection(const QString& text, Section& section) {
    auto& toks = section.Tokens;
    int lastDate = -1;  // index of the last date or time token
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text[i];
        const QChar lc = c.toLower();
        if (c == u'"') {
            const int close = text.indexOf(u'"', i + 1);
            // A quote that is never closed takes the rest of the section as its literal.
            const int end = close < 0 ? n : close;
            toks.push_back(Lit(text.mid(i + 1, end - i - 1), true));
            i = end + 1;
        } else if (c == u'\\') {
            if (i + 1 < n)
                toks.push_back(Lit(QString(text[i + 1]), true));
            i += 2;
        } else if (c == u'_') {
            // The character after the underscore sets a width in the code, but a single plain
            // space is put out for it.
            if (i + 1 < n)
                toks.push_back(Lit(QStringLiteral(" "), true));
            i += 2;
        } else if (c == u'*') {
            // The fill character is skipped along with the asterisk and yields no token.
            i += 2;
        } else if (c == u'[') {
            const int close = text.indexOf(u']', i + 1);
            if (close < 0)
                break;
            const size_t before = toks.size();
            ParseBracket(text.mid(i + 1, close - i - 1), section);
            // The size check shows whether the bracket added a token at all. An elapsed hour
            // becomes the last date token here, so that mm in "[h]:mm" is read as minutes.
            if (toks.size() > before && IsDateToken(toks.back().Kind))
                lastDate = static_cast<int>(toks.size()) - 1;
            i = close + 1;
        } else if (lc == u'g' && text.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            toks.push_back(TMaskData{tkGeneral, QString(), 0});
            i += 7;
        } else if (c == u'@') {
            toks.push_back(TMaskData{tkText, QString(), 0});
            section.IsText = true;
            ++i;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            toks.push_back(TMaskData{c == u'0' ? tkDigit0 : c == u'#' ? tkDigitHash : tkDigitQ, QString(), 0});
            ++i;
        } else if (c == u'.') {
            // After a date token, a point followed by zeros means fractions of a second: "ss.000"
            // gives one token with count 3. Elsewhere, as in "0.00", it is a decimal point.
            if (lastDate >= 0 && i + 1 < n && text[i + 1] == u'0') {
                int k = i + 1;
                while (k < n && text[k] == u'0')
                    ++k;
                toks.push_back(TMaskData{tkSubSecond, QString(), k - i - 1});
                lastDate = static_cast<int>(toks.size()) - 1;
                i = k;
            } else {
                toks.push_back(TMaskData{tkPoint, QString(), 0});
                ++i;
            }
        } else if (c == u',') {
            toks.push_back(TMaskData{tkComma, QString(), 0});
            ++i;
        } else if (c == u'%') {
            toks.push_back(TMaskData{tkPercent, QString(), 0});
            ++i;
        } else if (lc == u'e' && i + 1 < n && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
            // Keeps the letter as typed, and a count of 1 when the code asks for a plus sign. An e
            // without a sign after it falls through to the literals.
            toks.push_back(TMaskData{tkExp, QString(c), text[i + 1] == u'+' ? 1 : 0});
            i += 2;
        } else if (c == u'/') {
            toks.push_back(TMaskData{tkSlash, QString(), 0});
            // The marker is taken whole; letter by letter, its m would be read as a month.
            ++i;
        } else if (lc == u'a' && text.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            toks.push_back(TMaskData{tkAmPm, text.mid(i, 5), 0});
            lastDate = static_cast<int>(toks.size()) - 1;
            i += 5;
        } else if (lc == u'a' && text.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            toks.push_back(TMaskData{tkAmPm, text.mid(i, 3), 0});
            lastDate = static_cast<int>(toks.size()) - 1;
            i += 3;
        } else if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u's') {
            i = ParseDateRun(text, i, toks, lastDate);
        } else {
            toks.push_back(Lit(QString(c)));
            ++i;
        }
    }
    // Decided from the finished token list, because date tokens come from several branches and
    // from brackets.
    for (const TMaskData& t : toks)
        if (IsDateToken(t.Kind))
            section.IsDate = true;
}

bool TExcelMask::Matches(const Section& s, double v) {
    // The codes are those set by ParseBracket: 1 <, 2 <=, 3 >, 4 >=, 5 = and 6 <>. A section
    // without a known code matches nothing.
    switch (s.CondOp) {
    case 1: return v < s.CondValue;
    case 2: return v <= s.CondValue;
    case 3: return v > s.CondValue;
    case 4: return v >= s.CondValue;
    case 5: return v == s.CondValue;
    case 6: return v != s.CondValue;
    default: return false;
    }
}

QString TExcelMask::FormatNumber(double value) {
    // Reset first, so the early returns below don't leave the colour of an earlier value behind.
    FColor = 0;
    FHasColor = false;
    int count = static_cast<int>(FSections.size());
    // A last section holding "@" (or the fourth) is for text only.
    if (count == 4 || (count > 0 && FSections[static_cast<size_t>(count - 1)].IsText))
        --count;
    // Reached when no mask was set or its only section is for text, as with "@".
    if (count <= 0)
        return GeneralText(value, FSettings.DecimalSeparator);
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    const Section& s1 = FSections[0];
    const bool conditional = s1.HasCondition || (count > 1 && FSections[1].HasCondition);
    int index;
    if (conditional) {
        const Section& s2 = FSections[count > 1 ? 1 : 0];
        // When only the second section has a condition, the first takes the values from zero up.
        // With "[<1]0.00;[>100]0;0.0", the value 50 fails both tests and uses the third section;
        // without that third section it would fall back to the first.
        if (s1.HasCondition ? Matches(s1, value) : value >= 0)
            index = 0;
        else if (count > 1 && (!s2.HasCondition || Matches(s2, value)))
            index = 1;
        else if (count > 2)
            index = 2;
        else
            index = 0;
    } else if (count == 1) {
        index = 0;
    } else if (count == 2) {
        // With two sections zero belongs to the first; only a third gives it a format of its own.
        index = value < 0 ? 1 : 0;
    } else {
        index = value > 0 ? 0 : value < 0 ? 1 : 2;
    }
    const Section& s = FSections[static_cast<size_t>(index)];
    FColor = s.Color;
    FHasColor = s.HasColor;
    // The negative section shows the magnitude, and so does a section whose own
    // condition admits only negative numbers; other sections keep the sign.
    bool showMinus = !(index == 1 && !conditional);
    // [<0] and [=-3] can only match negative numbers, so the minus is dropped and -5 under [<0]
    // shows as 5. [<5] also admits positive values and [<=0] admits zero, so both keep the sign.
    if (s.HasCondition &&
        ((s.CondOp == 1 && s.CondValue <= 0) || ((s.CondOp == 2 || s.CondOp == 5) && s.CondValue < 0)))
        showMinus = false;
    return FormatSection(s, value, showMinus);
}

QString TExcelMask::FormatSection(const Section& section, double value, bool showMinus) {
    const double v = showMinus ? value : std::fabs(value);
    if (section.Tokens.empty())
        return showMinus ? GeneralText(value, FSettings.DecimalSeparator) : QString();
    // Tested before the date flag, so a section that has both is treated as text and its date
    // tokens print nothing.
    if (section.IsText) {
        // A section for text shows a number in the general form, with its literals.
        QString out;
        for (const TMaskData& t : section.Tokens)
            out += t.Kind == tkLiteral ? t.Text
                   : t.Kind == tkText  ? GeneralText(v, FSettings.DecimalSeparator)
                                       : QString();
        return out;
    }
    // The date path gets v, with the sign already settled, while the number path below gets the
    // signed value and the flag.
    if (section.IsDate)
        return FormatDateTime(section, v);
    return FormatNumberSection(section, value, showMinus);
}
