/*
 * Supplies what the concrete loaders share: the attached lists and table, prefix expansion and the
 * appending of statements. The attached objects are borrowed and not deleted here. Attach must
 * come first, as the other two methods use the pointers without a null check.
 */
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
        const QString& name = FPrefixes->Name(i);
        // The size test guards the index after it. Name "ex" matches "ex:a" but not "exa:b", whose
        // third character is no colon.
        if (term.size() > name.size() && term[name.size()] == QLatin1Char(':') && term.startsWith(name)) {
            const QString& iri = FPrefixes->Iri(i);
            QString expanded;
            expanded.reserve(iri.size() + term.size() - name.size() - 1);
            expanded.append(iri).append(QStringView(term).mid(name.size() + 1));
            return expanded;
        }
    }
    return term;
}

void TRdfLoader::AddTriple(const QString& subject, const QString& predicate, const QString& object,
                           const QString& graph, const QString& datatype) {
    FTable->Append(subject, predicate, object, graph, datatype);
}
