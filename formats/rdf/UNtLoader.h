#pragma once
#include <QHash>
#include <QPair>

#include "formats/rdf/URdfLineLoader.h"

// Base of the loaders that read one statement per line, 1,000 lines a page.
class TRdfStatementLoader : public TRdfLineLoader {
    QUORLANE_CLASS(TRdfStatementLoader)
public:
    static constexpr int PageLines = 1000;

    using TRdfLineLoader::TRdfLineLoader;

    void LoadFirstPage() override;
    void LoadNextPage() override;

    // Adds the statement of one non-empty, non-comment line.
    virtual void ParseLine(const QString& line) = 0;

protected:
    // The terms of the line as written; a line that is no statement raises
    // naming its line and column.
    QStringList LineTerms(const QString& line, bool quads) const;

private:
    void ReadPage(bool first);
};

// Reads N-Triples. The predicate is stored as its short
// name, with "_" + the language tag of a tagged literal appended.
//
// Blank nodes fold into their parent: the line <s> <p> _:b1 . stores nothing
// but records that _:b1 stands under s and p; a later line with the subject
// _:b1 is stored with the subject s and the predicate p.
//
// ParseLine takes the terms where they stand in the line and keeps the texts
// that repeat from line to line (subject, predicate, datatype); a line with
// a blank node goes the general way, ParseLineTerms.
class TNtLoader : public TRdfStatementLoader {
    QUORLANE_CLASS(TNtLoader)
public:
    using TRdfStatementLoader::TRdfStatementLoader;

    void ParseLine(const QString& line) override;
    // The same statement from the line's terms as copies.
    void ParseLineTerms(const QString& line);

private:
    struct TPredicate {
        QString Term;  // as written
        QString Name;  // short name
        bool IsType = false;
    };
    const TPredicate& PredicateOf(QStringView term);
    const QString& Recent(QStringView text);

    // blank-node label -> (subject, predicate) of the line that named it first
    QHash<QString, QPair<QString, QString>> FBlankNodes;
    QString FSubjectTerm, FSubject;
    QList<TPredicate> FPredicates;  // the last ones seen, newest last
    QStringList FRecent;            // datatypes and language tags seen last
};

// Reads N-Quads: the predicate as its full IRI, a
// language tag as the datatype, and the graph term (empty when absent).
class TNqLoader : public TRdfStatementLoader {
    QUORLANE_CLASS(TNqLoader)
public:
    using TRdfStatementLoader::TRdfStatementLoader;

    void ParseLine(const QString& line) override;
};
