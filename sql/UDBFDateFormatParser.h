#pragma once
#include "sql/UAccessDateFormatParser.h"

// dBASE: the Access rules without the four Access-only masks; the zone of a
// "dy mon dd hh24:mi:ss TZR yyyy" value is dropped.
class TDBFDateFormatParser : public TAccessDateFormatParser {
    QUORLANE_CLASS(TDBFDateFormatParser)
protected:
    bool DbfRules() const override { return true; }
};
