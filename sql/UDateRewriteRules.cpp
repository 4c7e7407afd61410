/*
 * Turns a date text of a known mask into the layout that Access, dBASE or SQL Server is given,
 * driven by tables of rules instead of code per format. A caller picks a target's table list and
 * passes it to Rewrite with the mask and the value; the first rule that names the mask decides the
 * result. A rule either hands the value to a custom function or cuts it into pieces by a small
 * order language and then applies text edits in sequence. What is lost on the way, a zone or a
 * fraction, is reported through TDropped. A value that no rule takes comes back unchanged.
 */
#include "sql/UDateRewriteRules.h"

#include "sql/UDateTextParts.h"

using namespace DateText;

namespace DateRewrite {

namespace {

// The i-th field of text cut at sep (from 1), or everything from it on.
QString Field(const QString& text, const QString& sep, int i, bool rest) {
    // Walks past i - 1 separators; a text with fewer gives an empty result.
    qsizetype from = 0;
    for (int k = 1; k < i; ++k) {
        const qsizetype p = text.indexOf(sep, from);
        if (p < 0)
            return QString();
        from = p + sep.size();
    }
    if (rest)
        return text.mid(from);
    const qsizetype end = text.indexOf(sep, from);
    // A field counts only when a separator closes it, so the last one needs rest: in "15.03.2021"
    // field 3 is empty without it and "2021" with it, while "15.03.2021." gives "2021" either way.
    return end < 0 ? QString() : text.mid(from, end - from);
}

// Reads decimal digits and leaves i on the first character that is none; with no digit at i the
// result is 0 and i stays.
int Number(const QString& order, qsizetype& i) {
    int n = 0;
    while (i < order.size() && order[i].isDigit())
        n = n * 10 + order[i++].digitValue();
    return n;
}

// One cut of a piece, from order[i] on; i is left after it.
QString Cut(const QString& text, const QString& order, qsizetype& i) {
    // A cut is "@-N" (the last N characters), "@P,N" (N characters from position P, counted from
    // 1), "@P," (from P to the end), or a separator with a field number, where "+" takes the rest
    // of the text as well. A closing "~" trims the result.
    QString result;
    if (order[i] == QLatin1Char('@')) {
        ++i;
        if (order[i] == QLatin1Char('-')) {
            ++i;
            result = RightChars(text, Number(order, i));
        } else {
            const int p = Number(order, i);
            ++i;  // ','
            // With no digit after the comma the cut runs to the end: "{@12,}" on 26 characters
            // takes 26 - 12 + 1 = 15.
            result = i < order.size() && order[i].isDigit() ? Mid(text, p, Number(order, i))
                                                            : Mid(text, p, text.size() - p + 1);
        }
    } else {
        // The separator is one character, which may be a blank, or a longer text in single quotes,
        // as in "{' UTC'1}".
        QString sep;
        if (order[i] == QLatin1Char('\'')) {
            const qsizetype end = order.indexOf(QLatin1Char('\''), i + 1);
            sep = order.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            sep = order[i++];
        }
        const int n = Number(order, i);
        const bool rest = i < order.size() && order[i] == QLatin1Char('+');
        if (rest)
            ++i;
        result = Field(text, sep, n, rest);
    }
    if (i < order.size() && order[i] == QLatin1Char('~')) {
        ++i;
        result = Trim(result);
    }
    return result;
}

// Copies what stands outside braces and replaces each brace group by its cut of text. A null order
// means the rule only edits, so text passes through. "{@4,2}-{@7,2}-20{@1,2}" makes "03-15-2021"
// of "21.03.15".
QString Arrange(const QString& text, const char* order) {
    if (!order)
        return text;
    const QString o = QString::fromLatin1(order);
    QString result;
    for (qsizetype i = 0; i < o.size();) {
        if (o[i] != QLatin1Char('{')) {
            result += o[i++];
            continue;
        }
        ++i;
        QString piece = text;
        // Cuts joined by "|" each work on the result of the one before: for "Tue, 16 Mar 2021",
        // "{,2+~| 3+}" first gives "16 Mar 2021", then "2021". The order must close every group,
        // as the character after a cut is read without a length test.
        for (;;) {
            piece = Cut(piece, o, i);
            if (o[i] != QLatin1Char('|'))
                break;
            ++i;
        }
        ++i;  // '}'
        result += piece;
    }
    return result;
}

// Each edit sees the result of the previous one, so their order counts: three first-only edits of
// "_" to "-", "-" and " " turn "2021_03_15_10:11:12" into "2021-03-15 10:11:12".
QString Edited(QString text, const std::vector<TEdit>& edits) {
    for (const TEdit& e : edits) {
        const QString from = QString::fromLatin1(e.From), to = QString::fromLatin1(e.To);
        text = e.All ? ReplaceAll(text, from, to) : ReplaceFirst(text, from, to);
    }
    return text;
}

// Length is that of the whole value, before any split into date and time. LengthOver is strict,
// and a rule without a length guard applies to any value.
bool Applies(const TGuard& guard, qsizetype length) {
    switch (guard.Kind) {
    case TGuard::LengthIs: return length == guard.Length;
    case TGuard::LengthOver: return length > guard.Length;
    default: return true;
    }
}

// Masks are compared exactly, case included. The order of the tables is the order of precedence,
// so a mask added to an earlier table hides the same mask in a later one.
const TRule* Find(const std::vector<const TTable*>& tables, const QString& mask) {
    for (const TTable* table : tables)
        for (const TRule& rule : *table)
            if (rule.Masks.contains(mask))
                return &rule;
    return nullptr;
}

// "Tue Mar 16 10:11:12 +0800 2021": the clock time cut out of the middle.
struct TUnixDate {
    QString Front;  // the text before the clock time, with a blank in its place: "Tue Mar 16 "
    QString Clock;  // "10:11:12"
    QString Zone;   // "+0800"
    QString Year;   // "2021"
};
// Measures from the end, where the widths are fixed: 5 characters for blank and year, 6 for blank
// and zone, 8 for the clock. The front may therefore vary in length.
TUnixDate UnixDate(const QString& v) {
    const QString p = DropRightChars(DropRightChars(v, 5), 6);
    const QString clock = RightChars(p, 8);
    return {ReplaceFirst(p, clock, QStringLiteral(" ")), clock, RightChars(DropRightChars(v, 5), 5), RightChars(v, 4)};
}

QString UnixDateKeepingZone(const QString& v, TDropped&) {
    const TUnixDate d = UnixDate(v);
    return d.Front + d.Year + QLatin1Char(' ') + d.Clock + QLatin1Char(' ') + d.Zone;
}

QString UnixDateWithoutZone(const QString& v, TDropped& dropped) {
    const TUnixDate d = UnixDate(v);
    // Tells the caller that the result no longer carries the zone.
    dropped.Zone = true;
    return d.Front + d.Year + QLatin1Char(' ') + d.Clock;
}

// "Tue 2021-Mar-16 10:11:12"
QString UnixDateYearFirst(const QString& v, TDropped& dropped) {
    const TUnixDate d = UnixDate(v);
    dropped.Zone = true;
    const QString blank = QStringLiteral(" ");
    // Front still ends in blanks where the clock was, so the day has to be trimmed before the
    // clock is added.
    return TextBefore(d.Front, blank) + blank + d.Year + QLatin1Char('-') +
           TextBefore(TextAfter(d.Front, blank), blank) + QLatin1Char('-') +
           Trim(TextAfter(TextAfter(d.Front, blank), blank)) + blank + d.Clock;
}

// "2021-03-15-10.11.12.654321": the clock's dots become colons, the fraction's stays.
QString DottedClock(const QString& v, TDropped&) {
    const qsizetype L = v.size();
    // Position 20 is the dot before the fraction; a value that ends there or earlier is returned
    // as it is, dots included.
    if (L <= 20)
        return v;
    return Mid(v, 1, 10) + QLatin1Char(' ') + ReplaceAll(Mid(v, 12, 8), QStringLiteral("."), QStringLiteral(":")) +
           Mid(v, 20, L - 19);
}

// "2021/03/15 PM 10:11:12": the marker moves to the end.
QString MarkerToTheEnd(const QString& v, TDropped&) {
    if (v.size() <= 20)
        return v;
    const QString blank = QStringLiteral(" ");
    const QString marker = TextBefore(TextAfter(v, blank), blank);
    // An empty second word gives nothing to move, and the value stays as it is. Otherwise the
    // marker is replaced wherever it occurs, then added once at the end.
    return marker.isEmpty() ? v : ReplaceAll(v, marker, blank) + blank + marker;
}

// "Tue Mar 16 2021 10:11:12 GMT+0800"
QString GmtZone(const QString& v, TDropped&) {
    const QString blank = QStringLiteral(" ");
    // F, G and E start at the month, the day and the year. The result is "Tue 2021-Mar-16 10:11:12
    // +0800": only the letters GMT go, so no dropped zone is reported.
    const QString F = TextAfter(v, blank), G = TextAfter(F, blank), E = TextAfter(G, blank);
    return TextBefore(v, blank) + blank + TextBefore(E, blank) + QLatin1Char('-') + TextBefore(F, blank) +
           QLatin1Char('-') + TextBefore(G, blank) + blank +
           ReplaceFirst(TextAfter(E, blank), QStringLiteral("GMT"), QString());
}

// The rules that Access, dBASE and SQL Server share.
const TTable kShared = {
    Rule({"yyyymm"}).Order("{@1,4}-{@5,2}-01"),
    Rule({"mm.dd.yyyy hh24.mi.ss"}).DateAndTime().Replace(".", "/").TimeReplace(".", ":"),
    Rule({"dd.mm.yyyy hh24:mi:ss"}).DateAndTime().Order("{.3+}-{.2}-{.1}"),
    Rule({"yyyy_mm_dd_hh24:mi:ss"}).ReplaceFirst("_", "-").ReplaceFirst("_", "-").ReplaceFirst("_", " "),
    Rule({"yyyymmddhh24miss"}).Order("{@1,4}-{@5,2}-{@7,2} {@9,2}:{@11,2}:{@13,2}"),
    Rule({"dd.mm.yyyy."}).Order("{.3}-{.2}-{.1}"),
    Rule({"dd.mm.yyyy. hh24:mi:ss"}).DateAndTime().Order("{.3}-{.2}-{.1}"),
    Rule({"yyyy:mm:dd"}).Replace(":", "-"),
    Rule({"yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR"}).DateAndTime().Replace(":", "-"),
};

// The rules that Access and SQL Server share, not dBASE.
const TTable kNotDbf = {
    Rule({"yyyy_mm_dd hh24:mi:ss"}).ReplaceFirst("_", "-").ReplaceFirst("_", "-"),
    Rule({"yyyy_mm_dd hh24_mi_ss"})
        .ReplaceFirst("_", "-")
        .ReplaceFirst("_", "-")
        .ReplaceFirst("_", ":")
        .ReplaceFirst("_", ":"),
};

// Access and dBASE: year-month-day with "-", two-digit years kept.
const TTable kAccessAndDbf = {
    Rule({"yyyy.mm.dd", "dd.mm.yyyy"}).Replace(".", "-"),
    Rule({"yyyymmdd"}).When(LengthIs(8)).Order("{@1,4}-{@5,2}-{@7,2}"),
    Rule({"yymmdd"}).When(LengthIs(6)).Order("{@1,2}-{@3,2}-{@5,2}"),
    Rule({"dd/mm/yy", "dd.mm.yy", "dd-mm-yy"}).When(LengthIs(8)).Order("{@7,2}-{@4,2}-{@1,2}"),
    Rule({"yy.mm.dd"}).When(LengthIs(8)).Replace(".", "-"),
    Rule({"yy/mm/dd"}).When(LengthIs(8)).Replace("/", "-"),
    Rule({"dd mon yy"}).When(LengthOver(8)).Order("{@-2} { 2~} { 1~}"),
    Rule({"mon dd, yy"}).When(LengthOver(8)).Order("{,2+~} { 1~} { 2+|,1~}"),
    Rule({"yyyy-mm-ddThh24:mi:ss.fff"}).Replace("T", " "),
    Rule({"yyyymmdd hh24:mi:ss"}).DateAndTime().Order("{@1,4}-{@5,2}-{@7,2}"),
    Rule({"yyyy-mm-dd-hh24.mi.ss.ffffff"}).When(LengthOver(18)).Order("{@1,10} {@12,}"),
    Rule({"yyyy-mm-dd hh24.mi.ss.ff"}).When(LengthOver(21)).Order("{@1,19}").DropsFraction(),
    Rule({"yyyy.mm.dd hh24:mi:ss.fff"}).When(LengthOver(21)).Order("{@1,19}").Replace(".", "-").DropsFraction(),
};

// Access only: the zone kept, the clock-time and UTC forms.
const TTable kAccessOnly = {
    Rule({"dy mon dd hh24:mi:ss TZR yyyy"}).Custom(UnixDateKeepingZone),
    Rule({"dd/mon/yyyy:hh24:mi:ss TZR"}).Order("{:1} {:2+}"),
    Rule({"yyyy-mm-dd hh24:mi:ss UTC"}).Order("{' UTC'1}"),
};

// dBASE only: no zone kept.
const TTable kDbfOnly = {
    Rule({"dy mon dd hh24:mi:ss TZR yyyy"}).Custom(UnixDateWithoutZone),
};

// SQL Server: a two-digit year becomes month-day-year with the year 20yy.
const TTable kMsSqlOnly = {
    Rule({"dd/mm/yyyy", "dd.mm.yyyy", "dd-mm-yyyy"}).When(LengthIs(10)).Order("{@7,4}-{@4,2}-{@1,2}"),
    Rule({"yy.mm.dd", "yy/mm/dd"}).When(LengthIs(8)).Order("{@4,2}-{@7,2}-20{@1,2}"),
    Rule({"dd/mm/yy", "dd.mm.yy", "dd-mm-yy"}).When(LengthIs(8)).Order("{@4,2}-{@1,2}-20{@7,2}"),
    Rule({"mm/dd/yy", "mm-dd-yy"}).When(LengthIs(8)).Order("{@1,2}-{@4,2}-20{@7,2}"),
    Rule({"dd/mm/yyyy hh24.mi"}).DateAndTime().Order("{/3+}-{/2}-{/1}").TimeReplace(".", ":", false),
    Rule({"dd-mm-yy hh24:mi"}).DateAndTime().Order("20{-3+}-{-2}-{-1}"),
    Rule({"yyyy mm dd hh24:mi:ss"}).ReplaceFirst(" ", "-").ReplaceFirst(" ", "-"),
    Rule({"yyyy-mm"}).Order("{@1,}-01"),
    Rule({"yyyy-mm-dd-hh24.mi.ss.ffffff"}).Custom(DottedClock),
    Rule({"yyyy/mm/dd AM hh:mi:ss"}).Custom(MarkerToTheEnd),
    Rule({"dd/mm/yyyy hh:mi:ss AM"}).DateAndTime().Order("{/3+}-{/2}-{/1}"),
    Rule({"mm/dd/yy hh:mi AM", "mm/dd/yy hh:mi:ss AM", "mm/dd/yy hh24:mi:ss"}).Order("20{/3+| 1}-{/1}-{/2} {/3+| 2+}"),
    Rule({"dd mon yy"}).Order("20{ 3+}-{ 2}-{ 1}"),
    Rule({"dd-mon-yy"}).Order("20{-3+}-{-2}-{-1}"),
    Rule({"dd mon yyyy"}).Order("{ 3+}-{ 2}-{ 1}"),
    Rule({"dd mon yyyy hh24:mi:ss:fff"}).Order("{ 3}-{ 2}-{ 1} { 4+}"),
    Rule({"dy, dd mon yyyy"}).Order("{,1}, {,2+~| 3+}-{,2+~| 2}-{,2+~| 1}"),
    Rule({"dy, dd mon yyyy hh24:mi:ss TZR"}).Order("{,1}, {,2+~| 3}-{,2+~| 2}-{,2+~| 1} {,2+~| 4+}"),
    Rule({"dy mon dd yyyy hh24:mi:ss GMTTZR"}).Custom(GmtZone),
    Rule({"dy mon dd hh24:mi:ss TZR yyyy"}).Custom(UnixDateYearFirst),
    Rule({"dd/mon/yyyy:hh24:mi:ss TZR"}).ReplaceFirst(":", " "),
    Rule({"yyyy-mm-dd hh24:mi:ss UTC"}).ReplaceFirst("UTC", ""),
};

}  // namespace

// The lists hold pointers to the constant tables above, in the order in which Find searches them.
const std::vector<const TTable*>& AccessTables() {
    static const std::vector<const TTable*> tables = {&kAccessAndDbf, &kShared, &kNotDbf, &kAccessOnly};
    return tables;
}

const std::vector<const TTable*>& DbfTables() {
    // Shares the year-first rules with Access but has its own rule for the date with a zone before
    // the year, which drops that zone.
    static const std::vector<const TTable*> tables = {&kAccessAndDbf, &kShared, &kDbfOnly};
    return tables;
}

const std::vector<const TTable*>& MsSqlTables() {
    // Leaves out the year-first table on purpose of layout: "15/03/21" as dd/mm/yy becomes
    // "03-15-2021" here, but "21-03-15" for Access and dBASE.
    static const std::vector<const TTable*> tables = {&kMsSqlOnly, &kShared, &kNotDbf};
    return tables;
}

// Lists masks in search order, guards not considered, so a listed mask can still leave a value of
// another length unchanged.
QStringList Masks(const std::vector<const TTable*>& tables) {
    QStringList masks;
    for (const TTable* table : tables)
        for (const TRule& rule : *table)
            masks += rule.Masks;
    return masks;
}

QString Rewrite(const std::vector<const TTable*>& tables, const QString& mask, const QString& value,
                TDropped* dropped) {
    const TRule* rule = Find(tables, mask);
    // When the guard refuses the value, no later rule for the same mask is tried.
    if (!rule || !Applies(rule->Guard, value.size()))
        return value;
    // A custom function replaces the rule's pieces and edits altogether. Here and for a dropped
    // fraction, dropped must not be null; its flags are only set, never cleared, so the caller
    // starts with a fresh one.
    if (rule->Function)
        return rule->Function(value, *dropped);
    if (rule->Fraction)
        dropped->Fraction = true;
    // Edits run on the rearranged text: "2021.03.15 10:11:12.345" is first cut to 19 characters,
    // then its remaining dots become "-".
    if (!rule->SplitDateAndTime)
        return Edited(Arrange(value, rule->Pieces), rule->Edits);
    const QString blank = QStringLiteral(" ");
    // Date and time are edited apart so that the same character can change differently:
    // "03.15.2021 10.11.12" becomes "03/15/2021 10:11:12". The order string applies to the date
    // alone.
    return Edited(Arrange(TextBefore(value, blank), rule->Pieces), rule->Edits) + blank +
           Edited(TextAfter(value, blank), rule->TimeEdits);
}

// Works on a mask, not a value: "hh24:mi:ss.fff" becomes "hh:mi:ss.nnn". Both replacements are
// case-sensitive and cover every occurrence.
QString AccessDBFormat(const QString& format) {
    QString s = format;
    s.replace(QLatin1String("hh24"), QLatin1String("hh"));
    s.replace(QLatin1Char('f'), QLatin1Char('n'));
    return s;
}

}  // namespace DateRewrite
