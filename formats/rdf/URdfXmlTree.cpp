/*
 * Turns an XML document into a tree of TRdfXmlElement nodes with QXmlStreamReader. The file
 * variant reads the bytes and passes them to the in-memory one, which walks the tokens once and
 * keeps the path of open elements on a stack: a start tag adds a node, character data goes to the
 * innermost open one, an end tag closes it. Parse errors, whether from the reader or from the
 * checks here, leave through Fail with the position reached.
 */
#include "formats/rdf/URdfXmlTree.h"

#include <QFile>
#include <QXmlStreamReader>

#include "common/src/base/UException.h"

const QString* TRdfXmlElement::Attribute(const QString& name) const {
    // The first match wins; the pointer leads into Attributes and stays valid while that list is
    // unchanged.
    for (const auto& a : Attributes)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0)
            return &a.second;
    return nullptr;
}

namespace {

[[noreturn]] void Fail(const QXmlStreamReader& xml, const QString& fileName, const QString& message) {
    throw Exception(QStringLiteral("XML parse error in %1 at line %2, column %3: %4")
                        .arg(fileName)
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber())
                        .arg(message));
}

}  // namespace

std::unique_ptr<TRdfXmlElement> ParseRdfXmlFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") + file.errorString());
    return ParseRdfXml(file.readAll(), fileName);
}

std::unique_ptr<TRdfXmlElement> ParseRdfXml(const QByteArray& data, const QString& fileName) {
    QXmlStreamReader xml(data);
    xml.setNamespaceProcessing(false);  // names and xmlns attributes as written
    xml.setEntityExpansionLimit(4096);
    std::unique_ptr<TRdfXmlElement> root;
    // Non-owning pointers: the nodes belong to root or to their parent's Children, and moving a
    // unique_ptr leaves the node where it is.
    std::vector<TRdfXmlElement*> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // With 256 elements open, the 257th nested one is refused.
            if (int(open.size()) >= RdfXmlMaxDepth)
                Fail(xml, fileName, QStringLiteral("elements nested deeper than %1").arg(RdfXmlMaxDepth));
            auto element = std::make_unique<TRdfXmlElement>();
            element->Name = xml.qualifiedName().toString();
            for (const QXmlStreamAttribute& a : xml.attributes())
                element->Attributes.append({a.qualifiedName().toString(), a.value().toString()});
            TRdfXmlElement* raw = element.get();
            if (open.empty()) {
                if (root)
                    Fail(xml, fileName, QStringLiteral("more than one root element"));
                root = std::move(element);
            } else {
                open.back()->Children.push_back(std::move(element));
            }
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Appends, as children split the text: "a<b/>c" leaves "ac" here.
            if (!open.empty())
                open.back()->Text += xml.text();
            break;
        case QXmlStreamReader::EntityReference:
            Fail(xml, fileName, QStringLiteral("unresolved entity &%1;").arg(xml.name()));
        default:
            break;
        }
    }
    // An input without a root gives null; one that breaks off after its root has started is an
    // error.
    if (xml.hasError() && !(xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !root))
        Fail(xml, fileName, xml.errorString());
    return root;
}
