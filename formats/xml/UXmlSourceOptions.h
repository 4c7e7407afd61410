#pragma once
#include "framework/model/UFileSourceOptions.h"

class TXmlReader;

// The source options of an XML file: the record element's path (DataItem,
// segments "<name>" joined by "|", the first the root), how many levels below
// a record become columns (Sublevel) and the repeating path inside a record
// (RecordOn). Session keys DataItem, Sublevel, RecordOn; the older RecordTag
// is read when DataItem is empty. Without either, the records are those the
// source page proposes for the file (logged), or the run fails naming the key.
//
// Two-phase: AfterConstruction() creates the XML reader.
class TXmlSourceOptions : public TKeyedOptions<TXmlSourceOptions, TFileSourceOptions, TKeyChain::BaseFirst> {
    QUORLANE_CLASS(TXmlSourceOptions)
public:
    static const TOptionKeys<TXmlSourceOptions>& KeyTable();
    const QString& DataItem() const { return FDataItem; }
    // Stores the path; a non-empty one also names the item.
    void SetDataItem(const QString& path);
    int Sublevel = 1;
    QString RecordOn;

    TXmlReader* XmlReader() const;
    void CreateDataReader() override;
    TDataReader* ApplyToReader() override;
    QString DownloadedData() const override { return QStringLiteral("XML"); }
    // A name without "^" is also looked up with "^1"; one with "^" by its part before it.
    int IndexOfColumn(const QString& name) const override;

    // The name of the record container: the second-to-last segment of the
    // path, or the only one, without its angle brackets.
    static QString ItemNameFromDataItem(const QString& path);

private:
    // For a session without DataItem, the path the source page proposes (the
    // element whose repeated children are the records, or the one element
    // with values of its own; TXmlDocShape::ProposedPath), logged; raises
    // naming the missing key when the file offers no single choice.
    QString ProposedDataItem(TXmlReader& reader) const;

    QString FDataItem;
};
