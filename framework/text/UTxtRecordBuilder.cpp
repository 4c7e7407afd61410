/*
 * Builds records from text lines and splits them into fields. Next() gathers lines until the
 * quotes balance and there are enough fields, and pads a short record. While no record has been
 * completed, CheckWebLog() decides whether square brackets act as quotes, and that choice holds
 * for later records. Rewind() must come before the text is read again, or the choice is not made
 * anew.
 */
#include "framework/text/UTxtRecordBuilder.h"

#include "framework/dates/UDateFormatDetector.h"
#include "framework/text/ULineTextParser.h"

void TTxtRecordBuilder::Rewind() {
    FRecordCount = 0;
    FBracketChars.clear();
}

bool TTxtRecordBuilder::IsWebLogTimeStamp(const QString& text, const TDateFormatDetector& detector) {
    return detector.Detect(text) == QLatin1String("dd/mon/yyyy:hh24:mi:ss TZR");
}

bool TTxtRecordBuilder::IsWebLogTimeStamp(const QString& text) {
    // Built once and shared by later calls; used when no FDateDetector is set.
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
    // For "x [abc] y" this is "abc". Brackets around anything but a web log time stamp stay
    // ordinary text.
    const QString inner = record.mid(open + 1, close - open - 1);
    if (!inner.isEmpty() && (FDateDetector ? IsWebLogTimeStamp(inner, *FDateDetector) : IsWebLogTimeStamp(inner)))
        FBracketChars = QStringLiteral("[]");
}

void TTxtRecordBuilder::ReplaceBrackets(QString& record) const {
    // Replaces the first "[" and the first "]" with the quote character, so the time stamp between
    // them is split off as one quoted value.
    for (QChar c : FBracketChars) {
        const qsizetype i = record.indexOf(c);
        if (i >= 0)
            record[i] = FQuoteChar;
    }
}

bool TTxtRecordBuilder::Next(TTxtLineSource& source, QStringList& fields) {
    // fields keeps its strings until the record is split into them (their
    // buffers are reused).
    QString record;
    qsizetype quotes = 0;
    bool any = false;
    bool split = false;
    while (source.HasNextLine()) {
        const QString line = source.NextLine();
        if (any)
            record += QStringLiteral("\r\n");
        record += line;
        any = true;
        split = false;
        if (FRecordCount == 0)
            CheckWebLog(record);
        if (!FBracketChars.isEmpty()) {
            ReplaceBrackets(record);
            // Replaced brackets add quote characters, so the whole record is counted again instead
            // of just the new line.
            quotes = record.count(FQuoteChar);
        } else if (FMultiLine && !FQuoteChar.isNull()) {
            quotes += line.count(FQuoteChar);
        }
        // For example, the line a,"b holds one quote and waits; the next line c",d makes it two,
        // and the record is split.
        if (FMultiLine && quotes % 2 != 0)
            continue;  // inside a quoted value: split once the quotes balance
        TLineTextParser::Split(record, FDelimiter, FQuoteChar, fields);
        split = true;
        // With a column count of 3, a line of two fields is joined with the next line and split
        // again. The last line has nothing to wait for and is padded instead.
        if (FMultiLine && fields.size() < FColumnCount && source.HasNextLine())
            continue;
        while (fields.size() < FColumnCount)
            fields << QString();
        ++FRecordCount;
        return true;
    }
    // Reached when the input has run out. Without a line the fields are emptied and the result is
    // false; a record still inside an open quote is split as it stands.
    if (!any)
        fields.clear();
    else if (!split)
        TLineTextParser::Split(record, FDelimiter, FQuoteChar, fields);
    return any;
}
