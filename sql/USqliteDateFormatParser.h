#pragma once
#include "framework/dates/UDateFormatParser.h"

// SQLite keeps dates as text: every detected value is rebuilt from the named
// groups of its mask's detection pattern as "yyyy-mm-dd hh:mi:ss.f", each
// field zero-padded, so that SQLite's own date functions read it.
class TSqliteDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TSqliteDateFormatParser)
public:
    void InitDBFormats() override;
    void RewriteValue() override;
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override { return format; }

private:
    void RewriteByMask(const QString& text);
};
