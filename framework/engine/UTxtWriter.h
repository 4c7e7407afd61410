#pragma once
#include <QString>
#include <QStringList>

#include "framework/engine/UFlatFileWriter.h"

// Writes records as delimited text: one line per record ending in CR LF, values
// joined by the delimiter and wrapped in the quote text, with an optional header
// line. A quote text inside a value or a column name is doubled.
class TTxtWriter : public TFlatFileWriter {
    QUORLANE_CLASS(TTxtWriter)
public:
    TTxtWriter() = default;

    // "TAB" gives a tab, "WHITESPACE" a blank; any other text is kept.
    void SetDelimiter(const QString& delimiter);
    void SetDelimiterText(const QString& delimiter) { FDelimiter = delimiter; }
    // Empty: no quoting.
    void SetQuote(const QString& quote) { FQuote = quote; }
    void SetQuoteChar(QChar quote) { FQuote = QString(quote); }
    void SetHeader(bool header) { FHeader = header; }
    void SetTrailing(bool trailing) { FTrailing = trailing; }
    void SetQuoteNumbers(bool quoteNumbers) { FQuoteNumbers = quoteNumbers; }
    void SetReplaceCRLF(bool replace) { FReplaceCRLF = replace; }

    const QString& Delimiter() const { return FDelimiter; }
    const QString& Quote() const { return FQuote; }
    bool Header() const { return FHeader; }
    bool Trailing() const { return FTrailing; }
    bool QuoteNumbers() const { return FQuoteNumbers; }
    bool ReplaceCRLF() const { return FReplaceCRLF; }

    void BeforeWork() override;
    void BeginRow() override;
    // Values may be set in any order and beyond the column count: a record is
    // never cut to the columns. Columns left unset are written empty. Without
    // a quote text, a value holding the delimiter (or a line break that is
    // kept) raises: it could not be read back.
    void SetValue(int columnIndex, const QString& value) override;
    void Write() override;

    // The record built so far, as Write puts it out (without CR LF).
    QString Line() const;

private:
    QString QuoteText(QString text, bool replaceLineBreaks) const;
    // Sets out to the value as QuoteText gives it, reusing the buffer of out.
    void SetQuoted(QString& out, QStringView text, bool replaceLineBreaks) const;
    void AppendLine(QString& out) const;
    // Whether the value, written unquoted, would not read back as one value.
    bool HoldsDelimiterOrBreak(QStringView value) const;
    void WriteHeader();

    // The values of the record: the first FValueCount; the strings behind them
    // are kept from record to record so that their buffers are reused.
    QStringList FValues;
    qsizetype FValueCount = 0;
    QString FLineText;
    QString FDelimiter = QStringLiteral(",");
    QString FQuote;
    bool FHeader = false;
    bool FTrailing = false;
    bool FQuoteNumbers = true;
    bool FReplaceCRLF = true;
};
