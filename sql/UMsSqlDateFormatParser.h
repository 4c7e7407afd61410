#pragma once
#include "framework/dates/UDateFormatParser.h"

// SQL Server: date values written as quoted text, rearranged mask by mask;
// two-digit years become month-day-year with the year 20yy, month names
// become numbers in the clean-up.
class TMsSqlDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TMsSqlDateFormatParser)
public:
    void InitDBFormats() override;
    void RewriteValue() override;
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override;

private:
    bool FZoneDropped = false;
};
