#include "formats/rdf/URdfXmlLoader.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "common/src/xml/UXmlDocument.h"
#include "formats/rdf/URdfIri.h"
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

// The attribute rdf:name, else the unqualified name older files write.
const TXmlNode* SyntaxAttribute(const TXmlNode& element, const char* name) {
    if (const TXmlNode* a = element.GetAttributeByName(std::string("rdf:") + name))
        return a;
    return element.GetAttributeByName(name);
}

// The base in scope inside an element: its xml:base resolved against the
// base around it.
QString BaseInside(const TXmlNode& element, const QString& outer) {
    const TXmlNode* a = element.GetAttributeByName("xml:base");
    return a ? ResolveIri(outer, Text(a->GetValue())) : outer;
}

// The base in scope around an element, from the xml:base of the elements that hold it.
QString BaseAround(const TXmlNode& element) {
    std::vector<const TXmlNode*> chain;
    for (const TXmlNode* n = element.Parent(); n; n = n->Parent())
        if (n->GetKind() == nkElement)
            chain.push_back(n);
    QString base;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        base = BaseInside(**it, base);
    return base;
}

// The IRI of a qualified name (element or attribute) at an element: the
// namespace its prefix (or the default namespace) stands for there, joined to
// the local part; empty when none is declared.
QString NameIri(const TXmlNode& element, const QString& name) {
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    const std::string declaration = colon < 0 ? std::string("xmlns") : "xmlns:" + name.left(colon).toStdString();
    for (const TXmlNode* n = &element; n; n = n->Parent())
        if (const TXmlNode* a = n->GetKind() == nkElement ? n->GetAttributeByName(declaration) : nullptr)
            return Text(a->GetValue()) + name.mid(colon + 1);
    return {};
}

const QString RdfNamespace = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString RdfType = RdfNamespace + QLatin1String("type");

// xml:lang, xml:base, xmlns and the like: XML's own attributes, never data.
bool IsXmlAttribute(const QString& name) { return name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive); }

// The value of the first attribute that is neither XML's own nor of the RDF
// namespace: what a file that names resources and links by attributes of its
// own gives; empty when there is none.
QString FirstPlainAttributeValue(const TXmlNode& element) {
    for (int i = 0; i < element.GetTagNodeCount(); ++i) {
        const TXmlNode* a = element.GetNodes(i);
        if (a->GetKind() != nkAttribute)
            continue;
        const QString name = Text(a->GetName());
        if (!IsXmlAttribute(name) && !NameIri(element, name).startsWith(RdfNamespace))
            return Text(a->GetValue());
    }
    return {};
}

// The predicate of a property named at an element: its IRI where the prefix
// (or the default namespace) is declared in scope, else the name as written.
QString PropertyName(const TXmlNode& element, const QString& name) {
    const QString iri = NameIri(element, name);
    return iri.isEmpty() ? name : iri;
}

void AppendMarkup(const TXmlNode& node, std::string& out);

// The content of an element as written: text with its references, elements
// with their attributes, comments, CDATA sections and instructions.
void AppendContent(const TXmlNode& element, std::string& out) {
    for (int i = element.GetTagNodeCount(); i < element.GetNodeCount(); ++i)
        AppendMarkup(*element.GetNodes(i), out);
}

void AppendElement(const TXmlNode& element, std::string& out) {
    out += '<';
    out += element.GetName();
    bool afterBlank = false;
    for (int i = 0; i < element.GetTagNodeCount(); ++i) {
        const TXmlNode* n = element.GetNodes(i);
        if (const auto* a = dynamic_cast<const TxdAttribute*>(n)) {
            const std::string quote(1, a->Value()->QuoteChar ? a->Value()->QuoteChar : '"');
            out += (afterBlank ? "" : " ") + a->GetName() + '=' + quote + *a->EscapedValueRef() + quote;
            afterBlank = false;
        } else if (n->GetKind() == nkWhiteSpace) {
            out += *n->EscapedValueRef();
            afterBlank = true;
        }
    }
    const auto* e = dynamic_cast<const TxdElement*>(&element);
    if (element.GetNodeCount() == element.GetTagNodeCount() && e && e->GetClosingStyle() == 2) {
        out += "/>";
        return;
    }
    out += '>';
    AppendContent(element, out);
    out += "</" + element.GetName() + '>';
}

void AppendMarkup(const TXmlNode& node, std::string& out) {
    const std::string* raw = node.EscapedValueRef();
    switch (node.GetKind()) {
    case nkElement: AppendElement(node, out); break;
    case nkCharData:
    case nkWhiteSpace: out += *raw; break;
    case nkCData: out += "<![CDATA[" + *raw + "]]>"; break;
    case nkComment: out += "<!--" + *raw + "-->"; break;
    case nkInstruction: out += "<?" + *raw + "?>"; break;
    case nkStylesheet: out += "<?xml-stylesheet" + *raw + "?>"; break;
    default: break;
    }
}

// The value of a property of rdf:parseType="Literal": its content as written, markup included.
QString XmlLiteral(const TXmlNode& property) {
    std::string text;
    AppendContent(property, text);
    return Text(text);
}

