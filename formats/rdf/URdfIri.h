#pragma once
#include <QString>
#include <QStringView>

// Relative IRI references resolved against a base, by the algorithm of
// RFC 3986 section 5.2 (strict: a reference with a scheme stands on its own).
//
// An empty base resolves nothing: the reference comes back as written. A
// relative base gives a relative result, as the algorithm does for any base.
QString ResolveIri(QStringView base, QStringView reference);

// The IRI without its fragment ("#..."), the form a document base takes
// before a fragment or an rdf:ID is joined to it.
QStringView IriWithoutFragment(QStringView iri);
