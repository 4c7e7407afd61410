/*
 * Rewrites a date value by its mask with the Access or dBASE rule tables, then tidies the result.
 * RewriteValue belongs before NormalizeValue: it notes whether the rules already dropped a zone or
 * fraction, and NormalizeValue then skips that removal and clears the note for the next value.
 */
#include "sql/UAccessDateFormatParser.h"

#include "sql/UDateRewriteRules.h"

namespace {

// The first "T" that stands between two digits becomes a blank.
QString ReplaceIsoT(const QString& value) {
    // The bounds leave a neighbour on both sides. In "05T10:30" the T at index 2 is replaced,
    // while the one in "Tue" stays.
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == QLatin1Char('T') && value[i - 1].isDigit() && value[i + 1].isDigit()) {
            QString r = value;
            r[i] = QLatin1Char(' ');
            return r;
        }
    }
    return value;
}

const std::vector<const DateRewrite::TTable*>& Tables(bool dbf) {
    return dbf ? DateRewrite::DbfTables() : DateRewrite::AccessTables();
}

}  // namespace

void TAccessDateFormatParser::InitDBFormats() { RewriteMasks << DateRewrite::Masks(Tables(DbfRules())); }

QString TAccessDateFormatParser::ToDBFormat(const QString& format) { return DateRewrite::AccessDBFormat(format); }

void TAccessDateFormatParser::RewriteValue() {
    DateRewrite::TDropped dropped;
    Value = DateRewrite::Rewrite(Tables(DbfRules()), Mask, Value, &dropped);
    FZoneDropped = dropped.Zone;
    FFractionDropped = dropped.Fraction;
}

void TAccessDateFormatParser::NormalizeValue() {
    TranslateMonthNames();
    TranslateAmPm();
    UnwrapIsoDate();
    if (!FZoneDropped)
        RemoveTimeZone();
    FZoneDropped = false;
    RemoveTrailingZ();
    if (!FFractionDropped)
        RemoveFraction();
    FFractionDropped = false;
    Value = ReplaceIsoT(Value);
    RemoveWeekday();
}
