#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "formats/rdf/URdfLineLoader.h"

class TTurtleParser;
struct TTurtleTerm;

// Reads Turtle and N3 by the grammar (TTurtleParser), 200 statements a page.
// The subject is stored with its prefix expanded; the predicate as its short
// name, with "_" + the language tag of a tagged literal; the object as
// written (a literal as its value). A blank-node property list that is an
// object gives its triples to the subject outside it, the predicates joined
// as parent_child. A statement that does not parse fails the load with its
// line and column; none of its triples is stored.
class TTurtleLoader : public TRdfLineLoader {
    QUORLANE_CLASS(TTurtleLoader)
public:
    static constexpr int PageStatements = 200;

    explicit TTurtleLoader(QString fileName);
    ~TTurtleLoader() override;

    void LoadFirstPage() override;
    void LoadNextPage() override;
    // Starts over with an empty statement: lines left from the end of the
    // last pass never join the first statement of the next.
    void Restart() override;

private:
    void ReadPage(bool first);
    void AddTriple(const TTurtleTerm& subject, const QStringList& nesting, const TTurtleTerm& predicate,
                   const TTurtleTerm& object);

    // The short name of a predicate as written, kept for the ones seen last.
    const QString& LocalName(const QString& term);

    std::unique_ptr<TTurtleParser> FParser;
    QList<QPair<QString, QString>> FLocalNames;  // term and short name, newest last
    QString FSubjectTerm, FSubject;              // the last prefixed subject and its IRI
    qint64 FStatementLines = 0;
    qint64 FTripleCount = 0;
};
