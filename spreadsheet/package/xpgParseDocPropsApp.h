#pragma once
#include <QIODevice>
#include <memory>

#include "spreadsheet/package/xpgPBase.h"
#include "spreadsheet/package/xpgPLists.h"
#include "spreadsheet/package/xpgPWriteXML.h"

// The extended document properties part (docProps/app.xml).
namespace xpgParseDocPropsApp {

extern const QString PropertiesNamespace;
extern const QString VTypesNamespace;

enum TST_VectorBaseType : uint8_t {
    stvbtVariant, stvbtI1, stvbtI2, stvbtI4, stvbtI8, stvbtUi1, stvbtUi2, stvbtUi4, stvbtUi8, stvbtR4, stvbtR8,
    stvbtLpstr, stvbtLpwstr, stvbtBstr, stvbtDate, stvbtFiletime, stvbtBool, stvbtCy, stvbtError, stvbtClsid, stvbtCf,
    stvbtUnset = 255
};

// One vt:variant: the simple choices, held side by side; each written when set.
class TCT_Variant : public TXPGBase {
    QUORLANE_CLASS(TCT_Variant)
public:
    explicit TCT_Variant(TXPGDocBase* owner) : TXPGBase(owner, 35, 0) {}
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    // Texts by local name (lpstr, lpwstr, bstr, cy, error, clsid), numbers (i1..ui8, int, uint),
    // doubles (r4, r8, decimal), date-times (date, filetime) and the boolean.
    QHash<QString, QString> Texts;
    QHash<QString, int64_t> Numbers;
    QHash<QString, double> Doubles;
    QHash<QString, double> DateTimes;
    bool Bool = false;
    bool BoolSet = false;
};

using TCT_VariantXpgList = TXPGBaseObjectList<TCT_Variant>;

class TCT_Vector : public TXPGBase {
    QUORLANE_CLASS(TCT_Vector)
public:
    explicit TCT_Vector(TXPGDocBase* owner) : TXPGBase(owner, 21, 2), Variant(std::make_unique<TCT_VariantXpgList>(owner)) {}
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    void CreateVariants() { Variant = std::make_unique<TCT_VariantXpgList>(Owner); }

    uint8_t BaseType = stvbtUnset;
    uint32_t Size = 0;
    std::unique_ptr<TCT_VariantXpgList> Variant;
    TLongwordXpgList I1, I2, I4, I8, Ui1, Ui2, Ui4, Ui8;
    TExtendedXpgList R4, R8;
    TStringXpgList Lpstr, Lpwstr, Bstr;
    TTDateTimeXpgList Date, Filetime;
    TBooleanXpgList Bool;
    TStringXpgList Cy, Error, Clsid;
};

// HeadingPairs, TitlesOfParts and HLinks: one vt:vector.
class TCT_VectorVariant : public TXPGBase {
    QUORLANE_CLASS(TCT_VectorVariant)
public:
    explicit TCT_VectorVariant(TXPGDocBase* owner) : TXPGBase(owner, 1, 0), Vector(owner) {}
    int CountAssigned() override { return SetCounts(0, Vector.CountAssigned(), 0); }
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override { TXPGBase::Clear(); Vector.Clear(); }
    TCT_Vector Vector;
};
using TCT_VectorLpstr = TCT_VectorVariant;

class TCT_Properties : public TXPGBase {
    QUORLANE_CLASS(TCT_Properties)
public:
    explicit TCT_Properties(TXPGDocBase* owner);
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;

    // Text, number and boolean children by element name ("Application", "Pages", "ScaleCrop", ...).
    QString Text(const QString& name) const { return FTexts.value(name); }
    void SetText(const QString& name, const QString& value) { FTexts.insert(name, value); }
    int32_t Number(const QString& name) const { return FNumbers.value(name); }
    void SetNumber(const QString& name, int32_t value) { FNumbers.insert(name, value); }
    bool Boolean(const QString& name) const { return FBools.value(name); }
    void SetBoolean(const QString& name, bool value) { FBools.insert(name, value); }

    TCT_VectorVariant HeadingPairs;
    TCT_VectorLpstr TitlesOfParts;
    TCT_VectorVariant HLinks;

private:
    QHash<QString, QString> FTexts;
    QHash<QString, int32_t> FNumbers;
    QHash<QString, bool> FBools;
};

class T__ROOT__ : public TXPGBase {
    QUORLANE_CLASS(T__ROOT__)
public:
    explicit T__ROOT__(TXPGDocBase* owner) : TXPGBase(owner, 36, 0), Properties(owner) {}
    int CountAssigned() override { return SetCounts(0, Properties.CountAssigned(), 0); }
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void Clear() override { TXPGBase::Clear(); RootAttributes.Clear(); Properties.Clear(); }
    TXPGRootAttributes RootAttributes;
    TCT_Properties Properties;
};

class TXPGDocDocPropsApp : public TXPGDocBase {
    QUORLANE_CLASS(TXPGDocDocPropsApp)
public:
    TXPGDocDocPropsApp() : Root(this), Reader(Errors, Root) {}
    TCT_Properties& GetProperties() { return Root.Properties; }
    void LoadFromStream(QIODevice& stream) { Reader.LoadFromStream(stream); }
    void SaveToStream(QIODevice& stream);
    QByteArray SaveToBytes();
    // Fills what a workbook save writes: the application, and the sheet names.
    void FillForSheets(const QStringList& sheetNames);
    T__ROOT__ Root;
    TXPGReader Reader;
};

}  // namespace xpgParseDocPropsApp
