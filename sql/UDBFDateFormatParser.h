#pragma once
#include "framework/dates/UDateFormatParser.h"

// dBASE: the Access rules without the four Access-only masks; the zone of a
// "dy mon dd hh24:mi:ss TZR yyyy" value is dropped.
class TDBFDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TDBFDateFormatParser)
public:
    void InitDBFormats() override;
    void RewriteValue() override;
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override;

private:
    bool FZoneDropped = false;
    bool FFractionDropped = false;
};
