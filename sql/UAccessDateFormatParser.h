#pragma once
#include "framework/dates/UDateFormatParser.h"

// Access: date values written as quoted text, rearranged mask by mask into
// year-month-day with "-" and a clock time with ":" (the Access rules of
// UDateRewriteRules).
class TAccessDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TAccessDateFormatParser)
public:
    void InitDBFormats() override;
    void RewriteValue() override;
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override;

protected:
    // The dBASE rules instead (no zone kept).
    virtual bool DbfRules() const { return false; }

private:
    bool FZoneDropped = false;
    bool FFractionDropped = false;
};
