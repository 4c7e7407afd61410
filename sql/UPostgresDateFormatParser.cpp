/*
 * Converts masks to to_timestamp's language and drops the time zone on both sides:
 * GetSqlDateFormat removes it from the form and NormalizeValue from the value, so the two have to
 * stay in step.
 */
#include "sql/UPostgresDateFormatParser.h"

#include "sql/UDateTextParts.h"

using namespace DateText;

QString TPostgresDateFormatParser::ToDBFormat(const QString& format) {
    // Up to three digits are read as milliseconds, longer runs as microseconds.
    QString s = ReplaceFractionRuns(format, [](int n) { return n < 4 ? QStringLiteral("MS") : QStringLiteral("US"); });
    // Lower case keeps TZ and Time out of the quoting of T; toUpper undoes it.
    s.replace(QLatin1String("TZ"), QLatin1String("tz"));
    s.replace(QLatin1String("Time"), QLatin1String("time"));
    if (!format.contains(QLatin1String("DETECT"), Qt::CaseInsensitive)) {
        s.replace(QLatin1String("T"), QLatin1String("\"T\""));
        // A form given again keeps its one pair of quotes.
        s.replace(QLatin1String("\"\"T\"\""), QLatin1String("\"T\""));
    }
    return s.toUpper();
}

QString TPostgresDateFormatParser::GetSqlDateFormat(const QString& format, TFieldType) {
    QString r = format.contains(QLatin1String("EXCEL"), Qt::CaseInsensitive) ? format : GetDBFormat(format);
    // Before "EXCEL DATE", which is the start of this name.
    r.replace(QLatin1String("EXCEL DATETIME"), QLatin1String("YYYY-MM-DD HH24:MI:SS"));
    r.replace(QLatin1String("EXCEL DATE"), QLatin1String("YYYY-MM-DD"));
    r.replace(QLatin1String("EXCEL TIME"), QLatin1String("HH24:MI:SS"));
    // With its blank first, so that none is left at the end.
    r.remove(QLatin1String(" TZR"));
    r.remove(QLatin1String("TZR"));
    return r;
}

void TPostgresDateFormatParser::NormalizeValue() {
    TranslateAmPm();
    TranslateMonthNames();
    UnwrapIsoDate();
    RemoveTimeZone();
}
