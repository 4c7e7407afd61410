/*
 * Declares the object model of the extended properties part. The document owns a root and a
 * reader, and the root owns the properties object with its hashes, three vector wrappers and
 * signature. Vectors and arrays hold lists of variants, and a variant can hold an array, so values
 * may nest. Classes share one scheme: HandleElement or Read takes values in, CountAssigned records
 * what is set, the write methods put it out, and Clear restores the initial state.
 */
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

// The values are indexes into the name table used for reading and writing baseType, so a new entry
// has to be added at the same position in both. stvbtUnset lies outside the table and means that
// no attribute is written.
enum TST_VectorBaseType : uint8_t {
    stvbtVariant,
    stvbtI1,
    stvbtI2,
    stvbtI4,
    stvbtI8,
    stvbtUi1,
    stvbtUi2,
    stvbtUi4,
    stvbtUi8,
    stvbtR4,
    stvbtR8,
    stvbtLpstr,
    stvbtLpwstr,
    stvbtBstr,
    stvbtDate,
    stvbtFiletime,
    stvbtBool,
    stvbtCy,
    stvbtError,
    stvbtClsid,
    stvbtCf,
    stvbtUnset = 255
};

// vt:empty and vt:null: never assigned, so read without effect and never written.
class TCT_Empty : public TXPGBase {
    QUORLANE_CLASS(TCT_Empty)
public:
    explicit TCT_Empty(TXPGDocBase* owner) : TXPGBase(owner, 0, 0) {}
    int CountAssigned() override { return 0; }
};

class TCT_Null : public TXPGBase {
    QUORLANE_CLASS(TCT_Null)
public:
    explicit TCT_Null(TXPGDocBase* owner) : TXPGBase(owner, 0, 0) {}
    int CountAssigned() override { return 0; }
};

// vt:vstream and vt:cf: an attribute (version, format) and content held as a number.
class TCT_Vstream : public TXPGBase {
    QUORLANE_CLASS(TCT_Vstream)
public:
    explicit TCT_Vstream(TXPGDocBase* owner) : TXPGBase(owner, 0, 1) {}
    // Content sets its count only when it differs from 0, so a zero with no version counts as
    // nothing at all.
    int CountAssigned() override { return SetCounts(Version.isEmpty() ? 0 : 1, 0, Content != 0 ? 1 : 0); }
    void Clear() override {
        TXPGBase::Clear();
        Version.clear();
        Content = 0;
    }
    // Reads the element the reader stands on.
    void Read(TXPGReader& reader);
    void Write(TXpgWriteXML& writer);
    QString Version;
    int64_t Content = 0;
};

class TCT_Cf : public TXPGBase {
    QUORLANE_CLASS(TCT_Cf)
public:
    explicit TCT_Cf(TXPGDocBase* owner) : TXPGBase(owner, 0, 1) {}
    int CountAssigned() override { return SetCounts(Format.isEmpty() ? 0 : 1, 0, Content != 0 ? 1 : 0); }
    void Clear() override {
        TXPGBase::Clear();
        Format.clear();
        Content = 0;
    }
    void Read(TXPGReader& reader);
    void Write(TXpgWriteXML& writer);
    QString Format;
    int64_t Content = 0;
};
using TCT_CfXpgList = TXPGBaseObjectList<TCT_Cf>;

// DigSig: the signature blob, held as a number.
class TCT_DigSigBlob : public TXPGBase {
    QUORLANE_CLASS(TCT_DigSigBlob)
public:
    explicit TCT_DigSigBlob(TXPGDocBase* owner) : TXPGBase(owner, 1, 0) {}
    // Zero doubles as "no blob", so it counts as nothing and no blob element is written for it.
    int CountAssigned() override { return SetCounts(0, Blob != 0 ? 1 : 0, 0); }
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override {
        TXPGBase::Clear();
        Blob = 0;
    }
    int64_t Blob = 0;
};

// Declared ahead because the two types refer to each other: a variant may own an array, and an
// array owns a list of variants.
class TCT_Array;

// One vt:variant: the simple choices, held side by side; each written when set.
class TCT_Variant : public TXPGBase {
    QUORLANE_CLASS(TCT_Variant)
public:
    explicit TCT_Variant(TXPGDocBase* owner);
    ~TCT_Variant() override;
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    // Texts by local name (lpstr, lpwstr, bstr, cy, error, clsid), numbers (i1..ui8, int, uint),
    // doubles (r4, r8, decimal), date-times (date, filetime) and the boolean.
    QHash<QString, QString> Texts;
    // Keyed by element name, so an i4 and a ui4 can be present together. Values are 64-bit, which
    // lets an i8 keep its full range.
    QHash<QString, int64_t> Numbers;
    QHash<QString, double> Doubles;
    QHash<QString, double> DateTimes;
    bool Bool = false;
    // Set along with Bool when vt:bool is read. Code that sets Bool directly must set this as
    // well, or the value is neither counted nor written.
    bool BoolSet = false;
    // vt:array, made when one is read or set.
    std::unique_ptr<TCT_Array> Array;
    // Creates the array if there is none, so code that only wants to look should test Array
    // instead.
    TCT_Array& GetArray();
    TCT_Empty Empty;
    TCT_Null Null;
    TCT_Vstream Vstream;
};

using TCT_VariantXpgList = TXPGBaseObjectList<TCT_Variant>;

// vt:array: its bounds and base type, then variants and value lists.
class TCT_Array : public TXPGBase {
    QUORLANE_CLASS(TCT_Array)
public:
    explicit TCT_Array(TXPGDocBase* owner)
        : TXPGBase(owner, 17, 3), Variant(std::make_unique<TCT_VariantXpgList>(owner)) {}
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;

