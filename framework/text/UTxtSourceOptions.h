#pragma once
#include <memory>

#include "framework/model/UFileSourceOptions.h"
#include "framework/text/UTxtParseOptions.h"

class TTxtReader;

// The options of a delimited-text source (Txt, Csv, Tsv and their sets): the
// file of a one-to-one conversion and how the file is read.
class TTxtSourceOptions : public TFileSourceOptions {
    QUORLANE_CLASS(TTxtSourceOptions)
public:
    TTxtSourceOptions();
    ~TTxtSourceOptions() override;

    TTxtFileChoiceOptions& FileChoice() const { return *FFileChoice; }
    TTxtParseOptions& Parse() const { return *FParse; }
    TTxtReader* TxtReader() const;
    bool GetHeader() const { return FParse->Header; }

    void CreateDataReader() override;
    TDataReader* ApplyToReader() override;
    QString GetFileName() const override;
    void SetFileName(const QString& text) override;
    QString GetSourceText() const override;
    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;

private:
    bool IsOneToOne() const { return SetType == QLatin1String("SetType1To1"); }

    std::unique_ptr<TTxtFileChoiceOptions> FFileChoice;
    std::unique_ptr<TTxtParseOptions> FParse;
};
