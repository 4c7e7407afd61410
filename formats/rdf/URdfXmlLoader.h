#pragma once
#include <memory>

#include "formats/rdf/URdfLoader.h"

struct TRdfXmlElement;

// Reads RDF/XML in a simplified way, 200 resources (children of the root
// element) a page: a resource's subject is its rdf:about (else rdf:ID, else
// its first attribute); each child element is a property named as written,
// its text (or first attribute, where rdf:resource stands) the value; values
// of a repeated property are joined with ",". The root's namespace
// attributes are the prefixes.
class TRdfXmlLoader : public TRdfLoader {
    QUORLANE_CLASS(TRdfXmlLoader)
public:
    static constexpr int PageResources = 200;

    explicit TRdfXmlLoader(QString fileName);
    ~TRdfXmlLoader() override;

    void LoadFirstPage() override;
    bool HasMore() override;
    void LoadNextPage() override;
    void Restart() override;

private:
    void RegisterNamespaces();
    void ProcessPage(int limit);
    void ProcessResource(const TRdfXmlElement& resource);

    std::unique_ptr<TRdfXmlElement> FRoot;
    int FResourceCount = 0;
    qint64 FTripleCount = 0;
};
