#include "framework/text/UTxtWriter.h"

#include "framework/core/UDBUtil.h"
#include "framework/core/UException.h"

void TTxtWriter::SetDelimiter(const QString& delimiter) {
    if (delimiter == QLatin1String("TAB"))
        FDelimiter = QStringLiteral("\t");
    else if (delimiter == QLatin1String("WHITESPACE"))
        FDelimiter = QStringLiteral(" ");
    else
        FDelimiter = delimiter;
}

QString TTxtWriter::QuoteText(QString text, bool replaceLineBreaks) const {
    if (!FQuote.isEmpty())
        text.replace(FQuote, FQuote + FQuote);
    if (replaceLineBreaks) {
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.remove(QLatin1Char('\n'));
    }
    return FQuote + text + FQuote;
}

void TTxtWriter::BeforeWork() {
    OpenFile();
    if (FHeader)
        WriteHeader();
}

void TTxtWriter::WriteHeader() {
    QStringList names;
    names.reserve(FColumnNames.size());
    for (const QString& name : FColumnNames)
        names.append(QuoteText(name, false));
    QString line = names.join(FDelimiter);
    if (FTrailing && !names.isEmpty())
        line += FDelimiter;
    WriteText(line + QStringLiteral("\r\n"));
}

void TTxtWriter::BeginRow() { FValues.clear(); }

void TTxtWriter::SetValue(int columnIndex, const QString& value) {
    if (columnIndex < 0)
        throw Exception(QStringLiteral("Invalid column index ") + QString::number(columnIndex));
    while (FValues.size() <= columnIndex)
        FValues.append(QString());
    if (!FQuoteNumbers && IsNumericFieldType(SourceFieldType(columnIndex)))
        FValues[columnIndex] = value;
    else
        FValues[columnIndex] = QuoteText(value, FReplaceCRLF);
}

QString TTxtWriter::Line() const {
    QStringList values = FValues;
    while (values.size() < FColumnNames.size())
        values.append(QString());
    QString line = values.join(FDelimiter);
    if (FTrailing && !values.isEmpty())
        line += FDelimiter;
    return line;
}

void TTxtWriter::Write() { WriteText(Line() + QStringLiteral("\r\n")); }
