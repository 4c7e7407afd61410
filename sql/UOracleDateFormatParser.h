#pragma once
#include "framework/dates/UDateFormatParser.h"

// Oracle: formats in to_date's language, with literal letters in double
// quotes; zone and fraction forms become TO_TIMESTAMP_TZ / TO_TIMESTAMP
// templates around the parameter ("ParamName").
class TOracleDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TOracleDateFormatParser)
public:
    void InitDBFormats() override;
    void RewriteValue() override;
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override;
    QString GetSqlDateFormat(const QString& format, TFieldType fieldType) override;

    // "sysdate" (any case) becomes the current local time in GivenFormat.
    void ExpandSysdate();
};
