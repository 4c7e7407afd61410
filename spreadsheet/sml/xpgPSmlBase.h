#pragma once
// Base of the SpreadsheetML element classes: attribute presence, kept foreign
// attributes, the owned list of a repeated child and value conversions.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "spreadsheet/package/xpgPBase.h"
#include "spreadsheet/package/xpgPWriteXML.h"

// Set by CountAssigned on an element that was read, so that it is written back
// even when it holds nothing (an empty element such as <b/> or <sheetView/>).
constexpr uint8_t xaKept = 16;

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
    // An attribute no field takes: one of another vocabulary (markup
    // compatibility, later Excel versions) is kept and written back; namespace
    // declarations are dropped (the part root keeps its own); others are reported.
    void KeepAttribute(TXpgXMLAttributeList& attributes, int i);
    void WriteKeptAttributes(TXpgWriteXML& writer);
    int KeptAttributeCount() const { return FKept ? int(FKept->size()) : 0; }
    void AssignBase(const TXPGSmlBase& source);

private:
    std::unique_ptr<QList<QPair<QString, QString>>> FKept;
};

// Owned list of one repeated child element.
template <class T>
class TXPGSmlList : public TXPGBaseObjectList<T> {
public:
    using TXPGBaseObjectList<T>::TXPGBaseObjectList;
    // Every item as an element of that name, in order.
    void Write(TXpgWriteXML& writer, const QString& name) {
        for (int n = 0; n < this->Count(); ++n) {
            T* i = this->GetItems(n);
            if (i->AssignedFlags & xaAttributes)
                i->WriteAttributes(writer);
            const QString text = i->OwnText();
            if (!text.isEmpty())
                writer.Text = text;
            if (i->AssignedFlags & xaElements) {
                writer.BeginTag(name);
                i->WriteElements(writer);
                writer.EndTag();
            } else {
                writer.SimpleTag(name);
            }
        }
    }
    void Assign(const TXPGSmlList& source) {
        this->Clear();
        for (int n = 0; n < source.Count(); ++n)
            this->Add()->Assign(*source.GetItems(n));
    }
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
uint8_t SmlStrToEnum(TSmlEnum type, const QString& text);
QStringList SmlSplitList(const QString& text);
