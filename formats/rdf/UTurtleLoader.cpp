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
    };
    FParser->OnTriple = [this](const TTurtleTerm& s, const QStringList& nesting, const TTurtleTerm& p,
                               const TTurtleTerm& o) { AddTriple(s, nesting, p, o); };
}

TTurtleLoader::~TTurtleLoader() = default;

void TTurtleLoader::LoadFirstPage() {
    FStatementLines = 0;
    FTripleCount = 0;
    FParser->Reset();
    OpenReader();
    ReadPage(true);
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
    FParser->Reset();
    TRdfLineLoader::Restart();
}

void TTurtleLoader::ReadPage(bool first) {
    const bool limited = !(first && FLoadWhole);
    const int start = FParser->CompletedStatements();
    while (FReader->HasNext()) {
        if (limited && FParser->CompletedStatements() - start >= PageStatements)
            break;
        FReader->ReadLine();
        QString line = FReader->Line();
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (first)
            ++FStatementLines;
        FParser->AddLine(line, LineNumber());
    }
    if (!FReader->HasNext())
        FParser->Finish();
    NoteInvalidUtf8();
}

void TTurtleLoader::AddTriple(const TTurtleTerm& subject, const QStringList& nesting, const TTurtleTerm& p,
                              const TTurtleTerm& o) {
    const QString s = subject.Kind == TTurtleTerm::PrefixedName ? ExpandPrefix(subject.Text) : subject.Text;
    QString predicate = GetRdfLocalName(p.Text);
    QString datatype = o.Datatype;
    if (!o.Language.isEmpty()) {
        predicate += QLatin1Char('_') + o.Language;
        datatype = o.Language;
    } else if (o.Kind != TTurtleTerm::Literal &&
               (p.Kind == TTurtleTerm::A || GetRdfLocalName(p.Text) == QLatin1String("type"))) {
        FClassTypes->Add(StripAngleBrackets(o.Text));
    }
    for (auto it = nesting.crbegin(); it != nesting.crend(); ++it)
        predicate = GetRdfLocalName(*it) + QLatin1Char('_') + predicate;
    TRdfLoader::AddTriple(s, predicate, o.Kind == TTurtleTerm::Literal ? o.Text : StripAngleBrackets(o.Text), QString(),
                          datatype);
    ++FTripleCount;
}
