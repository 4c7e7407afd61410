#pragma once
#include <QString>

#include "framework/dates/UDateFormatParser.h"
#include "framework/dates/ULocaleFormatSettings.h"
#include "framework/dates/UNumberFormatParser.h"

// Column tests over sample rows. Each answers false when there are no rows or
// the column lies beyond the first row's last field; the number tests skip
// empty values and "N/A" (any case) and are false when no value is left.

// Every value a number in the invariant form (IsNumberText).
bool IsNumberColumn(const TSampleRows& rows, int column);
// Every value a signed 32-bit integer (blanks before it, sign, digits, or hex with "$" or "0x").
bool IsIntegerColumn(const TSampleRows& rows, int column);
// Every value a floating-point number with the locale's decimal separator, or a 64-bit integer.
bool IsFloatColumn(const TSampleRows& rows, int column,
                   const TLocaleFormatSettings& settings = TLocaleFormatSettings::Default());
// Some value (empty ones included) longer than 255 characters.
bool HasLongValue(const TSampleRows& rows, int column);

bool IsInt32Text(const QString& text);
bool IsInt64Text(const QString& text);
bool IsLocaleFloatText(const QString& text, QChar decimalSeparator);
