#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Term routines shared by the RDF loaders and data modes.

// The syntax of a file from its extension alone: "xml", "turtle", "n3",
// "ntriples", "nquads", "jsonld", "trix", "rdfa" or "trig"; any other
// extension, and none, gives "xml".
QString GetRdfSyntaxName(const QString& fileName);
// The data mode a name selects: exactly "S-P-O" is the mode of one record per
// statement; any other name (an empty or misspelt one included) the Relational mode.
inline bool IsRdfSpoMode(const QString& dataMode) { return dataMode == QLatin1String("S-P-O"); }
// The short name of a term: foaf:name gives foaf_name, "@type" gives type, an
// IRI ending in #name or /name gives name.
QString GetRdfLocalName(QStringView term);
// The text after the last "#" (else the last "/"), reduced to its base name.
QString GetRdfClassLocalName(const QString& term);
// rdf:nil, the empty list.
inline QString RdfNil() { return QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#nil"); }
// A term between "<" and ">" loses them; any other term is unchanged.
QString StripAngleBrackets(const QString& term);
QStringView StripAngleBrackets(QStringView term);
// Cuts a comment from a line: the first "#" that stands outside an IRI in
// angle brackets and outside a quoted literal starts it; the rest is trimmed.
QString StripTrailingComment(const QString& line);

// Index of the first c outside IRIs in angle brackets and quoted literals,
// -1 when there is none.
int IndexOutsideTerms(const QString& text, QChar c, int from = 0);
// Splits an object list at the commas that stand outside IRIs and literals;
// each term is trimmed, empty terms are dropped.
QStringList SplitObjectList(const QString& text);

// One object term cut into its parts. A quoted literal ("...", '...', or the
// long forms with three quotes) has its escapes resolved and may carry a
// language tag (@en) or a datatype (^^xsd:int or ^^<iri>); any other term is
// kept as written.
struct TRdfObjectTerm {
    QString Value;
    QString Datatype;
    QString Language;
    bool Literal = false;
};
TRdfObjectTerm ParseObjectTerm(const QString& term);
// ParseObjectTerm without copying: the parts of the term, a literal's value
// with its escapes still in it.
struct TRdfObjectSpans {
    QStringView Value;
    QStringView Datatype;
    QStringView Language;
    bool Literal = false;
};
TRdfObjectSpans SplitObjectTerm(QStringView term);
// Resolves the string escapes of Turtle and N-Triples (\t \n \r \b \f \" \'
// \\ \uXXXX \UXXXXXXXX); an unknown or broken escape is kept as written.
QString UnescapeRdfString(QStringView text);

// The prefixes of a file in the order first set: names compare without regard
// to case, setting a name again replaces its IRI, an empty IRI removes it.
class TRdfPrefixList {
public:
    void Set(const QString& name, const QString& iri);
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const QString& Name(int i) const { return FItems[i].first; }
    const QString& Iri(int i) const { return FItems[i].second; }
    QString IriOf(const QString& name) const;

private:
    QList<QPair<QString, QString>> FItems;
};