// An attribute of a node element that states a property: one in a declared
// namespace that is neither xml: nor RDF/XML syntax.
bool IsPropertyAttribute(const TXmlNode& element, const QString& name) {
    static const QStringList syntax = {QStringLiteral("about"),     QStringLiteral("ID"),
                                       QStringLiteral("nodeID"),    QStringLiteral("bagID"),
                                       QStringLiteral("aboutEach"), QStringLiteral("aboutEachPrefix"),
                                       QStringLiteral("parseType"), QStringLiteral("resource"),
                                       QStringLiteral("datatype"),  QStringLiteral("li")};
    if (!name.contains(QLatin1Char(':')) || IsXmlAttribute(name))
        return false;
    const QString iri = NameIri(element, name);
    return !iri.isEmpty() && !(iri.startsWith(RdfNamespace) && syntax.contains(iri.mid(RdfNamespace.size())));
}

// The child elements of an element are its containers.
bool HasChildElements(const TXmlNode& element) { return element.GetContainerCount() > 0; }

// Reads node elements into resources: a node's subject, its class when it is
// a typed node, its property attributes and its property elements, then the
// named node elements nested in its properties. A property that holds a node
// element takes its name as its value (each item of an
// rdf:parseType="Collection" its own value, in order); nested content that
// names no node can not be one value and raises through Fail, so that nothing
// of the file is dropped unsaid. Relative IRIs resolve against xml:base.
class TResourceReader {
public:
    TResourceReader(std::vector<TRdfXmlLoader::TResource>& out, std::function<void(const QString&)> fail)
        : FOut(out), FFail(std::move(fail)) {}

    void Read(const TXmlNode& element) { Read(element, BaseAround(element)); }

private:
    // rdf:about, rdf:ID or rdf:nodeID; empty for a node named by none of them.
    static QString NodeName(const TXmlNode& element, const QString& base) {
        if (const TXmlNode* a = SyntaxAttribute(element, "about"))
            return ResolveIri(base, Text(a->GetValue()));
        if (const TXmlNode* a = SyntaxAttribute(element, "ID"))
            return base.isEmpty() ? Text(a->GetValue()) : ResolveIri(base, QLatin1Char('#') + Text(a->GetValue()));
        if (const TXmlNode* a = SyntaxAttribute(element, "nodeID"))
            return QStringLiteral("_:") + Text(a->GetValue());
        return {};
    }

    // The subject of a node element: its name; else, for files that name
    // resources by an attribute of their own (one without a namespace, say),
    // that attribute's value when no attribute states a property; else a
    // blank node of its own. XML's attributes (xml:lang, xmlns) name nothing.
    QString Subject(const TXmlNode& element, const QString& base) {
        QString name = NodeName(element, base);
        if (!name.isEmpty())
            return name;
        bool properties = false;
        for (int i = 0; i < element.GetTagNodeCount() && !properties; ++i)
            if (const TXmlNode* a = element.GetNodes(i); a->GetKind() == nkAttribute)
                properties = IsPropertyAttribute(element, Text(a->GetName()));
        if (!properties)
            name = FirstPlainAttributeValue(element);
        return name.isEmpty() ? QStringLiteral("_:genid") + QString::number(++FBlanks) : name;
    }

    // Each statement on its own, a repeated property as often as it is written.
    static void Add(TRdfXmlLoader::TResource& resource, const QString& name, const QString& value,
                    const QString& datatype = QString()) {
        resource.Properties.append({name, value, datatype});
    }

    void Read(const TXmlNode& element, const QString& outer) {
        const QString base = BaseInside(element, outer);
        TRdfXmlLoader::TResource resource;
        resource.Subject = Subject(element, base);
        const QString name = Text(element.GetName());
        if (const QString type = NameIri(element, name);
            !type.isEmpty() && type != RdfNamespace + QLatin1String("Description"))
            Add(resource, RdfType, type);
        for (int i = 0; i < element.GetTagNodeCount(); ++i) {
            const TXmlNode* a = element.GetNodes(i);
            const QString property = a->GetKind() == nkAttribute ? Text(a->GetName()) : QString();
            if (property.isEmpty() || !IsPropertyAttribute(element, property))
                continue;
            const QString value = Text(a->GetValue());
            const QString predicate = NameIri(element, property);
            if (predicate == RdfType)
                Add(resource, predicate, ResolveIri(base, value));
            else
                Add(resource, predicate, value, LanguageInScope(element));
        }
        std::vector<std::pair<const TXmlNode*, QString>> nested;
        for (int i = element.GetTagNodeCount(); i < element.GetNodeCount(); ++i) {
            const TXmlNode* child = element.GetNodes(i);
            if (child->GetKind() != nkElement)
                continue;
            QString datatype;
            QStringList items;
            const QString value = PropertyValue(*child, resource.Subject, base, nested, datatype, items);
            const QString predicate = PropertyName(*child, Text(child->GetName()));
            if (items.isEmpty())
                Add(resource, predicate, value, datatype);
            for (const QString& item : items)
                Add(resource, predicate, item);
        }
        FOut.push_back(std::move(resource));
        for (const auto& [node, nodeBase] : nested)
            Read(*node, nodeBase);
    }

