#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "spreadsheet/package/xpgPSmlEnums.h"
#include "spreadsheet/package/xpgPXML.h"
#include "spreadsheet/package/xpgPErrors.h"
#include "spreadsheet/package/xpgPLists.h"
#include "spreadsheet/package/xpgPWriteXML.h"

class TXPGReader;
class TXPGDocBase;

// Base of every element class of the schema-driven XML vocabularies.
class TXPGBase : public TObject {
    QUORLANE_CLASS(TXPGBase)
public:
    // Bits of AssignedFlags: some child has content, some attribute is set,
    // the element's own text is not empty, the element occurred in the file.
    static constexpr uint8_t ElementsAssigned = 1;
    static constexpr uint8_t AttributesAssigned = 2;
    static constexpr uint8_t TextAssigned = 4;
    static constexpr uint8_t Present = 8;

    explicit TXPGBase(TXPGDocBase* owner, int elementCount = 0, int attributeCount = 0)
        : Owner(owner), ElementCount(elementCount), AttributeCount(attributeCount) {}

    // Recounts the element and everything below it; sets AssignedFlags.
    virtual int CountAssigned() { return 1; }
    // The object that receives the child whose start tag the reader is at;
    // nullptr for an unknown child (reported, its subtree skipped), Ignore()
    // for content the element swallows silently. The base has no children.
    virtual TXPGBase* HandleElement(TXPGReader& reader);
    virtual void HandleAttributes(TXpgXMLAttributeList& attributes) { Q_UNUSED(attributes); }
    virtual void AfterElement() {}
    virtual void WriteAttributes(TXpgWriteXML& writer) { Q_UNUSED(writer); }
    virtual void WriteElements(TXpgWriteXML& writer) { Q_UNUSED(writer); }
    virtual void Clear() { AssignedFlags = 0; }

    bool IsAssigned() const { return AssignedFlags != 0; }
    bool IsPresent() const { return (AssignedFlags & Present) != 0; }

    // Marks the attribute absent again (it is not written).
    void ClearAttribute(int bit) { FAttributesSet &= ~(uint64_t(1) << bit); }
    // Presence of attributes read or set, so an attribute set to its unset value is told apart from an absent one.
    void MarkAttribute(int bit) { FAttributesSet |= (uint64_t(1) << bit); }

    // Marker result of HandleElement: skip the child's subtree without a report.
    static TXPGBase* Ignore();

    // Fills the enumeration tables, once; the lookups call it.
    static void RegisterEnumNames();
    // Empties the tables (a later lookup fills them again).
    static void FreeEnumNames();
    // The member texts the tables hold.
    static int EnumNameCount();
    // Enumeration lookup of one SpreadsheetML type, case-insensitive; 0 when absent.
    static int StrToEnum(TSmlEnum type, const QString& text);
    // -1 when the text is no member of the type.
    static int TryStrToEnum(TSmlEnum type, const QString& text);
    // The member text; empty for an ordinal outside the type.
    static QString EnumToStr(TSmlEnum type, int ordinal);

    // Writes a single child: its attributes, then a start tag with its elements or an empty/text element.
    static void WriteChild(TXpgWriteXML& writer, TXPGBase& child, const QString& name, const QString& text = QString());

    TXPGDocBase* Owner = nullptr;
    int ElementCount = 0;
    int AttributeCount = 0;
    uint8_t AssignedFlags = 0;

protected:
    // Report an unknown attribute to the document's collector.
    void UnknownAttribute(const QString& name);
    bool AttributeSet(int bit) const { return (FAttributesSet & (uint64_t(1) << bit)) != 0; }
    void ClearAttributeMarks() { FAttributesSet = 0; }
    // Sets the flags from the three counts and returns their sum.
    int SetCounts(int attributes, int children, int text);

private:
    uint64_t FAttributesSet = 0;
};

// Owning list of one repeated child element.
template <class T>
class TXPGBaseObjectList {
public:
    explicit TXPGBaseObjectList(TXPGDocBase* owner) : Owner(owner) {}
    int Count() const { return int(FItems.size()); }
    T* GetItems(int i) const { return FItems.at(size_t(i)).get(); }
    T* Add() {
        FItems.push_back(std::make_unique<T>(Owner));
        return FItems.back().get();
    }
    void Delete(int i) { FItems.erase(FItems.begin() + i); }
    void Clear() { FItems.clear(); }
    int CountAssigned() {
        int n = 0;
        for (auto& i : FItems)
            n += i->CountAssigned();
        Assigned = n > 0;
        return n;
    }
    void Write(TXpgWriteXML& writer, const QString& name) {
        for (auto& i : FItems) {
            if (i->AssignedFlags & TXPGBase::AttributesAssigned)
                i->WriteAttributes(writer);
            if (i->AssignedFlags & TXPGBase::ElementsAssigned) {
                writer.BeginTag(name);
                i->WriteElements(writer);
                writer.EndTag();
            } else {
                writer.SimpleTag(name);
            }
        }
    }
    TXPGDocBase* Owner = nullptr;
    bool Assigned = false;

private:
    std::vector<std::unique_ptr<T>> FItems;
};

// Base of a schema-driven document: the error collector and the root attributes.
class TXPGDocBase : public TObject {
    QUORLANE_CLASS(TXPGDocBase)
public:
    TXpgPErrors Errors;
};

// Turns the reader's start and end tags into calls on the element tree.
class TXPGReader : public TXpgReadXML {
    QUORLANE_CLASS(TXPGReader)
public:
    TXPGReader(TXpgPErrors& errors, TXPGBase& root) : Errors(errors), Current(&root), FRoot(&root) {}
    void Clear() override {
        Current = FRoot;
        Parents.clear();
    }
    int64_t LoadFromStream(QIODevice& stream) override {
        Start();
        return TXpgReadXML::LoadFromStream(stream);
    }
    int64_t LoadFromStreamLenient(QIODevice& stream) override {
        Start();
        return TXpgReadXML::LoadFromStreamLenient(stream);
    }

    TXpgPErrors& Errors;
    TXPGBase* Current;
    std::vector<TXPGBase*> Parents;

protected:
    void BeginElement() override;
    void EndElement() override;

private:
    void Start() {
        Clear();
        Parents.reserve(32);
    }
    TXPGBase* FRoot;
};

// The root attributes of a document element (namespace declarations and
// others): one name="value" item each, in document order, written back as
// read; values are escaped as they are written.
class TXPGRootAttributes {
public:
    TXPGRootAttributes() = default;
    TXPGRootAttributes(const TXPGRootAttributes& other) { *this = other; }
    TXPGRootAttributes& operator=(const TXPGRootAttributes& other);
    void Add(const QString& name, const QString& value) { FItems.AddNameValue(name, value); }
    void Clear() { FItems.Clear(); }
    int Count() const { return FItems.GetCount(); }
    QString Name(int i) const;
    QString ValueAt(int i) const;
    void Write(TXpgWriteXML& writer) const;
    QString Value(const QString& name) const;
    // Replaces the value of the first attribute of that name, else adds one.
    void Set(const QString& name, const QString& value);
private:
    int IndexOfName(const QString& name) const;
    TStringXpgList FItems;
};
