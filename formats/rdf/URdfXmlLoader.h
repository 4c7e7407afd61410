#pragma once
#include "formats/rdf/URdfLoader.h"

// Reads RDF/XML.
class TRdfXmlLoader : public TRdfLoader {
    QUORLANE_CLASS(TRdfXmlLoader)
public:
    using TRdfLoader::TRdfLoader;
    void LoadFirstPage() override {}
    bool HasMore() override { return false; }
    void LoadNextPage() override {}
    void Restart() override {}
};
