/*
 * Rearranges a date text for SQL Server by the rule of its mask, then cleans up month names,
 * markers, zone and weekday.
 */
#include "sql/UMsSqlDateFormatParser.h"

#include "sql/UDateRewriteRules.h"

void TMsSqlDateFormatParser::InitDBFormats() { RewriteMasks << DateRewrite::Masks(DateRewrite::MsSqlTables()); }

QString TMsSqlDateFormatParser::ToDBFormat(const QString& format) { return DateRewrite::AccessDBFormat(format); }

void TMsSqlDateFormatParser::RewriteValue() {
    DateRewrite::TDropped dropped;
    Value = DateRewrite::Rewrite(DateRewrite::MsSqlTables(), Mask, Value, &dropped);
    FZoneDropped = dropped.Zone;
}

void TMsSqlDateFormatParser::NormalizeValue() {
    TranslateMonthNames();
    MonthNamesToNumbers();
    TranslateAmPm();
    UnwrapIsoDate();
    // A rule that already took the zone off sets the flag; another removal could cut into the
    // time.
    if (!FZoneDropped)
        RemoveTimeZone();
    FZoneDropped = false;
    RemoveWeekday();
}
