#pragma once
#include <QList>
#include <QString>
#include <memory>

#include "formats/rdf/URdfDatabase.h"

// The statement table t_spo of one loaded RDF file: subject, predicate,
// object, graph_name and object_datatype, all text, an absent value empty.
// Rows are appended inside one open transaction that Flush commits, so a page
// of statements costs one commit.
//
// A table that holds one page of a file read in pages keeps its rows in
// memory instead (SetPageInMemory): S-P-O mode reads them in order, once.
class TRdfTripleTable {
public:
    // One row of a table kept in memory; the datatype is not kept.
    struct TPageRow {
        QString Subject, Predicate, Object, Graph;
    };

    explicit TRdfTripleTable(bool inTemporaryFile = false);
    ~TRdfTripleTable();

    // Keeps the rows in memory, not in the database (empties the table).
    void SetPageInMemory(bool value);
    bool PageInMemory() const { return FPageInMemory; }
    // The rows kept in memory, in the order appended, each value as the
    // database would give it back.
    const QList<TPageRow>& PageRows() const { return FPageRows; }

    TRdfDatabase& Database() { return *FDb; }
    // Appends one row. Subject, predicate, graph and datatype lose their
    // enclosing angle brackets; the object is stored as given (a loader strips
    // an IRI's brackets itself, a literal keeps them).
    void Append(const QString& subject, const QString& predicate, const QString& object, const QString& graph,
                const QString& datatype);
    void Clear();
    // Commits the rows appended so far; called before every query.
    void Flush();
    qint64 RowCount();

private:
    std::unique_ptr<TRdfDatabase> FDb;
    TRdfStatement FInsert;
    bool FInTransaction = false;
    bool FPageInMemory = false;
    QList<TPageRow> FPageRows;
};
