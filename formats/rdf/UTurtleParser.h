#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/src/base/UObject.h"

// One term of a statement as the file writes it. Iri keeps its angle
// brackets, PrefixedName and BlankNode their text; a Literal holds its value
// with the escapes resolved, its language tag and its datatype as written;
// Number and Boolean keep their text; A is the keyword "a".
struct TTurtleTerm {
    enum TKind { Iri, PrefixedName, BlankNode, Literal, Number, Boolean, A };
    TKind Kind = Iri;
    QString Text;
    QString Language;
    QString Datatype;
};

// Reads Turtle by its grammar: the text of a file is handed over line by line,
// cut into statements where a "." ends one outside IRIs, literals (long
// literals over several lines included), comments, "[ ]" and "( )", and each
// statement is parsed whole before any of its triples is handed on. A
// statement that breaks the grammar raises "Turtle syntax error at line L,
// column C of <file>: <what>" and yields nothing.
//
// Shapes handed on as triples: a blank-node property list as an object gives
// its triples to the subject outside it, with the predicates on the way there
// in Nesting (outermost first); one as a subject ("[ ex:p 1 ] ." or
// "[] ex:p 1 .") gets a generated label "_:genidN"; the items of a collection
// are objects of the predicate in turn. After "@base" or "BASE" every IRI
// in "<>" is handed on resolved against that base (RFC 3986); before any
// base, as written.
class TTurtleParser : public TObject {
    QUORLANE_CLASS(TTurtleParser)
public:
    static constexpr int MaxNesting = 64;
    static constexpr qsizetype MaxStatementLength = 64 * 1024 * 1024;

    explicit TTurtleParser(QString fileName) : FFileName(std::move(fileName)) {}

    std::function<void(const QString& name, const QString& iri)> OnPrefix;
    // nesting: the predicates (as written) of the property lists the triple
    // stands in, outermost first; empty for a triple of the subject itself.
    std::function<void(const TTurtleTerm& subject, const QStringList& nesting, const TTurtleTerm& predicate,
                       const TTurtleTerm& object)>
        OnTriple;

    // Adds one line (without its line break); parses each statement it completes.
    void AddLine(QStringView line, int lineNumber);
    // At the end of the file: raises when a statement is left unfinished.
    void Finish();
    // Forgets any unfinished statement, the generated labels and the base.
    void Reset();
    int CompletedStatements() const { return FCompleted; }
    bool InStatement() const;
    // The lines added so far end inside a long literal ("""...""" or '''...''').
    bool InLongLiteral() const { return FScan == TScan::Long; }

private:
    enum class TScan { Normal, Iri, Short, Long, Comment };

    void ScanPending();
    void ParseStatement(qsizetype end);

    QString FFileName;
    QString FPending;              // text of the statement being read
    QList<int> FLineNumbers;       // line number of each line in FPending
    QList<qsizetype> FLineStarts;  // offset of each line in FPending
    qsizetype FScanned = 0;        // FPending is scanned up to here
    TScan FScan = TScan::Normal;
    QChar FQuote;
    int FDepth = 0;
    bool FSparqlDirective = false;  // a PREFIX or BASE statement, ended by its IRI
    bool FStarted = false;          // FPending holds more than blanks and comments
    int FCompleted = 0;
    int FBlankCount = 0;
    QString FBase;
};

// Where the terms of one N-Triples or N-Quads line stand: [From, To) of each.
struct TNTriplesTermSpans {
    qsizetype From[4] = {};
    qsizetype To[4] = {};
    int Count = 0;
};

// The terms of one N-Triples line (N-Quads with quads: an optional fourth
// term, the graph), each as written ("<iri>", "_:label", or a literal with its
// quotes and its "@lang" or "^^<iri>"), checked against the grammar: the
// error text, empty when the line is a statement. Text after the final "."
// may only be a comment.
QString ParseNTriplesLine(const QString& line, bool quads, QStringList& terms);
// ParseNTriplesLine without copying the terms: false when the line is no
// statement (ParseNTriplesLine then says why).
bool ScanNTriplesLine(const QString& line, bool quads, TNTriplesTermSpans& spans);
