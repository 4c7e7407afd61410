/*
 * Reads and writes the extended properties part. Simple children of Properties are driven by one
 * table of names and kinds and kept in hashes, while the heading, title and link children each
 * hold a vector that can hold variants, which in turn can hold arrays. Each HandleElement either
 * stores a value and returns Ignore(), returns the object that takes the nested content, or
 * returns nullptr for a name it does not know. Saving needs CountAssigned on the root first,
 * because the write methods consult the flags and counts it leaves behind.
 */
#include "spreadsheet/package/xpgParseDocPropsApp.h"

#include <QBuffer>
#include <QLocale>

#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPWriteXML.h"

namespace xpgParseDocPropsApp {

const QString PropertiesNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
const QString VTypesNamespace = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");

namespace {

// The kind tables serve two purposes: they choose the hash a variant value goes into on reading,
// and they fix the output order on writing, which a QHash does not provide.
const char* const kNumberKinds[] = {"i1", "i2", "i4", "i8", "int", "ui1", "ui2", "ui4", "ui8", "uint"};
const char* const kDoubleKinds[] = {"r4", "r8", "decimal"};
const char* const kTextKinds[] = {"lpstr", "lpwstr", "bstr"};
const char* const kDateKinds[] = {"date", "filetime"};
// These share the Texts hash with kTextKinds but are listed apart, because the dates and the
// boolean are written between the two groups.
const char* const kTailTextKinds[] = {"cy", "error", "clsid"};
// The index of a name here is its TST_VectorBaseType value, so the two must keep the same order:
// "lpstr" is at index 11, which is stvbtLpstr.
const char* const kBaseTypes[] = {"variant", "i1",       "i2",   "i4", "i8",    "ui1",    "ui2",
                                  "ui4",     "ui8",      "r4",   "r8", "lpstr", "lpwstr", "bstr",
                                  "date",    "filetime", "bool", "cy", "error", "clsid",  "cf"};

// Taking the array by reference keeps its length N, so a table can grow without a separate count.
// The comparison is case-sensitive.
template <size_t N>
bool In(const char* const (&set)[N], const QString& name) {
    for (const char* s : set)
        if (name == QLatin1String(s))
            return true;
    return false;
}

// The prefix is fixed text: whatever prefix a loaded document used for these elements, they are
// written back as vt:.
QString Vt(const char* local) { return QStringLiteral("vt:") + QLatin1String(local); }

// The namespaces of the transitional schema, or of the strict one that a
// workbook saved as Strict Open XML declares.
bool IsVt(const TXPGReader& r) {
    const QString& ns = r.GetNamespaceURI();
    return ns == VTypesNamespace || ns == QLatin1String("http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes");
}

// Unlike IsVt, this also accepts an element in no namespace.
bool IsProperties(const QString& ns) {
    return ns.isEmpty() || ns == PropertiesNamespace ||
           ns == QLatin1String("http://purl.oclc.org/ooxml/officeDocument/extendedProperties");
}

struct TMember {
    const char* Name;
    char Kind;  // t text, n number, b boolean, v vector
};

// The table order is the order of writing, and the name is the key into the hashes. DigSig's 'x'
// has no case of its own and reaches the default branches of the switches.
const TMember kMembers[] = {
    {"Template", 't'},
    {"Manager", 't'},
    {"Company", 't'},
    {"Pages", 'n'},
    {"Words", 'n'},
    {"Characters", 'n'},
    {"PresentationFormat", 't'},
    {"Lines", 'n'},
    {"Paragraphs", 'n'},
    {"Slides", 'n'},
    {"Notes", 'n'},
    {"TotalTime", 'n'},
    {"HiddenSlides", 'n'},
    {"MMClips", 'n'},
    {"ScaleCrop", 'b'},
    {"HeadingPairs", 'v'},
    {"TitlesOfParts", 'v'},
    {"LinksUpToDate", 'b'},
    {"CharactersWithSpaces", 'n'},
    {"SharedDoc", 'b'},
    {"HyperlinkBase", 't'},
    {"HLinks", 'v'},
    {"HyperlinksChanged", 'b'},
    {"DigSig", 'x'},
    {"Application", 't'},
    {"AppVersion", 't'},
    {"DocSecurity", 'n'},
};

}  // namespace

// ---------------------------------------------------------------- small value elements

namespace {

// The C locale keeps parsing independent of the user's settings. Missing text, or text that is no
// whole number, gives 0.
int64_t NumberText(TXPGReader& r) { return QLocale::c().toLongLong((r.HasText() ? r.GetText() : QString()).trimmed()); }

// Matches on the local name alone and returns the first hit. A missing attribute gives a null
// string, which the isEmpty tests treat like an empty one.
QString AttributeValue(TXPGReader& r, const char* local) {
    TXpgXMLAttributeList& a = r.Attributes();
    for (int i = 0; i < a.GetCount(); ++i)
        if (a.GetLocalName(i) == QLatin1String(local))
            return a.GetValues(i);
    return QString();
}

}  // namespace

void TCT_Vstream::Read(TXPGReader& r) {
    Version = AttributeValue(r, "version");
    Content = NumberText(r);
}

void TCT_Vstream::Write(TXpgWriteXML& w) {
    // Recounts here, so the test reflects the present members: Version empty and Content 0 writes
    // nothing, while Version empty and Content 5 writes the element without its attribute.
    if (CountAssigned() == 0)
        return;
    if (!Version.isEmpty())
        w.AddAttribute(QStringLiteral("version"), Version);
    w.WriteTextTag(Vt("vstream"), QString::number(Content));
}

void TCT_Cf::Read(TXPGReader& r) {
    Format = AttributeValue(r, "format");
    Content = NumberText(r);
}

// There is no test for an unassigned object as in TCT_Vstream::Write, so each cf item of a vector
// yields one element, even with content 0.
void TCT_Cf::Write(TXpgWriteXML& w) {
    if (!Format.isEmpty())
        w.AddAttribute(QStringLiteral("format"), Format);
    w.WriteTextTag(Vt("cf"), QString::number(Content));
}

TXPGBase* TCT_DigSigBlob::HandleElement(TXPGReader& r) {
    if (!IsVt(r) || !r.NameIs("blob"))
        return nullptr;
    Blob = NumberText(r);
    return Ignore();
}

void TCT_DigSigBlob::WriteElements(TXpgWriteXML& w) {
    if (Blob != 0)
        w.WriteTextTag(Vt("blob"), QString::number(Blob));
}

// ---------------------------------------------------------------- array

int TCT_Array::CountAssigned() {
    // The variants are counted twice over, by their contents and by their number, so an array
    // holding just one empty variant still counts as having elements.
    int c = Variant->CountAssigned() + Variant->Count();
    for (TBaseXpgList* l : std::initializer_list<TBaseXpgList*>{&I1, &I2, &I4, &Int, &Ui1, &Ui2, &Ui4, &Uint, &R4, &R8,
                                                                &Decimal, &Bstr, &Date, &Bool, &Error, &Cy})
        c += l->GetCount();
    // The bounds are written whenever the array is.
    return SetCounts(2 + (BaseType != 255 ? 1 : 0), c, 0);
}

TXPGBase* TCT_Array::HandleElement(TXPGReader& r) {
    if (!IsVt(r))
        return nullptr;
    const QString n = r.GetName();
    // A variant has nested content, so the new list item is returned to receive it; the value
    // kinds below are stored at once and end in Ignore().
    if (n == QLatin1String("variant"))
        return Variant->Add();
    const QString text = r.HasText() ? r.GetText() : QString();
    // The two arrays are parallel: position i in numberNames names the list at position i in
    // numbers, and the loop bound of 8 must change along with them.
    TLongwordXpgList* numbers[] = {&I1, &I2, &I4, &Int, &Ui1, &Ui2, &Ui4, &Uint};
    const char* numberNames[] = {"i1", "i2", "i4", "int", "ui1", "ui2", "ui4", "uint"};
    for (int i = 0; i < 8; ++i)
        if (n == QLatin1String(numberNames[i])) {
            // Signed values share the 32-bit unsigned lists with the unsigned ones. A read "-1" is
            // stored as 4294967295, and WriteElements casts it back to -1 for the signed kinds.
            numbers[i]->Add(uint32_t(QLocale::c().toLongLong(text.trimmed())));
            return Ignore();
        }
    if (n == QLatin1String("r4"))
        R4.AddAsString(text);
    else if (n == QLatin1String("r8"))
        R8.AddAsString(text);
    else if (n == QLatin1String("decimal"))
        Decimal.Add(XmlStrToFloat(text));
    else if (n == QLatin1String("bstr"))
        Bstr.Add(text);
    else if (n == QLatin1String("date"))
        Date.AddAsString(text);
    else if (n == QLatin1String("bool")) {
        // Accepts "true" in any letter case and "1"; other text, including none, is stored as
        // false, so the item keeps its place in the list.
        const QString t = text.trimmed().toLower();
        Bool.Add(t == QLatin1String("true") || t == QLatin1String("1"));
    } else if (n == QLatin1String("error"))
        Error.Add(text);
    else if (n == QLatin1String("cy"))
        Cy.Add(text);
    else
        return nullptr;
    return Ignore();
}

void TCT_Array::HandleAttributes(TXpgXMLAttributeList& a) {
    // The position of a name is the stored BaseType, so this table must match the one in
    // WriteAttributes. It differs from kBaseTypes: index 4 is "int" here and "i8" there.
    static const char* const baseTypes[] = {"variant", "i1", "i2",      "i4",   "int",  "ui1",  "ui2", "ui4",  "uint",
                                            "r4",      "r8", "decimal", "bstr", "date", "bool", "cy",  "error"};
    for (int i = 0; i < a.GetCount(); ++i) {
        const QString n = a.GetLocalName(i);
        if (n == QLatin1String("lBounds"))
            LBounds = XmlStrToIntDef(a.GetValues(i).trimmed(), 0);
        else if (n == QLatin1String("uBounds"))
            UBounds = XmlStrToIntDef(a.GetValues(i).trimmed(), 0);
        else if (n == QLatin1String("baseType")) {
            // A baseType that is present but not in the table ends up as 0, "variant". Without the
            // attribute BaseType keeps 255, which marks it as unset.
            BaseType = 0;
            for (int k = 0; k < int(std::size(baseTypes)); ++k)
                if (a.GetValues(i) == QLatin1String(baseTypes[k]))
                    BaseType = uint8_t(k);
        } else {
            UnknownAttribute(a.GetAttributes(i));
        }
    }
}

void TCT_Array::WriteAttributes(TXpgWriteXML& w) {
    static const char* const baseTypes[] = {"variant", "i1", "i2",      "i4",   "int",  "ui1",  "ui2", "ui4",  "uint",
                                            "r4",      "r8", "decimal", "bstr", "date", "bool", "cy",  "error"};
    w.AddAttribute(QStringLiteral("lBounds"), QString::number(LBounds));
    w.AddAttribute(QStringLiteral("uBounds"), QString::number(UBounds));
    // The unset value 255 lies beyond the 17 names, so this one test both guards the index and
    // leaves the attribute out.
    if (BaseType < std::size(baseTypes))
        w.AddAttribute(QStringLiteral("baseType"), QLatin1String(baseTypes[BaseType]));
}

void TCT_Array::WriteElements(TXpgWriteXML& w) {
    Variant->Write(w, Vt("variant"));
    // The lists hold uint32_t, so the cast to int32_t restores the sign: 4294967295 is written as
    // -1. The unsigned lists below go through their own WriteElements instead.
    auto signedList = [&](const TLongwordXpgList& l, const char* name) {
        for (int i = 0; i < l.GetCount(); ++i)
            w.WriteTextTag(Vt(name), QString::number(int32_t(l.GetItems(i))));
    };
    signedList(I1, "i1");
    signedList(I2, "i2");
    signedList(I4, "i4");
    signedList(Int, "int");
    Ui1.WriteElements(w, Vt("ui1"));
    Ui2.WriteElements(w, Vt("ui2"));
    Ui4.WriteElements(w, Vt("ui4"));
    Uint.WriteElements(w, Vt("uint"));
    R4.WriteElements(w, Vt("r4"));
    R8.WriteElements(w, Vt("r8"));
    Decimal.WriteElements(w, Vt("decimal"));
    Bstr.WriteElements(w, Vt("bstr"));
    Date.WriteElements(w, Vt("date"));
    Bool.WriteElements(w, Vt("bool"));
    Error.WriteElements(w, Vt("error"));
    Cy.WriteElements(w, Vt("cy"));
}

void TCT_Array::Clear() {
    TXPGBase::Clear();
    // Returns the scalars to their initial values; 255 has to be restored rather than 0, because 0
    // means "variant" and would be written out.
    LBounds = UBounds = 0;
    BaseType = 255;
    Variant->Clear();
    for (TBaseXpgList* l : std::initializer_list<TBaseXpgList*>{&I1, &I2, &I4, &Int, &Ui1, &Ui2, &Ui4, &Uint, &R4, &R8,
                                                                &Decimal, &Bstr, &Date, &Bool, &Error, &Cy})
        l->Clear();
}

// ---------------------------------------------------------------- variant

TCT_Variant::TCT_Variant(TXPGDocBase* owner) : TXPGBase(owner, 35, 0), Empty(owner), Null(owner), Vstream(owner) {}

// Defined here and not in the class body, because destroying the unique_ptr needs the full
// TCT_Array type, which the header declares only after TCT_Variant.
TCT_Variant::~TCT_Variant() = default;

// Creates the array on first use and returns the same one afterwards. The reference is valid until
// Clear resets the pointer.
TCT_Array& TCT_Variant::GetArray() {
    if (!Array)
        Array = std::make_unique<TCT_Array>(Owner);
    return *Array;
}

int TCT_Variant::CountAssigned() {
    // Counts hash entries, not their values, so a number that is 0 or a text that is empty still
    // makes the variant assigned. BoolSet does the same for a boolean that is false.
    int c = int(Texts.size() + Numbers.size() + Doubles.size() + DateTimes.size()) + (BoolSet ? 1 : 0);
    // The array adds 1 however many items it holds. Its CountAssigned is called here and again in
    // WriteElements, and the pointer test must come first as most variants have no array.
    if (Array && Array->CountAssigned() > 0)
        ++c;
    if (Vstream.CountAssigned() > 0)
        ++c;
    return SetCounts(0, c, 0);
}

TXPGBase* TCT_Variant::HandleElement(TXPGReader& r) {
    if (!IsVt(r))
        return nullptr;
    const QString n = r.GetName();
    const QString text = r.HasText() ? r.GetText() : QString();
    // The element name is the hash key, so a second element of the same name replaces the value of
    // the first, while different names are kept side by side.
    if (In(kNumberKinds, n))
        Numbers.insert(n, QLocale::c().toLongLong(text.trimmed()));
    else if (In(kDoubleKinds, n))
        Doubles.insert(n, XmlStrToFloat(text));
    else if (In(kTextKinds, n) || In(kTailTextKinds, n))
        Texts.insert(n, text);
    else if (In(kDateKinds, n))
        DateTimes.insert(n, XmlStrToDateTime(text));
    else if (n == QLatin1String("bool")) {
        // Empty text is passed on as "0". BoolSet records that the element was present, so a false
        // value is written back instead of being lost.
        Bool = XmlStrToBool(text.isEmpty() ? QStringLiteral("0") : text.trimmed());
        BoolSet = true;
    } else if (n == QLatin1String("empty") || n == QLatin1String("null")) {
        return Ignore();
    } else if (n == QLatin1String("array")) {
        // The array reads its own children, so it is returned in place of Ignore(). A second array
        // in the same variant continues filling the same object.
        return &GetArray();
    } else if (n == QLatin1String("vstream")) {
        Vstream.Read(r);
    } else {
        return nullptr;
    }
    return Ignore();
}

void TCT_Variant::WriteElements(TXpgWriteXML& w) {
    if (Array && Array->CountAssigned() > 0) {
        // Attributes must be handed over before BeginTag so that they end up on vt:array and not
        // on its first child.
        Array->WriteAttributes(w);
        w.BeginTag(Vt("array"));
        Array->WriteElements(w);
        w.EndTag();
    }
    // Presence in the hash decides, not the value: an i4 of 0 is written as 0, as happens in the
    // heading pairs of a workbook with no sheets.
    for (const char* k : kNumberKinds)
        if (Numbers.contains(QLatin1String(k)))
            w.WriteTextTag(Vt(k), QString::number(Numbers.value(QLatin1String(k))));
    for (const char* k : kDoubleKinds)
        if (Doubles.contains(QLatin1String(k)))
            w.WriteTextTag(Vt(k), XmlFloatToStr(Doubles.value(QLatin1String(k))));
    for (const char* k : kTextKinds)
        if (Texts.contains(QLatin1String(k)))
            w.WriteTextTag(Vt(k), Texts.value(QLatin1String(k)));
    for (const char* k : kDateKinds)
        if (DateTimes.contains(QLatin1String(k)))
            w.WriteTextTag(Vt(k), XmlDateTimeToStr(DateTimes.value(QLatin1String(k))));
    if (BoolSet)
        w.WriteTextTag(Vt("bool"), Bool ? QStringLiteral("true") : QStringLiteral("false"));
    for (const char* k : kTailTextKinds)
        if (Texts.contains(QLatin1String(k)))
            w.WriteTextTag(Vt(k), Texts.value(QLatin1String(k)));
    Vstream.Write(w);
}

void TCT_Variant::Clear() {
    TXPGBase::Clear();
    Array.reset();
    Vstream.Clear();
    Texts.clear();
    Numbers.clear();
    Doubles.clear();
    DateTimes.clear();
    // Both flags go back to false together, because a leftover BoolSet would make an emptied
    // variant write vt:bool.
    Bool = BoolSet = false;
}

// ---------------------------------------------------------------- vector

int TCT_Vector::CountAssigned() {
    // The call matters beyond its number: WriteElements reads each variant's AssignedFlags to
    // choose between an open and an empty tag, and those flags come from counting.
    int c = Variant->CountAssigned();
    // Items of the value lists, plus every variant (an empty variant still counts as an item).
    c += Variant->Count();
    for (TBaseXpgList* l :
         std::initializer_list<TBaseXpgList*>{&I1, &I2, &I4, &I8, &Ui1, &Ui2, &Ui4, &Ui8, &R4, &R8, &Lpstr, &Lpwstr,
                                              &Bstr, &Date, &Filetime, &Bool, &Cy, &Error, &Clsid})
        c += l->GetCount();
    c += Cf.Count();
    // Each comparison yields 0 or 1. A vector with BaseType stvbtVariant and Size 2 gives 2, since
    // stvbtVariant is 0 but differs from the unset value 255.
    const int a = (BaseType != stvbtUnset) + (Size != 0);  // size is written whenever the vector is
    return SetCounts(a, c, 0);
}

TXPGBase* TCT_Vector::HandleElement(TXPGReader& r) {
    if (!IsVt(r))
        return nullptr;
    const QString n = r.GetName();
    if (n == QLatin1String("variant"))
        return Variant->Add();
    const QString text = r.HasText() ? r.GetText() : QString();
    // Shared by the integer kinds: surrounding blanks are dropped, and text that is no number adds
    // 0, so the item count stays that of the document.
    auto addNumber = [&](TLongwordXpgList& l) { l.Add(uint32_t(QLocale::c().toLongLong(text.trimmed()))); };
    if (n == QLatin1String("i1"))
        addNumber(I1);
    else if (n == QLatin1String("i2"))
        addNumber(I2);
    else if (n == QLatin1String("i4"))
        addNumber(I4);
    else if (n == QLatin1String("i8"))
        addNumber(I8);
    else if (n == QLatin1String("ui1"))
        addNumber(Ui1);
    else if (n == QLatin1String("ui2"))
        addNumber(Ui2);
    else if (n == QLatin1String("ui4"))
        addNumber(Ui4);
    else if (n == QLatin1String("ui8"))
        addNumber(Ui8);
    else if (n == QLatin1String("r4"))
        R4.AddAsString(text);
    else if (n == QLatin1String("r8"))
        R8.AddAsString(text);
    else if (n == QLatin1String("lpstr"))
        Lpstr.Add(text);
    else if (n == QLatin1String("lpwstr"))
        Lpwstr.Add(text);
    else if (n == QLatin1String("bstr"))
        Bstr.Add(text);
    else if (n == QLatin1String("date"))
        Date.AddAsString(text);
    else if (n == QLatin1String("filetime"))
        Filetime.AddAsString(text);
    else if (n == QLatin1String("bool")) {
        bool b = false;
        TryXmlStrToBool(text.trimmed(), b);
        // The text "1" counts as true whatever TryXmlStrToBool leaves in b.
        Bool.Add(b || text.trimmed() == QLatin1String("1"));
    } else if (n == QLatin1String("cy"))
        Cy.Add(text);
    else if (n == QLatin1String("error"))
        Error.Add(text);
    else if (n == QLatin1String("clsid"))
        Clsid.Add(text);
    else if (n == QLatin1String("cf"))
        Cf.Add()->Read(r);
    else
        return nullptr;
    return Ignore();
}

void TCT_Vector::HandleAttributes(TXpgXMLAttributeList& a) {
    for (int i = 0; i < a.GetCount(); ++i) {
        if (a.GetLocalName(i) == QLatin1String("baseType")) {
            // A baseType that is present but matches no name stays at variant. Matching ignores
            // letter case here, so "LPSTR" gives index 11, whereas the array's own lookup is
            // case-sensitive.
            BaseType = stvbtVariant;
            for (int k = 0; k < int(std::size(kBaseTypes)); ++k)
                if (a.GetValues(i).compare(QLatin1String(kBaseTypes[k]), Qt::CaseInsensitive) == 0)
                    BaseType = uint8_t(k);
        } else if (a.GetLocalName(i) == QLatin1String("size")) {
            uint32_t v = 0;
            // A size that cannot be read as an unsigned number becomes 0. It is not compared with
            // the items that follow.
            Size = TryXmlStrToLongword(a.GetValues(i), v) ? v : 0;
        } else {
            UnknownAttribute(a.GetAttributes(i));
        }
    }
}

void TCT_Vector::WriteAttributes(TXpgWriteXML& w) {
    // An unset base type is left out, while size is passed on even when it is 0. The range test
    // keeps the table index valid for values that match no name.
    if (BaseType != stvbtUnset && BaseType < std::size(kBaseTypes))
        w.AddAttribute(QStringLiteral("baseType"), QLatin1String(kBaseTypes[BaseType]));
    w.AddAttribute(QStringLiteral("size"), QString::number(Size));
}

void TCT_Vector::WriteElements(TXpgWriteXML& w) {
    for (int i = 0; i < Variant->Count(); ++i) {
        TCT_Variant* v = Variant->GetItems(i);
        // A variant without content still has to appear, as an empty tag, or the items written
        // would no longer match the vector's size.
        if (v->AssignedFlags & TXPGBase::ElementsAssigned) {
            w.BeginTag(Vt("variant"));
            v->WriteElements(w);
            w.EndTag();
        } else {
            w.SimpleTag(Vt("variant"));
        }
    }
    // Items are grouped by kind in a fixed order, so a vector that mixes kinds is not written in
    // the order it was read; order is kept within a kind.
    I1.WriteElements(w, Vt("i1"));
    I2.WriteElements(w, Vt("i2"));
    auto signedList = [&](const TLongwordXpgList& l, const char* name) {
        for (int i = 0; i < l.GetCount(); ++i)
            w.WriteTextTag(Vt(name), QString::number(int32_t(l.GetItems(i))));
    };
    signedList(I4, "i4");
    signedList(I8, "i8");
    Ui1.WriteElements(w, Vt("ui1"));
    Ui2.WriteElements(w, Vt("ui2"));
    Ui4.WriteElements(w, Vt("ui4"));
    Ui8.WriteElements(w, Vt("ui8"));
    R4.WriteElements(w, Vt("r4"));
    R8.WriteElements(w, Vt("r8"));
    Lpstr.WriteElements(w, Vt("lpstr"));
    Lpwstr.WriteElements(w, Vt("lpwstr"));
    Bstr.WriteElements(w, Vt("bstr"));
    Date.WriteElements(w, Vt("date"));
    Filetime.WriteElements(w, Vt("filetime"));
    Bool.WriteElements(w, Vt("bool"));
    Cy.WriteElements(w, Vt("cy"));
    Error.WriteElements(w, Vt("error"));
    Clsid.WriteElements(w, Vt("clsid"));
    for (int i = 0; i < Cf.Count(); ++i)
        Cf.GetItems(i)->Write(w);
}

void TCT_Vector::Clear() {
    TXPGBase::Clear();
    BaseType = stvbtUnset;
    Size = 0;
    Variant->Clear();
    for (TBaseXpgList* l :
         std::initializer_list<TBaseXpgList*>{&I1, &I2, &I4, &I8, &Ui1, &Ui2, &Ui4, &Ui8, &R4, &R8, &Lpstr, &Lpwstr,
                                              &Bstr, &Date, &Filetime, &Bool, &Cy, &Error, &Clsid})
        l->Clear();
    Cf.Clear();
}

TXPGBase* TCT_VectorVariant::HandleElement(TXPGReader& r) {
    if (IsVt(r) && r.NameIs("vector"))
        return &Vector;
    return nullptr;
}

void TCT_VectorVariant::WriteElements(TXpgWriteXML& w) {
    // The attributes come first because both branches below open a vector tag to carry them. The
    // flag tested next is left by Vector.CountAssigned, so counting must have been done already.
    Vector.WriteAttributes(w);
    if (Vector.AssignedFlags & TXPGBase::ElementsAssigned) {
        w.BeginTag(Vt("vector"));
        Vector.WriteElements(w);
        w.EndTag();
    } else {
        w.SimpleTag(Vt("vector"));
    }
}

// ---------------------------------------------------------------- properties

TCT_Properties::TCT_Properties(TXPGDocBase* owner)
    : TXPGBase(owner, 27, 0), HeadingPairs(owner), TitlesOfParts(owner), HLinks(owner), DigSig(owner) {}

int TCT_Properties::CountAssigned() {
    // The four nested objects are counted unconditionally, which also refreshes the state that
    // WriteElements tests through IsAssigned.
    int c =
        HeadingPairs.CountAssigned() + TitlesOfParts.CountAssigned() + HLinks.CountAssigned() + DigSig.CountAssigned();
    // Only values that would be written are counted: empty texts, zeros and false add nothing, so
    // a Pages of 0 leaves the object as unassigned as no Pages at all.
    for (const auto& t : FTexts)
        if (!t.isEmpty())
            ++c;
    for (const auto& n : FNumbers)
        if (n != 0)
            ++c;
    for (const auto& b : FBools)
        if (b)
            ++c;
    return SetCounts(0, c, 0);
}

TXPGBase* TCT_Properties::HandleElement(TXPGReader& r) {
    if (!IsProperties(r.GetNamespaceURI()))
        return nullptr;
    const QString n = r.GetName();
    for (const TMember& m : kMembers) {
        if (n != QLatin1String(m.Name))
            continue;
        const QString text = r.HasText() ? r.GetText() : QString();
        switch (m.Kind) {
        // insert replaces an earlier value, so the last of several elements with the same name
        // wins.
        case 't': FTexts.insert(n, text); return Ignore();
        // Missing or unreadable text becomes 0, which WriteElements treats the same as an absent
        // element.
        case 'n': FNumbers.insert(n, XmlStrToIntDef(text.trimmed(), 0)); return Ignore();
        case 'b': {
            const QString t = text.trimmed().toLower();
            // Lowercased first, so "TRUE" is accepted along with "1" and "t"; other text gives
            // false.
            FBools.insert(n, t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("t"));
            return Ignore();
        }
        case 'v':
            if (n == QLatin1String("HeadingPairs"))
                return &HeadingPairs;
            if (n == QLatin1String("TitlesOfParts"))
                return &TitlesOfParts;
            // HLinks is the one 'v' name left after the two tests above. A new 'v' entry in
            // kMembers needs its own test, or it would be read into HLinks.
            return &HLinks;
        default: return &DigSig;
        }
    }
    return nullptr;
}

void TCT_Properties::WriteElements(TXpgWriteXML& w) {
    // Walks the table rather than the hashes, which gives a fixed element order and means a stored
    // name missing from kMembers is not written.
    for (const TMember& m : kMembers) {
        const QString n = QLatin1String(m.Name);
        switch (m.Kind) {
        case 't':
            // value() returns an empty string, 0 or false for an absent name, so one test covers
            // both a member never set and one holding its default.
            if (!FTexts.value(n).isEmpty())
                w.WriteTextTag(n, FTexts.value(n));
            break;
        case 'n':
            if (FNumbers.value(n) != 0)
                w.WriteTextTag(n, QString::number(FNumbers.value(n)));
            break;
        case 'b':
            if (FBools.value(n))
                w.WriteTextTag(n, QStringLiteral("true"));
            break;
        case 'v': {
            TCT_VectorVariant& v = n == QLatin1String("HeadingPairs")    ? HeadingPairs
                                   : n == QLatin1String("TitlesOfParts") ? TitlesOfParts
                                                                         : HLinks;
            // Relies on the counts left by CountAssigned, so a vector changed after that call
            // could be judged by its former state.
            if (v.IsAssigned()) {
                w.BeginTag(n);
                v.WriteElements(w);
                w.EndTag();
            }
            break;
        }
        default:
            if (DigSig.CountAssigned() > 0) {
                w.BeginTag(n);
                DigSig.WriteElements(w);
                w.EndTag();
            }
            break;
        }
    }
}

void TCT_Properties::Clear() {
    TXPGBase::Clear();
    FTexts.clear();
    FNumbers.clear();
    FBools.clear();
    HeadingPairs.Clear();
    TitlesOfParts.Clear();
    DigSig.Clear();
    HLinks.Clear();
}

TXPGBase* T__ROOT__::HandleElement(TXPGReader& r) {
    // Attributes are taken from the element before its name is tested, and SaveToStream writes
    // them back on the Properties tag.
    for (int i = 0; i < r.Attributes().GetCount(); ++i)
        RootAttributes.Add(r.Attributes().GetAttributes(i), r.Attributes().GetValues(i));
    // The document element is told by its second name hash, confirmed by its name.
    static const uint32_t properties = XmlStrHashB(QStringLiteral("Properties"));
    // The hash is computed once, on the first call, and compared first; the name test then rules
    // out another name with the same hash.
    if (r.GetTagHashB() == properties && r.NameIs("Properties"))
        return &Properties;
    return nullptr;
}

void TXPGDocDocPropsApp::SaveToStream(QIODevice& stream) {
    TXpgWriteXML w;
    w.BeginWrite(stream);
    // Must precede the writing below: IsAssigned and the nested flag tests read what this call
    // records throughout the tree.
    Root.CountAssigned();
    Root.RootAttributes.Write(w);
    if (Root.Properties.IsAssigned()) {
        w.BeginTag(QStringLiteral("Properties"));
        Root.Properties.WriteElements(w);
        w.EndTag();
    } else {
        // With nothing assigned an empty Properties tag is still written, so the document keeps
        // its top element and that element its attributes.
        w.SimpleTag(QStringLiteral("Properties"));
    }
}

QByteArray TXPGDocDocPropsApp::SaveToBytes() {
    QByteArray out;
    // The buffer writes straight into out, so the bytes are there when SaveToStream returns.
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    SaveToStream(b);
    return out;
}

// Sets the heading pairs to one label and its count, and the titles to one entry per sheet. Three
// sheets give a heading vector of size 2, holding "Worksheets" and 3, and a title vector of size
// 3. Other properties already present are left as they are.
void TXPGDocDocPropsApp::FillForSheets(const QStringList& sheetNames) {
    TCT_Properties& p = GetProperties();
    p.SetText(QStringLiteral("Application"), QStringLiteral("Microsoft Excel"));
    p.SetText(QStringLiteral("AppVersion"), QStringLiteral("12.000"));
    TCT_Vector& hp = p.HeadingPairs.Vector;
    // Clear comes before the assignments because it resets Size to 0 and BaseType to unset; run
    // later it would undo them.
    hp.Clear();
    hp.Size = 2;
    hp.BaseType = stvbtVariant;
    hp.CreateVariants();
    // The pair must be added label first and count second, as each Add makes the next item of the
    // vector.
    hp.Variant->Add()->Texts.insert(QStringLiteral("lpstr"), QStringLiteral("Worksheets"));
    hp.Variant->Add()->Numbers.insert(QStringLiteral("i4"), sheetNames.size());
    TCT_Vector& tp = p.TitlesOfParts.Vector;
    tp.Clear();
    // Size is not derived from Lpstr, so it is set to the same number of names that the loop adds.
    // No sheets gives 0 and an empty list.
    tp.Size = uint32_t(sheetNames.size());
    tp.BaseType = stvbtLpstr;
    tp.Lpstr.Clear();
    for (const QString& n : sheetNames)
        tp.Lpstr.Add(n);
}

}  // namespace xpgParseDocPropsApp
