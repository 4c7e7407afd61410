/*
 * Holds the core properties as one DOM, which starts as a built-in default part and is replaced
 * when a readable part is loaded. The creation and modification times live only as text in that
 * DOM. Getter and setters reach them through Node, which goes by namespace rather than by a fixed
 * prefix.
 */
#include "spreadsheet/model/Xc12DocProps.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/xpgPUtils.h"

namespace {

const QString DcTerms = QStringLiteral("http://purl.org/dc/terms/");

const QString CoreTemplate = QStringLiteral(
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
    "<dcterms:created xsi:type=\"dcterms:W3CDTF\"></dcterms:created>"
    "<dcterms:modified xsi:type=\"dcterms:W3CDTF\"></dcterms:modified></cp:coreProperties>");

}  // namespace

TXc12DocProps::TXc12DocProps() { Clear(); }

void TXc12DocProps::Clear() {
    // Parsed on the first call only and copied from then on. Its empty created and modified
    // elements give the setters a node to fill.
    static const TXpgFixedDOM core(CoreTemplate);
    XpgCopyDOM(core.Dom, FCore);
}

void TXc12DocProps::Load(const QByteArray& bytes) {
    // Parsing goes into a separate DOM first, so bytes that fail halfway leave FCore as it was.
    TXpgSimpleDOM probe;
    try {
        probe.LoadFromBytes(bytes);
    } catch (const Exception&) {
        return;
    }
    if (!probe.IsEmpty())
        XpgCopyDOM(probe, FCore);
}

// The child of the document element with the local name in the DCMI terms
// namespace, declared on the child itself or on the document element.
TXpgDOMNode* TXc12DocProps::Node(const char* local) const {
    TXpgDOMNode* root = FCore.Root()->GetCount() > 0 ? FCore.Root()->GetItems(0) : nullptr;
    if (!root)
        return nullptr;
    auto bound = [](const TXpgDOMNode* n, const QString& prefix) {
        const QString name = QStringLiteral("xmlns:") + prefix;
        for (int i = 0; i < n->Attributes.Count(); ++i)
            if (n->Attributes.GetItems(i)->Name == name)
                return n->Attributes.GetItems(i)->Value == DcTerms;
        return false;
    };
    // The colon is part of the suffix, so an unprefixed "created" does not match. For
    // "dcterms:created" the suffix ":created" takes 8 of 15 characters and leaves the prefix
    // "dcterms".
    const QString suffix = QLatin1Char(':') + QLatin1String(local);
    for (int i = 0; i < root->GetCount(); ++i) {
        TXpgDOMNode* n = root->GetItems(i);
        if (!n->Name.endsWith(suffix))
            continue;
        const QString prefix = n->Name.left(n->Name.size() - suffix.size());
        if (bound(n, prefix) || bound(root, prefix))
            return n;
    }
    return nullptr;
}

QDateTime TXc12DocProps::GetCreated() const {
    const TXpgDOMNode* n = Node("created");
    double v = 0;
    if (!n || !TryXmlStrToDateTime(n->Text, v))
        return QDateTime();
    return QDateTime::fromString(XmlDateTimeToStr(v), Qt::ISODate);
}

void TXc12DocProps::SetCreated(const QDateTime& value) {
    // The value is converted to UTC before the literal Z is added: 14:30 at UTC+2 becomes
    // 12:30:00Z. An invalid value leaves the node with empty text.
    if (TXpgDOMNode* n = Node("created"))
        n->Text = value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

void TXc12DocProps::SetModified(const QDateTime& value) {
    if (TXpgDOMNode* n = Node("modified"))
        n->Text = value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}
