/*
 * Holds what the spreadsheet elements share: counting assigned content, keeping foreign attributes
 * and alternate content through a read and write, copying this state, and converting attribute
 * texts. Elements pass attributes they do not know to KeepAttribute and unknown children to
 * UnknownElement or UnknownChild. Counted, which their CountAssigned methods call, also moves
 * alternate content to its final place, so counting has to come before writing.
 */
#include "spreadsheet/sml/xpgPSmlBase.h"

#include "spreadsheet/package/xpgPLists.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/package/xpgPWriteXML.h"

namespace {
// The spreadsheet and relationship vocabularies each have a transitional and a strict address;
// files may use either, so the tests below accept both.
const QString kSmlMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kSmlStrict = QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main");
const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kRelStrict = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");
const QString kXml = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString kXmlns = QStringLiteral("http://www.w3.org/2000/xmlns/");
const QString kMarkupCompatibility = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");

// The local name of a name as written.
QString LocalOf(const QString& qname) {
    const int colon = int(qname.indexOf(QLatin1Char(':')));
    return colon < 0 ? qname : qname.mid(colon + 1);
}

// The first element of the first choice (or of the fallback) of an
// alternate content, when it is written without a prefix, in the part's
// main vocabulary: the element the alternatives stand for.
QString ContentName(const TXPGKeptElement& alternate) {
    for (const auto& branch : alternate.Children) {
        const QString name = LocalOf(branch->QName);
        if (name != QLatin1String("Choice") && name != QLatin1String("Fallback"))
            continue;
        // Returns on its first pass. A branch without children falls through to the next one.
        for (const auto& c : branch->Children)
            return c->QName.contains(QLatin1Char(':')) ? QString() : c->QName;
    }
    return QString();
}

}  // namespace

TXPGSmlBase::~TXPGSmlBase() = default;

void TXPGSmlBase::Clear() {
    TXPGBase::Clear();
    ClearAttributeMarks();
    FKept.reset();
    FAlternates.reset();
    FLastChild = TXPGAlternate::kNoChild;
    FLastChildItems = 0;
}

TXPGBase* TXPGSmlBase::UnknownChild(TXPGReader& reader) {
    if (reader.GetNamespaceURI() != kMarkupCompatibility || !reader.NameIs("AlternateContent"))
        return UnknownElement(reader);
    if (!FAlternates)
        FAlternates = std::make_unique<std::vector<TXPGAlternate>>();
    TXPGAlternate a;
    a.Child = FLastChild;
    a.After = FLastChildItems;
    a.Element = std::make_unique<TXPGKeptElement>(Owner);
    a.Element->QName = reader.GetQName();
    a.Element->Text = reader.GetText();
    FAlternates->push_back(std::move(a));
    // The element lives on the heap, so this pointer stays valid when the vector grows for a later
    // alternate.
    return FAlternates->back().Element.get();
}

void TXPGSmlBase::PlaceAlternates() {
    for (TXPGAlternate& a : *FAlternates) {
        if (a.Placed)
            continue;
        a.Placed = true;
        // Put where its content belongs, when that is later than where it was read.
        const int k = ChildKind(ContentName(*a.Element));
        // Content is only ever moved later. Read after child kind 2 with content of kind 5, it
        // moves to 5; read after 5 with content of kind 2, it stays. kNoChild is tested separately
        // because it is a marker, not a position. Placed makes this happen once, however often the
        // element is counted.
        if (k >= 0 && k != a.Child && (a.Child == TXPGAlternate::kNoChild || k > a.Child)) {
            a.Child = uint8_t(k);
            a.After = 0;
        }
    }
}

// Callers must have checked HasAlternates, as the list is used without a test here.
void TXPGSmlBase::WriteAlternatesAfter(TXpgWriteXML& writer, uint8_t k) const {
    for (const TXPGAlternate& a : *FAlternates)
        if (a.Child == k)
            a.Element->Write(writer);
}

void TXPGSmlBase::WriteAlternatesAmong(TXpgWriteXML& writer, uint8_t k, int after, bool last) const {
    if (!HasAlternates())
        return;
    // On the last item, alternates with a higher position are written too. One read after 5 items
    // still goes out when only 3 are left: the call with after 3 and last set picks it up.
    for (const TXPGAlternate& a : *FAlternates)
        if (a.Child == k && (a.After == after || (last && a.After > after)))
            a.Element->Write(writer);
}

void TXPGSmlBase::CopyAlternates(const TXPGSmlBase& source) {
    if (!source.HasAlternates()) {
        FAlternates.reset();
        return;
    }
    FAlternates = std::make_unique<std::vector<TXPGAlternate>>();
    for (const TXPGAlternate& a : *source.FAlternates) {
        TXPGAlternate c;
        c.Child = a.Child;
        c.After = a.After;
        c.Placed = a.Placed;
        c.Element = a.Element->Clone();
        FAlternates->push_back(std::move(c));
    }
}

