#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"
#include "formats/txt/UDelimitedRules.h"

// Delimiter and quote texts as session files and pages hold them.
// "TAB" is the tab, "WHITESPACE" the blank, else the first character; empty gives 0.
QChar DelimiterTextToChar(const QString& text);
QString DelimiterCharToText(QChar c);
// The first character; empty gives 0 (no quoting).
QChar QuoteTextToChar(const QString& text);

// Splits one record text into values by the rules of UDelimitedRules.h.
//
// Blanks and control characters other than the tab are skipped before a value.
// A value that starts with the quote character runs to the next quote character
// that is not doubled (a doubled one stands for one); without a closing one it
// runs to the end. Any other value runs up to the delimiter or a control
// character other than tab, LF, CR and 0 (a character 0 is data). Text after a
// closing quote and before the delimiter is a value of its own; a record ending
// in the delimiter ends with an empty value. Every value is kept: a record may
// have more values than the file has columns.
// Follows a record text piece by piece as Split reads it, to tell whether it
// ends inside a quoted value (a quote inside an unquoted value is data).
class TQuoteScan {
public:
    TQuoteScan(QChar delimiter, QChar quoteChar) : FDelimiter(delimiter.unicode()), FQuote(quoteChar.unicode()) {}
    void Feed(QStringView text);
    bool InQuotes() const { return FState == DelimitedRules::Quoted; }

private:
    char16_t FDelimiter;
    char16_t FQuote;
    DelimitedRules::State FState = DelimitedRules::Start;
};

class TLineTextParser : public TObject {
    QUORLANE_CLASS(TLineTextParser)
public:
    void SetText(const QString& text) { FText = text; }
    void SetDelimiter(QChar delimiter) { FDelimiter = delimiter; }
    void SetQuoteChar(QChar quoteChar) { FQuoteChar = quoteChar; }
    void Parse();
    void AssignTo(QStringList& list) const { list = Items(); }

    const QStringList& Items() const { return FItems; }
    const QString& Text() const { return FText; }
    QChar Delimiter() const { return FDelimiter; }
    QChar QuoteChar() const { return FQuoteChar; }

    // Splits text into values with this parser's delimiter and quote character.
    void Split(const QString& text, QStringList& values) const { Split(text, FDelimiter, FQuoteChar, values); }
    // Splits text into values in one call.
    static void Split(const QString& text, QChar delimiter, QChar quoteChar, QStringList& values);

private:
    QStringList FItems;
    QString FText;
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
};
