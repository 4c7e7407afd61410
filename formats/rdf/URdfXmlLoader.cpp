#include "formats/rdf/URdfXmlLoader.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "common/src/xml/UXmlDocument.h"
#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"

namespace {

QString Text(const std::string& utf8) { return FromUtf8Value(utf8); }

// The element's own character data, CDATA sections included, in document order.
QString OwnText(const TXmlNode& element) {
    QString text;
    for (int i = element.GetTagNodeCount(); i < element.GetNodeCount(); ++i) {
        const TXmlNode* n = element.GetNodes(i);
        if (n->GetKind() == nkCharData || n->GetKind() == nkCData)
            text += Text(n->GetValue());
    }
    return text;
}

QString FirstAttributeValue(const TXmlNode& element) {
    for (int i = 0; i < element.GetTagNodeCount(); ++i)
        if (const TXmlNode* n = element.GetNodes(i); n->GetKind() == nkAttribute)
            return Text(n->GetValue());
    return {};
}

// The IRI that names a node element: rdf:about, else rdf:ID, else rdf:nodeID as
// a blank node label, else its first attribute; empty for one without attributes.
QString NodeName(const TXmlNode& element) {
    if (const TXmlNode* a = element.GetAttributeByName("rdf:about"))
        return Text(a->GetValue());
    if (const TXmlNode* a = element.GetAttributeByName("rdf:ID"))
        return Text(a->GetValue());
    if (const TXmlNode* a = element.GetAttributeByName("rdf:nodeID"))
        return QStringLiteral("_:") + Text(a->GetValue());
    return FirstAttributeValue(element);
}

bool HasChildElements(const TXmlNode& element) {
    for (int i = element.GetTagNodeCount(); i < element.GetNodeCount(); ++i)
        if (element.GetNodes(i)->GetKind() == nkElement)
            return true;
    return false;
}

// Reads the resource E and, after it, the named node elements nested in its
// properties. A property that holds node elements takes their names as its
// value (the items of an rdf:parseType="Collection" in order, joined with ",");
// nested content that names no node can not be one value and raises through
// fail, so that nothing of the file is dropped unsaid.
void ReadResource(const TXmlNode& element, std::vector<TRdfXmlLoader::TResource>& out,
                  const std::function<void(const QString&)>& fail) {
    TRdfXmlLoader::TResource resource;
    if (element.GetAttributeCount() == 0)
        return;
    resource.HasSubject = true;
    resource.Subject = NodeName(element);
    std::vector<const TXmlNode*> nested;
    auto& properties = resource.Properties;
    for (int i = element.GetTagNodeCount(); i < element.GetNodeCount(); ++i) {
        const TXmlNode* child = element.GetNodes(i);
        if (child->GetKind() != nkElement)
            continue;
        const QString name = Text(child->GetName());
        const QString own = OwnText(*child);
        QString value = own.trimmed().isEmpty() ? QString() : own;
        if (value.isEmpty() && HasChildElements(*child)) {
            const TXmlNode* parseType = child->GetAttributeByName("rdf:parseType");
            const QString kind = parseType ? Text(parseType->GetValue()) : QString();
            if (parseType && kind != QLatin1String("Collection"))
                fail(QStringLiteral("the property %1 of %2 holds rdf:parseType=\"%3\" content, which can not be read "
                                    "as one value")
                         .arg(name, resource.Subject, kind));
            QStringList items;
            for (int k = child->GetTagNodeCount(); k < child->GetNodeCount(); ++k) {
                const TXmlNode* item = child->GetNodes(k);
                if (item->GetKind() != nkElement)
                    continue;
                const QString itemName = NodeName(*item);
                if (itemName.isEmpty())
                    fail(QStringLiteral("the property %1 of %2 holds a node without rdf:about, rdf:ID or "
                                        "rdf:nodeID, which can not be read as one value")
                             .arg(name, resource.Subject));
                items << itemName;
                nested.push_back(item);
            }
            if (!parseType && items.size() > 1)
                fail(QStringLiteral("the property %1 of %2 holds %3 nodes where one is allowed")
                         .arg(name, resource.Subject)
                         .arg(items.size()));
            value = items.join(QLatin1Char(','));
        } else if (value.isEmpty() && child->GetAttributeCount() > 0) {
            value = FirstAttributeValue(*child);
        }
        auto it = std::find_if(properties.begin(), properties.end(), [&](const auto& p) { return p.first == name; });
        if (it == properties.end()) {
            if (!value.isEmpty())
                properties.append({name, value});
        } else {
            it->second += QLatin1Char(',') + value;
        }
    }
    out.push_back(std::move(resource));
    for (const TXmlNode* node : nested)
        ReadResource(*node, out, fail);
}

class ESyntax : public Exception {
public:
    using Exception::Exception;
};

// The library's fault text without the place it appends, which the message gives first.
QString FaultWhat(const std::string& fault) {
    static const QRegularExpression place(QStringLiteral(R"( at (line \d+ \((stream)?pos \d+\)|pos \d+)$)"));
    return Text(fault).remove(place);
}

}  // namespace

