/*
 * Carries extension markup through a load and save without interpreting it, and reads and writes
 * colours. An extension turns each element inside it into a kept element, which does the same for
 * its own children, so a tree of names, attributes and text grows as the reader descends. Writing
 * walks that tree in the same order, and copying clones it node by node. Colours work differently:
 * their attributes are parsed into fields, with a mark for each one that was present, and names
 * they do not know are kept as they came.
 */
#include "spreadsheet/sml/SmlExtension.h"

#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPWriteXML.h"

// Serves both the top level of an extension and the nested elements. The list owns the new
// element; the returned pointer stays valid while the list grows, because the vector moves only
// the unique_ptr and not the element it points to.
TXPGKeptElement* TXPGKeptElement::AddChild(std::vector<std::unique_ptr<TXPGKeptElement>>& list, TXPGDocBase* owner,
                                           TXPGReader& reader) {
    auto e = std::make_unique<TXPGKeptElement>(owner);
    // The name is kept with its prefix, so it is written back as it was read. That prefix relies
    // on a declaration kept among the attributes here, on an enclosing element or on the document
    // element.
    e->QName = reader.GetQName();
    e->Text = reader.GetText();
    list.push_back(std::move(e));
    return list.back().get();
}

TXPGBase* TXPGKeptElement::HandleElement(TXPGReader& reader) { return AddChild(Children, Owner, reader); }

void TXPGKeptElement::HandleAttributes(TXpgXMLAttributeList& attributes) {
    Attributes.AddList(attributes.Entries(), attributes.GetCount());
}

void TXPGKeptElement::Write(TXpgWriteXML& writer) const {
    // The writer collects attributes for the next tag, so they must be added before any of the
    // three tag calls below, and before a child is written.
    for (int i = 0; i < Attributes.GetCount(); ++i)
        writer.AddAttribute(Attributes.GetAttributes(i), Attributes.GetValues(i));
    if (Children.empty()) {
        if (Text.isEmpty())
            writer.SimpleTag(QName);
        else
            writer.WriteTextTag(QName, Text);
        return;
    }
    writer.BeginTag(QName);
    for (const auto& c : Children)
        c->Write(writer);
    writer.EndTag();
}

// Makes a deep copy: the children are held by unique_ptr and cannot be shared, so each is cloned
// in turn, down to the leaves.
std::unique_ptr<TXPGKeptElement> TXPGKeptElement::Clone() const {
    auto e = std::make_unique<TXPGKeptElement>(Owner);
    e->QName = QName;
    e->Attributes.AddList(Attributes.Entries(), Attributes.GetCount());
    e->Text = Text;
    for (const auto& c : Children)
        e->Children.push_back(c->Clone());
    return e;
}

// An extension with a uri and two namespace declarations counts 1 + 2 = 3 attributes. The elements
// counted are only those directly inside it, not their descendants.
int TCT_Extension::CountAssigned() {
    const int a = (Uri.isEmpty() ? 0 : 1) + int(OtherAttributes.size());
    return Counted(a, int(Content.size()), 0);
}

TXPGBase* TCT_Extension::HandleElement(TXPGReader& reader) { return TXPGKeptElement::AddChild(Content, Owner, reader); }

void TCT_Extension::HandleAttributes(TXpgXMLAttributeList& attributes) {
    for (int i = 0; i < attributes.GetCount(); ++i) {
        // Only a uri without a namespace is taken as the field. Others are stored under their
        // prefixed name, as the kept content may depend on the prefixes they declare.
        if (attributes.GetNamespaceURI(i).isEmpty() && attributes.GetLocalName(i) == QLatin1String("uri"))
            Uri = attributes.GetValues(i);
        else
            OtherAttributes.append({attributes.GetAttributes(i), attributes.GetValues(i)});
    }
}

void TCT_Extension::WriteAttributes(TXpgWriteXML& writer) {
    if (!Uri.isEmpty())
        writer.AddAttribute(QStringLiteral("uri"), Uri);
    for (const auto& a : OtherAttributes)
        writer.AddAttribute(a.first, a.second);
}

void TCT_Extension::WriteElements(TXpgWriteXML& writer) {
    for (const auto& c : Content)
        c->Write(writer);
}

void TCT_Extension::Clear() {
    TXPGSmlBase::Clear();
    Uri.clear();
    OtherAttributes.clear();
    Content.clear();
}

// The source must be a different object, since Content is emptied before the source's content is
// cloned.
void TCT_Extension::Assign(const TCT_Extension& source) {
    AssignBase(source);
    Uri = source.Uri;
    OtherAttributes = source.OtherAttributes;
    Content.clear();
    for (const auto& c : source.Content)
        Content.push_back(c->Clone());
}

TCT_ExtensionList::TCT_ExtensionList(TXPGDocBase* owner)
    : TXPGSmlBase(owner), Ext(std::make_unique<TCT_ExtensionXpgList>(owner)) {
    ElementCount = 1;
}

