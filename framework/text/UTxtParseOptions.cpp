/*
 * Carries the settings for reading a delimited text file from the session file to the TTxtReader.
 * Saving turns the delimiter and quote characters into texts, and loading turns them back, trying
 * a legacy key without the "Source" prefix where the current one gives an empty or default value.
 * ApplyToReader() then passes the loaded values on and leaves this object unchanged.
 */
#include "framework/text/UTxtParseOptions.h"

#include "framework/core/UBlockTextReader.h"
#include "framework/model/USessionValues.h"
#include "framework/text/ULineTextParser.h"
#include "framework/text/UTxtReader.h"

namespace {
QString S(const char* text) { return QString::fromLatin1(text); }
// Both the default for an absent key and a value that can be saved, so the text must stay the same
// for existing session files.
const QString kAutoDetect = QStringLiteral("Auto Detect");
}  // namespace

void TTxtParseOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteString(section, S("SourceEncodingName"), EncodingName);
    w.WriteInteger(section, S("TxtStartRow"), StartRow);
    // Character 0 ("none") is written as the empty value, which reads back as 0.
    w.WriteString(section, S("SourceDelimiter"), Delimiter.isNull() ? QString() : DelimiterCharToText(Delimiter));
    w.WriteString(section, S("SourceQuotedBy"), QuoteChar.isNull() ? QString() : QString(QuoteChar));
    w.WriteBoolText(section, S("SourceHeader"), Header);
    w.WriteBoolText(section, S("SourceMultiLine"), MultiLine);
    w.WriteInteger(section, S("SourceColumnCount"), ColumnCount);
}

void TTxtParseOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    // SaveToFile() does not write this key; TTxtFileChoiceOptions does, and the name is read here
    // so that ApplyToReader() has a file to open.
    FileName = r.ReadString(section, S("SourceFile"));
    if (FileName.isEmpty())
        FileName = r.ReadString(section, S("DataFile"));
    EncodingName = r.ReadString(section, S("SourceEncodingName"), kAutoDetect);
    // "Auto Detect" may mean that the current key is absent, so the legacy key is asked before
    // detection is settled on.
    if (EncodingName == kAutoDetect)
        EncodingName = r.ReadString(section, S("EncodingName"), kAutoDetect);
    StartRow = r.ReadInteger(section, S("TxtStartRow"), 1);
    QString delimiter = r.ReadString(section, S("SourceDelimiter"));
    if (delimiter.isEmpty())
        delimiter = r.ReadString(section, S("Delimiter"));
    // Undoes DelimiterCharToText() from SaveToFile(): the two must agree on every text, or a saved
    // delimiter comes back as another.
    Delimiter = DelimiterTextToChar(delimiter);
    QString quote = r.ReadString(section, S("SourceQuotedBy"));
    if (quote.isEmpty())
        quote = r.ReadString(section, S("QuotedBy"));
    QuoteChar = QuoteTextToChar(quote);
    Header = r.ReadBool(section, S("SourceHeader"), false);
    if (!Header)
        Header = r.ReadBool(section, S("Header"), false);
    MultiLine = r.ReadBool(section, S("SourceMultiLine"), false);
    if (!MultiLine)
        MultiLine = r.ReadBool(section, S("MultiLine"), false);
    ColumnCount = r.ReadInteger(section, S("SourceColumnCount"), 0, 0, MaxColumnCount);
    // Zero counts as not set here, so the legacy key gets its turn; with neither key present the
    // count stays 0.
    if (ColumnCount == 0)
        ColumnCount = r.ReadInteger(section, S("ColumnCount"), 0, 0, MaxColumnCount);
    // Records are padded to this count: a count no text file has is refused.
    if (ColumnCount < 0 || ColumnCount > MaxColumnCount)
        throw Exception(S("SourceColumnCount ") + QString::number(ColumnCount) + S(" is not between 0 and ") +
                        QString::number(MaxColumnCount) + S(", the columns a text source may have."));
}

// FileName is left out: two objects with different files but the same parse settings are equal.
bool TTxtParseOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TTxtParseOptions>(other);
    return EncodingName == o.EncodingName && StartRow == o.StartRow && Delimiter == o.Delimiter &&
           QuoteChar == o.QuoteChar && Header == o.Header && MultiLine == o.MultiLine && ColumnCount == o.ColumnCount;
}

void TTxtParseOptions::ApplyToReader(TTxtReader& reader) const {
    // Comes first, so a missing or empty file raises before any setting reaches the reader.
    reader.InitFile(FileName);
    reader.SetEncodingName(EncodingName);
    reader.SetStartRow(StartRow);
    reader.SetMultiLine(MultiLine);
    reader.SetDelimiter(Delimiter);
    reader.SetQuoteChar(QuoteChar);
    reader.SetHeader(Header);
    reader.SetColumnCount(ColumnCount);
    // A conversion streams the file in blocks: memory stays the same whatever
    // the file's size, and no pass copies the whole file.
    reader.SetBufferSizes(TBlockTextReader::kBlockSize, TBlockTextReader::kBlockSize);
}
