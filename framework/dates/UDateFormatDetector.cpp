/*
 * Finds the date format of a text by trying an ordered table of patterns; the first row that
 * matches names the format. BuildRow turns each template of kRows into an expression, group
 * labels, masks of character kinds and scanner steps, once, on the first use of Table. Detect
 * trims, upper-cases and dequotes the value, and DetectRow then skips rows by their masks before
 * it scans the text. Long values first go to DetectLongRow, which can rule out the anchored rows
 * without copying the value. The scanner decides matches, and the expression serves for rows the
 * scanner cannot express and for reading groups.
 */
#include "framework/dates/UDateFormatDetector.h"

#include "framework/core/UStringUtil.h"

#include <QVarLengthArray>
#include <algorithm>

namespace {

// A building block that the templates name in braces. Labels needs one entry for each capture
// group of Expression, and Allowed must cover whatever Expression can match besides digits, or
// DetectRow skips rows that would match. PartStep holds the scanner's counterpart under the same
// name.
struct TPart {
    const char* Name;
    const char* Expression;
    // Labels of the groups of the expression, in order.
    std::initializer_list<const char*> Labels;
    // Character kinds the part may match besides digits.
    quint32 Allowed = 0;
};

using namespace TCharKinds;

// Named parts of the patterns. The first fourteen label the captured groups of a
// matched value; F2 is the two-digit fraction (written apart from YEAR_2_REG, the same digits).
const TPart kParts[] = {
    {"YEAR_4_REG", R"((\d{4}))", {"YEAR_4_REG"}},
    {"YEAR_2_REG", R"((\d{2}))", {"YEAR_2_REG"}},
    {"MONTH_D_REG", R"((1[0-2]|0?[0-9]))", {"MONTH_D_REG"}},
    {"MONTH_D_2_REG", R"((1[0-2]|0[0-9]))", {"MONTH_D_2_REG"}},
    {"MONTH_W_REG", R"(([^\d\s\-\\]*))", {"MONTH_W_REG"}, All & ~(Space | Minus)},
    {"DAY_REG", R"(([1|2][0-9]|3[0-1]|0?[0-9]))", {"DAY_REG"}, Bar},  // "[1|2]" also takes a "|"
    {"DAY_2_REG", R"(([1|2][0-9]|3[0-1]|0[0-9]))", {"DAY_2_REG"}, Bar},
    {"HOUR_REG", R"((2[0-4]|1[0-9]|0?[0-9]))", {"HOUR_REG"}},
    {"MINUTE_REG", R"(([0-5]?[0-9]))", {"MINUTE_REG"}},
    {"SECOND_REG", R"((0?[0-9]|[1-5][0-9]))", {"SECOND_REG"}},
    {"F3_REG", R"((\d{3}))", {"F3_REG"}},
    {"F6_REG", R"((\d{6}))", {"F6_REG"}},
    {"F7_REG", R"((\d{7}))", {"F7_REG"}},
    {"F9_REG", R"((\d{9}))", {"F9_REG"}},
    {"CENTURY", R"((19|20))", {"CENTURY"}},
    {"F1", R"((\d))", {"F1_REG"}},
    {"F2", R"((\d\d))", {"F2_REG"}},
    {"WORD", R"(([^\d\s]*))", {"WORD"}, All & ~Space},
    {"ZONE",
     R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)",
     {"ZONE_HOUR", "ZONE_MINUTE"},
     Plus | Minus | Bar | Colon},
};

// One line of the table, whose order settles texts that fit several rows. "01/02/2020" fits both
// "mm/dd/yyyy" and "dd/mm/yyyy" and gets the first, while "13/02/2020" fits only the second of the
// two. In the same way "201112" is taken as "yymmdd", but "202012" has no month 20 and goes on to
// "yyyymm".
struct TRowSpec {
    const char* Format;
    const char* Pattern;  // {NAME} stands for a named part
};

