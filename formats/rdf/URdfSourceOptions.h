#pragma once
#include "framework/model/UFileSourceOptions.h"

class TRdfReader;

// The source options of an RDF file: the file, the data mode ("S-P-O" or
// "Relational"; key RdfDataMode; any name but "S-P-O" reads as Relational)
// and the class type that filters the subjects in Relational mode (key
// RdfClassType), whose short name then names the source item.
//
// Two-phase: AfterConstruction() creates the RDF reader.
class TRdfSourceOptions : public TKeyedOptions<TRdfSourceOptions, TFileSourceOptions, TKeyChain::BaseFirst> {
    QUORLANE_CLASS(TRdfSourceOptions)
public:
    static const TOptionKeys<TRdfSourceOptions>& KeyTable();
    QString RdfDataMode;

    const QString& RdfClassType() const { return FRdfClassType; }
    void SetClassType(const QString& classType);
    TRdfReader* RdfReader() const;

    void CreateDataReader() override;
    TDataReader* ApplyToReader() override;
    QString DownloadedData() const override { return QStringLiteral("RDF"); }
    bool UseColumnNames() const override { return true; }
    QString GetSourceText() const override;

private:
    bool IsRelational() const;

    QString FRdfClassType;
};
