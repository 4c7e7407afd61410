/*
 * The two format methods turn a mask into the form for the SQL, while NormalizeValue prepares the
 * value to match it.
 */
#pragma once
#include "framework/dates/UDateFormatParser.h"

// PostgreSQL: formats in to_timestamp's language ("YYYY-MM-DD HH24:MI:SS.MS").
class TPostgresDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TPostgresDateFormatParser)
public:
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override;
    QString GetSqlDateFormat(const QString& format, TFieldType fieldType) override;
};
