#pragma once
#include "framework/model/UFileSourceOptions.h"

class TIniReader;

// The source options of an INI or properties file: the file and the section
// read as the one record (key DataSection; empty or "Default" for a file
// without sections; "[]" for the section with an empty name). A section other
// than "Default" and "[]" names the source item.
//
// Two-phase: AfterConstruction() creates the INI reader.
class TIniSourceOptions : public TKeyedOptions<TIniSourceOptions, TFileSourceOptions, TKeyChain::BaseFirst> {
    QUORLANE_CLASS(TIniSourceOptions)
public:
    static const TOptionKeys<TIniSourceOptions>& KeyTable();
    const QString& DataSection() const { return FDataSection; }
    // Stores the section; a non-empty name other than "Default" and "[]" also
    // becomes the item name.
    void SetDataSection(const QString& section);
    TIniReader* IniReader() const;

    void CreateDataReader() override;
    TDataReader* ApplyToReader() override;
    QString DownloadedData() const override { return QStringLiteral("INI"); }
    bool UseColumnNames() const override { return true; }
    QString GetSourceText() const override;

private:
    QString FDataSection;
};
