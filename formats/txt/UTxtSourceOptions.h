#pragma once
#include <memory>

#include "framework/model/UFileSourceOptions.h"
#include "formats/txt/UTxtFileChoiceOptions.h"
#include "formats/txt/UTxtParseOptions.h"

class TTxtReader;

// The source options of delimited text (Txt, Csv, Tsv and their sets): the
// file of a one-to-one conversion, how the file is read, and the TTxtReader
// they configure.
//
// Two-phase like every source options object: the creator calls
// AfterConstruction(), which makes the reader.
class TTxtSourceOptions : public TFileSourceOptions {
    QUORLANE_CLASS(TTxtSourceOptions)
public:
    TTxtSourceOptions();
    ~TTxtSourceOptions() override;

    TTxtFileChoiceOptions& FileChoice() const { return *FFileChoice; }
    TTxtParseOptions& Parse() const { return *FParse; }
    TTxtReader* TxtReader() const;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    void CreateDataReader() override;
    TDataReader* ApplyToReader() override;
    QString GetSourceText() const override;
    // One-to-one: the file chosen on the page; otherwise the file the source
    // set gave these options.
    QString GetFileName() const override;
    void SetFileName(const QString& text) override;
    QString DownloadedData() const override { return QStringLiteral("text"); }
    // An encoding name the reader does not know.
    void CheckValuesBeforeDownload(const QString& sessionFile) const override;
    // Whether the file's first record holds the column names.
    bool GetHeader() const { return FParse->Header; }
    // Without a header the "names" are the first record's values: columns are
    // chosen by their place.
    bool UseColumnNames() const override { return GetHeader(); }

private:
    bool IsOneToOne() const { return SetType == QStringLiteral("SetType1To1"); }

    std::unique_ptr<TTxtFileChoiceOptions> FFileChoice;
    std::unique_ptr<TTxtParseOptions> FParse;
};