    // The value of a property element: the content of an XML literal as
    // written; else its text, else the name of the node element it holds,
    // else its rdf:resource, rdf:nodeID or first attribute of its own.
    // A literal's language tag (xml:lang in scope) or its rdf:datatype goes to
    // datatype. The items of an rdf:parseType="Collection" go to items in
    // order, each a value of the property, as a Turtle collection is read.
    QString PropertyValue(const TXmlNode& property, const QString& subject, const QString& outer,
                          std::vector<std::pair<const TXmlNode*, QString>>& nested, QString& datatype,
                          QStringList& items) {
        const QString name = Text(property.GetName());
        const QString base = BaseInside(property, outer);
        const TXmlNode* parseType = SyntaxAttribute(property, "parseType");
        const QString kind = parseType ? Text(parseType->GetValue()) : QString();
        // any parse type but these two is "Literal"
        if (parseType && kind != QLatin1String("Resource") && kind != QLatin1String("Collection"))
            return XmlLiteral(property);
        const QString own = OwnText(property);
        if (!own.trimmed().isEmpty()) {
            datatype = LiteralDatatype(property, base);
            return own;
        }
        if (HasChildElements(property)) {
            if (parseType && kind != QLatin1String("Collection"))
                FFail(QStringLiteral("the property %1 of %2 holds rdf:parseType=\"%3\" content, which can not be read "
                                     "as one value")
                          .arg(name, subject, kind));
            for (int k = property.GetTagNodeCount(); k < property.GetNodeCount(); ++k) {
                const TXmlNode* item = property.GetNodes(k);
                if (item->GetKind() != nkElement)
                    continue;
                const QString itemName = NodeName(*item, BaseInside(*item, base));
                if (itemName.isEmpty())
                    FFail(QStringLiteral("the property %1 of %2 holds a node without rdf:about, rdf:ID or "
                                         "rdf:nodeID, which can not be read as one value")
                              .arg(name, subject));
                items << itemName;
                nested.emplace_back(item, base);
            }
            if (!parseType && items.size() > 1)
                FFail(QStringLiteral("the property %1 of %2 holds %3 nodes where one is allowed")
                          .arg(name, subject)
                          .arg(items.size()));
            if (!parseType && !items.isEmpty())
                return items.takeFirst();
            return {};
        }
        if (parseType && kind == QLatin1String("Collection"))  // the empty list
            return RdfNil();
        if (const TXmlNode* resource = SyntaxAttribute(property, "resource"))
            return ResolveIri(base, Text(resource->GetValue()));
        if (const TXmlNode* node = SyntaxAttribute(property, "nodeID"))
            return QStringLiteral("_:") + Text(node->GetValue());
        const QString value = FirstPlainAttributeValue(property);
        if (value.isEmpty())
            datatype = LiteralDatatype(property, base);  // an empty literal
        return value;
    }

    // The xml:lang in scope at an element; empty when none (or xml:lang="").
    static QString LanguageInScope(const TXmlNode& element) {
        for (const TXmlNode* n = &element; n; n = n->Parent())
            if (const TXmlNode* a = n->GetKind() == nkElement ? n->GetAttributeByName("xml:lang") : nullptr)
                return Text(a->GetValue());
        return {};
    }

    // A literal property's rdf:datatype, else its language.
    static QString LiteralDatatype(const TXmlNode& property, const QString& base) {
        if (const TXmlNode* a = SyntaxAttribute(property, "datatype"))
            return ResolveIri(base, Text(a->GetValue()));
        return LanguageInScope(property);
    }

    std::vector<TRdfXmlLoader::TResource>& FOut;
    std::function<void(const QString&)> FFail;
    int FBlanks = 0;
};

class ESyntax : public Exception {
public:
    using Exception::Exception;
};

// The library's fault text without the place it appends, which the message gives first.
QString FaultWhat(const std::string& fault) {
    static const QRegularExpression place(
        QStringLiteral(R"( at (line \d+(, column \d+)? \((stream)?pos \d+\)|pos \d+)$)"));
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
    doc.ElementCloseStyle = 0;  // an XML literal keeps <a/> and <a></a> as written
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
    TResourceReader reader(FResources, [&](const QString& what) {
        throw ESyntax(QStringLiteral("RDF/XML content ending at line %1, column %2 of %3 can not be converted: %4")
                          .arg(doc.ParseLine())
                          .arg(doc.ParseColumn())
                          .arg(FFileName, what));
    });
    doc.OnNodeLoaded = [&](TXmlNode* node) {
        TxdElement* root = doc.Root();
        const TxdNodeKind kind = node->GetKind();
        if (!root || node->Parent() != root || kind == nkAttribute || kind == nkWhiteSpace)
            return;
        if (kind == nkElement)
            reader.Read(*node);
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
    for (const auto& [predicate, value, datatype] : resource.Properties) {
        if (predicate == RdfType || predicate == QLatin1String("rdf:type"))
            FClassTypes->Add(value);
        AddTriple(resource.Subject, predicate, value, QString(), datatype);
        ++FTripleCount;
    }
}
