#pragma once
#include "framework/dates/UDateFormatParser.h"

// Access: date values written as quoted text, rearranged mask by mask into
// year-month-day with "-" and a clock time with ":".
class TAccessDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TAccessDateFormatParser)
public:
    void InitDBFormats() override;
    void RewriteValue() override;
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override;

protected:
    // The DBF form of the rules (no zone kept).
    virtual bool DbfRules() const { return false; }

private:
    bool FZoneDropped = false;
    bool FFractionDropped = false;
};

// The rewriting rules that Access, DBF and SQL Server share. dbf selects the
// DBF form of the rules (no zone kept). The flags tell what the result no
// longer holds, so that the clean-up does not cut again where nothing is left.
namespace AccessDateRules {
struct TDropped {
    bool Zone = false;
    bool Fraction = false;
};
QString Rewrite(const QString& mask, const QString& value, bool dbf, TDropped* dropped);
// "hh24" becomes "hh", then every "f" becomes "n".
QString ToDBFormat(const QString& format);
// The first "T" that stands between two digits becomes a blank.
QString ReplaceIsoT(const QString& value);
}  // namespace AccessDateRules
