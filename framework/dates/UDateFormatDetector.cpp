#include "framework/dates/UDateFormatDetector.h"

#include "framework/core/UStringUtil.h"

#include <QHash>

namespace {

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
// matched value; F2 is the two-digit fraction (its expression is YEAR_2_REG's).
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
    {"F2", R"((\d{2}))", {"F2_REG"}},
    {"WORD", R"(([^\d\s]*))", {"WORD"}, All & ~Space},
    {"ZONE",
     R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)",
     {"ZONE_HOUR", "ZONE_MINUTE"},
     Plus | Minus | Bar | Colon},
};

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
int LiteralGroupCount(const QString& text) {
    int count = 0;
    bool inClass = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (inClass) {
            if (c == QLatin1Char(']'))
                inClass = false;
        } else if (c == QLatin1Char('[')) {
            inClass = true;
        } else if (c == QLatin1Char('(') && (i + 1 >= text.size() || text[i + 1] != QLatin1Char('?'))) {
            ++count;
        }
    }
    return count;
}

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
    if (c.isLetter())
        return Letter;
    return Other;
}

// Adds the kinds that literal pattern text requires and allows. The literal
// text of the table holds only: anchors, "\s+", "\.", "\d" with
// quantifiers, "\w{3}", groups, an unescaped "." (any character), and plain
// separators and capital letters.
void AddLiteralKinds(const QString& text, TDetectionRow& row, bool* open) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar e = text[++i];
            if (e == QLatin1Char('s')) {
                row.Required |= Space;
                row.Allowed |= Space;
            } else if (e == QLatin1Char('w')) {
                row.Allowed |= Letter | Underscore;
            } else if (e != QLatin1Char('d')) {
                row.Required |= KindOf(e);
                row.Allowed |= KindOf(e);
            }
        } else if (c == QLatin1Char('{')) {
            i = text.indexOf(QLatin1Char('}'), i);  // a quantifier
        } else if (c == QLatin1Char('.')) {
            row.Allowed = All;  // any character
        } else if (c == QLatin1Char('^') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('*') ||
                   c == QLatin1Char('+') || c.isDigit()) {
        } else if (c == QLatin1Char('$')) {
            *open = false;
        } else {
            row.Required |= KindOf(c);
            row.Allowed |= KindOf(c);
        }
    }
}

TDetectionRow BuildRow(const TRowSpec& spec) {
    static const QHash<QString, const TPart*> parts = [] {
        QHash<QString, const TPart*> map;
        for (const TPart& p : kParts)
            map.insert(QString::fromLatin1(p.Name), &p);
        return map;
    }();
    TDetectionRow row;
    row.Format = QString::fromUtf8(spec.Format);
    const QString templ = QString::fromUtf8(spec.Pattern);
    bool unanchored = true;  // no "$": anything may follow
    qsizetype pos = 0;
    while (pos < templ.size()) {
        qsizetype open = templ.indexOf(QLatin1Char('{'), pos);
        // A named part starts with a capital letter; "{3}" or "{1,5}" is a quantifier.
        while (open >= 0 && (open + 1 >= templ.size() || !templ[open + 1].isUpper()))
            open = templ.indexOf(QLatin1Char('{'), open + 1);
        QString literal = templ.mid(pos, open < 0 ? -1 : open - pos);
        row.Pattern += literal;
        AddLiteralKinds(literal, row, &unanchored);
        for (int i = LiteralGroupCount(literal); i > 0; --i)
            row.GroupLabels << QString();
        if (open < 0)
            break;
        qsizetype close = templ.indexOf(QLatin1Char('}'), open);
        const TPart* part = parts.value(templ.mid(open + 1, close - open - 1));
        Q_ASSERT(part);
        row.Pattern += QString::fromLatin1(part->Expression);
        row.Allowed |= part->Allowed;
        for (const char* label : part->Labels)
            row.GroupLabels << QString::fromLatin1(label);
        pos = close + 1;
    }
    if (unanchored)
        row.Allowed = All;
    // Compiled on its first match, not here: most runs try only a few rows.
    row.Regex = QRegularExpression(row.Pattern);
    return row;
}

}  // namespace

TDateFormatDetector::TDateFormatDetector() = default;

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

QString TDateFormatDetector::PrepareValue(const QString& value) {
    qsizetype begin = 0, end = value.size();
    while (begin < end && value[begin].unicode() <= 32)
        ++begin;
    while (end > begin && value[end - 1].unicode() <= 32)
        --end;
    QString text = value.mid(begin, end - begin);
    for (QChar& c : text) {
        ushort u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 32);
    }
    return DequotedText(DequotedText(text, QLatin1Char('"')), QLatin1Char('\''));
}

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

int TDateFormatDetector::DetectRow(const QString& prepared) const {
    const std::vector<TDetectionRow>& table = Table();
    const quint32 kinds = TCharKinds::Of(prepared);
    for (size_t i = 0; i < table.size(); ++i) {
        const TDetectionRow& row = table[i];
        if ((row.Required & ~kinds) || (kinds & ~row.Allowed))
            continue;  // the value lacks a separator the row needs, or holds one it cannot match
        if (row.Regex.match(prepared).hasMatch())
            return int(i);
    }
    return -1;
}

namespace {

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
        if (table[i].Pattern.endsWith(QLatin1Char('$')))
            longest = std::max(longest, table[i].Pattern.size());
        else if (open < 0)
            open = int(i);
        else
            return -2;  // a second unanchored row: no proof
    }
    if (trimmed.size() < kLongValue || !MoreRunsThan(trimmed, longest + 8))
        return -2;
    if (open < 0)
        return -1;
    // The prepared value's start: upper-cased, then dequoted with the double
    // and the single quote, whose ends are the trimmed value's.
    QString head = trimmed.left(256).toString();
    for (QChar& c : head) {
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 32);
    }
    QChar last = trimmed.back();
    for (QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        if (head.front() != quote || last != quote)
            continue;
        last = trimmed[trimmed.size() - 2];
        trimmed = trimmed.mid(1, trimmed.size() - 2);
        head.remove(0, 1);
        head.replace(QString(2, quote), QString(quote));
    }
    return table[size_t(open)].Regex.match(head.left(64)).hasMatch() ? open : -1;
}

QString TDateFormatDetector::Detect(const QString& value) const {
    int row = value.size() >= kLongValue ? DetectLongRow(value) : -2;
    if (row == -2)
        row = DetectRow(PrepareValue(value));
    return row < 0 ? CannotDetect() : Table()[size_t(row)].Format;
}

const TDetectionRow* TDateFormatDetector::RowOfFormat(const QString& format) const {
    for (const TDetectionRow& row : Table()) {
        if (row.Format == format)
            return &row;
    }
    return nullptr;
}
