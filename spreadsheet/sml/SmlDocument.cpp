/*
 * Routes one SpreadsheetML part between a stream and its element tree, and registers the
 * enumeration names for the life of the process. On loading, the root stores the namespace
 * declarations of the document element, finds the part kind by the element's name and passes the
 * element on to that part's root. On saving, the caller names the kind; the root counts that part,
 * completes the declarations and writes the element around the part's own output. Read records the
 * kind that was loaded and FPart the kind being written, and the two are independent.
 */
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPWriteXML.h"

#include "common/src/base/UException.h"

void XpgParserXLSXInitialization() { TXPGBase::RegisterEnumNames(); }

void XpgParserXLSXFinalization() { TXPGBase::FreeEnumNames(); }

namespace {

struct TUnitLifetime {
    TUnitLifetime() { XpgParserXLSXInitialization(); }
    ~TUnitLifetime() { XpgParserXLSXFinalization(); }
    // A copy would free the enumeration names a second time when it is destroyed.
    TUnitLifetime(const TUnitLifetime&) = delete;
    TUnitLifetime& operator=(const TUnitLifetime&) = delete;
};

// Its constructor runs during static initialization and its destructor at normal program exit.
const TUnitLifetime gUnitLifetime;

}  // namespace

T__ROOT__::T__ROOT__(TXPGDocBase* owner)
    : TXPGSmlBase(owner), StyleSheet(owner), Sst(owner), Workbook(owner), Comments(owner), Table(owner),
      Chartsheet(owner), Dialogsheet(owner), Worksheet(owner) {}

T__ROOT__::~T__ROOT__() = default;

// None gives a null string. These names serve both for recognising the document element and for
// writing it, so a change here affects loading and saving alike.
QString T__ROOT__::ElementName(TSmlPart part) {
    switch (part) {
    case TSmlPart::StyleSheet: return QStringLiteral("styleSheet");
    case TSmlPart::Sst: return QStringLiteral("sst");
    case TSmlPart::Workbook: return QStringLiteral("workbook");
    case TSmlPart::Comments: return QStringLiteral("comments");
    case TSmlPart::Table: return QStringLiteral("table");
    case TSmlPart::Chartsheet: return QStringLiteral("chartsheet");
    case TSmlPart::Dialogsheet: return QStringLiteral("dialogsheet");
    case TSmlPart::Worksheet: return QStringLiteral("worksheet");
    case TSmlPart::None: break;
    }
    return QString();
}

TXPGBase* T__ROOT__::PartRoot(TSmlPart part) const {
    switch (part) {
    case TSmlPart::StyleSheet: return StyleSheet.get();
    case TSmlPart::Sst: return Sst.get();
    case TSmlPart::Workbook: return Workbook.get();
    case TSmlPart::Comments: return Comments.get();
    case TSmlPart::Table: return Table.get();
    case TSmlPart::Chartsheet: return Chartsheet.get();
    case TSmlPart::Dialogsheet: return Dialogsheet.get();
    case TSmlPart::Worksheet: return Worksheet.get();
    case TSmlPart::None: break;
    }
    return nullptr;
}

// Only the part chosen by the last WritePart is counted. Before the first one FPart is None and
// the result is 0, even if a part has been loaded.
int T__ROOT__::CountAssigned() {
    TXPGBase* root = PartRoot(FPart);
    const int n = root ? root->CountAssigned() : 0;
    AssignedFlags = n > 0 ? TXPGBase::ElementsAssigned : 0;
    return n;
}

// Read leaves None only when a part root is matched, and nothing in this class sets it back. From
// then on, a further element arriving at this level raises the exception.
TXPGBase* T__ROOT__::HandleElement(TXPGReader& reader) {
    // A part has one document element: markup after it is no part of the document.
    if (Read != TSmlPart::None)
        throw Exception(QStringLiteral("Syntax error in XML: element <%1> after the end of the document element (at "
                                       "byte %2)")
                            .arg(reader.GetQName())
                            .arg(reader.Offset()));
    TXpgXMLAttributeList& attributes = reader.Attributes();
    // Only namespace declarations are stored here; the name is compared with its prefix, so xmlns
    // and xmlns:r pass while r:id does not.
    for (int i = 0; i < attributes.GetCount(); ++i) {
        const QString& name = attributes.GetAttributes(i);
        if (name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:")))
            Attributes.Add(name, attributes.GetValues(i));
    }
    if (IsSmlElement(reader)) {
        // The byte sum of the name picks the part root; the name confirms it.
        for (int p = 0; p < int(TSmlPart::None); ++p) {
            const QString name = ElementName(TSmlPart(p));
            if (reader.GetTagHashA() == XmlStrHashA(name) && reader.GetName() == name) {
                Read = TSmlPart(p);
                return PartRoot(TSmlPart(p));
            }
        }
    }
    return UnknownElement(reader);
}

void T__ROOT__::WritePart(TXpgWriteXML& writer, TSmlPart part) {
    // FPart must be set before the count, which looks at that part alone and refreshes the flags
    // tested below.
    FPart = part;
    CountAssigned();
    TXPGBase* root = PartRoot(part);
    // For None, or a part with nothing assigned, no element follows what BeginWrite has put out.
    if (!root || !root->IsAssigned())
        return;
    // Relationship ids are written with the prefix r.
    if (Attributes.Value(QStringLiteral("xmlns:r")).isEmpty()) {
        // The relationships namespace has to match the family of the default one. A missing xmlns
        // yields an empty string, which fails the prefix test and so selects the 2006 namespace.
        // Whatever is added here stays in Attributes for later writes.
        const bool strict =
            Attributes.Value(QStringLiteral("xmlns")).startsWith(QLatin1String("http://purl.oclc.org/"));
        Attributes.Add(QStringLiteral("xmlns:r"),
                       strict ? QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships")
                              : QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"));
    }
    // The element names are written without a prefix, so they need a default namespace, for
    // example when the part that was read bound the main namespace only to a prefix.
    if (Attributes.Value(QStringLiteral("xmlns")).isEmpty())
        Attributes.Add(QStringLiteral("xmlns"),
                       QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main"));
    Attributes.Write(writer);
    root->WriteAttributes(writer);
    if (root->AssignedFlags & TXPGBase::ElementsAssigned) {
        writer.BeginTag(ElementName(part));
        root->WriteElements(writer);
        writer.EndTag();
    } else {
        writer.SimpleTag(ElementName(part));
    }
}

// The reader takes a reference to the root, so FRoot must be created first. As it is also declared
// first, it is destroyed after the reader.
TXPGDocXLSX::TXPGDocXLSX()
    : FRoot(std::make_unique<T__ROOT__>(this)), FReader(std::make_unique<TXPGReader>(Errors, *FRoot)),
      FWriter(std::make_unique<TXpgWriteXML>()) {}

TXPGDocXLSX::~TXPGDocXLSX() = default;

void TXPGDocXLSX::LoadFromStream(QIODevice& stream) { FReader->LoadFromStream(stream); }

void TXPGDocXLSX::SaveToStream(QIODevice& stream, TSmlPart part) {
    FWriter->BeginWrite(stream);
    FRoot->WritePart(*FWriter, part);
}

// The name is the full attribute name, such as xmlns:x14, because it is compared with the names as
// stored. A prefix that already has a URI keeps it, even if the one given differs.
void TXPGDocXLSX::DeclarePrefix(const QString& name, const QString& uri) {
    if (FRoot->Attributes.Value(name).isEmpty())
        FRoot->Attributes.Add(name, uri);
}