// The table, in matching order.
const TRowSpec kRows[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR",
     R"(^{DAY_REG}/{MONTH_W_REG}/{YEAR_4_REG}:{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{ZONE}$)"},
    {"mon dd yyyy hh:miAM", R"(^{MONTH_W_REG}\s+{DAY_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}{WORD}$)"},
    {"mm/dd/yyyy", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_4_REG}$)"},
    {"yyyy.mm.dd", R"(^{YEAR_4_REG}\.{MONTH_D_REG}\.{DAY_REG}$)"},
    {"dd/mm/yyyy", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}$)"},
    {"dd.mm.yyyy", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}$)"},
    {"dd-mm-yyyy", R"(^{DAY_REG}-{MONTH_D_REG}-{YEAR_4_REG}$)"},
    {"dd mon yyyy", R"(^{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_4_REG}$)"},
    {"mon dd, yyyy", R"(^{MONTH_W_REG}\s+{DAY_REG},\s+{YEAR_4_REG}$)"},
    {"hh24:mi:ss", R"(^{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mon dd yyyy hh:mi:ss:fffAM",
     R"(^{MONTH_W_REG}\s+{DAY_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}:{F3_REG}{WORD}$)"},
    {"mm-dd-yyyy", R"(^{MONTH_D_REG}-{DAY_REG}-{YEAR_4_REG}$)"},
    {"yyyy/mm/dd", R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}$)"},
    {"yyyymmdd", R"(^{CENTURY}{YEAR_2_REG}{MONTH_D_2_REG}{DAY_2_REG}$)"},
    {"yyyymmddhh24miss", R"(^{YEAR_4_REG}{MONTH_D_2_REG}{DAY_2_REG}{HOUR_REG}{MINUTE_REG}{SECOND_REG}$)"},
    {"dd mon yyyy hh24:mi:ss:fff",
     R"(^{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}:{F3_REG}$)"},
    {"hh24:mi:ss:fff", R"(^{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}:{F3_REG}$)"},
    {"hh24:mi:ss AM", R"(^{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{WORD}$)"},
    {"yyyy-mm-dd hh24:mi:ss", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd hh24:mi", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}$)"},
    {"yyyymmdd hh24:mi:ss", R"(^{YEAR_4_REG}{MONTH_D_2_REG}{DAY_2_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.f",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F1}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F2}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}$)"},
    {"yyyy-mm-ddThh24:mi:ss.fff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}$)"},
    {"yyyy.mm.dd hh24:mi:ss.fff",
     R"(^{YEAR_4_REG}.{MONTH_D_REG}.{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}$)"},
    {"yyyy mm dd hh24:mi:ss", R"(^{YEAR_4_REG}\s+{MONTH_D_REG}\s+{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mm/dd/yy", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}$)"},
    {"yy.mm.dd", R"(^{YEAR_2_REG}\.{MONTH_D_REG}\.{DAY_REG}$)"},
    {"dd/mm/yy", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_2_REG}$)"},
    {"dd.mm.yy", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_2_REG}$)"},
    {"dd-mm-yy", R"(^{DAY_REG}-{MONTH_D_REG}-{YEAR_2_REG}$)"},
    {"dd mon yy", R"(^{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_2_REG}$)"},
    {"mon dd, yy", R"(^{MONTH_W_REG}\s+{DAY_REG},\s+{YEAR_2_REG}$)"},
    {"mm-dd-yy", R"(^{MONTH_D_REG}-{DAY_REG}-{YEAR_2_REG}$)"},
    {"yy/mm/dd", R"(^{YEAR_2_REG}/{MONTH_D_REG}/{DAY_REG}$)"},
    {"yymmdd", R"(^{YEAR_2_REG}{MONTH_D_2_REG}{DAY_2_REG}$)"},
    {"yyyymm", R"(^{CENTURY}{YEAR_2_REG}{MONTH_D_2_REG}$)"},
    {"yyyy-mm", R"(^{YEAR_4_REG}-{MONTH_D_2_REG}$)"},
    {"mm/dd/yy hh:mi:ss AM",
     R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{WORD}$)"},
    {"yyyy-mm-dd", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}$)"},
    {"dd/mm/yyyy hh24:mi:ss", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mm.dd.yyyy hh24.mi.ss", R"(^{MONTH_D_REG}\.{DAY_REG}\.{YEAR_4_REG}\s+{HOUR_REG}\.{MINUTE_REG}\.{SECOND_REG}$)"},
    {"yyyy/mm/dd hh24:mi", R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}$)"},
    {"dd/mm/yyyy hh24:mi", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}$)"},
    {"dd-mon-yy", R"(^{DAY_REG}-{MONTH_W_REG}-{YEAR_2_REG}$)"},
    {"yyyy/mm/dd AM hh:mi:ss",
     R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}\s+{WORD}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd AM hh:mi:ss",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{WORD}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}-{HOUR_REG}\.{MINUTE_REG}\.{SECOND_REG}\.{F6_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F7_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F9_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F7_REG}\s+{ZONE}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}{ZONE}$)"},
    {"dy, dd mon yyyy", R"(^\w{3},\s+{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_4_REG}$)"},
    {"dy, dd mon yyyy hh24:mi:ss TZR",
     R"(^\w{3},\s+{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{ZONE}$)"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR",
     R"(^\w{3}\s+{MONTH_W_REG}\s+{DAY_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+(GMT){ZONE}$)"},
    {"dy mon dd hh24:mi:ss TZR yyyy",
     R"(^\w{3}\s+{MONTH_W_REG}\s+{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{ZONE}\s+{YEAR_4_REG}$)"},
    {"ISODate", R"(^ISODATE)"},
    {"yyyy-mm-dd hh24:mi:ssTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{ZONE}$)"},
    {"yyyy-mm-dd hh24:mi:ssZ", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ssZ", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}$)"},
    {"yyyy-mm-ddThh24:mi:ss", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-ddThh24:mi:ssTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{ZONE}$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}{ZONE}$)"},
    {"dd.mm.yyyy.", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}\.$)"},
    {"dd.mm.yyyy. hh24:mi:ss", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}\.\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"dd.mm.yyyy hh24:mi:ss", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy/mm/dd hh24:mi:ss", R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mm/dd/yy hh24:mi:ss", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"dd-mm-yy hh24:mi", R"(^{YEAR_2_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}$)"},
    {"mm/dd/yyyy hh:mi:ss AM",
     R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{WORD}$)"},
    {"dd/mm/yyyy hh:mi:ss AM",
     R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{WORD}$)"},
    {"mm/dd/yy hh:mi AM", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}\s+{HOUR_REG}:{MINUTE_REG}\s+{WORD}$)"},
    {"dd/mm/yyyy hh24.mi", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}\s+{HOUR_REG}\.{MINUTE_REG}$)"},
    {"yyyy_mm_dd_hh24:mi:ss", R"(^{YEAR_4_REG}_{MONTH_D_REG}_{DAY_REG}_{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy_mm_dd hh24:mi:ss", R"(^{YEAR_4_REG}_{MONTH_D_REG}_{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy_mm_dd hh24_mi_ss", R"(^{YEAR_4_REG}_{MONTH_D_REG}_{DAY_REG}\s+{HOUR_REG}_{MINUTE_REG}_{SECOND_REG}$)"},
    {"yyyy:mm:dd", R"(^{YEAR_4_REG}:{MONTH_D_REG}:{DAY_REG}$)"},
    {"yyyy:mm:dd hh24:mi:ss", R"(^{YEAR_4_REG}:{MONTH_D_REG}:{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy:mm:dd hh24:mi:ssTZR",
     R"(^{YEAR_4_REG}:{MONTH_D_REG}:{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{ZONE}$)"},
    {"yyyy-mm-dd hh24:mi:ss UTC",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+(UTC)$)"},
    {"Excel Time", R"(^0\.(\d*)$)"},
    {"Excel Date", R"(^(\d{1,5})$)"},
    {"Excel DateTime", R"(^(\d{1,5})\.(\d*)$)"},
};

