#pragma once
#include "formats/rdf/URdfLoader.h"

// Reads JSON-LD.
class TJsonLdLoader : public TRdfLoader {
    QUORLANE_CLASS(TJsonLdLoader)
public:
    using TRdfLoader::TRdfLoader;
    void LoadFirstPage() override {}
    bool HasMore() override { return false; }
    void LoadNextPage() override {}
    void Restart() override {}
};
