#pragma once
#include <QHash>

#include "framework/dates/UDateFormatParser.h"

// MySQL: formats in str_to_date's language ("%Y-%m-%d"), values with seven
// fraction digits, a leading 12-hour marker or a zone before the year
// rearranged. Its forms tell "%Y" from "%y" and "%M" from "%m" by case, so
// its reverse map from form to mask compares with case.
class TMysqlDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TMysqlDateFormatParser)
public:
    void InitDBFormats() override;
    void RewriteValue() override;
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override;
    QString GetSqlDateFormat(const QString& format, TFieldType fieldType) override;
    QString MaskOfDBFormat(const QString& format) override;

private:
    QHash<QString, QString> FMaskByForm;
    bool FZoneRemoved = false;
};