// Counts the capture groups of literal pattern text: "(" not escaped, not
// inside a character class and not followed by "?".
int LiteralGroupCount(QStringView text) {
    int count = 0;
    bool inClass = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            // Steps over the escaped character, so that "\(" counts as no group and "\[" opens no
            // class.
            ++i;
            continue;
        }
        if (inClass) {
            if (c == QLatin1Char(']'))
                inClass = false;
        } else if (c == QLatin1Char('[')) {
            // Inside a class "(" is an ordinary character and must not be counted.
            inClass = true;
        } else if (c == QLatin1Char('(') && (i + 1 >= text.size() || text[i + 1] != QLatin1Char('?'))) {
            ++count;
        }
    }
    return count;
}

// Gives the one kind bit of a character. Both the masks of the rows and the mask of a value come
// from here, so the two stay comparable; a separator moved to another kind changes both sides at
// once.
quint32 KindOf(QChar c) {
    switch (c.unicode()) {
    case '/': return Slash;
    case '-': return Minus;
    case '.': return Dot;
    case ':': return Colon;
    case '_': return Underscore;
    case ',': return Comma;
    case '+': return Plus;
    case '|': return Bar;
    default: break;
    }
    if (c.unicode() == ' ' || (c.unicode() >= 9 && c.unicode() <= 13))
        return Space;  // what "\\s" matches
    // Letters of any script count, since month names need not be ASCII.
    if (c.isLetter())
        return Letter;
    return Other;
}

// Adds the kinds that literal pattern text requires and allows. The literal
// text of the table holds only: anchors, "\s+", "\.", "\d" with
// quantifiers, "\w{3}", groups, an unescaped "." (any character), and plain
// separators and capital letters.
void AddLiteralKinds(QStringView text, TDetectionRow& row, bool* open) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar e = text[++i];
            if (e == QLatin1Char('s')) {
                // "\s+" takes at least one blank, so a value without blanks cannot match the row.
                row.Required |= Space;
                row.Allowed |= Space;
            } else if (e == QLatin1Char('w')) {
                // "\w" also matches digits, which have no kind, so letters are allowed but not
                // required.
                row.Allowed |= Letter | Underscore;
            } else if (e != QLatin1Char('d')) {
                // An escaped separator such as "\." stands for itself. "\d" adds nothing, because
                // digits have no kind.
                row.Required |= KindOf(e);
                row.Allowed |= KindOf(e);
            }
        } else if (c == QLatin1Char('{')) {
            i = text.indexOf(QLatin1Char('}'), i);  // a quantifier
        } else if (c == QLatin1Char('.')) {
            // The mask can exclude nothing any more, and later additions leave it full. What the
            // row requires is still collected.
            row.Allowed = All;  // any character
        } else if (c == QLatin1Char('^') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('*') ||
                   c == QLatin1Char('+') || c.isDigit()) {
        } else if (c == QLatin1Char('$')) {
            *open = false;
        } else {
            // A plain character has to be in the value: "/" requires a slash, and the "T" between
            // date and time requires a letter.
            row.Required |= KindOf(c);
            row.Allowed |= KindOf(c);
        }
    }
}

// ---------------------------------------------------------------- scanner
// The patterns are sequences of the named parts and a few literal constructs,
// none of which needs backtracking into an earlier step: the scanner keeps the
// set of positions where each step can end, which is whether PCRE2 finds a
// match. It follows PCRE2 as QRegularExpression sets it up: UTF-16 checked (a
// lone surrogate matches nothing), "\d", "\s" and "\w" ASCII only, "." any
// character but "\n", "$" the end or before a final "\n".

