/*
 * Supplies what the streaming containers need beyond their common template: the count attribute of
 * mergeCells, the choice of events for cols, and the author list, whose items are plain texts
 * without an object of their own.
 */
#include "spreadsheet/sml/SmlStreams.h"

#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/package/xpgPWriteXML.h"

int TCT_MergeCells::CountAttributes() { return (AttributeSet(0) || Count != 0) ? 1 : 0; }

// Returning false leaves the attribute to the template's HandleAttributes, which then keeps it.
// Mark 0 stands for count.
bool TCT_MergeCells::HandleAttribute(TXpgXMLAttributeList& attributes, int i) {
    if (!attributes.GetNamespaceURI(i).isEmpty() || attributes.GetLocalName(i) != QLatin1String("count"))
        return false;
    Count = SmlStrToUInt(attributes.GetValues(i));
    MarkAttribute(0);
    return true;
}

void TCT_MergeCells::WriteAttributes(TXpgWriteXML& writer) {
    if (AttributeSet(0) || Count != 0)
        writer.AddAttribute(QStringLiteral("count"), XmlIntToStr(Count));
    WriteKeptAttributes(writer);
}

void TCT_MergeCells::Clear() {
    TXPGStream::Clear();
    Count = 0;
}

void TCT_MergeCells::Assign(const TCT_MergeCells& source) {
    AssignStream(source);
    Count = source.Count;
}

// Only addresses are passed on, so it does no harm that FOwnRead and FOwnWrite are not yet
// constructed. An event set on the document later is still seen.
TCT_Cols::TCT_Cols(TXPGDocBase* owner)
    : TXPGStream(owner, "col",
                 dynamic_cast<TXPGDocXLSX*>(owner) ? &static_cast<TXPGDocXLSX*>(owner)->OnReadCol : &FOwnRead,
                 dynamic_cast<TXPGDocXLSX*>(owner) ? &static_cast<TXPGDocXLSX*>(owner)->OnWriteCol : &FOwnWrite) {}

int TCT_Authors::CountAssigned() {
    int c = 0;
    if (OnWrite) {
        bool more = false;
        // This call only asks whether an author exists. The handler must not move on, as
        // WriteElements expects the first author afterwards.
        OnWrite(nullptr, more);
        c = more ? 1 : 0;
    }
    return Counted(0, c, 0);
}

TXPGBase* TCT_Authors::HandleElement(TXPGReader& reader) {
    if (IsSmlElement(reader) && reader.NameIs("author")) {
        if (OnRead)
            OnRead(reader.GetText());
        return TXPGBase::Ignore();
    }
    return UnknownElement(reader);
}

void TCT_Authors::HandleAttributes(TXpgXMLAttributeList& attributes) {
    for (int i = 0; i < attributes.GetCount(); ++i)
        KeepAttribute(attributes, i);
}

void TCT_Authors::WriteElements(TXpgWriteXML& writer) {
    if (!OnWrite)
        return;
    for (;;) {
        QString a;
        bool more = false;
        OnWrite(&a, more);
        if (!more)
            break;
        // An empty author still gets its tag, because comments refer to authors by position.
        if (a.isEmpty())
            writer.WriteEmptyTag(QStringLiteral("author"));
        else
            writer.WriteTextTag(QStringLiteral("author"), a);
    }
}

void TCT_Authors::Clear() { TXPGSmlBase::Clear(); }

void TCT_Authors::Assign(const TCT_Authors& source) { AssignBase(source); }