TRdfXmlLoader::TRdfXmlLoader(QString fileName) : TRdfLoader(std::move(fileName)) {}

TRdfXmlLoader::~TRdfXmlLoader() = default;

void TRdfXmlLoader::LoadFirstPage() {
    FResourceCount = 0;
    FTripleCount = 0;
    FTotalRows = 0;
    ReadDocument();
    ProcessPage(FLoadWhole ? -1 : PageResources);
    if (FResourceCount > 0)
        FTotalRows = qint64(std::nearbyint(double(FResources.size()) / double(FResourceCount) * double(FTripleCount)));
}

bool TRdfXmlLoader::HasMore() { return FResourceCount < qint64(FResources.size()); }

void TRdfXmlLoader::LoadNextPage() {
    FTable->Clear();
    ProcessPage(PageResources);
}

void TRdfXmlLoader::Restart() {
    FResourceCount = 0;
    FTripleCount = 0;
    LoadNextPage();
}

void TRdfXmlLoader::ReadDocument() {
    FResources.clear();
    TXmlDocument doc(nullptr, false, false);
    doc.KeepWhitespace = true;  // a value keeps the blanks around its text
    doc.KeepLineEnds = true;
    doc.MaxDepth = MaxDepth + 1;
    auto fail = [&](qint64 line, qint64 column, const QString& what) {
        throw ESyntax(QStringLiteral("RDF/XML syntax error at line %1, column %2 of %3: %4")
                          .arg(line)
                          .arg(column)
                          .arg(FFileName, what));
    };
    doc.OnNodeNew = [&](TXmlNode* node) {
        if (node->GetKind() == nkElement && node->GetDepth() >= MaxDepth)
            fail(doc.ParseLine(), doc.ParseColumn(), QStringLiteral("elements nested deeper than %1").arg(MaxDepth));
    };
    doc.OnNodeLoaded = [&](TXmlNode* node) {
        TxdElement* root = doc.Root();
        const TxdNodeKind kind = node->GetKind();
        if (!root || node->Parent() != root || kind == nkAttribute || kind == nkWhiteSpace)
            return;
        if (kind == nkElement)
            ReadResource(*node, FResources, [&](const QString& what) {
                throw ESyntax(
                    QStringLiteral("RDF/XML content ending at line %1, column %2 of %3 can not be converted: %4")
                        .arg(doc.ParseLine())
                        .arg(doc.ParseColumn())
                        .arg(FFileName, what));
            });
        // the resource is kept in its reduced form; its elements go
        root->NodeDelete(root->NodeIndexOf(node));
    };
    try {
        doc.LoadFromFile(FFileName);
    } catch (const ESyntax&) {
        throw;
    } catch (const Exception& e) {
        // an open error names the file already; a document type that cannot be used does not
        if (e.Message().contains(FFileName))
            throw;
        throw Exception(QStringLiteral("File \"") + FFileName + QStringLiteral("\": ") + e.Message());
    } catch (const std::bad_alloc&) {
        throw Exception(QStringLiteral("File \"") + FFileName + QStringLiteral("\": out of memory"));
    }
    FFirstInvalidUtf8 = doc.FirstInvalidUtf8Offset();
    // bytes that are not UTF-8 are a fault of their own, reported by the reader
    if (doc.FaultCount() > (FFirstInvalidUtf8 >= 0 ? 1 : 0))
        fail(doc.FirstFaultLine(), doc.FirstFaultColumn(), FaultWhat(doc.Faults().front()));
    if (TxdElement* root = doc.Root()) {
        for (int i = 0; i < root->GetTagNodeCount(); ++i) {
            const TXmlNode* a = root->GetNodes(i);
            if (a->GetKind() != nkAttribute)
                continue;
            QString prefix = Text(a->GetName());
            if (prefix.startsWith(QLatin1String("xmlns:")))
                prefix.remove(0, 6);
            FPrefixes->Set(prefix, Text(a->GetValue()));
        }
    }
}

void TRdfXmlLoader::ProcessPage(int limit) {
    const int count = int(FResources.size());
    for (int done = 0; FResourceCount < count && (limit < 0 || done < limit); ++done)
        ProcessResource(FResources[size_t(FResourceCount++)]);
}

void TRdfXmlLoader::ProcessResource(const TResource& resource) {
    if (!resource.HasSubject)
        return;
    for (const auto& [name, value] : resource.Properties) {
        if (name == QLatin1String("rdf:type"))
            FClassTypes->Add(value);
        AddTriple(resource.Subject, ExpandPrefix(name), value, QString(), QString());
        ++FTripleCount;
    }
}
