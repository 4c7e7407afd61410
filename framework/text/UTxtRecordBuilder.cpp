#include "framework/text/UTxtRecordBuilder.h"

#include <QRegularExpression>

#include "framework/text/ULineTextParser.h"

void TTxtRecordBuilder::Rewind() {
    FRecordCount = 0;
    FBracketChars.clear();
}

bool TTxtRecordBuilder::IsWebLogTimeStamp(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^(0[1-9]|[12][0-9]|3[01])/(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)/[0-9]{4}:"
                       "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] [+-][0-9]{4}$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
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
    if (!inner.isEmpty() && IsWebLogTimeStamp(inner))
        FBracketChars = QStringLiteral("[]");
}

void TTxtRecordBuilder::ReplaceBrackets(QString& record) const {
    for (QChar c : FBracketChars) {
        const qsizetype i = record.indexOf(c);
        if (i >= 0)
            record[i] = FQuoteChar;
    }
}

bool TTxtRecordBuilder::Next(TTxtLineSource& source, QStringList& fields) {
    fields.clear();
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
            quotes = record.count(FQuoteChar);
        } else if (!FQuoteChar.isNull()) {
            quotes += line.count(FQuoteChar);
        }
        if (FMultiLine && quotes % 2 != 0)
            continue;  // inside a quoted value: split once the quotes balance
        TLineTextParser::Split(record, FDelimiter, FQuoteChar, fields);
        split = true;
        if (FMultiLine && fields.size() < FColumnCount && source.HasNextLine())
            continue;
        while (fields.size() < FColumnCount)
            fields << QString();
        ++FRecordCount;
        return true;
    }
    if (any && !split)
        TLineTextParser::Split(record, FDelimiter, FQuoteChar, fields);
    return any;
}
