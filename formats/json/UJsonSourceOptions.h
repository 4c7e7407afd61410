#pragma once
#include "framework/model/UFileSourceOptions.h"

class TJsonReader;

// The source options of a JSON file (and of a set of JSON files): the data
// item that holds the records, the sublevel, the record-on path and the array
// mode, saved as "DataItem", "Sublevel", "RecordOn" and "ArrayDataMode".
//
// Two-phase: AfterConstruction() creates the JSON reader.
class TJsonSourceOptions : public TKeyedOptions<TJsonSourceOptions, TFileSourceOptions, TKeyChain::BaseFirst> {
    QUORLANE_CLASS(TJsonSourceOptions)
public:
    static const TOptionKeys<TJsonSourceOptions>& KeyTable();
    QString DataItem;
    int Sublevel = 1;
    QString RecordOn;
    QString ArrayDataMode = QStringLiteral("Use First Item");

    // Stores the path; unless it is empty, "{}" or "[]", the record name it
    // gives becomes the item name.
    void SetDataItem(const QString& path);
    TJsonReader* JsonReader() const;

    void CreateDataReader() override;
    TDataReader* ApplyToReader() override;
    QString DownloadedData() const override { return QStringLiteral("JSON"); }

    // The record name of a data item path: its last "|" segment less its "^"
    // indexes, a plural made singular ("orders" -> "order", "Categories" ->
    // "category").
    static QString RecordNameFromPath(const QString& path);
};
