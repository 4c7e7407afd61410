#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <vector>

#include "formats/rdf/URdfDatabase.h"

class TRdfTripleTable;
class TRelationalStrategy;

// The records of the Relational mode from a table whose statements stand
// grouped by subject: the table is read in its order and one subject's
// statements are held at a time. Each record is what the grouped query gives:
// the subject, then per column the subject's objects of that predicate and
// datatype joined with "," (none: no value), records in the order of their
// subjects' first statements.
class TRdfSubjectRows {
public:
    // True when no subject's statements are split by another's (one pass over the table).
    static bool IsGroupedBySubject(TRdfTripleTable& table);

    // Reads the strategy's records from the first.
    void Open(TRelationalStrategy& strategy);
    void Close();
    bool AtEnd() const { return FAtEnd; }
    // The next record, made current.
    void Next();
    const QStringList& Row() const { return FRow; }

private:
    TRdfStatement FScan;
    QHash<QPair<QByteArray, QByteArray>, int> FColumnOf;
    std::vector<QByteArray> FValues;
    std::vector<char> FHasValue;
    QStringList FRow;
    bool FAtEnd = true;
};
