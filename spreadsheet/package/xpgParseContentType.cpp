/*
 * Maps the package's content-types part to objects and back. On reading, a HandleElement checks
 * the namespace and returns the object that takes the element, whose HandleAttributes then fills
 * its strings. On saving, CountAssigned runs over the tree first and Write follows, testing what
 * is assigned. Attributes go to the writer ahead of the tag that carries them, so the two calls
 * must stay in that order.
 */
#include "spreadsheet/package/xpgParseContentType.h"
#include "spreadsheet/package/xpgPWriteXML.h"

namespace xpgParseContentType {

// The header's extern declaration gives this const external linkage; without it a namespace-scope
// const would be local to this source file.
const QString ContentTypesNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");

namespace {
// An element in no namespace is accepted too, so a document without an xmlns declaration still
// loads.
bool InContentTypesVocabulary(const TXPGReader& r) {
    return r.GetNamespaceURI() == ContentTypesNamespace || r.GetNamespaceURI().isEmpty();
}
}  // namespace

void TCT_Default::HandleAttributes(TXpgXMLAttributeList& a) {
    for (int i = 0; i < a.GetCount(); ++i) {
        // An unprefixed attribute has no namespace, so a prefixed one such as x:Extension is
        // passed to UnknownAttribute even though its local name matches.
        if (a.GetNamespaceURI(i).isEmpty() && a.GetLocalName(i) == QLatin1String("Extension"))
            Extension = a.GetValues(i);
        else if (a.GetNamespaceURI(i).isEmpty() && a.GetLocalName(i) == QLatin1String("ContentType"))
            ContentType = a.GetValues(i);
        else
            UnknownAttribute(a.GetAttributes(i));
    }
}

void TCT_Default::WriteAttributes(TXpgWriteXML& writer) {
    writer.AddAttribute(QStringLiteral("Extension"), Extension);
    writer.AddAttribute(QStringLiteral("ContentType"), ContentType);
}

void TCT_Override::HandleAttributes(TXpgXMLAttributeList& a) {
    for (int i = 0; i < a.GetCount(); ++i) {
        if (a.GetNamespaceURI(i).isEmpty() && a.GetLocalName(i) == QLatin1String("PartName"))
            PartName = a.GetValues(i);
        else if (a.GetNamespaceURI(i).isEmpty() && a.GetLocalName(i) == QLatin1String("ContentType"))
            ContentType = a.GetValues(i);
        else
            UnknownAttribute(a.GetAttributes(i));
    }
}

void TCT_Override::WriteAttributes(TXpgWriteXML& writer) {
    writer.AddAttribute(QStringLiteral("ContentType"), ContentType);
    writer.AddAttribute(QStringLiteral("PartName"), PartName);
}

TXPGBase* TCT_Types::HandleElement(TXPGReader& reader) {
    if (!InContentTypesVocabulary(reader))
        return nullptr;
    if (reader.NameIs("Default"))
        return Default.Add();
    if (reader.NameIs("Override"))
        return Override.Add();
    return nullptr;
}

void TCT_Types::WriteElements(TXpgWriteXML& writer) {
    // Defaults are written before overrides whatever order they were read in; only the order
    // within each list is kept.
    for (int i = 0; i < Default.Count(); ++i) {
        Default.GetItems(i)->WriteAttributes(writer);
        writer.SimpleTag(QStringLiteral("Default"));
    }
    for (int i = 0; i < Override.Count(); ++i) {
        Override.GetItems(i)->WriteAttributes(writer);
        writer.SimpleTag(QStringLiteral("Override"));
    }
}

int T__ROOT__::CountAssigned() {
    return SetCounts(0, Types.CountAssigned() + Default.CountAssigned() + Override.CountAssigned(), 0);
}

TXPGBase* T__ROOT__::HandleElement(TXPGReader& reader) {
    // Runs before the namespace and name tests, so the attributes are gathered even when the
    // element is then rejected.
    for (int i = 0; i < reader.Attributes().GetCount(); ++i)
        RootAttributes.Add(reader.Attributes().GetAttributes(i), reader.Attributes().GetValues(i));
    if (!InContentTypesVocabulary(reader))
        return nullptr;
    if (reader.NameIs("Types"))
        return &Types;
    if (reader.NameIs("Default"))
        return &Default;
    if (reader.NameIs("Override"))
        return &Override;
    return nullptr;
}

void T__ROOT__::Write(TXpgWriteXML& writer) {
    RootAttributes.Write(writer);
    if (Default.IsAssigned()) {
        Default.WriteAttributes(writer);
        writer.SimpleTag(QStringLiteral("Default"));
    }
    if (Override.IsAssigned()) {
        Override.WriteAttributes(writer);
        writer.SimpleTag(QStringLiteral("Override"));
    }
    if (Types.IsAssigned()) {
        writer.BeginTag(QStringLiteral("Types"));
        Types.WriteElements(writer);
        writer.EndTag();
    }
}

void T__ROOT__::Clear() {
    TXPGBase::Clear();
    RootAttributes.Clear();
    Types.Clear();
    Default.Clear();
    Override.Clear();
}

void TXPGDocContentType::SaveToStream(QIODevice& stream) {
    TXpgWriteXML writer;
    writer.BeginWrite(stream);
    // The result is dropped on purpose: the call refreshes the counts that the IsAssigned tests in
    // Write depend on.
    Root.CountAssigned();
    Root.Write(writer);
}

}  // namespace xpgParseContentType
