#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

// The small XML tree the RDF/XML loader reads: elements with their names and
// attributes as written (namespace declarations included), their direct
// text, and their child elements. A stand-in until the project's XML library
// serves the loader; only this file knows how the text is parsed.
//
// Reading is bounded: no external entity or DTD is fetched, entity expansion
// is capped, nesting deeper than MaxDepth is refused.
struct TRdfXmlElement {
    QString Name;
    QList<QPair<QString, QString>> Attributes;
    QString Text;  // the element's own character data
    std::vector<std::unique_ptr<TRdfXmlElement>> Children;

    // The value of an attribute; names compare without regard to case.
    const QString* Attribute(const QString& name) const;
};

constexpr int RdfXmlMaxDepth = 256;

// Parses a whole document; the root element, or null for a document without
// one. Raises "XML parse error in <file> at line L, column C: <message>".
std::unique_ptr<TRdfXmlElement> ParseRdfXmlFile(const QString& fileName);
std::unique_ptr<TRdfXmlElement> ParseRdfXml(const QByteArray& data, const QString& fileName);
