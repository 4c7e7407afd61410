/*
 * Declares the DB2 side of date parsing, which adapts both the value text and the format it is
 * read with.
 */
#pragma once
#include "framework/dates/UDateFormatParser.h"

// DB2: formats in TIMESTAMP_FORMAT's language ("YYYY-MM-DD HH24:MI:SS.FF3").
class TDB2DateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TDB2DateFormatParser)
public:
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override;
    QString GetSqlDateFormat(const QString& format, TFieldType fieldType) override;
};