enum EScanKind : quint8 {
    kLiteral,    // Char
    kAnyChar,    // "."
    kBlanks,     // "\s+"
    kWord3,      // "\w{3}"
    kDigits,     // "\d{Min,Max}", Max 255: no limit
    kMonthWord,  // "[^\d\s\-\\]*"
    kWord,       // "[^\d\s]*"
    kMonth,      // "1[0-2]|0?[0-9]"
    kMonth2,     // "1[0-2]|0[0-9]"
    kDay,        // "[1|2][0-9]|3[0-1]|0?[0-9]"
    kDay2,       // "[1|2][0-9]|3[0-1]|0[0-9]"
    kHour,       // "2[0-4]|1[0-9]|0?[0-9]"
    // Serves minutes and seconds alike. The two expressions list their alternatives in a different
    // order, but the scanner follows all lengths at once, so the order makes no difference.
    kMinute,     // "[0-5]?[0-9]", also "0?[0-9]|[1-5][0-9]"
    kCentury,    // "19|20"
    kZone,       // "[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?"
};
// Reserved as a mark in Max, so a written quantifier has to stay below it; AddLiteralSteps refuses
// larger ones.
constexpr quint8 kNoLimit = 255;

// Advance reads min and max for kDigits alone and c for kLiteral alone; other kinds leave them at
// 0.
TScanStep Step(EScanKind kind, quint8 min = 0, quint8 max = 0, char16_t c = 0) {
    TScanStep step;
    step.Kind = kind;
    step.Min = min;
    step.Max = max;
    step.Char = c;
    return step;
}

// The step of a named part, or false when the scanner does not know it.
bool PartStep(const char* name, TScanStep* step) {
    // Each step has to accept the same texts as the part's Expression in kParts. Detection goes by
    // the step while the groups come from the expression, so a change to one needs the same change
    // to the other.
    static const struct {
        const char* Name;
        TScanStep Step;
    } steps[] = {
        {"YEAR_4_REG", Step(kDigits, 4, 4)},
        {"YEAR_2_REG", Step(kDigits, 2, 2)},
        {"MONTH_D_REG", Step(kMonth)},
        {"MONTH_D_2_REG", Step(kMonth2)},
        {"MONTH_W_REG", Step(kMonthWord)},
        {"DAY_REG", Step(kDay)},
        {"DAY_2_REG", Step(kDay2)},
        {"HOUR_REG", Step(kHour)},
        {"MINUTE_REG", Step(kMinute)},
        {"SECOND_REG", Step(kMinute)},
        {"F3_REG", Step(kDigits, 3, 3)},
        {"F6_REG", Step(kDigits, 6, 6)},
        {"F7_REG", Step(kDigits, 7, 7)},
        {"F9_REG", Step(kDigits, 9, 9)},
        {"CENTURY", Step(kCentury)},
        {"F1", Step(kDigits, 1, 1)},
        {"F2", Step(kDigits, 2, 2)},
        {"WORD", Step(kWord)},
        {"ZONE", Step(kZone)},
    };
    for (const auto& s : steps) {
        if (qstrcmp(s.Name, name) == 0) {
            *step = s.Step;
            return true;
        }
    }
    return false;
}

// Adds the steps of literal pattern text; false for a construct the scanner
// does not know. "^" must open the pattern and "$" close it.
bool AddLiteralSteps(QStringView text, bool first, bool last, std::vector<TScanStep>& steps, bool* toEnd) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Gives 0 past the end, so the look-ahead below needs no bounds checks of its own.
        const auto next = [&](qsizetype at) -> char16_t { return at < text.size() ? text[at].unicode() : 0; };
        if (c == '^') {
            if (!first || i != 0)
                return false;
        } else if (c == '$') {
            if (!last || i != text.size() - 1)
                return false;
            *toEnd = true;
        } else if (c == '(' || c == ')') {
            // Plain parentheses only capture and take up no text, so they add no step.
            if (next(i + 1) == '?')
                return false;  // a group that is no plain group
        } else if (c == '.') {
            steps.push_back(Step(kAnyChar));
        } else if (c == '\\') {
            const char16_t e = next(++i);
            // An escaped dot is a literal, unlike the bare "." above, which takes any character
            // but a line feed.
            if (e == '.') {
                steps.push_back(Step(kLiteral, 0, 0, u'.'));
            } else if (e == 's' && next(i + 1) == '+') {
                // Only the form with "+" is known; "\s" alone or with another quantifier makes the
                // whole row use its expression.
                steps.push_back(Step(kBlanks));
                ++i;
            } else if (e == 'w' && text.mid(i + 1, 3) == QLatin1String("{3}")) {
                steps.push_back(Step(kWord3));
                i += 3;
            } else if (e == 'd') {
                if (next(i + 1) == '*') {
                    steps.push_back(Step(kDigits, 0, kNoLimit));
                    ++i;
                } else if (next(i + 1) == '{') {
                    // At this point i stands on the "d", so the bounds start at i + 2, just after
                    // the brace.
                    const qsizetype close = text.indexOf(QLatin1Char('}'), i);
                    if (close < 0)
                        return false;
                    // "{3}" has a single bound, which is then both first and last; "{1,5}" gives 1
                    // and 5.
                    const QList<QStringView> bounds = text.mid(i + 2, close - i - 2).split(QLatin1Char(','));
                    bool okMin = false, okMax = false;
                    const int min = bounds.first().toInt(&okMin);
                    const int max = bounds.last().toInt(&okMax);
                    // An open range such as "{2,}" fails here as well, because its empty second
                    // bound is no number.
                    if (bounds.size() > 2 || !okMin || !okMax || min > max || max >= kNoLimit)
                        return false;
                    steps.push_back(Step(kDigits, quint8(min), quint8(max)));
                    i = close;
                } else {
                    steps.push_back(Step(kDigits, 1, 1));
                }
            } else {
                return false;
            }
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == ':' || c == '-' || c == ',' ||
                   c == '_' || c == ' ') {
            // The listed characters have no special meaning in a pattern outside a class, so each
            // one matches itself.
            steps.push_back(Step(kLiteral, 0, 0, c));
        } else {
            // Steps already added may stay behind; BuildRow clears them when any piece of the
            // template is refused.
            return false;  // a quantifier, class or alternative of its own
        }
    }
    return true;
}

