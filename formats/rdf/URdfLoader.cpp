#include "formats/rdf/URdfLoader.h"

#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"

void TRdfLoader::Attach(TRdfPrefixList* prefixes, TRdfClassTypeList* classTypes, TRdfTripleTable* table,
                        bool loadWhole) {
    FPrefixes = prefixes;
    FClassTypes = classTypes;
    FTable = table;
    FLoadWhole = loadWhole;
}

QString TRdfLoader::ExpandPrefix(const QString& term) const {
    for (int i = 0; i < FPrefixes->Count(); ++i) {
        const QString head = FPrefixes->Name(i) + QLatin1Char(':');
        if (term.startsWith(head))
            return FPrefixes->Iri(i) + term.mid(head.size());
    }
    return term;
}

void TRdfLoader::AddTriple(const QString& subject, const QString& predicate, const QString& object,
                           const QString& graph, const QString& datatype) {
    FTable->Append(subject, predicate, object, graph, datatype);
}
