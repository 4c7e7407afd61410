/*
 * Writes rows as delimited text, with optional quoting, a header line and a trailing delimiter.
 * BeforeWork opens the file and writes the header; then each row goes through BeginRow, SetValue
 * for its columns and Write. The value slots and the line buffer are kept from row to row and
 * emptied by truncation, so FValueCount, not the size of FValues, tells which slots belong to the
 * current row.
 */
#include "framework/text/UTxtWriter.h"

#include <algorithm>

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
    // Most values hold neither the quote nor a line break: they are only wrapped.
    if (!FQuote.isEmpty() && (FQuote.size() == 1 ? text.contains(FQuote.front()) : text.contains(FQuote)))
        text.replace(FQuote, FQuote + FQuote);
    // CR LF becomes one space: the CR turns into the space and the LF is dropped.
    if (replaceLineBreaks && (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))) {
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.remove(QLatin1Char('\n'));
    }
    if (FQuote.isEmpty())
        return text;
    QString quoted;
    quoted.reserve(text.size() + 2 * FQuote.size());
    quoted.append(FQuote).append(text).append(FQuote);
    return quoted;
}

void TTxtWriter::AppendQuoted(QString& out, QStringView text, bool replaceLineBreaks) const {
    // Looks only for the quote's first character, a cheap test that may say yes too often for a
    // longer quote; QuoteText then does the exact one. Text without a hit is appended straight to
    // out, with no temporary string.
    const bool hasQuote = !FQuote.isEmpty() && text.contains(FQuote.front());
    const bool hasLineBreak = replaceLineBreaks && (text.contains(u'\r') || text.contains(u'\n'));
    if (hasQuote || hasLineBreak) {
        out += QuoteText(text.toString(), replaceLineBreaks);
        return;
    }
    out.append(FQuote).append(text).append(FQuote);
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

void TTxtWriter::BeginRow() { FValueCount = 0; }

void TTxtWriter::SetValue(int columnIndex, const QString& value) {
    if (columnIndex < 0)
        throw Exception(QStringLiteral("Invalid column index ") + QString::number(columnIndex));
    // Empties every slot up to the column, so a skipped column doesn't show the previous row's
    // value. After BeginRow, setting column 2 first clears slots 0, 1 and 2 and makes FValueCount
    // 3.
    while (FValueCount <= columnIndex) {
        if (FValueCount == FValues.size())
            FValues.append(QString());
        else
            FValues[FValueCount].truncate(0);
        ++FValueCount;
    }
    QString& slot = FValues[columnIndex];
    slot.truncate(0);
    if (!FQuoteNumbers && IsNumericFieldType(SourceFieldType(columnIndex)))
        slot.append(value);
    else
        AppendQuoted(slot, value, FReplaceCRLF);
}

void TTxtWriter::AppendLine(QString& out) const {
    // A short row is filled up to the header's width: with three columns, a comma and only the
    // first value "a" set, the line is "a,,", or "a,,," with the trailing delimiter.
    const qsizetype count = std::max<qsizetype>(FValueCount, FColumnNames.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            out += FDelimiter;
        if (i < FValueCount)
            out += FValues.at(i);
    }
    if (FTrailing && count > 0)
        out += FDelimiter;
}

QString TTxtWriter::Line() const {
    QString line;
    AppendLine(line);
    return line;
}

void TTxtWriter::Write() {
    FLineText.truncate(0);
    AppendLine(FLineText);
    FLineText += QStringLiteral("\r\n");
    WriteText(FLineText);
}
