#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <vector>

#include "formats/rdf/URdfLoader.h"

// Reads RDF/XML in a simplified way, 200 resources (children of the root
// element) a page. A resource's subject is its rdf:about (rdf:ID joined to the
// base as a fragment, rdf:nodeID as a blank node), else a blank node
// "_:genidN" of its own (a file that names resources by an attribute without
// a namespace gives that attribute's value); xml:* and xmlns attributes are
// never subject, property or value. A typed node (any element but
// rdf:Description) has its class as an rdf:type value; its property
// attributes and each child element are properties, named by the IRI of the
// namespace declared in scope (on the element itself or around it; as written
// where none is), with the text (or the rdf:resource, else the first
// attribute) as the value; each is a statement of its own, a repeated
// property as often as it is written. A literal keeps its language (xml:lang
// in scope) or rdf:datatype as the statement's datatype.
// An XML literal (rdf:parseType="Literal") is its content as written, markup
// included. A property holding node elements (a nested description, the
// items of a collection) takes their names, and each becomes a resource of
// its own; nested content that names no node (a blank node, rdf:parseType=
// "Resource") fails the load. Relative IRIs resolve against the xml:base in
// scope (RFC 3986); with none they stay as written. The root's namespace
// attributes are the prefixes.
//
// The document is read once by the XML library; each resource is kept in
// that reduced form as soon as it is read and its elements are let go. A
// document that is not well-formed raises "RDF/XML syntax error at line L,
// column C of <file>: <what>"; no external entity is read, the internal
// ones of the document type expand (under the library's cap) in text and
// attribute values alike.
class TRdfXmlLoader : public TRdfLoader {
    QUORLANE_CLASS(TRdfXmlLoader)
public:
    static constexpr int PageResources = 200;
    static constexpr int MaxDepth = 256;

    explicit TRdfXmlLoader(QString fileName);
    ~TRdfXmlLoader() override;

    void LoadFirstPage() override;
    bool HasMore() override;
    void LoadNextPage() override;
    void Restart() override;

    // A resource as the loader keeps it.
    struct TProperty {
        QString Predicate, Value;
        QString Datatype;  // a literal's language tag or datatype IRI
    };
    struct TResource {
        QString Subject;
        QList<TProperty> Properties;
    };

private:
    void ReadDocument();
    void ProcessPage(int limit);
    void ProcessResource(const TResource& resource);

    std::vector<TResource> FResources;
    int FResourceCount = 0;
    qint64 FTripleCount = 0;
};
// The loader of the "xml" syntax by its short name.
using TXmlLoader = TRdfXmlLoader;
