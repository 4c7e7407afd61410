/*
 * Translates date masks into the % codes of str_to_date and reshapes values that those codes
 * cannot read as they stand. RewriteValue runs before NormalizeValue and tells it through
 * FZoneRemoved that the zone is gone. GetSqlDateFormat makes the matching changes to the format,
 * so a change to one side needs the other.
 */
#include "sql/UMysqlDateFormatParser.h"

#include "sql/UDateTextParts.h"

using namespace DateText;

void TMysqlDateFormatParser::InitDBFormats() {
    FMaskByForm.clear();
    for (const TDetectionRow& row : Detector()->DetectionTable()) {
        // Masks that differ just in the length of the fraction share one form, as each run becomes
        // %f; the later row then wins.
        FMaskByForm.insert(ToDBFormat(row.Format), row.Format);
        if (row.Format.contains(QLatin1String("TZR"), Qt::CaseInsensitive))
            RewriteMasks << row.Format;
    }
    RewriteMasks << QStringLiteral("yyyy-mm-dd hh24:mi:ss.fffffff") << QStringLiteral("yyyy/mm/dd AM hh:mi:ss")
                 << QStringLiteral("yyyy-mm-dd AM hh:mi:ss") << QStringLiteral("dy, dd mon yyyy");
}

QString TMysqlDateFormatParser::MaskOfDBFormat(const QString& format) {
    auto it = FMaskByForm.constFind(format);
    return it == FMaskByForm.constEnd() ? TDateFormatParser::MaskOfDBFormat(format) : *it;
}

QString TMysqlDateFormatParser::ToDBFormat(const QString& format) {
    QString s = format;
    // Longer names come before their own beginnings: with "hh" first, "hh24" would turn into
    // "%h24".
    static const char* const kSteps[][2] = {{"yyyy", "%Y"}, {"yy", "%y"}, {"mm", "%m"},   {"mon", "%M"},
                                            {"dy", "%w"},   {"dd", "%d"}, {"hh24", "%H"}, {"hh", "%h"},
                                            {"mi", "%i"},   {"ss", "%s"}, {"AM", "%p"}};
    for (const auto& step : kSteps)
        s.replace(QLatin1String(step[0]), QLatin1String(step[1]));
    s = ReplaceFractionRuns(s, [](int) { return QStringLiteral("%f"); });
    // The pass for a single "f" also hits the one in a "%f" just written: "fff" becomes "%f", then
    // "%%f", and is put right here.
    s.replace(QLatin1String("%%f"), QLatin1String("%f"));
    return s;
}

QString TMysqlDateFormatParser::GetSqlDateFormat(const QString& format, TFieldType) {
    QString r = GetDBFormat(format);
    // "Excel DateTime" goes first because "Excel Date" is its beginning and would leave "Time"
    // behind.
    r.replace(QLatin1String("Excel DateTime"), QLatin1String("%Y-%m-%d %H:%i:%s"));
    r.replace(QLatin1String("Excel Date"), QLatin1String("%Y-%m-%d"));
    r.replace(QLatin1String("Excel Time"), QLatin1String("%H:%i:%s"));
    r.replace(QLatin1String("%p %h:%i:%s"), QLatin1String("%h:%i:%s %p"));
    for (const char* gone : {" TZR", "TZR", "GMT,", "%w,", "%w "})
        r.remove(QLatin1String(gone));
    return Trim(r);
}

void TMysqlDateFormatParser::RewriteValue() {
    FZoneRemoved = false;
    if (Mask == QLatin1String("yyyy-mm-dd hh24:mi:ss.fffffff")) {
        // The seventh fraction digit goes, since %f reads six.
        Value.chop(1);
    } else if (Mask == QLatin1String("yyyy-mm-dd hh24:mi:ss.fffffff TZR")) {
        // The zone must go first, so that the chop meets the last fraction digit.
        RemoveTimeZone();
        FZoneRemoved = true;
        Value = Trim(Value);
        Value.chop(1);
    } else if (Mask == QLatin1String("yyyy/mm/dd AM hh:mi:ss") || Mask == QLatin1String("yyyy-mm-dd AM hh:mi:ss")) {
        const QString marker = TextBefore(TextAfter(Value, QStringLiteral(" ")), QStringLiteral(" "));
        // "2024/01/05 PM 03:04:05" becomes "2024/01/05 03:04:05 PM", the order that
        // GetSqlDateFormat gives the format.
        Value = ReplaceFirst(Value, QLatin1Char(' ') + marker, QString()) + QLatin1Char(' ') + marker;
    } else if (Mask == QLatin1String("dy mon dd hh24:mi:ss TZR yyyy")) {
        // "Fri Jan 05 10:20:30 +0100 2024" becomes "Fri Jan 05 10:20:30 2024 +0100", with the zone
        // last for RemoveTimeZone. The cuts count on a four-digit year and a five-character zone.
        const QString year = RightChars(Value, 4);
        const QString rest = DropRightChars(Value, 5);
        const QString zone = RightChars(rest, 5);
        Value = DropRightChars(rest, 5) + year + QLatin1Char(' ') + zone;
    }
}

void TMysqlDateFormatParser::NormalizeValue() {
    TranslateMonthNames();
    TranslateAmPm();
    UnwrapIsoDate();
    // The zone of a value that the rewrite cleaned is gone: a second pass would cut digits.
    if (!FZoneRemoved)
        RemoveTimeZone();
    FZoneRemoved = false;
    RemoveWeekday();
}
