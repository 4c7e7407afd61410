#pragma once
#include <memory>

#include "formats/rdf/URdfLoader.h"

struct TRdfJsonValue;

// Reads JSON-LD in a simplified way, the whole document as one page: every
// object is a node (its "@id", "id", "@value" or "value", else a blank node
// _:b0, _:b1, ...), every scalar member a statement of its node, and a nested
// node is linked from its parent after its own statements. "@context" entries
// are prefixes; terms that stand for "@id", "@value" or "@type" are obeyed.
class TJsonLdLoader : public TRdfLoader {
    QUORLANE_CLASS(TJsonLdLoader)
public:
    explicit TJsonLdLoader(QString fileName);
    ~TJsonLdLoader() override;

    void LoadFirstPage() override;
    bool HasMore() override { return false; }
    void LoadNextPage() override;
    void Restart() override;

private:
    void Pass();
    void Walk(const TRdfJsonValue& value, const QString& subject, const QString& key, int depth);
    void WalkObject(const TRdfJsonValue& object, const QString& subject, const QString& key, int depth);
    QString NodeId(const TRdfJsonValue& object);
    void Store(const QString& subject, const QString& key, const QString& object);

    std::unique_ptr<TRdfJsonValue> FRoot;
    int FBlankNodes = 0;
    QString FIdAlias;
    QString FValueAlias;
    QString FTypeAlias;
};
