/*
 * Reads and writes the shared string table through one reused rich string. On reading, each si is
 * cleared, filled and passed to OnReadItem; on writing, OnWriteItem fills the same object until it
 * reports no more. The order of the items matters, since cells refer to a shared string by its
 * position.
 */
#include "spreadsheet/sml/SmlSst.h"

#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/sml/SmlExtension.h"
#include "spreadsheet/package/xpgPWriteXML.h"

TCT_Sst::TCT_Sst(TXPGDocBase* owner)
    : TXPGSmlBase(owner), Item(std::make_unique<TCT_Rst>(owner)), ExtLst(std::make_unique<TCT_ExtensionList>(owner)) {
    ElementCount = 2;
    AttributeCount = 2;
}

TCT_Sst::~TCT_Sst() = default;

int TCT_Sst::CountAssigned() {
    int a = 0;
    if (AttributeSet(aCount) || Count != 0)
        ++a;
    if (AttributeSet(aUniqueCount) || UniqueCount != 0)
        ++a;
    // A set OnWriteItem counts as one child without being called, so the callback is not asked for
    // a string before WriteElements runs.
    return Counted(a, (OnWriteItem ? 1 : 0) + ExtLst->CountAssigned(), 0);
}

TXPGBase* TCT_Sst::HandleElement(TXPGReader& reader) {
    if (IsSmlElement(reader)) {
        if (reader.NameIs("si")) {
            Item->Clear();
            return Item.get();
        }
        if (reader.NameIs("extLst"))
            return ExtLst.get();
    }
    return UnknownElement(reader);
}

void TCT_Sst::HandleAttributes(TXpgXMLAttributeList& attributes) {
    for (int i = 0; i < attributes.GetCount(); ++i) {
        const QString& ln = attributes.GetLocalName(i);
        if (!attributes.GetNamespaceURI(i).isEmpty())
            KeepAttribute(attributes, i);
        else if (ln == QLatin1String("count")) {
            Count = SmlStrToUInt(attributes.GetValues(i));
            MarkAttribute(aCount);
        } else if (ln == QLatin1String("uniqueCount")) {
            UniqueCount = SmlStrToUInt(attributes.GetValues(i));
            MarkAttribute(aUniqueCount);
        } else
            KeepAttribute(attributes, i);
    }
}

void TCT_Sst::AfterElement() {
    if (Item->AssignedFlags != 0 && OnReadItem)
        OnReadItem(*Item);
    // Without this, an extLst after the last si would find the flags still set and report the last
    // string twice.
    Item->AssignedFlags = 0;
}

void TCT_Sst::WriteAttributes(TXpgWriteXML& writer) {
    if (AttributeSet(aCount) || Count != 0)
        writer.AddAttribute(QStringLiteral("count"), XmlIntToStr(Count));
    if (AttributeSet(aUniqueCount) || UniqueCount != 0)
        writer.AddAttribute(QStringLiteral("uniqueCount"), XmlIntToStr(UniqueCount));
    WriteKeptAttributes(writer);
}

void TCT_Sst::WriteElements(TXpgWriteXML& writer) {
    if (OnWriteItem) {
        for (;;) {
            Item->Clear();
            bool more = false;
            OnWriteItem(*Item, more);
            if (!more)
                break;
            Item->CountAssigned();
            if (Item->AssignedFlags & TXPGBase::ElementsAssigned) {
                writer.BeginTag(QStringLiteral("si"));
                Item->WriteElements(writer);
                writer.EndTag();
            } else {
                // An item without content is written as an empty si, not skipped. With the strings
                // A, empty and B, skipping the second would move B from index 2 to 1, and cells
                // that refer to it would show the wrong text.
                writer.SimpleTag(QStringLiteral("si"));
            }
        }
        Item->Clear();
    }
    TXPGBase::WriteChild(writer, *ExtLst, QStringLiteral("extLst"));
}

void TCT_Sst::Clear() {
    TXPGSmlBase::Clear();
    Item->Clear();
    ExtLst->Clear();
    Count = 0;
    UniqueCount = 0;
}
