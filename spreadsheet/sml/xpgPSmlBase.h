#pragma once
// Base of the SpreadsheetML element classes: attribute presence, kept foreign
// attributes, the owned list of a repeated child and value conversions.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "spreadsheet/package/xpgPBase.h"
#include "spreadsheet/package/xpgPXML.h"
#include "spreadsheet/package/xpgPWriteXML.h"

// Set by CountAssigned on an element that was read, so that it is written back
// even when it holds nothing (an empty element such as <b/> or <sheetView/>).
constexpr uint8_t xaKept = 16;

// Markup of another vocabulary kept as read (names as written, attributes,
// leaf text) and written back unchanged.
class TXPGKeptElement : public TXPGBase {
    QUORLANE_CLASS(TXPGKeptElement)
public:
    explicit TXPGKeptElement(TXPGDocBase* owner) : TXPGBase(owner) {}
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void Write(TXpgWriteXML& writer) const;
    std::unique_ptr<TXPGKeptElement> Clone() const;
    // Appends a child read at the reader's start tag.
    static TXPGKeptElement* AddChild(std::vector<std::unique_ptr<TXPGKeptElement>>& list, TXPGDocBase* owner,
                                     TXPGReader& reader);

    QString QName;
    // Names as written and values, entries given as text.
    TXpgXMLAttributeList Attributes;
    QString Text;
    std::vector<std::unique_ptr<TXPGKeptElement>> Children;
};

// An mc:AlternateContent element among the children of an element, kept
// whole (choices and fallback) with its place: after the child kind Child
// (its position in the schema's order; kNoChild before every child) and, in
// a list, after its item number After (0: before the first).
struct TXPGAlternate {
    static constexpr uint8_t kNoChild = 0xFF;
    uint8_t Child = kNoChild;
    uint16_t After = 0;
    bool Placed = false;  // the place was settled by the content's own kind
    std::unique_ptr<TXPGKeptElement> Element;
};

// A child element (or list) made the first time it is asked for: a part uses
// few of the elements its root may hold. Not yet made, it is what a new one
// would be: nothing to clear, to write or to copy.
template <class T>
class TXPGChild {
public:
    explicit TXPGChild(TXPGDocBase* owner) : FOwner(owner) {}
    T* get() const {
        if (!FItem)
            FItem = std::make_unique<T>(FOwner);
        return FItem.get();
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool Made() const { return FItem != nullptr; }

private:
    TXPGDocBase* FOwner;
    mutable std::unique_ptr<T> FItem;
};

class TXPGSmlBase : public TXPGBase {
    QUORLANE_CLASS(TXPGSmlBase)
public:
    explicit TXPGSmlBase(TXPGDocBase* owner) : TXPGBase(owner) {}
    ~TXPGSmlBase() override;
    void Clear() override;
    // The element's own text (a formula, a defined name's definition).
    virtual QString OwnText() const { return QString(); }

