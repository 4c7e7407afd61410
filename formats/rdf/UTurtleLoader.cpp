#include "formats/rdf/UTurtleLoader.h"

#include <cmath>

#include "common/src/base/UException.h"
#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"
#include "framework/core/UBlockTextReader.h"
#include "framework/core/UStringUtil.h"

namespace {

bool StartsWithWord(const QString& line, QLatin1String word) {
    return line.startsWith(word) && (line.size() == word.size() || line[word.size()].isSpace());
}

// The first blank or tab: terms before the objects never hold either.
int SeparatorIndex(const QString& text) {
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))
            return i;
    return -1;
}

}  // namespace

void TTurtleLoader::LoadFirstPage() {
    FStatementLines = 0;
    FTripleCount = 0;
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
    FBuffer.clear();
    FPredicate.clear();
    FNesting.clear();
    TRdfLineLoader::Restart();
}

void TTurtleLoader::ReadPage(bool first) {
    const bool limited = !(first && FLoadWhole);
    int completed = 0;
    QString line;
    while (FReader->HasNext()) {
        if (limited && completed >= PageStatements)
            break;
        if (!ReadLine(line))
            continue;
        if (StartsWithWord(line, QLatin1String("@base")) || StartsWithWord(line, QLatin1String("BASE")))
            continue;
        if (StartsWithWord(line, QLatin1String("@prefix")) || StartsWithWord(line, QLatin1String("PREFIX"))) {
            AddPrefixLine(line);
            continue;
        }
        line = StripTrailingComment(line);
        if (line.isEmpty())
            continue;
        if (FBuffer.size() >= MaxStatementLines)
            throw Exception(QStringLiteral("A statement of more than %1 lines ends at line %2 of the file %3")
                                .arg(MaxStatementLines)
                                .arg(LineNumber())
                                .arg(FFileName));
        FBuffer.append(line);
        if (first)
            ++FStatementLines;
        if (line.endsWith(QLatin1Char('.'))) {
            ProcessStatement();
            ++completed;
        }
    }
}

void TTurtleLoader::AddPrefixLine(const QString& line) {
    const QString rest =
        (line.startsWith(QLatin1String("@prefix")) ? line.mid(7) : line.mid(6)).trimmed();
    const int colon = rest.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? QString() : rest.left(colon).trimmed();
    if (!name.isEmpty())
        FPrefixes->Set(name, TextBetween(rest, QStringLiteral("<"), QStringLiteral(">")));
}

void TTurtleLoader::ProcessStatement() {
    if (FBuffer.isEmpty())
        return;
    const QString first = FBuffer.first();
    const int at = SeparatorIndex(first);
    const QString subject = ExpandPrefix(at < 0 ? first.trimmed() : first.left(at));
    ProcessPredicateLine(subject, at < 0 ? QString() : first.mid(at + 1));
    for (int i = 1; i < FBuffer.size(); ++i)
        ProcessPredicateLine(subject, FBuffer[i]);
    FBuffer.clear();
}

void TTurtleLoader::ProcessPredicateLine(const QString& subject, const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return;
    if (t.endsWith(QLatin1Char('['))) {
        FNesting = GetRdfLocalName(t.left(t.indexOf(QLatin1Char('['))).trimmed());
        return;
    }
    if (IndexOutsideTerms(t, QLatin1Char(']')) >= 0 && (t.endsWith(QLatin1Char(';')) || t.endsWith(QLatin1Char('.')))) {
        FNesting.clear();
        return;
    }
    if (t.endsWith(QLatin1Char(',')) || t.endsWith(QLatin1Char(';')) || t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // several predicates on one line, separated by ";"
    for (int from = 0;;) {
        const int semicolon = IndexOutsideTerms(t, QLatin1Char(';'), from);
        ProcessPredicatePart(subject, (semicolon < 0 ? t.mid(from) : t.mid(from, semicolon - from)).trimmed());
        if (semicolon < 0)
            break;
        from = semicolon + 1;
    }
}

void TTurtleLoader::ProcessPredicatePart(const QString& subject, const QString& t) {
    if (t.isEmpty())
        return;
    // A line that starts with a literal or an IRI continues the objects of the
    // line before; any other line names its predicate first.
    const bool continues = t.startsWith(QLatin1Char('"')) || t.startsWith(QLatin1Char('\''));
    QString objects = t;
    const int at = SeparatorIndex(t);
    if (!continues && at >= 0) {
        FPredicate = GetRdfLocalName(t.left(at).trimmed());
        objects = t.mid(at + 1).trimmed();
    }
    const bool isType = FPredicate == QLatin1String("a") || GetRdfLocalName(FPredicate) == QLatin1String("type");
    for (const QString& term : SplitObjectList(objects)) {
        const TRdfObjectTerm o = ParseObjectTerm(term);
        QString predicate = FPredicate;
        QString datatype = o.Datatype;
        if (!o.Language.isEmpty()) {
            predicate = GetRdfLocalName(FPredicate) + QLatin1Char('_') + o.Language;
            datatype = o.Language;
        } else if (o.Datatype.isEmpty() && !o.Literal && isType) {
            FClassTypes->Add(StripAngleBrackets(o.Value));
        }
        if (!FNesting.isEmpty())
            predicate = FNesting + QLatin1Char('_') + predicate;
        AddTriple(subject, predicate, o.Value, QString(), datatype);
        ++FTripleCount;
    }
}
