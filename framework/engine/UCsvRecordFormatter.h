#pragma once
#include <QString>
#include <QStringList>
#include <utility>

// Formats records as delimited text: each value wrapped in the quote text, a
// quote text inside a value doubled, values joined by the delimiter, CR LF at
// the end of the line. The bad-row file and the text writer share it.
class TCsvRecordFormatter {
public:
    TCsvRecordFormatter() = default;
    TCsvRecordFormatter(QString delimiter, QString quote)
        : FDelimiter(std::move(delimiter)), FQuote(std::move(quote)) {}

    void SetDelimiter(const QString& delimiter) { FDelimiter = delimiter; }
    // Empty: values are written as they are.
    void SetQuote(const QString& quote) { FQuote = quote; }
    const QString& Delimiter() const { return FDelimiter; }
    const QString& Quote() const { return FQuote; }

    // The value with its quote texts doubled, wrapped in the quote text. With
    // replaceLineBreaks, each line break (CR LF, LF or CR) becomes one blank.
    QString QuoteText(QString text, bool replaceLineBreaks) const;
    // The quoted values, then empty values up to columnCount, joined by the
    // delimiter and ended by CR LF.
    QString FormatRecord(const QStringList& values, qsizetype columnCount = 0) const;
    // The quoted names joined by the delimiter; a delimiter after the last one
    // with trailing; CR LF at the end.
    QString FormatHeader(const QStringList& names, bool trailing = false) const;

private:
    QString FDelimiter = QStringLiteral(",");
    QString FQuote = QStringLiteral("\"");
};
