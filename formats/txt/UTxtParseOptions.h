#pragma once
#include <QChar>
#include <QString>

#include "framework/model/UDataConvertModel.h"

class TTxtReader;

// How a delimited text source is read: encoding, first line, delimiter, quote
// character, header, records over several lines and column count.
class TTxtParseOptions : public TKeyedOptions<TTxtParseOptions, TDataConvertModel> {
    QUORLANE_CLASS(TTxtParseOptions)
public:
    // Every setting but the file, which is only read.
    static const TOptionKeys<TTxtParseOptions>& KeyTable();
    QString FileName;  // read from "SourceFile" (else "DataFile"), never written
    QString EncodingName = QStringLiteral("Auto Detect");
    int StartRow = 1;
    QChar Delimiter;  // character 0: none
    QChar QuoteChar;  // character 0: no quoting
    bool Header = false;
    bool MultiLine = false;
    int ColumnCount = 0;
    // The most columns a text source may have; a larger count raises on loading.
    static constexpr int MaxColumnCount = 1 << 20;

    // Keys "SourceEncodingName", "TxtStartRow", "SourceDelimiter",
    // "SourceQuotedBy", "SourceHeader", "SourceMultiLine", "SourceColumnCount";
    // a key that reads empty or at its default falls back to its legacy name.
    void LoadFromFile(const QString& fileName, const QString& section) override;

    // Points the reader at FileName (raises for a missing or empty file) and
    // hands it the settings.
    void ApplyToReader(TTxtReader& reader) const;
};
