#pragma once
#include <QChar>
#include <QString>

#include "framework/model/UDataConvertModel.h"
#include "framework/text/ULineTextParser.h"

class TTxtReader;

// How a delimited text file is read: encoding, first line, delimiter, quote
// character, header, multi-line records and column count.
class TTxtParseOptions : public TDataConvertModel {
    QUORLANE_CLASS(TTxtParseOptions)
public:
    QString FileName;  // not written; read from SourceFile or DataFile
    QString EncodingName = QStringLiteral("Auto Detect");
    int StartRow = 1;
    QChar Delimiter;
    QChar QuoteChar;
    bool Header = false;
    bool MultiLine = false;
    int ColumnCount = 0;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    // Checks the file (missing or empty raises) and hands the settings to the reader.
    void ApplyToReader(TTxtReader& reader) const;
};

// The source file of a one-to-one conversion.
class TTxtFileChoiceOptions : public TDataConvertModel {
    QUORLANE_CLASS(TTxtFileChoiceOptions)
public:
    QString SourceFile;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};
