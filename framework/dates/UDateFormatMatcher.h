#pragma once
#include <QStringList>

#include "framework/dates/UDateFormatParser.h"

// Decides which date format a column of sample records has; the empty text
// means the column is not a date column. The base matcher is never enabled.
class TDateFormatMatcher : public TObject {
    QUORLANE_CLASS(TDateFormatMatcher)
public:
    explicit TDateFormatMatcher(TDateFormatParser* parser = nullptr) : Parser(parser) {}

    virtual TDateFormatParser* GetParser();
    virtual QString DetectColumn(int column, const TSampleRows& rows);
    virtual bool IsEnabled();
    virtual bool AcceptsColumn(const QString& columnName);

    QString Match(const QString& columnName, int column, const TSampleRows& rows);
    // The parser's format names; empty without a parser.
    QStringList GetFormatNames();

protected:
    TDateFormatParser* Parser;
};
