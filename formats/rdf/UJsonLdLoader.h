#pragma once
#include <memory>

#include "formats/rdf/URdfLoader.h"

class TqlJSONValue;

// Reads JSON-LD in a simplified way, the whole document as one page: every
// object is a node (its "@id", "id", "@value" or "value", else a blank node
// _:b0, _:b1, ...), every scalar member a statement of its node, and a nested
// node is linked from its parent after its own statements (the top-level
// node, and a node with a context, to each object member; inside a node an
// object of objects is flattened into the keys). "@context" is never data: its
// entries are prefixes, terms that stand for "@id", "@value" or "@type" are obeyed;
// its "@base" resolves the relative node IRIs of the object and those nested
// in it (RFC 3986); without one they stay as written.
// A value object ("@value" with "@language" or "@type") is a literal: a
// language tag joins the predicate as "_tag" and fills the datatype field, as
// the Turtle loader does; "@type" is the datatype. The items of "@list" or
// "@set" are values of the enclosing key in order. Any other keyword raises
// an error naming it and its place; nothing is dropped unsaid ("@index" holds
// no statement).
//
// The text is read by the JSON library, repeated member names kept. Text that
// is not JSON raises "JSON-LD syntax error at line L, column C of <file>:
// <what>"; a node name that is no value names its place as a JSON pointer.
class TJsonLdLoader : public TRdfLoader {
    QUORLANE_CLASS(TJsonLdLoader)
public:
    static constexpr int MaxDepth = 512;

    explicit TJsonLdLoader(QString fileName);
    ~TJsonLdLoader() override;

    void LoadFirstPage() override;
    bool HasMore() override { return false; }
    void LoadNextPage() override;
    void Restart() override;

private:
    void Pass();
    void Walk(const TqlJSONValue& value, const QString& subject, const QString& key, int depth);
    void WalkObject(const TqlJSONValue& object, const QString& subject, const QString& key, int depth);
    void WalkList(const TqlJSONValue& object, const QString& subject, const QString& key, int depth);
    void StoreValue(const TqlJSONValue& object, const QString& subject, const QString& key);
    // The terms of one context (an object; of an array, each item in turn).
    void ReadContext(const TqlJSONValue& context);
    QString NodeId(const TqlJSONValue& object);
    // A node's IRI resolved against the base; a blank node label as written.
    QString NodeIri(const QString& id) const;
    QString ScalarText(const TqlJSONValue& value, const char* what = "node name") const;
    [[noreturn]] void Unsupported(const TqlJSONValue& value, const QString& keyword) const;
    void Store(const QString& subject, const QString& key, const QString& object, const QString& language = QString(),
               const QString& datatype = QString());

    std::unique_ptr<TqlJSONValue> FRoot;
    int FBlankNodes = 0;
    QString FIdAlias;
    QString FValueAlias;
    QString FTypeAlias;
    QString FBase;
};
