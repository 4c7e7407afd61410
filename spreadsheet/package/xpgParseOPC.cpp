/*
 * Reads the relationships of a package into objects and writes them back as XML. On reading, the
 * root's HandleElement answers with the object that takes the element, and a Relationships object
 * adds one list entry for each Relationship inside it. On writing, attributes and text are handed
 * to the writer before the tag that carries them. The write methods go by the flags of the last
 * count, so CountAssigned has to run before them.
 */
#include "spreadsheet/package/xpgParseOPC.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPWriteXML.h"

namespace xpgParseOPC {

const QString RelsNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

namespace {
// Elements in the relationships namespace, or without one (as some writers leave them).
bool InRelsVocabulary(const TXPGReader& r) {
    return r.GetNamespaceURI() == RelsNamespace || r.GetNamespaceURI().isEmpty();
}
}  // namespace

// The first count is the number of attributes with a value: a relationship with Id, Type and
// Target but no TargetMode gives 0 + 1 + 1 + 1 = 3. The text is counted apart from them, as 0 or
// 1.
int TCT_Relationship::CountAssigned() {
    const int a = (TargetMode != sttmUnset) + !Target.isEmpty() + !Type.isEmpty() + !Id.isEmpty();
    return SetCounts(a, 0, !Content.isEmpty());
}

// Attributes are told by the byte sum of their names, then confirmed by the
// name itself: another name of the same sum is unknown.
void TCT_Relationship::HandleAttributes(TXpgXMLAttributeList& attributes) {
    static const uint32_t id = XmlStrHashA(QStringLiteral("Id")), type = XmlStrHashA(QStringLiteral("Type")),
                          target = XmlStrHashA(QStringLiteral("Target")),
                          targetMode = XmlStrHashA(QStringLiteral("TargetMode"));
    for (int i = 0; i < attributes.GetCount(); ++i) {
        const QString& n = attributes.GetLocalName(i);
        // An attribute in a namespace gets 0, which is the sum of none of the four names, so it
        // ends as unknown even if its local name is Id. The name test is still needed for the
        // rest: Id sums to 73 + 100 = 173, and so would dI.
        const uint32_t hash = attributes.GetNamespaceURI(i).isEmpty() ? attributes.GetHashA(i) : 0;
        if (hash == id && n == QLatin1String("Id")) {
            Id = attributes.GetValues(i);
        } else if (hash == type && n == QLatin1String("Type")) {
            Type = attributes.GetValues(i);
        } else if (hash == target && n == QLatin1String("Target")) {
            Target = attributes.GetValues(i);
        } else if (hash == targetMode && n == QLatin1String("TargetMode")) {
            // Internal is matched in any letter case; any other value, an empty one included,
            // gives sttmExternal. Without the attribute the field stays sttmUnset.
            TargetMode = attributes.GetValues(i).compare(QLatin1String("Internal"), Qt::CaseInsensitive) == 0
                             ? sttmInternal
                             : sttmExternal;
        } else {
            UnknownAttribute(attributes.GetAttributes(i));
        }
    }
}

void TCT_Relationship::WriteAttributes(TXpgWriteXML& writer) {
    // A mode that was not set is left out, so a relationship read without the attribute is saved
    // without it. The other three are handed over even when empty.
    if (TargetMode != sttmUnset)
        writer.AddAttribute(QStringLiteral("TargetMode"),
                            TargetMode == sttmExternal ? QStringLiteral("External") : QStringLiteral("Internal"));
    writer.AddAttribute(QStringLiteral("Target"), Target);
    writer.AddAttribute(QStringLiteral("Type"), Type);
    writer.AddAttribute(QStringLiteral("Id"), Id);
}

void TCT_Relationship::Clear() {
    TXPGBase::Clear();
    TargetMode = sttmUnset;
    Target.clear();
    Type.clear();
    Id.clear();
    Content.clear();
}

int TCT_Relationships::CountAssigned() { return SetCounts(0, Relationship.CountAssigned(), 0); }

TXPGBase* TCT_Relationships::HandleElement(TXPGReader& reader) {
    if (reader.NameIs("Relationship") && InRelsVocabulary(reader)) {
        TCT_Relationship* r = Relationship.Add();
        if (reader.HasText())
            r->Content = reader.GetText();
        return r;
    }
    return nullptr;
}

void TCT_Relationships::WriteElements(TXpgWriteXML& writer) {
    for (int i = 0; i < Relationship.Count(); ++i) {
        TCT_Relationship* r = Relationship.GetItems(i);
        // This flag dates from the last count. Fields filled in later on an entry that had no
        // attributes would be skipped here, while the tag below would still be written.
        if (r->AssignedFlags & TXPGBase::AttributesAssigned)
            r->WriteAttributes(writer);
        if (!r->Content.isEmpty())
            writer.Text = r->Content;
        writer.SimpleTag(QStringLiteral("Relationship"));
    }
}

void TCT_Relationships::Clear() {
    TXPGBase::Clear();
    Relationship.Clear();
}

int T__ROOT__::CountAssigned() { return SetCounts(0, Relationships.CountAssigned() + Relationship.CountAssigned(), 0); }

TXPGBase* T__ROOT__::HandleElement(TXPGReader& reader) {
    // Attributes are taken before the element is checked, so they reach RootAttributes even when
    // the element turns out to be in another vocabulary.
    for (int i = 0; i < reader.Attributes().GetCount(); ++i)
        RootAttributes.Add(reader.Attributes().GetAttributes(i), reader.Attributes().GetValues(i));
    if (!InRelsVocabulary(reader))
        return nullptr;
    if (reader.NameIs("Relationships"))
        return &Relationships;
    if (reader.NameIs("Relationship")) {
        if (reader.HasText())
            Relationship.Content = reader.GetText();
        return &Relationship;
    }
    return nullptr;
}

void T__ROOT__::Write(TXpgWriteXML& writer) {
    RootAttributes.Write(writer);
    // With no assigned entry in the list, the Relationships tag is not written at all.
    if (Relationships.Relationship.Assigned) {
        writer.BeginTag(QStringLiteral("Relationships"));
        Relationships.WriteElements(writer);
        writer.EndTag();
    }
    if (Relationship.IsAssigned()) {
        Relationship.WriteAttributes(writer);
        writer.Text = Relationship.Content;
        writer.SimpleTag(QStringLiteral("Relationship"));
    }
}

void T__ROOT__::Clear() {
    TXPGBase::Clear();
    RootAttributes.Clear();
    Relationships.Clear();
    Relationship.Clear();
}

void TXPGDocOPC::SaveToStream(QIODevice& stream) {
    TXpgWriteXML writer;
    writer.BeginWrite(stream);
    // The count goes down from the root through the list to the entries, so relationships added or
    // changed in code since loading are seen by Write.
    Root.CountAssigned();
    Root.Write(writer);
}

}  // namespace xpgParseOPC
