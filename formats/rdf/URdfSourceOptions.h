#pragma once
#include "framework/model/UFileSourceOptions.h"

class TRdfReader;

// The source options of an RDF file: the file, the data mode ("S-P-O" or
// "Relational"; key RdfDataMode) and the class type that filters the
// subjects in Relational mode (key RdfClassType), whose short name then
// names the source item.
//
// Two-phase: AfterConstruction() creates the RDF reader.
class TRdfSourceOptions : public TFileSourceOptions {
    QUORLANE_CLASS(TRdfSourceOptions)
public:
    QString RdfDataMode;

    const QString& RdfClassType() const { return FRdfClassType; }
    void SetClassType(const QString& classType);
    TRdfReader* RdfReader() const;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    void CreateDataReader() override;
    TDataReader* ApplyToReader() override;
    bool UseColumnNames() const override { return true; }
    QString GetSourceText() const override;

private:
    bool IsRelational() const { return RdfDataMode == QLatin1String("Relational"); }

    QString FRdfClassType;
};