// QChar::isDigit would also take the digits of other scripts, which "\d" does not match here.
bool IsDigit(char16_t u) { return u >= '0' && u <= '9'; }
bool IsBlank(char16_t u) { return u == ' ' || (u >= 9 && u <= 13); }
bool IsWordChar(char16_t u) { return IsDigit(u) || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_'; }

// Code units of the character at i (i < size): 2 for a surrogate pair.
qsizetype CharLength(QStringView s, qsizetype i) {
    // "." and the word parts must step over both halves of a pair, so that no position falls
    // inside a character.
    return QChar::isHighSurrogate(s[i].unicode()) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode()) ? 2
                                                                                                                   : 1;
}

bool IsValidUtf16(QStringView s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        // The low half of a proper pair is skipped below, so one met here has no high half before
        // it.
        if (QChar::isLowSurrogate(u))
            return false;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode()))
                return false;
            ++i;
        }
    }
    return true;
}

// Marks in next the ends of a part with one or two digits starting at i: one
// digit when single, two when the first two characters pass pair.
template <typename TPair>
void MarkNumber(QStringView s, qsizetype i, bool single, TPair pair, char* next) {
    // Characters past the end read as 0, which is no digit and passes none of the pair tests. This
    // keeps the marks within the size + 1 entries of next.
    const char16_t c0 = i < s.size() ? s[i].unicode() : 0;
    const char16_t c1 = i + 1 < s.size() ? s[i + 1].unicode() : 0;
    if (single && IsDigit(c0))
        next[i + 1] = 1;
    // Both ends may be marked: for a day at the start of "12", positions 1 and 2 are kept, and the
    // following step decides which of them leads on.
    if (pair(c0, c1))
        next[i + 2] = 1;
}

// These pair tests look at two characters alone: "24" passes as an hour and "00" as a month or a
// day. Whether the day exists in its month plays no part in detection.
bool HourPair(char16_t a, char16_t b) {
    return (a == '2' && b >= '0' && b <= '4') || ((a == '1' || a == '0') && IsDigit(b));
}
bool MinutePair(char16_t a, char16_t b) { return a >= '0' && a <= '5' && IsDigit(b); }
bool MonthPair(char16_t a, char16_t b) { return (a == '1' && b >= '0' && b <= '2') || (a == '0' && IsDigit(b)); }
bool DayPair(char16_t a, char16_t b) {
    // The bar is accepted in front of a digit because the expression's "[1|2]" class contains it.
    return ((a == '1' || a == '|' || a == '2' || a == '0') && IsDigit(b)) || (a == '3' && (b == '0' || b == '1'));
}

