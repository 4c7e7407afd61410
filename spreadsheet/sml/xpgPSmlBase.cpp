#include "spreadsheet/sml/xpgPSmlBase.h"

#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/package/xpgPWriteXML.h"

namespace {
const QString kSmlMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kSmlStrict = QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main");
const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kRelStrict = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");
const QString kXml = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString kXmlns = QStringLiteral("http://www.w3.org/2000/xmlns/");
}  // namespace

TXPGSmlBase::~TXPGSmlBase() = default;

void TXPGSmlBase::Clear() {
    TXPGBase::Clear();
    ClearAttributeMarks();
    FKept.reset();
}

bool TXPGSmlBase::IsSmlNamespace(const QString& uri) { return uri == kSmlMain || uri == kSmlStrict; }
bool TXPGSmlBase::IsRelNamespace(const QString& uri) { return uri == kRel || uri == kRelStrict; }
bool TXPGSmlBase::IsXmlNamespace(const QString& uri) { return uri == kXml; }

int TXPGSmlBase::Counted(int attributes, int children, int text) {
    const bool kept = (AssignedFlags & (xaPresent | xaKept)) != 0;
    int n = SetCounts(attributes + KeptAttributeCount(), children, text);
    if (kept) {
        AssignedFlags |= xaKept;
        if (n == 0)
            n = 1;
    }
    return n;
}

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
}

bool SmlStrToBool(const QString& text) {
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("t");
}

int32_t SmlStrToInt(const QString& text) { return XmlAttrStrToInt(text); }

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

uint32_t SmlHexToUInt(const QString& text) {
    bool ok = false;
    const uint32_t v = text.trimmed().toUInt(&ok, 16);
    return ok ? v : 0;
}

uint8_t SmlStrToEnum(TSmlEnum type, const QString& text) {
    const int v = TXPGBase::TryStrToEnum(type, text);
    return v < 0 ? 0 : uint8_t(v);
}

QStringList SmlSplitList(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }
