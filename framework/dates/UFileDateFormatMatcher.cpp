/*
 * Guesses the date format of a sample column with the owner's parser and gives it in the
 * destination's form, or an empty text when there is no parser or the format is not accepted.
 */
#include "framework/dates/UFileDateFormatMatcher.h"

TDateFormatParser* TFileDateFormatMatcher::GetParser() { return ParserOf ? ParserOf() : nullptr; }

bool TFileDateFormatMatcher::IsAcceptedDateFormat(const QString& format) {
    const QString upper = format.toUpper();
    if (upper == QLatin1String("CANNOT DETECT") || upper.contains(QLatin1String("EXCEL")))
        return false;
    return format.compare(QLatin1String("yyyymm"), Qt::CaseInsensitive) != 0 &&
           format.compare(QLatin1String("yymmdd"), Qt::CaseInsensitive) != 0;
}

QString TFileDateFormatMatcher::ColumnFormat(TDateFormatParser* parser, const TSampleRows& rows, int column) {
    if (!parser)
        return QString();
    const QString format = parser->DetectColumnFormat(rows, column);
    // The check must precede ToDBFormat, because it compares generic format names, not the
    // destination's forms.
    if (!IsAcceptedDateFormat(format))
        return QString();
    return parser->ToDBFormat(format);
}

QString TFileDateFormatMatcher::DetectColumn(int column, const TSampleRows& rows) {
    return ColumnFormat(GetParser(), rows, column);
}