// The positions where the step ends, from those in cur (each 0..size);
// false when there is none.
bool Advance(const TScanStep& step, QStringView s, const char* cur, char* next) {
    const qsizetype n = s.size();
    // Matches swaps two buffers between the steps, so next still holds the marks of an earlier
    // step and has to be cleared.
    std::fill(next, next + n + 1, char(0));
    switch (step.Kind) {
    case kBlanks: {
        bool active = false;
        for (qsizetype i = 0; i < n; ++i) {
            // A run goes on from an earlier start or begins at a position in cur, and it ends at
            // the first character that is no blank. From position 0 of two blanks, both 1 and 2
            // are marked.
            active = (active || cur[i]) && IsBlank(s[i].unicode());
            if (active)
                next[i + 1] = 1;
        }
        break;
    }
    case kMonthWord:
    case kWord: {
        bool active = false;
        // Runs up to and including position n, because a word part may be empty and may also end
        // at the end of the text.
        for (qsizetype i = 0;; i += CharLength(s, i)) {
            active = active || cur[i];
            // Marked before the character is looked at: the part may end here without taking any
            // further character.
            if (active)
                next[i] = 1;
            if (i == n)
                break;
            const char16_t u = s[i].unicode();
            // The character cannot belong to the word, so this run stops; a later position in cur
            // can start a new one.
            if (IsDigit(u) || IsBlank(u) || (step.Kind == kMonthWord && (u == '-' || u == '\\')))
                active = false;
        }
        break;
    }
    default:
        for (qsizetype i = 0; i <= n; ++i) {
            if (!cur[i])
                continue;
            const char16_t c0 = i < n ? s[i].unicode() : 0;
            switch (step.Kind) {
            case kLiteral:
                if (i < n && c0 == step.Char)
                    next[i + 1] = 1;
                break;
            case kAnyChar:
                if (i < n && c0 != '\n')
                    next[i + CharLength(s, i)] = 1;
                break;
            case kWord3:
                if (i + 3 <= n && IsWordChar(c0) && IsWordChar(s[i + 1].unicode()) && IsWordChar(s[i + 2].unicode()))
                    next[i + 3] = 1;
                break;
            case kDigits: {
                // Without a limit the rest of the text bounds the run.
                const qsizetype max = step.Max == kNoLimit ? n - i : step.Max;
                qsizetype run = 0;
                while (i + run < n && run < max && IsDigit(s[i + run].unicode()))
                    ++run;
                // Marks every permitted length, not just the longest. For "\d{1,5}" on "123.4" the
                // ends are 1, 2 and 3, and the literal dot after it goes on from 3 alone. A run
                // shorter than Min marks nothing.
                for (qsizetype k = step.Min; k <= run; ++k)
                    next[i + k] = 1;
                break;
            }
            case kMonth: MarkNumber(s, i, true, MonthPair, next); break;
            case kMonth2: MarkNumber(s, i, false, MonthPair, next); break;
            case kDay: MarkNumber(s, i, true, DayPair, next); break;
            case kDay2: MarkNumber(s, i, false, DayPair, next); break;
            case kHour: MarkNumber(s, i, true, HourPair, next); break;
            case kMinute: MarkNumber(s, i, true, MinutePair, next); break;
            case kCentury:
                if (i + 2 <= n && ((c0 == '1' && s[i + 1] == u'9') || (c0 == '2' && s[i + 1] == u'0')))
                    next[i + 2] = 1;
                break;
            case kZone: {
                // a sign, the hour, a colon and the minute, each but the hour optional
                const bool sign = c0 == '+' || c0 == '|' || c0 == '-';
                // Tries the zone without a sign and, when a sign stands here, from the character
                // after it; -1 marks a choice that does not apply.
                for (qsizetype from : {i, sign ? i + 1 : qsizetype(-1)}) {
                    if (from < 0)
                        continue;
                    const char16_t h0 = from < n ? s[from].unicode() : 0;
                    const char16_t h1 = from + 1 < n ? s[from + 1].unicode() : 0;
                    for (qsizetype hour :
                         {IsDigit(h0) ? from + 1 : qsizetype(-1), HourPair(h0, h1) ? from + 2 : qsizetype(-1)}) {
                        if (hour < 0)
                            continue;
                        // The colon is optional, so the minute may start right after the hour or
                        // after a colon.
                        for (qsizetype colon : {hour, hour < n && s[hour] == u':' ? hour + 1 : qsizetype(-1)}) {
                            if (colon < 0)
                                continue;
                            // The zone may end without a minute, even just after the colon.
                            next[colon] = 1;
                            // For "+0530" the one-digit hour "0" gives the ends 2, 3 and 4 and the
                            // two-digit hour "05" gives 3, 4 and 5; only 5 satisfies a pattern
                            // that closes right after the zone.
                            MarkNumber(s, colon, true, MinutePair, next);
                        }
                    }
                }
                break;
            }
            default: Q_UNREACHABLE();
            }
        }
        break;
    }
    // With no position left, no later step can succeed, so the caller stops at once.
    return std::find(next, next + n + 1, char(1)) != next + n + 1;
}

// What the rows take of each named part, made once: its groups' labels and
// its scanner step.
struct TPartUse {
    QStringList Labels;
    TScanStep Step;
    // Stays false for a part that PartStep does not know; rows that use the part are then matched
    // by their expression.
    bool Scannable = false;
};

// Entry i belongs to kParts[i]. The list is made on the first call and never changed, so the
// pointer stays valid.
const TPartUse* PartUses() {
    static const std::vector<TPartUse> uses = [] {
        std::vector<TPartUse> list(std::size(kParts));
        for (size_t i = 0; i < std::size(kParts); ++i) {
            for (const char* label : kParts[i].Labels)
                list[i].Labels << QString::fromLatin1(label);
            list[i].Scannable = PartStep(kParts[i].Name, &list[i].Step);
        }
        return list;
    }();
    return uses.data();
}

// The index in kParts of a named part, -1 when there is none.
int PartIndex(QStringView name) {
    // A linear search is enough, as names are looked up only while the table is being built.
    for (size_t i = 0; i < std::size(kParts); ++i)
        if (name == QLatin1StringView(kParts[i].Name))
            return int(i);
    return -1;
}

