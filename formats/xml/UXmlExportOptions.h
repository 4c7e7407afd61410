#pragma once
#include <QString>

#include "framework/model/UFileExportOptions.h"

class TXmlWriter;

// The export settings of an XML destination: root and record element names
// and whether fields become child elements or attributes.
class TXmlExportOptions : public TKeyedOptions<TXmlExportOptions, TFileExportOptions> {
    QUORLANE_CLASS(TXmlExportOptions)
public:
    static const TOptionKeys<TXmlExportOptions>& KeyTable();
    QString RootName;
    QString RecordName;
    QString FieldNodeType;  // "Child Element" or "Attribute"

    void Assign(const TFileExportOptions& other) override;
    void CreateWriter() override;
    void ApplyToWriter() override;
    // Root and record names from a source item name: "Categories" gives
    // Categories/category, "City" gives Cities/City, "PERSON" PERSONS/PERSON.
    void SetItemName(const QString& name) override;
    QString GetDefaultExt() const override { return QStringLiteral("xml"); }
    bool NeedRefreshAfterNTo1First() const override { return true; }

    TXmlWriter* XmlWriter() const;
};
