/*
 * Loads the settings for reading a delimited text source from a session section and hands them to
 * a reader. Most go through the key table, whose read functions try the current key and then the
 * legacy one; the file name is read apart from it, because it must not be written back. Loading
 * ends with a range check on the column count, and ApplyToReader then passes the loaded values on
 * without changing them.
 */
#include "formats/txt/UTxtParseOptions.h"

#include "framework/core/UBlockTextReader.h"
#include "framework/model/USessionValues.h"
#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UTxtReader.h"

namespace {
// Serves both as the default and as the mark that sends the read on to the legacy key, so it has
// to match the initial value of EncodingName in the header.
const QString kAutoDetect = QStringLiteral("Auto Detect");

// Each key falls back to its legacy name (without "Source") when it reads
// empty or at its default. Character 0 ("none") is written as the empty value.
}  // namespace

const TOptionKeys<TTxtParseOptions>& TTxtParseOptions::KeyTable() {
    using T = TTxtParseOptions;
    auto character = [](const char* key, const char* legacy, QChar T::*member, QString (*toText)(QChar),
                        QChar (*toChar)(const QString&)) {
        const QString name = S(key);
        const QString old = S(legacy);
        return CustomKey<T>(
            name, TKeyForm::Text,
            [name, member, toText](const T& o, TSessionWriter& w, const QString& s) {
                // Character 0 is tested before toText is called: the quote's toText would turn it
                // into a text of one null character, not an empty one.
                w.WriteString(s, name, (o.*member).isNull() ? QString() : toText(o.*member));
            },
            [name, old, member, toChar](T& o, const TSessionReader& r, const QString& s) {
                QString text = r.ReadString(s, name);
                if (text.isEmpty())
                    text = r.ReadString(s, old);
                // toChar also gets the empty text when neither key holds a value, so it decides
                // what a missing setting becomes.
                o.*member = toChar(text);
            },
            [member](const T& a, const T& b) { return a.*member == b.*member; });
    };
    auto flag = [](const char* key, const char* legacy, bool T::*member) {
        const QString name = S(key);
        const QString old = S(legacy);
        return BoolKey(name, member, false, TKeyForm::BoolText)
            .ReadBy([name, old, member](T& o, const TSessionReader& r, const QString& s) {
                // As the default is false, the flag ends up true when either key reads true.
                o.*member = r.ReadBool(s, name, false);
                if (!(o.*member))
                    o.*member = r.ReadBool(s, old, false);
            });
    };
    static const TOptionKeys<T> keys = {
        TextKey(S("SourceEncodingName"), &T::EncodingName, kAutoDetect)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) {
                o.EncodingName = r.ReadString(s, S("SourceEncodingName"), kAutoDetect);
                if (o.EncodingName == kAutoDetect)
                    o.EncodingName = r.ReadString(s, S("EncodingName"), kAutoDetect);
            }),
        IntegerKey(S("TxtStartRow"), &T::StartRow, 1),
        character("SourceDelimiter", "Delimiter", &T::Delimiter, DelimiterCharToText, DelimiterTextToChar),
        character(
            "SourceQuotedBy", "QuotedBy", &T::QuoteChar, [](QChar c) { return QString(c); }, QuoteTextToChar),
        flag("SourceHeader", "Header", &T::Header),
        flag("SourceMultiLine", "MultiLine", &T::MultiLine),
        IntegerKey(S("SourceColumnCount"), &T::ColumnCount, 0, 0, T::MaxColumnCount)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) {
                o.ColumnCount = r.ReadInteger(s, S("SourceColumnCount"), 0, 0, T::MaxColumnCount);
                // A count of 0 stands for none given, so any other count under the current key
                // keeps the legacy one from being read.
                if (o.ColumnCount == 0)
                    o.ColumnCount = r.ReadInteger(s, S("ColumnCount"), 0, 0, T::MaxColumnCount);
            }),
    };
    return keys;
}

void TTxtParseOptions::LoadFromFile(const QString& fileName, const QString& section) {
    {
        // The inner block ends this session reader before the base class is given the same file.
        const TSessionReader r(fileName);
        FileName = r.ReadString(section, S("SourceFile"));
        if (FileName.isEmpty())
            FileName = r.ReadString(section, S("DataFile"));
    }
    // Fills ColumnCount, so it must come before the check below. The limit itself passes: 1048576
    // is accepted, 1048577 raises. By then the other settings are already loaded, so the object
    // does not keep its old values after a raise.
    TKeyedOptions::LoadFromFile(fileName, section);
    // Records are padded to this count: a count no text file has is refused.
    if (ColumnCount < 0 || ColumnCount > MaxColumnCount)
        throw Exception(S("SourceColumnCount ") + QString::number(ColumnCount) + S(" is not between 0 and ") +
                        QString::number(MaxColumnCount) + S(", the columns a text source may have."));
}

void TTxtParseOptions::ApplyToReader(TTxtReader& reader) const {
    // Comes first so that a missing or empty file raises before any setting is handed over. Open
    // is not called here; that is left to the caller, once the settings are in place.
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