// Cuts the template into literal pieces and named parts, and adds each to the expression, the
// masks, the steps and the labels in the same order. "^{YEAR_4_REG}-{MONTH_D_2_REG}$" gives the
// steps four digits, "-" and a two-digit month, requires and allows a minus, and has two labels.
// "2020-05" then matches up to its end.
TDetectionRow BuildRow(const TRowSpec& spec) {
    const TPartUse* uses = PartUses();
    TDetectionRow row;
    row.Format = QString::fromUtf8(spec.Format);
    const QString templ = QString::fromUtf8(spec.Pattern);
    row.Pattern.reserve(templ.size() * 4);
    row.GroupLabels.reserve(12);
    // AddLiteralKinds clears this when it meets the closing "$".
    bool unanchored = true;  // no "$": anything may follow
    bool scannable = true;
    qsizetype pos = 0;
    while (pos < templ.size()) {
        qsizetype open = templ.indexOf(QLatin1Char('{'), pos);
        // A named part starts with a capital letter; "{3}" or "{1,5}" is a quantifier.
        while (open >= 0 && (open + 1 >= templ.size() || !templ[open + 1].isUpper()))
            open = templ.indexOf(QLatin1Char('{'), open + 1);
        // The text between two parts; it is empty when they adjoin, as in "{CENTURY}{YEAR_2_REG}".
        const QStringView literal = QStringView(templ).mid(pos, open < 0 ? templ.size() - pos : open - pos);
        row.Pattern += literal;
        AddLiteralKinds(literal, row, &unanchored);
        // Position 0 marks the opening piece, where "^" may stand, and a missing next part marks
        // the closing one, where "$" may stand.
        scannable = scannable && AddLiteralSteps(literal, pos == 0, open < 0, row.Scan, &row.ScanToEnd);
        // A group written in the template itself, such as "(GMT)", gets an empty label. Without it
        // the labels of the zone after it would no longer line up with the numbers of their
        // groups.
        for (int i = LiteralGroupCount(literal); i > 0; --i)
            row.GroupLabels << QString();
        if (open < 0)
            break;
        const qsizetype close = templ.indexOf(QLatin1Char('}'), open);
        const int index = PartIndex(QStringView(templ).mid(open + 1, close - open - 1));
        // Each name used in kRows has to exist in kParts, because the index is used directly
        // below.
        Q_ASSERT(index >= 0);
        const TPart& part = kParts[index];
        row.Pattern += QLatin1StringView(part.Expression);
        row.Allowed |= part.Allowed;
        scannable = scannable && uses[index].Scannable;
        row.Scan.push_back(uses[index].Step);
        row.GroupLabels += uses[index].Labels;
        pos = close + 1;
    }
    // The rows live in a static table until the program ends, so the spare capacity is given back.
    row.Pattern.squeeze();
    // An open pattern such as "^ISODATE" lets any characters follow, so no kind in the value may
    // exclude the row.
    if (unanchored)
        row.Allowed = All;
    // The scanner starts at position 0 and nowhere else, so a template without "^" needs the
    // expression too. An empty Scan is what tells Matches to use it.
    if (!scannable || templ.isEmpty() || templ[0] != QLatin1Char('^')) {
        row.Scan.clear();
        row.ScanToEnd = false;
    }
    // Compiled on its first use, not here: detection scans, and a parser
    // takes the groups of its few rows only.
    row.Regex = QRegularExpression(row.Pattern);
    return row;
}

}  // namespace

// Follows all possible readings at once instead of backtracking. For "1/2/20" and "mm/dd/yy" the
// reachable positions go from 0 to 1 after the month, 2 after the slash, 3 after the day, 4 after
// the second slash and 6 after the year, which is the end of the text.
bool TDetectionRow::Matches(const QString& text) const {
    if (Scan.empty())
        return Regex.match(text).hasMatch();
    if (!IsValidUtf16(text))
        return false;
    const qsizetype n = text.size();
    // Two rows of n + 1 flags in one block, since a step may also end behind the last character.
    // Texts of up to 255 characters fit the 512 entries and need no heap memory.
    QVarLengthArray<char, 512> positions(2 * (n + 1));
    char* cur = positions.data();
    char* next = cur + n + 1;
    std::fill(cur, cur + n + 1, char(0));
    // Matching starts at the front of the text, as "^" demands.
    cur[0] = 1;
    for (const TScanStep& step : Scan) {
        if (!Advance(step, text, cur, next))
            return false;
        // The ends of this step are the starts of the following one.
        std::swap(cur, next);
    }
    // An open pattern is satisfied once its last step has ended somewhere.
    if (!ScanToEnd)
        return true;
    // The second case is the position before a final line feed, which "$" accepts as well.
    return cur[n] || (n > 0 && text[n - 1] == u'\n' && cur[n - 1]);
}

TDateFormatDetector::TDateFormatDetector() = default;

// Built on the first call and constant afterwards, in the order of kRows. Row numbers from
// DetectRow and pointers from RowOfFormat therefore stay valid as long as the table.
const std::vector<TDetectionRow>& TDateFormatDetector::Table() {
    static const std::vector<TDetectionRow> table = [] {
        std::vector<TDetectionRow> rows;
        rows.reserve(std::size(kRows));
        for (const TRowSpec& spec : kRows)
            rows.push_back(BuildRow(spec));
        return rows;
    }();
    return table;
}

const QString& TDateFormatDetector::CannotDetect() {
    static const QString text = QStringLiteral("Cannot Detect");
    return text;
}

// Brings a value into the form the rows expect. The literals in the templates are capitals, so
// "2020-05-01t10:00:00z" matches only after its letters are raised. DetectRow and Matches do none
// of this themselves.
QString TDateFormatDetector::PrepareValue(const QString& value) {
    qsizetype begin = 0, end = value.size();
    // Removes control characters as well as spaces, but no blanks beyond ASCII, such as the
    // no-break space.
    while (begin < end && value[begin].unicode() <= 32)
        ++begin;
    while (end > begin && value[end - 1].unicode() <= 32)
        --end;
    QString text = value.mid(begin, end - begin);
    for (QChar& c : text) {
        ushort u = c.unicode();
        // Raises ASCII letters one for one, so the length stays the same; QString::toUpper could
        // lengthen the text, as with a sharp s.
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 32);
    }
    // Double quotes go first, then single ones; DetectLongRow has to keep the same order.
    return DequotedText(DequotedText(text, QLatin1Char('"')), QLatin1Char('\''));
}

// Digits have no bit, so "20200501" gives 0. Such a value can still match any row that requires no
// separator, blank or letter, and the rest are skipped without a scan.
quint32 TCharKinds::Of(const QString& text) {
    quint32 kinds = 0;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            continue;
        kinds |= KindOf(c);
    }
    return kinds;
}

