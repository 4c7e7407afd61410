#pragma once
#include <functional>

#include "framework/dates/UDateFormatMatcher.h"

// The matcher of file destinations: works with the parser that its owner hands
// out (the table structure's) and accepts every column.
class TFileDateFormatMatcher : public TDateFormatMatcher {
    QUORLANE_CLASS(TFileDateFormatMatcher)
public:
    using TParserFunc = std::function<TDateFormatParser*()>;
    explicit TFileDateFormatMatcher(TParserFunc parser) : ParserOf(std::move(parser)) {}

    TDateFormatParser* GetParser() override;
    // The detected format of the column's last non-empty value, unless it is
    // none, a spreadsheet serial, or a six-digit shape ("yyyymm", "yymmdd")
    // that numbers share; then the empty text.
    QString DetectColumn(int column, const TSampleRows& rows) override;
    bool IsEnabled() override { return true; }
    bool AcceptsColumn(const QString&) override { return true; }

    // Whether a detected format makes a date column (shared with the table structure).
    static bool IsAcceptedDateFormat(const QString& format);
    // What DetectColumn gives, with the parser given: the one guess of a
    // column's date format from the sample, for the window's field map and
    // for a run whose fields name none.
    static QString ColumnFormat(TDateFormatParser* parser, const TSampleRows& rows, int column);

private:
    TParserFunc ParserOf;
};
