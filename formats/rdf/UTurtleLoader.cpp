/*
 * Loads Turtle statements page by page. ReadPage feeds lines to the parser, which calls back from
 * within AddLine or Finish: a prefix goes to FPrefixes, a triple to AddTriple, which shortens the
 * predicate, expands prefixed names and passes the row to the base loader. The parser keeps an
 * unfinished statement between pages, so LoadNextPage must go on with the same reader, while
 * LoadFirstPage and Restart reset the parser first.
 */
#include "formats/rdf/UTurtleLoader.h"

#include <cmath>

#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"
#include "formats/rdf/UTurtleParser.h"
#include "framework/core/UBlockTextReader.h"

TTurtleLoader::TTurtleLoader(QString fileName) : TRdfLineLoader(std::move(fileName)) {
    FParser = std::make_unique<TTurtleParser>(FFileName);
    FParser->OnPrefix = [this](const QString& name, const QString& iri) {
        if (!name.isEmpty())
            FPrefixes->Set(name, iri);
        // The prefix may now stand for another IRI, so the cached subject expansion is dropped.
        FSubjectTerm.clear();
    };
    FParser->OnTriple = [this](const TTurtleTerm& s, const QStringList& nesting, const TTurtleTerm& p,
                               const TTurtleTerm& o) { AddTriple(s, nesting, p, o); };
}

TTurtleLoader::~TTurtleLoader() = default;

void TTurtleLoader::LoadFirstPage() {
    FSubjectTerm.clear();
    FStatementLines = 0;
    FTripleCount = 0;
    FParser->Reset();
    OpenReader();
    ReadPage(true);
    // Estimates the total from the share of lines read: 500 of 10000 lines with 800 triples give
    // 16000.
    if (FStatementLines > 0)
        FTotalRows = qint64(std::nearbyint(double(FileLineCount()) / double(FStatementLines) * double(FTripleCount)));
    else
        FTotalRows = FTripleCount;
}

void TTurtleLoader::LoadNextPage() {
    FTable->Clear();
    ReadPage(false);
}

void TTurtleLoader::Restart() {
    FSubjectTerm.clear();
    FParser->Reset();
    TRdfLineLoader::Restart();
}

void TTurtleLoader::ReadPage(bool first) {
    const bool limited = !(first && FLoadWhole);
    const int start = FParser->CompletedStatements();
    while (FReader->HasNext()) {
        // Checked between lines, so a page can run over: with 199 done, a line that ends three
        // statements makes 202.
        if (limited && FParser->CompletedStatements() - start >= PageStatements)
            break;
        FReader->ReadLine();
        QString line = FReader->Line();
        // A mark that starts a line between statements is left from joined
        // files; inside a long literal it is text.
        if (line.startsWith(QChar(0xFEFF)) && !FParser->InLongLiteral())
            line.remove(0, 1);
        if (first)
            ++FStatementLines;
        FParser->AddLine(line, LineNumber());
    }
    if (!FReader->HasNext())
        FParser->Finish();
    NoteInvalidUtf8();
}

const QString& TTurtleLoader::LocalName(const QString& term) {
    for (qsizetype i = FLocalNames.size() - 1; i >= 0; --i)
        if (FLocalNames[i].first == term)
            return FLocalNames[i].second;
    // The oldest entry goes first; a returned reference holds until a later call adds a term.
    if (FLocalNames.size() >= 16)
        FLocalNames.removeFirst();
    FLocalNames.append({term, GetRdfLocalName(term)});
    return FLocalNames.last().second;
}

void TTurtleLoader::AddTriple(const TTurtleTerm& subject, const QStringList& nesting, const TTurtleTerm& p,
                              const TTurtleTerm& o) {
    if (subject.Kind != TTurtleTerm::PrefixedName) {
        FSubject = subject.Text;
        FSubjectTerm.clear();
    } else if (FSubjectTerm.isEmpty() || subject.Text != FSubjectTerm) {
        FSubject = ExpandPrefix(subject.Text);
        FSubjectTerm = subject.Text;
    }
    const QString name = LocalName(p.Text);
    QString predicate = name;
    QString datatype = o.Datatype;
    // an IRI object as the IRI it stands for, as the other syntaxes give it
    const QString object = o.Kind == TTurtleTerm::Literal        ? o.Text
                           : o.Kind == TTurtleTerm::PrefixedName ? ExpandPrefix(o.Text)
                                                                 : StripAngleBrackets(o.Text);
    if (!o.Language.isEmpty()) {
        predicate += QLatin1Char('_') + o.Language;
        datatype = o.Language;
    } else if (o.Kind != TTurtleTerm::Literal && (p.Kind == TTurtleTerm::A || name == QLatin1String("type"))) {
        // The name is still that of the innermost predicate, so a type inside nested brackets
        // counts too.
        FClassTypes->Add(object);
    }
    // Innermost first: nesting address, geo with predicate lat becomes geo_lat, then
    // address_geo_lat.
    for (auto it = nesting.crbegin(); it != nesting.crend(); ++it)
        predicate = LocalName(*it) + QLatin1Char('_') + predicate;
    TRdfLoader::AddTriple(FSubject, predicate, object, QString(), datatype);
    ++FTripleCount;
}
