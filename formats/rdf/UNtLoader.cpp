/*
 * Reads N-Triples and N-Quads a page at a time and adds a row for each statement. The base class
 * runs the page loop and passes each usable line to ParseLine. N-Triples lines without blank nodes
 * are read from spans within the line, and the others from copied terms, where blank nodes are
 * folded into their parents. The folding table and the kept texts outlive a page, so a label met
 * on one page is still known on the next.
 */
#include "formats/rdf/UNtLoader.h"

#include "common/src/base/UException.h"
#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"
#include "formats/rdf/UTurtleParser.h"
#include "framework/core/UBlockTextReader.h"

namespace {

// Goes by the short name alone and accepts a full term as well as one already shortened.
bool IsType(const QString& predicate) { return GetRdfLocalName(predicate) == QLatin1String("type"); }

}  // namespace

void TRdfStatementLoader::LoadFirstPage() {
    OpenReader();
    ReadPage(true);
    FTotalRows = FileLineCount();
}

void TRdfStatementLoader::LoadNextPage() {
    FTable->Clear();
    ReadPage(false);
}

void TRdfStatementLoader::ReadPage(bool first) {
    // Just the first page can be unlimited, and then it runs to the end of the file.
    const bool limited = !(first && FLoadWhole);
    int parsed = 0;
    QString line;
    while (FReader->HasNext() && (!limited || parsed < PageLines)) {
        if (!ReadLine(line))
            continue;
        ParseLine(line);
        // Lines that ReadLine turns down do not count. A line that merely records a blank node
        // does, so a page can hold fewer than 1,000 rows.
        ++parsed;
    }
    NoteInvalidUtf8();
}

QStringList TRdfStatementLoader::LineTerms(const QString& line, bool quads) const {
    QStringList terms;
    const QString error = ParseNTriplesLine(line, quads, terms);
    if (!error.isEmpty())
        throw Exception(QStringLiteral("%1 syntax error at line %2 of %3, %4")
                            .arg(quads ? QStringLiteral("N-Quads") : QStringLiteral("N-Triples"))
                            .arg(LineNumber())
                            .arg(FFileName, error));
    return terms;
}

namespace {

// Texts kept for reuse, each list at most this long.
constexpr qsizetype RecentTexts = 16;

}  // namespace

const TNtLoader::TPredicate& TNtLoader::PredicateOf(QStringView term) {
    // Searched from the newest, as neighbouring lines tend to repeat predicates. A hit does not
    // move its entry, so the one added first is dropped first. The returned reference holds until
    // the next call, which may change the list.
    for (qsizetype i = FPredicates.size() - 1; i >= 0; --i)
        if (FPredicates[i].Term == term)
            return FPredicates[i];
    if (FPredicates.size() >= RecentTexts)
        FPredicates.removeFirst();
    TPredicate p;
    p.Term = term.toString();
    p.Name = GetRdfLocalName(term);
    p.IsType = IsType(p.Name);
    FPredicates.append(std::move(p));
    return FPredicates.last();
}

const QString& TNtLoader::Recent(QStringView text) {
    for (qsizetype i = FRecent.size() - 1; i >= 0; --i)
        if (FRecent[i] == text)
            return FRecent[i];
    // Language tags and datatypes share these 16 places. The reference returned must be copied
    // before the next call.
    if (FRecent.size() >= RecentTexts)
        FRecent.removeFirst();
    FRecent.append(text.toString());
    return FRecent.last();
}

