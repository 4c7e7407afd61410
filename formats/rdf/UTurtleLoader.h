#pragma once
#include <QStringList>

#include "formats/rdf/URdfLineLoader.h"

// Reads Turtle and N3 line by line, 200 statements a page. A statement is the
// run of lines up to one that ends in "."; its first term is the subject
// (prefixes expanded), every line after that holds a predicate and its
// objects, or only objects that continue the line before. A line ending in
// "[" opens a nested description whose predicates are stored as
// parent_child; "]" closes it.
class TTurtleLoader : public TRdfLineLoader {
    QUORLANE_CLASS(TTurtleLoader)
public:
    static constexpr int PageStatements = 200;
    static constexpr int MaxStatementLines = 100000;

    using TRdfLineLoader::TRdfLineLoader;

    void LoadFirstPage() override;
    void LoadNextPage() override;
    // Starts over with an empty statement: lines left from the end of the
    // last pass never join the first statement of the next.
    void Restart() override;

    // One line of a statement (tests call it directly).
    void ProcessPredicateLine(const QString& subject, const QString& text);

private:
    void ReadPage(bool first);
    void AddPrefixLine(const QString& line);
    void ProcessStatement();
    void ProcessPredicatePart(const QString& subject, const QString& text);

    QString FPredicate;
    QString FNesting;
    QStringList FBuffer;
    qint64 FStatementLines = 0;
    qint64 FTripleCount = 0;
};