int TCT_ExtensionList::CountAssigned() { return Counted(0, Ext->CountAssigned(), 0); }

TXPGBase* TCT_ExtensionList::HandleElement(TXPGReader& reader) {
    // An ext from another vocabulary does not match and is treated as unknown, like an element of
    // any other name.
    if (IsSmlElement(reader) && reader.NameIs("ext"))
        return Ext->Add();
    return UnknownElement(reader);
}

void TCT_ExtensionList::HandleAttributes(TXpgXMLAttributeList& attributes) {
    for (int i = 0; i < attributes.GetCount(); ++i)
        KeepAttribute(attributes, i);
}

void TCT_ExtensionList::WriteElements(TXpgWriteXML& writer) { Ext->Write(writer, QStringLiteral("ext")); }

void TCT_ExtensionList::Clear() {
    TXPGSmlBase::Clear();
    Ext->Clear();
}

void TCT_ExtensionList::Assign(const TCT_ExtensionList& source) {
    AssignBase(source);
    Ext->Assign(*source.Ext);
}

// An attribute counts when it was marked or when its field differs from the default. Theme 4 with
// Tint -0.25, set directly in code, gives 2. WriteAttributes repeats these conditions, and the two
// must be changed together.
int TCT_Color::CountAssigned() {
    int a = 0;
    if (AttributeSet(aAuto) || Auto)
        ++a;
    if (AttributeSet(aIndexed) || Indexed >= 0)
        ++a;
    // The default is itself a usable colour: for rgb="FFFFFFFF" the value test fails, and only the
    // mark set on reading keeps the attribute.
    if (AttributeSet(aRgb) || Rgb != 0xFFFFFFFFU)
        ++a;
    if (AttributeSet(aTheme) || Theme >= 0)
        ++a;
    if (AttributeSet(aTint) || Tint != 0.0)
        ++a;
    return Counted(a, 0, 0);
}

void TCT_Color::HandleAttributes(TXpgXMLAttributeList& attributes) {
    for (int i = 0; i < attributes.GetCount(); ++i) {
        const QString& ln = attributes.GetLocalName(i);
        const QString& v = attributes.GetValues(i);
        // This test comes first so that an attribute such as x:rgb is kept as it is and not
        // mistaken for the colour's own rgb.
        if (!attributes.GetNamespaceURI(i).isEmpty())
            KeepAttribute(attributes, i);
        else if (ln == QLatin1String("auto")) {
            Auto = SmlStrToBool(v);
            MarkAttribute(aAuto);
        } else if (ln == QLatin1String("indexed")) {
            Indexed = SmlStrToInt(v);
            MarkAttribute(aIndexed);
        } else if (ln == QLatin1String("rgb")) {
            Rgb = SmlHexToUInt(v);
            MarkAttribute(aRgb);
        } else if (ln == QLatin1String("theme")) {
            Theme = SmlStrToInt(v);
            MarkAttribute(aTheme);
        } else if (ln == QLatin1String("tint")) {
            Tint = SmlStrToFloat(v);
            MarkAttribute(aTint);
        } else
            KeepAttribute(attributes, i);
    }
}

void TCT_Color::WriteAttributes(TXpgWriteXML& writer) {
    if (AttributeSet(aAuto) || Auto)
        writer.AddAttribute(QStringLiteral("auto"), XmlBoolToStr(Auto));
    if (AttributeSet(aIndexed) || Indexed >= 0)
        writer.AddAttribute(QStringLiteral("indexed"), XmlIntToStr(Indexed));
    // Eight digits leave room for a zero alpha byte: 0x00FF0000 becomes 00FF0000.
    if (AttributeSet(aRgb) || Rgb != 0xFFFFFFFFU)
        writer.AddAttribute(QStringLiteral("rgb"), XmlIntToHex(Rgb, 8));
    if (AttributeSet(aTheme) || Theme >= 0)
        writer.AddAttribute(QStringLiteral("theme"), XmlIntToStr(Theme));
    if (AttributeSet(aTint) || Tint != 0.0)
        writer.AddAttribute(QStringLiteral("tint"), XmlFloatToExactStr(Tint));
    WriteKeptAttributes(writer);
}

// These values must equal the defaults in the class and in the tests above; otherwise a cleared
// colour would still count as assigned and be written.
void TCT_Color::Clear() {
    TXPGSmlBase::Clear();
    Auto = false;
    Indexed = -1;
    Rgb = 0xFFFFFFFFU;
    Theme = -1;
    Tint = 0.0;
}

// The fields alone do not tell an explicit default from an absent attribute, so a full copy also
// depends on what AssignBase takes over.
void TCT_Color::Assign(const TCT_Color& source) {
    AssignBase(source);
    Auto = source.Auto;
    Indexed = source.Indexed;
    Rgb = source.Rgb;
    Theme = source.Theme;
    Tint = source.Tint;
}