    static bool IsSmlNamespace(const QString& uri);
    static bool IsRelNamespace(const QString& uri);
    static bool IsXmlNamespace(const QString& uri);
    static bool IsSmlElement(TXPGReader& reader) { return IsSmlNamespace(reader.GetNamespaceURI()); }

protected:
    // Sets the flags from the counts and returns their sum; an element that was
    // read counts at least 1.
    int Counted(int attributes, int children, int text);
    // An element this class does not know: reported, its content skipped.
    TXPGBase* UnknownElement(TXPGReader& reader) {
        Q_UNUSED(reader);
        return nullptr;
    }
    // The same, but an mc:AlternateContent element is kept whole in its place
    // among the children, for the element to write back.
    TXPGBase* UnknownChild(TXPGReader& reader);
    // A child of kind k (its position in the schema's order) was read.
    void NoteChild(uint8_t k) {
        if (FLastChild == k && FLastChildItems < 0xFFFF) {
            ++FLastChildItems;
        } else {
            FLastChild = k;
            FLastChildItems = 1;
        }
    }
    // The kind of the child element of this local name, -1 for none.
    virtual int ChildKind(const QString& localName) const {
        Q_UNUSED(localName);
        return -1;
    }
    bool HasAlternates() const { return FAlternates && !FAlternates->empty(); }
    // The kept alternate contents that stand after child kind k (kNoChild: before every child).
    void WriteAlternatesAfter(TXpgWriteXML& writer, uint8_t k) const;
    // Items of a list child with the alternate contents kept among them.
    template <class L>
    void WriteListWithAlternates(TXpgWriteXML& writer, const TXPGChild<L>& list, const QString& name, uint8_t k) const {
        const int n = list.Made() ? list->Count() : 0;
        WriteAlternatesAmong(writer, k, 0, n == 0);
        for (int i = 0; i < n; ++i) {
            list->WriteItem(writer, i, name);
            WriteAlternatesAmong(writer, k, i + 1, i + 1 == n);
        }
    }
    // An attribute no field takes: one of another vocabulary (markup
    // compatibility, later Excel versions) is kept and written back; namespace
    // declarations are dropped (the part root keeps its own); others are reported.
    void KeepAttribute(TXpgXMLAttributeList& attributes, int i);
    void WriteKeptAttributes(TXpgWriteXML& writer);
    int KeptAttributeCount() const { return FKept ? int(FKept->size()) : 0; }
    void AssignBase(const TXPGSmlBase& source);

public:
    // Takes the kept alternate contents of source, in place of its own, and
    // (in the element classes) those of the children and list items of
    // source down the tree, item by item: for an element built again from
    // the model after it was read.
    virtual void CopyAlternates(const TXPGSmlBase& source);

private:
    // With last, also those placed after more items than the list has now.
    void WriteAlternatesAmong(TXpgWriteXML& writer, uint8_t k, int after, bool last) const;
    // Settles the place of alternate contents whose content is a child of a known kind.
    void PlaceAlternates();
    std::unique_ptr<QList<QPair<QString, QString>>> FKept;
    std::unique_ptr<std::vector<TXPGAlternate>> FAlternates;
    uint16_t FLastChildItems = 0;
    uint8_t FLastChild = TXPGAlternate::kNoChild;
};

// Owned list of one repeated child element.
template <class T>
class TXPGSmlList : public TXPGBaseObjectList<T> {
public:
    using TXPGBaseObjectList<T>::TXPGBaseObjectList;
    // Every item as an element of that name, in order.
    void Write(TXpgWriteXML& writer, const QString& name) {
        for (int n = 0; n < this->Count(); ++n)
            WriteItem(writer, n, name);
    }
    void WriteItem(TXpgWriteXML& writer, int n, const QString& name) {
        T* i = this->GetItems(n);
        if (i->AssignedFlags & TXPGBase::AttributesAssigned)
            i->WriteAttributes(writer);
        const QString text = i->OwnText();
        if (!text.isEmpty())
            writer.Text = text;
        if (i->AssignedFlags & TXPGBase::ElementsAssigned) {
            writer.BeginTag(name);
            i->WriteElements(writer);
            writer.EndTag();
        } else {
            writer.SimpleTag(name);
        }
    }
    // The alternate contents of the items of source, item by item.
    void CopyAlternates(const TXPGSmlList& source) {
        for (int n = 0; n < this->Count() && n < source.Count(); ++n)
            this->GetItems(n)->CopyAlternates(*source.GetItems(n));
    }
    void Assign(const TXPGSmlList& source) {
        this->Clear();
        for (int n = 0; n < source.Count(); ++n)
            this->Add()->Assign(*source.GetItems(n));
    }
};

// Whether the optional child element is there and was read or filled.
template <class T>
bool Present(const std::unique_ptr<T>& e) {
    return e && e->IsPresent();
}
template <class T>
bool Present(const TXPGChild<T>& e) {
    return e.Made() && e->IsPresent();
}

// Value conversions of the element classes: text that does not convert gives
// false, 0 or the first member, as the file formats' readers expect.
bool SmlStrToBool(const QString& text);
int32_t SmlStrToInt(const QString& text);
uint32_t SmlStrToUInt(const QString& text);
double SmlStrToFloat(const QString& text);
uint32_t SmlHexToUInt(const QString& text);
// A blank-separated list attribute (a range list, row spans) to its items and
// back, through the typed string list; empty items are dropped when read.
QStringList SmlSplitList(const QString& text);
QString SmlJoinList(const QStringList& items);