// Returns the first matching row at or after from, or -1. Passing the last result plus 1 finds the
// next format that fits the same text; a negative from starts at the first row.
int TDateFormatDetector::DetectRow(const QString& prepared, int from) const {
    const std::vector<TDetectionRow>& table = Table();
    const quint32 kinds = TCharKinds::Of(prepared);
    for (size_t i = size_t(std::max(from, 0)); i < table.size(); ++i) {
        const TDetectionRow& row = table[i];
        // "01.02.2020" has only the dot kind: a row that requires a slash fails the first test. A
        // value with letters fails the second one for rows that allow digits and separators alone.
        if ((row.Required & ~kinds) || (kinds & ~row.Allowed))
            continue;  // the value lacks a separator the row needs, or holds one it cannot match
        if (row.Matches(prepared))
            return int(i);
    }
    return -1;
}

namespace {

// The length from which Detect tries to rule rows out before it copies the value.
constexpr qsizetype kLongValue = 4096;

// 0 digit, 1 blank, 2 anything else: what "\\d", "\\s" and the word parts
// of the patterns tell apart.
int ClassOf(ushort u) {
    if (u >= '0' && u <= '9')
        return 0;
    if (u == ' ' || (u >= 9 && u <= 13))
        return 1;
    return 2;
}

// Whether the text changes class more than limit times.
bool MoreRunsThan(QStringView text, qsizetype limit) {
    // Counts runs of one class and stops as soon as the limit is passed, so a long text is rarely
    // read to its end. "12 ab" has three runs: digits, a blank and others.
    qsizetype runs = 0;
    int last = -1;
    for (QChar c : text) {
        const int k = ClassOf(c.unicode());
        if (k != last && ++runs > limit)
            return true;
        last = k;
    }
    return false;
}

}  // namespace

// A long value is not copied when no row can match it: every row but one is
// anchored at both ends and matches a bounded number of runs of one class
// (each part of a pattern matches digits, blanks or other characters, or a
// bounded number of characters), at most one per character of its pattern;
// preparing the value (trimming, dequoting twice, the final line break "$"
// allows) removes at most a few runs. The one unanchored row needs only the
// value's start, which is prepared from a bounded prefix.
int TDateFormatDetector::DetectLongRow(const QString& value) const {
    // Answers the number of the open row, -1 when no row matches, or -2 when nothing is proved and
    // Detect has to take the usual way.
    const std::vector<TDetectionRow>& table = Table();
    qsizetype begin = 0, end = value.size();
    while (begin < end && value[begin].unicode() <= 32)
        ++begin;
    while (end > begin && value[end - 1].unicode() <= 32)
        --end;
    QStringView trimmed = QStringView(value).mid(begin, end - begin);
    qsizetype longest = 0;
    int open = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        // The closing "$" marks an anchored row. The longest of these expressions bounds the
        // number of runs that any of them can match.
        if (table[i].Pattern.endsWith(QLatin1Char('$')))
            longest = std::max(longest, table[i].Pattern.size());
        else if (open < 0)
            open = int(i);
        else
            return -2;  // a second unanchored row: no proof
    }
    // The 8 extra runs make up for those that preparing the value can remove. A value that is
    // short after trimming is cheap to prepare, and the length test also ensures that the
    // character accesses below have something to read.
    if (trimmed.size() < kLongValue || !MoreRunsThan(trimmed, longest + 8))
        return -2;
    // All anchored rows are ruled out by now, so without an open row there is no match.
    if (open < 0)
        return -1;
    // The prepared value's start: upper-cased, then dequoted with the double
    // and the single quote, whose ends are the trimmed value's.
    QString head = trimmed.left(256).toString();
    // The same raising of ASCII letters as in PrepareValue; both have to change together.
    for (QChar& c : head) {
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 32);
    }
    // The closing character has to come from the whole value, since head is only its beginning.
    QChar last = trimmed.back();
    for (QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        // Quotes are removed only as a pair around the whole value.
        if (head.front() != quote || last != quote)
            continue;
        // Takes the character before the closing quote while trimmed still has its old bounds; the
        // single-quote pass then compares with it.
        last = trimmed[trimmed.size() - 2];
        trimmed = trimmed.mid(1, trimmed.size() - 2);
        head.remove(0, 1);
        // A doubled quote inside the quotes stands for one.
        head.replace(QString(2, quote), QString(quote));
    }
    // A pass removes one quote and at most halves the rest, so 256 characters shrink to 255, 128,
    // 127 and at worst 64. That is still far more than the open row "^ISODATE" reads.
    return table[size_t(open)].Matches(head.left(64)) ? open : -1;
}

QString TDateFormatDetector::Detect(const QString& value) const {
    // -2 means that no row is settled yet, either because the value is short or because
    // DetectLongRow proved nothing.
    int row = value.size() >= kLongValue ? DetectLongRow(value) : -2;
    if (row == -2)
        row = DetectRow(PrepareValue(value));
    // A missing format is reported as the CannotDetect text, not as an empty string.
    return row < 0 ? CannotDetect() : Table()[size_t(row)].Format;
}

// Compares the format text exactly, including case, and gives null when no row has it, as for the
// CannotDetect text. The row belongs to the static table, so the caller must not delete it.
const TDetectionRow* TDateFormatDetector::RowOfFormat(const QString& format) const {
    for (const TDetectionRow& row : Table()) {
        if (row.Format == format)
            return &row;
    }
    return nullptr;
}
