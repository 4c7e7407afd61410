#pragma once
// Extension lists, the markup they carry, and the colour element.
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

#include "spreadsheet/sml/xpgPSmlBase.h"
#include "spreadsheet/package/xpgPWriteXML.h"

// ext: an extension of a later Excel version, kept whole.
class TCT_Extension : public TXPGSmlBase {
    QUORLANE_CLASS(TCT_Extension)
public:
    explicit TCT_Extension(TXPGDocBase* owner) : TXPGSmlBase(owner) {}
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    void Assign(const TCT_Extension& source);

    QString Uri;
    // Attributes beside uri, namespace declarations included (the content's prefixes).
    QList<QPair<QString, QString>> OtherAttributes;
    std::vector<std::unique_ptr<TXPGKeptElement>> Content;
};
using TCT_ExtensionXpgList = TXPGSmlList<TCT_Extension>;

class TCT_ExtensionList : public TXPGSmlBase {
    QUORLANE_CLASS(TCT_ExtensionList)
public:
    explicit TCT_ExtensionList(TXPGDocBase* owner);
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void WriteAttributes(TXpgWriteXML& writer) override { WriteKeptAttributes(writer); }
    void Clear() override;
    void Assign(const TCT_ExtensionList& source);

    std::unique_ptr<TCT_ExtensionXpgList> Ext;
};

// color, fgColor, bgColor, tabColor and the colours of rules: automatic,
// indexed, ARGB or theme colour with a tint. -1 stands for not set.
class TCT_Color : public TXPGSmlBase {
    QUORLANE_CLASS(TCT_Color)
public:
    explicit TCT_Color(TXPGDocBase* owner) : TXPGSmlBase(owner) {}
    int CountAssigned() override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void Clear() override;
    void Assign(const TCT_Color& source);

    bool Auto = false;
    int32_t Indexed = -1;
    uint32_t Rgb = 0xFFFFFFFFU;
    int32_t Theme = -1;
    double Tint = 0.0;

    enum { aAuto, aIndexed, aRgb, aTheme, aTint };
    void SetRgb(uint32_t argb) {
        Rgb = argb;
        MarkAttribute(aRgb);
    }
    bool HasRgb() const { return AttributeSet(aRgb); }
};
using TCT_ColorXpgList = TXPGSmlList<TCT_Color>;
