#pragma once
#include <QString>

#include "framework/ui/UDataConvertView.h"

class TXmlExportUIPackage;

// The XML settings of a destination page. A name whose edit the page lacks
// is kept as a text of the view.
class TXmlExportView : public TDataConvertView {
    QUORLANE_CLASS(TXmlExportView)
public:
    explicit TXmlExportView(TXmlExportUIPackage& package);

    bool Validate() override;
    QString GetNodeType() const;
    // An unknown type only shows a message; the choice stays.
    void SetNodeType(const QString& type);
    QString GetRootName() const;
    void SetRootName(const QString& name);
    QString GetRecordName() const;
    void SetRecordName(const QString& name);

private:
    TXmlExportUIPackage& FPackage;
    QString FRootName, FRecordName;
};