void TNtLoader::ParseLine(const QString& line) {
    TNTriplesTermSpans spans;
    // Spans are half open: from 5 to 9 is four characters. The views point into line, so whatever
    // outlasts the call needs a copy.
    auto term = [&](int i) { return QStringView(line).mid(spans.From[i], spans.To[i] - spans.From[i]); };
    // a line that is no statement raises in ParseLineTerms
    if (!ScanNTriplesLine(line, false, spans) || spans.Count != 3 || term(0).startsWith(u"_:") ||
        term(2).startsWith(u"_:")) {
        ParseLineTerms(line);
        return;
    }
    const QStringView subjectTerm = term(0);
    // A run of lines about one subject strips and copies it once.
    if (subjectTerm != FSubjectTerm) {
        FSubjectTerm = subjectTerm.toString();
        FSubject = StripAngleBrackets(FSubjectTerm);
    }
    // The reference stays valid below, because Recent changes a different list.
    const TPredicate& p = PredicateOf(term(1));
    const TRdfObjectSpans o = SplitObjectTerm(term(2));
    const QString value = o.Literal ? UnescapeRdfString(o.Value) : o.Value.toString();
    QString predicate = p.Name;
    QString datatype;
    // The tag "en" turns the predicate "name" into "name_en" and is also stored as the datatype. A
    // class is noted only when the object has neither tag nor datatype.
    if (!o.Language.isEmpty()) {
        datatype = Recent(o.Language);
        predicate += QLatin1Char('_') + datatype;
    } else if (!o.Datatype.isEmpty()) {
        datatype = Recent(o.Datatype);
    } else if (p.IsType) {
        FClassTypes->Add(StripAngleBrackets(value));
    }
    AddTriple(FSubject, predicate, o.Literal ? value : StripAngleBrackets(value), QString(), datatype);
}

void TNtLoader::ParseLineTerms(const QString& line) {
    const QStringList terms = LineTerms(line, false);
    QString subject = terms.value(0);
    QString predicate = GetRdfLocalName(terms.value(1));
    // The closing dot may be among the terms and must not be read as the object.
    const QString objectTerm = terms.size() > 2 && terms[2] != QLatin1String(".") ? terms[2] : QString();
    // After <s> <address> _:b1, the line _:b1 <city> "Rome" is stored as s, address, "Rome": its
    // own predicate gives way to the recorded one. A label not recorded yet stays as the subject.
    if (subject.startsWith(QLatin1String("_:"))) {
        const auto found = FBlankNodes.constFind(subject);
        if (found != FBlankNodes.constEnd()) {
            subject = found->first;
            predicate = found->second;
        }
    }
    const TRdfObjectTerm o = ParseObjectTerm(objectTerm);
    QString datatype = o.Datatype;
    if (!o.Language.isEmpty()) {
        datatype = o.Language;
        predicate += QLatin1Char('_') + o.Language;
    } else if (o.Datatype.isEmpty() && IsType(predicate)) {
        FClassTypes->Add(StripAngleBrackets(o.Value));
    }
    // The subject has been replaced by now, so chains fold to the top: if _:b1 stands under s and
    // address, an object _:b2 of _:b1 is recorded under s and address too. The first parent
    // recorded for a label is kept.
    if (!o.Literal && o.Value.startsWith(QLatin1String("_:")) && !subject.startsWith(QLatin1String("_:"))) {
        if (!FBlankNodes.contains(o.Value))
            FBlankNodes.insert(o.Value, {subject, predicate});
        return;
    }
    AddTriple(subject, predicate, o.Literal ? o.Value : StripAngleBrackets(o.Value), QString(), datatype);
}

void TNqLoader::ParseLine(const QString& line) {
    const QStringList terms = LineTerms(line, true);
    // A missing term and the closing dot both read as empty, which gives a statement without a
    // graph its empty graph field.
    auto term = [&](int i) { return i < terms.size() && terms[i] != QLatin1String(".") ? terms[i] : QString(); };
    const QString subject = term(0);
    const QString predicate = term(1);
    const TRdfObjectTerm o = ParseObjectTerm(term(2));
    const QString graph = term(3);
    // Unlike N-Triples, a language tag leaves the predicate as it is, and blank nodes are stored
    // under their labels.
    QString datatype = o.Datatype;
    if (!o.Language.isEmpty())
        datatype = o.Language;
    else if (o.Datatype.isEmpty() && IsType(predicate))
        FClassTypes->Add(StripAngleBrackets(o.Value));
    AddTriple(subject, predicate, o.Literal ? o.Value : StripAngleBrackets(o.Value), graph, datatype);
}
