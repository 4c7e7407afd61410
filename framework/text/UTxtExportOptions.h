#pragma once
#include <QString>

#include "framework/model/UFileExportOptions.h"

class TTxtWriter;

// The export settings of a delimited-text destination (Txt, Csv, Tsv and their
// sets) and the delimited-text writer made from them.
class TTxtExportOptions : public TFileExportOptions {
    QUORLANE_CLASS(TTxtExportOptions)
public:
    QString Delimiter;  // a character, "TAB", "WHITESPACE" or any typed text
    QString QuotedBy;   // a quote text; "None" means no quoting
    bool QuotedNumber = true;
    bool Header = false;
    bool Trailing = false;
    bool ReplaceCRLF = true;
    QString FileExt;  // not written: from FileType, else DestType up to "Set"

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    void Assign(const TFileExportOptions& other) override;
    void CreateWriter() override;
    void ApplyToWriter() override;
    QString GetDefaultExt() const override { return FileExt.isEmpty() ? QStringLiteral("txt") : FileExt; }
};
