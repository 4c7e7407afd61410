/*
 * Builds CSV lines: QuoteText doubles the quote inside a field and wraps it, and FormatRecord and
 * FormatHeader join such fields with the delimiter and end with CR LF. Both ask it to keep line
 * breaks, so one inside a value stays in the field.
 */
#include "framework/engine/UCsvRecordFormatter.h"

#include <algorithm>

QString TCsvRecordFormatter::QuoteText(QString text, bool replaceLineBreaks) const {
    // Most values hold neither the quote nor a line break: they are only wrapped.
    if (!FQuote.isEmpty() && (FQuote.size() == 1 ? text.contains(FQuote.front()) : text.contains(FQuote)))
        text.replace(FQuote, FQuote + FQuote);
    if (replaceLineBreaks && (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))) {
        // Each line break, CR LF, LF or CR, becomes one blank.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        // CR LF has to be replaced before this, or the pair would become two blanks.
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    // Without a quote the text goes out bare, even when it holds the delimiter.
    if (FQuote.isEmpty())
        return text;
    QString quoted;
    quoted.reserve(text.size() + 2 * FQuote.size());
    quoted.append(FQuote).append(text).append(FQuote);
    return quoted;
}

QString TCsvRecordFormatter::FormatRecord(const QStringList& values, qsizetype columnCount) const {
    // Short records are filled up and long ones are not cut: two values at a columnCount of 4 give
    // "a","b",, with two empty, unquoted fields.
    const qsizetype count = std::max(values.size(), columnCount);
    QString line;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            line += FDelimiter;
        if (i < values.size())
            line += QuoteText(values[i], false);
    }
    return line + QStringLiteral("\r\n");
}

QString TCsvRecordFormatter::FormatHeader(const QStringList& names, bool trailing) const {
    QString line;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            line += FDelimiter;
        line += QuoteText(names[i], false);
    }
    // Adds an empty last field to the header when asked; an empty list of names stays a bare line
    // end.
    if (trailing && !names.isEmpty())
        line += FDelimiter;
    return line + QStringLiteral("\r\n");
}