    int32_t LBounds = 0, UBounds = 0;
    // An index into the array's own name table, not a TST_VectorBaseType: 3 is "i4" in both, but 4
    // is "int" here. 255 means unset.
    uint8_t BaseType = 255;
    std::unique_ptr<TCT_VariantXpgList> Variant;
    // All eight lists store uint32_t, signed kinds included; the sign of the first four is
    // restored on writing.
    TLongwordXpgList I1, I2, I4, Int, Ui1, Ui2, Ui4, Uint;
    TExtendedXpgList R4, R8, Decimal;
    TStringXpgList Bstr;
    TTDateTimeXpgList Date;
    TBooleanXpgList Bool;
    TStringXpgList Error, Cy;
};

// A vt:vector: a declared base type and size, and one list per kind of item. Neither attribute is
// checked against the lists, so code that fills a vector is responsible for keeping the three in
// agreement.
class TCT_Vector : public TXPGBase {
    QUORLANE_CLASS(TCT_Vector)
public:
    explicit TCT_Vector(TXPGDocBase* owner)
        : TXPGBase(owner, 21, 2), Variant(std::make_unique<TCT_VariantXpgList>(owner)) {}
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    // Replaces the list with a new empty one and destroys the former, so a pointer taken from
    // Variant before the call must not be used after it.
    void CreateVariants() { Variant = std::make_unique<TCT_VariantXpgList>(Owner); }

    uint8_t BaseType = stvbtUnset;
    // The size as read or set. Adding items does not change it, and it is what gets written.
    uint32_t Size = 0;
    std::unique_ptr<TCT_VariantXpgList> Variant;
    TLongwordXpgList I1, I2, I4, I8, Ui1, Ui2, Ui4, Ui8;
    TExtendedXpgList R4, R8;
    TStringXpgList Lpstr, Lpwstr, Bstr;
    TTDateTimeXpgList Date, Filetime;
    TBooleanXpgList Bool;
    TStringXpgList Cy, Error, Clsid;
    // Members are initialized after the base class, so the inherited Owner can be used here
    // without going through the constructor's parameter.
    TCT_CfXpgList Cf{Owner};
};

// HeadingPairs, TitlesOfParts and HLinks: one vt:vector.
class TCT_VectorVariant : public TXPGBase {
    QUORLANE_CLASS(TCT_VectorVariant)
public:
    explicit TCT_VectorVariant(TXPGDocBase* owner) : TXPGBase(owner, 1, 0), Vector(owner) {}
    // Passes on the vector's total, which includes its attributes: a vector with a size but no
    // items still counts, and the wrapper is then written with an empty vector tag.
    int CountAssigned() override { return SetCounts(0, Vector.CountAssigned(), 0); }
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override {
        TXPGBase::Clear();
        Vector.Clear();
    }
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
    // Accepts whatever name is given, but writing looks up only the names in the member table
    // under their listed kind. A misspelled name, or a number stored as text, is kept here and not
    // written.
    void SetText(const QString& name, const QString& value) { FTexts.insert(name, value); }
    // An absent name returns 0, so the result does not tell a stored zero from a property that was
    // never set.
    int32_t Number(const QString& name) const { return FNumbers.value(name); }
    void SetNumber(const QString& name, int32_t value) { FNumbers.insert(name, value); }
    bool Boolean(const QString& name) const { return FBools.value(name); }
    // Storing false has the same effect on the saved document as not storing the name, since only
    // true is written.
    void SetBoolean(const QString& name, bool value) { FBools.insert(name, value); }

    TCT_VectorVariant HeadingPairs;
    TCT_VectorLpstr TitlesOfParts;
    TCT_VectorVariant HLinks;
    TCT_DigSigBlob DigSig;

private:
    QHash<QString, QString> FTexts;
    QHash<QString, int32_t> FNumbers;
    // Separate hashes per kind mean the same name could be set in more than one; the table's kind
    // decides which is saved.
    QHash<QString, bool> FBools;
};

class T__ROOT__ : public TXPGBase {
    QUORLANE_CLASS(T__ROOT__)
public:
    explicit T__ROOT__(TXPGDocBase* owner) : TXPGBase(owner, 36, 0), Properties(owner) {}
    int CountAssigned() override { return SetCounts(0, Properties.CountAssigned(), 0); }
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void Clear() override {
        TXPGBase::Clear();
        RootAttributes.Clear();
        Properties.Clear();
    }
    TXPGRootAttributes RootAttributes;
    TCT_Properties Properties;
};

class TXPGDocDocPropsApp : public TXPGDocBase {
    QUORLANE_CLASS(TXPGDocDocPropsApp)
public:
    TXPGDocDocPropsApp() : Root(this), Reader(Errors, Root) {}
    // The reference points into Root and stays valid for the life of the document, across Clear as
    // well, since the member is emptied and not replaced.
    TCT_Properties& GetProperties() { return Root.Properties; }
    void LoadFromStream(QIODevice& stream) { Reader.LoadFromStream(stream); }
    void SaveToStream(QIODevice& stream);
    QByteArray SaveToBytes();
    // Fills what a workbook save writes: the application, and the sheet names.
    void FillForSheets(const QStringList& sheetNames);
    // Must be declared before Reader, which receives it in the constructor: members are
    // initialized in declaration order.
    T__ROOT__ Root;
    TXPGReader Reader;
};

}  // namespace xpgParseDocPropsApp
