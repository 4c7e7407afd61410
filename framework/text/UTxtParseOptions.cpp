#include "framework/text/UTxtParseOptions.h"

#include "framework/model/USessionValues.h"
#include "framework/text/UTxtReader.h"

void TTxtParseOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteString(section, QStringLiteral("SourceEncodingName"), EncodingName);
    w.WriteInteger(section, QStringLiteral("TxtStartRow"), StartRow);
    w.WriteString(section, QStringLiteral("SourceDelimiter"), DelimiterCharToText(Delimiter));
    w.WriteString(section, QStringLiteral("SourceQuotedBy"), QuoteChar.isNull() ? QString() : QString(QuoteChar));
    w.WriteBoolText(section, QStringLiteral("SourceHeader"), Header);
    w.WriteBoolText(section, QStringLiteral("SourceMultiLine"), MultiLine);
    w.WriteInteger(section, QStringLiteral("SourceColumnCount"), ColumnCount);
}

void TTxtParseOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    FileName = r.ReadString(section, QStringLiteral("SourceFile"));
    if (FileName.isEmpty())
        FileName = r.ReadString(section, QStringLiteral("DataFile"));
    EncodingName = r.ReadString(section, QStringLiteral("SourceEncodingName"), QStringLiteral("Auto Detect"));
    if (EncodingName == QLatin1String("Auto Detect"))
        EncodingName = r.ReadString(section, QStringLiteral("EncodingName"), QStringLiteral("Auto Detect"));
    StartRow = r.ReadInteger(section, QStringLiteral("TxtStartRow"), 1);
    QString delimiter = r.ReadString(section, QStringLiteral("SourceDelimiter"));
    if (delimiter.isEmpty())
        delimiter = r.ReadString(section, QStringLiteral("Delimiter"));
    Delimiter = DelimiterTextToChar(delimiter);
    QString quote = r.ReadString(section, QStringLiteral("SourceQuotedBy"));
    if (quote.isEmpty())
        quote = r.ReadString(section, QStringLiteral("QuotedBy"));
    QuoteChar = QuoteTextToChar(quote);
    Header = r.ReadBool(section, QStringLiteral("SourceHeader"), false) ||
             r.ReadBool(section, QStringLiteral("Header"), false);
    MultiLine = r.ReadBool(section, QStringLiteral("SourceMultiLine"), false) ||
                r.ReadBool(section, QStringLiteral("MultiLine"), false);
    ColumnCount = r.ReadInteger(section, QStringLiteral("SourceColumnCount"), 0);
    if (ColumnCount == 0)
        ColumnCount = r.ReadInteger(section, QStringLiteral("ColumnCount"), 0);
}

bool TTxtParseOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TTxtParseOptions>(other);
    return EncodingName == o.EncodingName && StartRow == o.StartRow && Delimiter == o.Delimiter &&
           QuoteChar == o.QuoteChar && Header == o.Header && MultiLine == o.MultiLine && ColumnCount == o.ColumnCount;
}

void TTxtParseOptions::ApplyToReader(TTxtReader& reader) const {
    reader.InitFile(FileName);
    reader.SetEncodingName(EncodingName);
    reader.SetStartRow(StartRow);
    reader.SetMultiLine(MultiLine);
    reader.SetDelimiter(Delimiter);
    reader.SetQuoteChar(QuoteChar);
    reader.SetHeader(Header);
    reader.SetColumnCount(ColumnCount);
}

void TTxtFileChoiceOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter(fileName).WriteString(section, QStringLiteral("SourceFile"), SourceFile);
}

void TTxtFileChoiceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    SourceFile = r.ReadString(section, QStringLiteral("SourceFile"));
    if (SourceFile.isEmpty())
        SourceFile = r.ReadString(section, QStringLiteral("DataFile"));
}

bool TTxtFileChoiceOptions::Equals(const TDataConvertModel& other) const {
    return SourceFile == ModelCast<TTxtFileChoiceOptions>(other).SourceFile;
}