bool TXPGSmlBase::IsSmlNamespace(const QString& uri) { return uri == kSmlMain || uri == kSmlStrict; }
bool TXPGSmlBase::IsRelNamespace(const QString& uri) { return uri == kRel || uri == kRelStrict; }
bool TXPGSmlBase::IsXmlNamespace(const QString& uri) { return uri == kXml; }

int TXPGSmlBase::Counted(int attributes, int children, int text) {
    // Taken before SetCounts and put back after it, so that an element which was present but empty
    // still counts as 1 and is not lost on writing.
    const bool kept = (AssignedFlags & (TXPGBase::Present | xaKept)) != 0;
    if (HasAlternates()) {
        PlaceAlternates();
        children += int(FAlternates->size());
    }
    int n = SetCounts(attributes + KeptAttributeCount(), children, text);
    if (kept) {
        AssignedFlags |= xaKept;
        if (n == 0)
            n = 1;
    }
    return n;
}

// Sorts an attribute that no element claimed. Namespace declarations are never kept on the
// element; names without a namespace, or from the spreadsheet and relationship vocabularies, go to
// UnknownAttribute. What remains, such as xml:space, is kept under its full name and written back
// by WriteKeptAttributes.
void TXPGSmlBase::KeepAttribute(TXpgXMLAttributeList& attributes, int i) {
    const QString& ns = attributes.GetNamespaceURI(i);
    if (attributes.GetAttributes(i) == QLatin1String("xmlns"))
        return;
    if (ns == kXmlns) {
        // A prefix declared below the document element is declared on the part root when written.
        if (auto* doc = dynamic_cast<TXPGDocXLSX*>(Owner))
            doc->DeclarePrefix(attributes.GetAttributes(i), attributes.GetValues(i));
        return;
    }
    if (ns.isEmpty() || IsSmlNamespace(ns) || IsRelNamespace(ns)) {
        UnknownAttribute(attributes.GetAttributes(i));
        return;
    }
    if (!FKept)
        FKept = std::make_unique<QList<QPair<QString, QString>>>();
    FKept->append({attributes.GetAttributes(i), attributes.GetValues(i)});
}

void TXPGSmlBase::WriteKeptAttributes(TXpgWriteXML& writer) {
    if (!FKept)
        return;
    for (const auto& a : *FKept)
        writer.AddAttribute(a.first, a.second);
}

// The source must be another object, since the marks here are cleared before the source's are
// read.
void TXPGSmlBase::AssignBase(const TXPGSmlBase& source) {
    AssignedFlags = source.AssignedFlags;
    ClearAttributeMarks();
    for (int i = 0; i < 64; ++i)
        if (source.AttributeSet(i))
            MarkAttribute(i);
    if (source.FKept)
        FKept = std::make_unique<QList<QPair<QString, QString>>>(*source.FKept);
    else
        FKept.reset();
    TXPGSmlBase::CopyAlternates(source);
    FLastChild = source.FLastChild;
    FLastChildItems = source.FLastChildItems;
}

bool SmlStrToBool(const QString& text) {
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("t");
}

int32_t SmlStrToInt(const QString& text) { return XmlAttrStrToInt(text); }

// The unsigned reading comes first so that values above 2147483647 survive. A negative result of
// the signed fallback wraps around: -1 becomes 4294967295.
uint32_t SmlStrToUInt(const QString& text) {
    uint32_t v = 0;
    if (TryXmlStrToLongword(text.trimmed(), v))
        return v;
    return uint32_t(XmlAttrStrToInt(text));
}

double SmlStrToFloat(const QString& text) {
    double v = 0;
    return TryXmlStrToFloat(text.trimmed(), v) ? v : 0.0;
}

// Text that is not hexadecimal or needs more than 32 bits gives 0; FF00FF00 gives 4278255360.
uint32_t SmlHexToUInt(const QString& text) {
    bool ok = false;
    const uint32_t v = text.trimmed().toUInt(&ok, 16);
    return ok ? v : 0;
}

QStringList SmlSplitList(const QString& text) {
    TStringXpgList list;
    list.SetDelimitedText(text);
    QStringList items;
    items.reserve(list.GetCount());
    // Empty pieces are dropped, so a doubled separator adds no item.
    for (int i = 0; i < list.GetCount(); ++i)
        if (!list.GetItems(i).isEmpty())
            items.append(list.GetItems(i));
    return items;
}

QString SmlJoinList(const QStringList& items) {
    TStringXpgList list;
    for (const QString& item : items)
        list.Add(item);
    return list.GetDelimitedText();
}
