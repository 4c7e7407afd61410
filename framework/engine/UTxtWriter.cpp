/*
 * Builds each record in memory and passes it on as one finished line. BeforeWork checks the
 * settings, opens the file and writes the header; after it, each record takes BeginRow, any number
 * of SetValue calls and Write. SetValue stores the values already quoted, so AppendLine only has
 * to join them with delimiters. The value strings and the line buffer are shared by all records to
 * save allocations, and FValueCount tells which strings belong to the current one.
 */
#include "framework/engine/UTxtWriter.h"

#include <algorithm>
#include <initializer_list>

#include "framework/core/UDBUtil.h"
#include "common/src/base/UException.h"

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
    // A CR LF pair becomes a single blank: with the quote ' the text a'b CR LF c ends up as 'a''b
    // c'.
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

namespace {

// Sets out to the pieces joined, with a single resize (its buffer is reused).
void AssignJoined(QString& out, std::initializer_list<QStringView> pieces) {
    qsizetype size = 0;
    for (QStringView piece : pieces)
        size += piece.size();
    // The pieces must not view out itself, because it is resized before they are copied.
    out.resize(size);
    QChar* d = out.data();
    for (QStringView piece : pieces)
        d = std::copy(piece.begin(), piece.end(), d);
}

}  // namespace

void TTxtWriter::SetQuoted(QString& out, QStringView text, bool replaceLineBreaks) const {
    const bool quoting = !FQuote.isEmpty();
    const QChar quote = quoting ? FQuote.front() : QChar();
    // Only the first character of the quote text is looked for. With a longer quote text a hit may
    // be a false alarm, which costs time but no correctness, as QuoteText searches for the whole
    // text.
    for (QChar c : text) {
        if ((quoting && c == quote) || (replaceLineBreaks && (c == u'\r' || c == u'\n'))) {
            out = QuoteText(text.toString(), replaceLineBreaks);
            return;
        }
    }
    AssignJoined(out, {FQuote, text, FQuote});
}

void TTxtWriter::BeforeWork() {
    if (FDelimiter.isEmpty())
        throw Exception(QStringLiteral("The delimiter of \"") + FExpandedFileName +
                        QStringLiteral("\" is empty: the values would run together."));
    // Checked before OpenFile, so a refused header name raises before the file is opened.
    if (FQuote.isEmpty() && FHeader)
        for (const QString& name : std::as_const(FColumnNames))
            if (HoldsDelimiterOrBreak(name))
                throw Exception(QStringLiteral("The column name \"") + name +
                                QStringLiteral("\" holds the delimiter or a line break, and no quote character is set."));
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

// Resetting the count is enough: SetValue empties the strings of skipped columns as it passes
// them.
void TTxtWriter::BeginRow() { FValueCount = 0; }

void TTxtWriter::SetValue(int columnIndex, const QString& value) {
    if (columnIndex < 0)
        throw Exception(QStringLiteral("Invalid column index ") + QString::number(columnIndex));
    // If column 3 is set right after column 0, slots 1 and 2 are emptied of an earlier record's
    // text and the count becomes 4. Slot 3 is not emptied here, as it is overwritten below.
    while (FValueCount <= columnIndex) {
        if (FValueCount == FValues.size())
            FValues.append(QString());
        else if (FValueCount < columnIndex)
            FValues[FValueCount].truncate(0);  // a column left unset
        ++FValueCount;
    }
    QString& slot = FValues[columnIndex];
    const bool breaksRecord = HoldsDelimiterOrBreak(value);
    if (FQuote.isEmpty() && breaksRecord) {
        // Written raw, the value would read back as other values or records.
        FValues[columnIndex].truncate(0);
        throw Exception(QStringLiteral("The value of column ") + QString::number(columnIndex + 1) +
                        (columnIndex < FColumnNames.size() ? QStringLiteral(" [") + FColumnNames.at(columnIndex) +
                                                                 QStringLiteral("]")
                                                           : QString()) +
                        QStringLiteral(" holds the delimiter or a line break, and no quote character is set."));
    }
    // A number goes out bare only if it holds no delimiter: with the delimiter "," the value "1,5"
    // is still quoted.
    if (!FQuoteNumbers && !breaksRecord && IsNumericFieldType(SourceFieldType(columnIndex)))
        AssignJoined(slot, {value});
    else
        SetQuoted(slot, value, FReplaceCRLF);
}

bool TTxtWriter::HoldsDelimiterOrBreak(QStringView value) const {
    if (!FDelimiter.isEmpty() && value.contains(FDelimiter))
        return true;
    if (FReplaceCRLF)
        return false;  // line breaks become blanks
    return value.contains(u'\r') || value.contains(u'\n');
}

void TTxtWriter::AppendLine(QString& out) const {
    // Missing columns are filled up as empty ones: the values a and b of four columns give
    // "a,b,,", or "a,b,,," with a trailing delimiter. With neither values nor columns nothing is
    // appended.
    const qsizetype count = std::max<qsizetype>(FValueCount, FColumnNames.size());
    if (count == 0)
        return;
    const qsizetype start = out.size();
    // The size has to match exactly what is put below, since put writes through a raw pointer
    // without checking bounds.
    qsizetype size = start + (FTrailing ? count : count - 1) * FDelimiter.size();
    for (qsizetype i = 0; i < FValueCount; ++i)
        size += FValues.at(i).size();
    out.resize(size);
    QChar* d = out.data() + start;
    auto put = [&d](QStringView piece) { d = std::copy(piece.begin(), piece.end(), d); };
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            put(FDelimiter);
        if (i < FValueCount)
            put(FValues.at(i));
    }
    if (FTrailing)
        put(FDelimiter);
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
