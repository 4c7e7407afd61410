/*
 * Rewrites a date format into the language of TIMESTAMP_FORMAT and reduces the value text to
 * match. Both sides treat the T separator, the time zone and a trailing Z, so format and value
 * stay in step.
 */
#include "sql/UDB2DateFormatParser.h"

#include "sql/UDateTextParts.h"

using namespace DateText;

QString TDB2DateFormatParser::ToDBFormat(const QString& format) {
    return ReplaceFractionRuns(format, [](int n) { return QStringLiteral("FF") + QString::number(n); }).toUpper();
}

QString TDB2DateFormatParser::GetSqlDateFormat(const QString& format, TFieldType) {
    QString r = GetDBFormat(format);
    // The longer name goes first: EXCEL DATE is its prefix and would leave a stray TIME behind.
    r.replace(QLatin1String("EXCEL DATETIME"), QLatin1String("YYYY-MM-DD HH24:MI:SS"));
    r.replace(QLatin1String("EXCEL DATE"), QLatin1String("YYYY-MM-DD"));
    r.replace(QLatin1String("EXCEL TIME"), QLatin1String("HH24:MI:SS"));
    r.remove(QLatin1String(" TZR"));
    r.remove(QLatin1String("TZR"));
    // DETECT holds a T of its own, so such a format is skipped. TZR must be gone by now, or its T
    // could be the one replaced.
    if (!format.contains(QLatin1String("DETECT"), Qt::CaseInsensitive))
        r = ReplaceFirst(r, QStringLiteral("T"), QStringLiteral(" "));
    if (r.endsWith(QLatin1Char('Z')))
        r.chop(1);
    return r;
}

void TDB2DateFormatParser::NormalizeValue() {
    TranslateAmPm();
    TranslateMonthNames();
    UnwrapIsoDate();
    RemoveTimeZone();
    ReplaceTWithBlank();
    RemoveTrailingZ();
}
