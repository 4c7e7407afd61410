#include "formats/txt/UTxtRecordBuilder.h"

#include "framework/dates/UDateFormatDetector.h"
#include "formats/txt/UDelimitedRules.h"
#include "formats/txt/ULineTextParser.h"

void TTxtRecordBuilder::Rewind() {
    FRecordCount = 0;
    FBracketChars.clear();
}

bool TTxtRecordBuilder::IsWebLogTimeStamp(const QString& text, const TDateFormatDetector& detector) {
    return detector.Detect(text) == QLatin1String("dd/mon/yyyy:hh24:mi:ss TZR");
}

bool TTxtRecordBuilder::IsWebLogTimeStamp(const QString& text) {
    static const TDateFormatDetector detector;
    return IsWebLogTimeStamp(text, detector);
}

void TTxtRecordBuilder::CheckWebLog(const QString& record) {
    FBracketChars.clear();
    if (FQuoteChar.isNull())
        return;  // the brackets would become character 0 and end the record
    const qsizetype open = record.indexOf(u'[');
    if (open < 0)
        return;
    const qsizetype close = record.indexOf(u']', open + 1);
    if (close < 0)
        return;
    const QString inner = record.mid(open + 1, close - open - 1);
    if (!inner.isEmpty() && (FDateDetector ? IsWebLogTimeStamp(inner, *FDateDetector) : IsWebLogTimeStamp(inner)))
        FBracketChars = QStringLiteral("[]");
}

void TTxtRecordBuilder::ReplaceBrackets(QString& record) const {
    for (QChar c : FBracketChars) {
        const qsizetype i = record.indexOf(c);
        if (i >= 0)
            record[i] = FQuoteChar;
    }
}

void TTxtRecordBuilder::SplitRecord(const QString& record, QStringList& fields) {
    if (!FParser) {
        TLineTextParser::Split(record, FDelimiter, FQuoteChar, fields);
        return;
    }
    FParser->SetDelimiter(FDelimiter);
    FParser->SetQuoteChar(FQuoteChar);
    FParser->Split(record, fields);
}

namespace {

// The values a split record holds, counting the empty one that blanks after a
// last delimiter stand for ("a,   " holds two, as "a," does), which the split
// leaves out.
qsizetype ValueCount(const QString& record, const QStringList& fields, QChar delimiter, QChar quote) {
    using namespace DelimitedRules;
    if (fields.isEmpty() || delimiter == quote || BaseOf(delimiter.unicode()) != Other)
        return fields.size();
    qsizetype i = record.size();
    while (i > 0 && BaseOf(record[i - 1].unicode()) == Blank && record[i - 1] != delimiter)
        --i;
    return i < record.size() && i > 0 && record[i - 1] == delimiter ? fields.size() + 1 : fields.size();
}

// Whether the text holds nothing but line breaks: empty lines.
bool OnlyLineBreaks(const QString& text) {
    for (const QChar c : text)
        if (c != u'\r' && c != u'\n')
            return false;
    return true;
}

}  // namespace

bool TTxtRecordBuilder::Next(TTxtLineSource& source, QStringList& fields) {
    // fields keeps its strings until the record is split into them (their
    // buffers are reused).
    FRecordError.clear();
    QString record;
    TQuoteScan scan(FDelimiter, FQuoteChar);
    // Only a quote character changes whether the scan is inside quotes: text
    // without one is fed to it when a later line holds one.
    qsizetype scanned = 0;
    int lines = 0;
    bool split = false;
    bool open = false;
    QString lineBreak;  // of the line before
    while (source.HasNextLine()) {
        const QString line = source.NextLine();
        if (lines > 0)
            record += lineBreak;
        record += line;
        lineBreak = source.LineBreak();
        ++lines;
        split = false;
        if (FRecordCount == 0 && lines == 1)
            CheckWebLog(record);
        if (!FBracketChars.isEmpty()) {
            ReplaceBrackets(record);
            open = FMultiLine && record.count(FQuoteChar) % 2 != 0;
        } else {
            if (!FQuoteChar.isNull() && line.contains(FQuoteChar)) {
                scan.Feed(QStringView(record).mid(scanned));
                scanned = record.size();
            }
            open = scan.InQuotes();
        }
        // A quoted value runs on over the line break in either mode; split
        // once it closed.
        if (open && source.HasNextLine())
            continue;
        SplitRecord(record, fields);
        split = true;
        if (open || (!FMultiLine && lines > 1))
            break;
        // A record short of its columns takes the next line, as does an empty
        // line (no record, as Python's csv reads it); a line of blanks alone is
        // a record of its own.
        if (FMultiLine && source.HasNextLine() &&
            (fields.isEmpty() ? OnlyLineBreaks(record)
                              : ValueCount(record, fields, FDelimiter, FQuoteChar) < FColumnCount))
            continue;
        while (fields.size() < FColumnCount)
            fields << QString();
        ++FRecordCount;
        return true;
    }
    if (lines == 0) {
        fields.clear();
        return false;
    }
    if (!split)
        SplitRecord(record, fields);
    if (open)
        FRecordError = QStringLiteral("A quoted value of the record does not end: its quote is not closed.");
    else if (!FMultiLine && lines > 1)
        FRecordError = QStringLiteral(
            "A quoted value of the record holds a line break, and the file is read one "
            "record per line.");
    if (!FRecordError.isEmpty())
        ++FRecordCount;
    return true;
}
