/*
 * Asks the parser for a column's date format once the matcher is enabled, the column name is
 * accepted and a parser is present. Both tests answer false in this base class, so Match returns
 * the empty text unless a subclass overrides them.
 */
#include "framework/dates/UDateFormatMatcher.h"

TDateFormatParser* TDateFormatMatcher::GetParser() { return Parser; }

QString TDateFormatMatcher::DetectColumn(int column, const TSampleRows& rows) {
    TDateFormatParser* parser = GetParser();
    return parser ? parser->DetectColumnDBFormat(rows, column) : QString();
}

bool TDateFormatMatcher::IsEnabled() { return false; }

bool TDateFormatMatcher::AcceptsColumn(const QString& columnName) {
    Q_UNUSED(columnName);
    return false;
}

QString TDateFormatMatcher::Match(const QString& columnName, int column, const TSampleRows& rows) {
    if (!IsEnabled() || !AcceptsColumn(columnName) || !GetParser())
        return QString();
    return DetectColumn(column, rows);
}

QStringList TDateFormatMatcher::GetFormatNames() {
    TDateFormatParser* parser = GetParser();
    return parser ? parser->FormatNames() : QStringList();
}
