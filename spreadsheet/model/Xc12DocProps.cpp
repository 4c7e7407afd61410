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
    FCore.Clear();
    FCore.LoadFromString(CoreTemplate);
}

void TXc12DocProps::Load(const QByteArray& bytes) {
    TXpgSimpleDOM probe;
    try {
        probe.LoadFromBytes(bytes);
    } catch (const Exception&) {
        return;
    }
    if (probe.IsEmpty())
        return;
    FCore.Clear();
    FCore.LoadFromBytes(bytes);
}

// The node below the document element, found by the prefix the file binds to the DCMI terms.
TXpgDOMNode* TXc12DocProps::Node(const char* local) const {
    TXpgDOMNode* root = FCore.Root()->GetCount() > 0 ? FCore.Root()->GetItems(0) : nullptr;
    if (!root)
        return nullptr;
    for (int i = 0; i < root->Attributes.Count(); ++i) {
        const TXpgDOMAttribute* a = root->Attributes.GetItems(i);
        if (a->Value == DcTerms && a->Name.startsWith(QLatin1String("xmlns:")))
            return root->FindPath(a->Name.mid(6) + QLatin1Char(':') + QLatin1String(local));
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
    if (TXpgDOMNode* n = Node("created"))
        n->Text = value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

void TXc12DocProps::SetModified(const QDateTime& value) {
    if (TXpgDOMNode* n = Node("modified"))
        n->Text = value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}
