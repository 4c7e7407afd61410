/*
 * Cuts Turtle text into statements and checks them against the grammar, in two layers. ScanPending
 * follows just enough syntax (comments, IRIs, quotes, brackets) to find where a statement ends,
 * and keeps its state between lines. ParseStatement then runs a TStatementParser over that
 * stretch, which collects the triples, and passes them to the callbacks once the statement has
 * parsed as a whole. The base and the blank-node counter live in TTurtleParser and outlast a
 * statement. The N-Triples functions at the end use the same term parsers on one line and bypass
 * the scanner.
 */
#include "formats/rdf/UTurtleParser.h"

#include "common/src/base/UException.h"
#include "formats/rdf/URdfIri.h"
#include "formats/rdf/URdfTerms.h"

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// ASCII digits alone count here, unlike QChar::isDigit, which also accepts the digits of other
// scripts.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsHex(QChar c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// Letters beyond ASCII, as the name productions allow them (surrogates stand
// for characters beyond U+FFFF).
bool IsNameBase(QChar c) {
    const char16_t u = c.unicode();
    return IsLetter(c) || (u >= 0xC0 && u != 0xD7 && u != 0xF7 && u != 0x37E && !(u >= 0x2000 && u <= 0x200B) &&
                           !(u >= 0x200E && u <= 0x206F) && !(u >= 0x2190 && u <= 0x2BFF) &&
                           !(u >= 0x2FF0 && u <= 0x3000) && u != 0xFEFF && u != 0xFFFE && u != 0xFFFF);
}
bool IsNameChar(QChar c) {
    // The "." is left out, since it may end a statement; callers accept it after a look at the
    // next character.
    const char16_t u = c.unicode();
    return IsNameBase(c) || IsDigit(c) || c == u'_' || c == u'-' || u == 0xB7 || (u >= 0x300 && u <= 0x36F) ||
           u == 0x203F || u == 0x2040;
}
// A character that may stand right after a "." inside a name or a number: the
// "." then belongs to the term and ends no statement.
bool ContinuesTerm(QChar c) { return IsNameChar(c) || c == u':' || c == u'%' || c == u'\\'; }

// Parses one statement of text[0, end) by the grammar.
class TStatementParser {
public:
    // Keeps references to the text and to fail, so both must outlive the parser.
    TStatementParser(const QString& text, qsizetype end, const std::function<void(qsizetype, const QString&)>& fail)
        : T(text), End(end), Fail(fail) {}

    // Nesting holds the predicates of the enclosing "[...]" objects, outermost first.
    struct TTriple {
        TTurtleTerm Subject;
        QStringList Nesting;
        TTurtleTerm Predicate;
        TTurtleTerm Object;
    };

    // Must be set before Statement meets a "["; Line makes no blank nodes.
    std::function<QString()> NewBlank;
    // The base relative IRIs resolve against; empty: none is set.
    QString Base;
    bool NTriples = false;
    // False: terms are checked and skipped, their texts not made (Line).
    bool Texts = true;
    QString PrefixName, PrefixIri;
    bool IsPrefix = false;
    bool IsBase = false;
    QList<TTriple> Triples;

    void Statement() {
        // The "@" directives and triples need a final "."; the PREFIX and BASE forms take none.
        SkipBlanks();
        if (At("@prefix")) {
            P += 7;
            Prefix(true);
        } else if (At("@base")) {
            P += 5;
            BaseDirective();
            Expect(u'.');
        } else if (AtKeyword("PREFIX")) {
            P += 6;
            Prefix(false);
        } else if (AtKeyword("BASE")) {
            P += 4;
            BaseDirective();
        } else {
            Triples3();
            Expect(u'.');
        }
        SkipBlanks();
        // Reached when the grammar sees an end that the scanner did not: in "<s> <p> <o> .ex:d"
        // the "." stands before a letter, so the scanner reads on and the rest is reported here.
        if (P < End)
            Error(QStringLiteral("text after the end of the statement"));
    }

    // N-Triples and N-Quads: where the terms of one line stand, as written.
    void Line(bool quads, TNTriplesTermSpans& spans) {
        spans.Count = 0;
        SkipBlanks();
        // Notes a term as a half-open range before the blanks after it are skipped: the line <s>
        // <p> "o" . gives 0-3, 4-7 and 8-11.
        auto take = [&](auto f) {
            spans.From[spans.Count] = P;
            f();
            spans.To[spans.Count++] = P;
            SkipInline();
        };
        take([&] { Peek() == u'_' ? (void)Blank() : (void)Iri(); });
        take([&] { Iri(); });
        take([&] {
            const QChar c = Peek();
            if (c == u'"')
                Literal();
            else if (c == u'_')
                Blank();
            else
                Iri();
        });
        // The fourth term of a quad may be missing; without quads an extra term fails at the "."
        // below.
        if (quads && Peek() != u'.')
            take([&] { Peek() == u'_' ? (void)Blank() : (void)Iri(); });
        Expect(u'.');
        SkipBlanks();
        if (P < End)
            Error(QStringLiteral("text after the end of the statement"));
    }

private:
    // Past End this gives a null character, which matches nothing the callers test for, so they
    // can look ahead without a bounds check of their own.
    QChar Peek(qsizetype ahead = 0) const { return P + ahead < End ? T[P + ahead] : QChar(); }
    // The text from `from` up to here, when texts are wanted.
    QString Text(qsizetype from) const { return Texts ? T.mid(from, P - from) : QString(); }
    bool At(const char* word) const {
        const QLatin1StringView w(word);
        return P + w.size() <= End && QStringView(T).mid(P, w.size()) == w;
    }
    bool AtKeyword(const char* word) const {
        const QLatin1StringView w(word);
        // The blank after the word tells a directive from a prefixed name: "base:x" and
        // "baseball:x" are names.
        return !NTriples && P + w.size() < End &&
               QStringView(T).mid(P, w.size()).compare(w, Qt::CaseInsensitive) == 0 && IsBlank(T[P + w.size()]);
    }
    // Callers rely on this not returning. The throw covers a Fail that does return, like the one
    // in ScanNTriplesLine.
    [[noreturn]] void Error(const QString& what) const {
        Fail(P, what);
        throw Exception(what);  // Fail raises; never reached
    }
    QString Found() const {
        if (P >= End)
            return QStringLiteral("the end of the statement");
        return QLatin1Char('"') + T.mid(P, 1) + QLatin1Char('"');
    }
    void Expect(QChar c) {
        // Blanks here include line ends and comments, so the expected character may stand on a
        // later line.
        SkipBlanks();
        if (Peek() != c)
            Error(QStringLiteral("\"%1\" expected, found %2").arg(c).arg(Found()));
        ++P;
    }
    // Blanks and comments.
    void SkipBlanks() {
        while (P < End) {
            if (IsBlank(T[P])) {
                ++P;
            } else if (T[P] == u'#') {
                while (P < End && T[P] != u'\n')
                    ++P;
            } else {
                break;
            }
        }
    }
    void SkipInline() {
        // Line ends and comments are not skipped, so the terms of an N-Triples statement have to
        // share a line.
        while (P < End && (T[P] == u' ' || T[P] == u'\t'))
            ++P;
    }

    // The new base, itself resolved against the one before.
    void BaseDirective() {
        SkipBlanks();
        Base = StripAngleBrackets(Iri().Text);
        // Tells ParseStatement to keep Base for the statements that follow.
        IsBase = true;
    }

    void Prefix(bool dotted) {
        SkipBlanks();
        const qsizetype from = P;
        // Stops at a blank too, so a name parted from its ":" is an error.
        while (P < End && T[P] != u':' && !IsBlank(T[P]))
            ++P;
        if (Peek() != u':')
            Error(QStringLiteral("a prefix name ending in \":\" expected"));
        PrefixName = T.mid(from, P - from);
        // The empty name of ":" is legal and has to bypass IsValidPrefix, which reads name[0].
        if (!PrefixName.isEmpty() && !IsValidPrefix(PrefixName))
            Error(QStringLiteral("\"%1\" is not a prefix name").arg(PrefixName));
        ++P;
        SkipBlanks();
        const TTurtleTerm iri = Iri();
        PrefixIri = iri.Text.mid(1).chopped(1);
        IsPrefix = true;
        if (dotted)
            Expect(u'.');
    }
    static bool IsValidPrefix(const QString& name) {
        // A "." may stand inside but not at either end: "a.b" passes, "a." and ".a" fail.
        if (!IsNameBase(name[0]) || name.back() == u'.')
            return false;
        for (QChar c : name)
            if (!IsNameChar(c) && c != u'.')
                return false;
        return true;
    }

    void Triples3() {
        SkipBlanks();
        if (Peek() == u'[') {
            ++P;
            // The node is the subject of what its brackets hold, so nesting stays empty: "[ ex:p 1
            // ] ex:q 2 ." gives two triples with the same label.
            TTurtleTerm subject{TTurtleTerm::BlankNode, NewBlank(), {}, {}};
            SkipBlanks();
            const bool empty = Peek() == u']';
            if (!empty)
                PredicateObjectList(subject, {}, 1);
            Expect(u']');
            SkipBlanks();
            // "[ ex:p 1 ] ." is complete, but "[]" states nothing by itself and needs predicates
            // after it.
            if (empty || Peek() != u'.')
                PredicateObjectList(subject, {}, 0);
            return;
        }
        if (Peek() == u'(')
            Error(QStringLiteral("a collection as the subject is not supported"));
        const TTurtleTerm subject = Term(false);
        if (subject.Kind == TTurtleTerm::Literal || subject.Kind == TTurtleTerm::Number ||
            subject.Kind == TTurtleTerm::Boolean)
            Error(QStringLiteral("a literal cannot be a subject"));
        PredicateObjectList(subject, {}, 0);
    }

    void PredicateObjectList(const TTurtleTerm& subject, const QStringList& nesting, int depth) {
        SkipBlanks();
        for (;;) {
            const TTurtleTerm verb = Verb();
            ObjectList(subject, nesting, verb, depth);
            SkipBlanks();
            // Anything but ";" ends the list and is left for the caller, which expects "." or "]".
            if (Peek() != u';')
                return;
            while (Peek() == u';') {
                ++P;
                SkipBlanks();
            }
            // A ";" may be repeated or trail, as in "ex:p 1 ;; .", so no further verb is demanded
            // here.
            if (P >= End || Peek() == u'.' || Peek() == u']')
                return;
        }
    }

    TTurtleTerm Verb() {
        SkipBlanks();
        // "a" is the keyword if no name goes on after it: "a:x", "about:x" and "a.b:x" are
        // prefixed names.
        if (Peek() == u'a' && !ContinuesTerm(Peek(1)) && Peek(1) != u'.') {
            ++P;
            return {TTurtleTerm::A, QStringLiteral("a"), {}, {}};
        }
        const TTurtleTerm t = Term(false);
        // Term(false) also accepts blank-node labels, which may be subjects but not predicates.
        if (t.Kind != TTurtleTerm::Iri && t.Kind != TTurtleTerm::PrefixedName)
            Error(QStringLiteral("a predicate must be an IRI"));
        return t;
    }

    void ObjectList(const TTurtleTerm& subject, const QStringList& nesting, const TTurtleTerm& predicate, int depth) {
        for (;;) {
            Object(subject, nesting, predicate, depth);
            SkipBlanks();
            if (Peek() != u',')
                return;
            ++P;
        }
    }

    void Object(const TTurtleTerm& subject, const QStringList& nesting, const TTurtleTerm& predicate, int depth) {
        SkipBlanks();
        // Brackets and lists recurse, so this bound keeps deeply nested input from using up the
        // stack.
        if (depth >= TTurtleParser::MaxNesting)
            Error(QStringLiteral("nested deeper than %1 levels").arg(TTurtleParser::MaxNesting));
        if (Peek() == u'[') {
            ++P;
            SkipBlanks();
            if (Peek() == u']') {
                ++P;
                // An empty "[]" has no inner triples to stand for it, so it is stored as a node
                // with a fresh label.
                Triples.append({subject, nesting, predicate, {TTurtleTerm::BlankNode, NewBlank(), {}, {}}});
                return;
            }
            // The node gets no triple or label of its own: "ex:s ex:addr [ ex:city 1 ]" yields
            // subject ex:s, nesting ex:addr, predicate ex:city, object 1.
            PredicateObjectList(subject, nesting + QStringList{predicate.Text}, depth + 1);
            Expect(u']');
            return;
        }
        if (Peek() == u'(') {
            ++P;
            // The flag is true in the first round alone, so a ")" after items ends the list
            // without rdf:nil.
            for (bool empty = true;; empty = false) {
                SkipBlanks();
                if (Peek() == u')') {
                    ++P;
                    // the empty list is rdf:nil, a statement of its own
                    if (empty)
                        Triples.append({subject,
                                        nesting,
                                        predicate,
                                        {TTurtleTerm::Iri, QLatin1Char('<') + RdfNil() + QLatin1Char('>'), {}, {}}});
                    return;
                }
                if (P >= End)
                    Error(QStringLiteral("\")\" expected, found the end of the statement"));
                // Items are flattened under the same predicate: "ex:p (1 (2 3))" gives three
                // triples, with the objects 1, 2 and 3.
                Object(subject, nesting, predicate, depth + 1);
            }
        }
        Triples.append({subject, nesting, predicate, Term(true)});
    }

    // An IRI, prefixed name or blank-node label; with literals also a literal,
    // number or boolean.
    TTurtleTerm Term(bool literals) {
        SkipBlanks();
        const QChar c = Peek();
        if (c == u'<')
            return Iri();
        if (c == u'_' && Peek(1) == u':')
            return Blank();
        if (literals && (c == u'"' || c == u'\''))
            return Literal();
        // Looks up to two characters ahead, so "+5", ".5" and "-.5" start a number while a lone
        // "." or sign does not.
        if (literals && (IsDigit(c) || ((c == u'+' || c == u'-' || c == u'.') &&
                                        (IsDigit(Peek(1)) || (Peek(1) == u'.' && IsDigit(Peek(2)))))))
            return Number();
        if (literals && (At("true") || At("false"))) {
            const qsizetype n = At("true") ? 4 : 5;
            // "true:x" and "trueish:x" are prefixed names, so the word is a boolean if no name
            // goes on after it.
            if (!ContinuesTerm(Peek(n)) && Peek(n) != u':') {
                const TTurtleTerm t{TTurtleTerm::Boolean, T.mid(P, n), {}, {}};
                P += n;
                return t;
            }
        }
        if (!NTriples && (c == u':' || IsNameBase(c)))
            return PrefixedName();
        Error(QStringLiteral("a term expected, found %1").arg(Found()));
    }

    // Needs P on the "<" and leaves it after the ">". Escapes are checked here but not decoded.
    TTurtleTerm Iri() {
        if (Peek() != u'<')
            Error(QStringLiteral("an IRI in \"<>\" expected, found %1").arg(Found()));
        const qsizetype from = P++;
        while (P < End && T[P] != u'>') {
            const QChar c = T[P];
            // Code points up to 0x20 include the line end, so an IRI cannot run on to the next
            // line.
            if (c.unicode() <= 0x20 || c == u'<' || c == u'"' || c == u'{' || c == u'}' || c == u'|' || c == u'^' ||
                c == u'`')
                Error(QStringLiteral("character not allowed in an IRI: %1").arg(Found()));
            if (c == u'\\') {
                const int n = Peek(1) == u'u' ? 4 : Peek(1) == u'U' ? 8 : -1;
                if (n < 0)
                    Error(QStringLiteral("broken escape in an IRI"));
                for (int k = 0; k < n; ++k)
                    if (!IsHex(Peek(2 + k)))
                        Error(QStringLiteral("broken escape in an IRI"));
                P += 2 + n;
                continue;
            }
            ++P;
        }
        if (P >= End)
            Error(QStringLiteral("\">\" expected, found the end of the statement"));
        ++P;
        if (Base.isEmpty() || !Texts)
            return {TTurtleTerm::Iri, Text(from), {}, {}};
        // The start is at "<" and P behind ">": for "<ab>" at 0, P is 4 and the view takes 2
        // characters from 1.
        const QStringView written = QStringView(T).mid(from + 1, P - from - 2);
        return {TTurtleTerm::Iri, QLatin1Char('<') + ResolveIri(Base, written) + QLatin1Char('>'), {}, {}};
    }

    TTurtleTerm Blank() {
        const qsizetype from = P;
        P += 2;
        if (!(IsNameChar(Peek()) || Peek() == u'_'))
            Error(QStringLiteral("a blank-node label expected after \"_:\""));
        // A "." is part of the label if a name character follows: "_:b.1" is one label, "_:b1."
        // leaves the "." to end the statement.
        while (P < End && (IsNameChar(T[P]) || T[P] == u'_' || (T[P] == u'.' && IsNameChar(Peek(1)))))
            ++P;
        return {TTurtleTerm::BlankNode, Text(from), {}, {}};
    }

    TTurtleTerm PrefixedName() {
        const qsizetype from = P;
        while (P < End && T[P] != u':') {
            if (!IsNameChar(T[P]) && !(T[P] == u'.' && P + 1 < End && (IsNameChar(T[P + 1]) || T[P + 1] == u':')))
                Error(QStringLiteral("a prefixed name expected, found %1").arg(Found()));
            ++P;
        }
        if (P >= End)
            Error(QStringLiteral("a prefixed name expected"));
        ++P;  // ":"
        // The part after the ":" may be empty and may hold further colons. Percent and backslash
        // escapes are passed over as units and stay in the text undecoded.
        for (;;) {
            if (P >= End)
                break;
            const QChar c = T[P];
            if (IsNameChar(c) || c == u':') {
                ++P;
            } else if (c == u'%' && IsHex(Peek(1)) && IsHex(Peek(2))) {
                P += 3;
            } else if (c == u'\\' && P + 1 < End && QStringLiteral("_~.-!$&'()*+,;=/?#@%").contains(T[P + 1])) {
                P += 2;
            } else if (c == u'.' && P + 1 < End && ContinuesTerm(T[P + 1])) {
                // The scanner applies the same ContinuesTerm test, so both agree: "ex:a.b" is one
                // name, and "ex:a." leaves the "." for Expect.
                ++P;
            } else {
                break;
            }
        }
        return {TTurtleTerm::PrefixedName, Text(from), {}, {}};
    }

    TTurtleTerm Number() {
        const qsizetype from = P;
        if (Peek() == u'+' || Peek() == u'-')
            ++P;
        bool digits = false;
        while (IsDigit(Peek())) {
            ++P;
            digits = true;
        }
        // "5." at the end of a statement is the number 5 and the final "."; "5.2" is one number.
        if (Peek() == u'.' && IsDigit(Peek(1))) {
            ++P;
            while (IsDigit(Peek()))
                ++P;
            digits = true;
        }
        if (digits && (Peek() == u'e' || Peek() == u'E')) {
            // A separate index keeps P at the "e" until a digit is found, so an error points
            // there.
            qsizetype e = P + 1;
            if (e < End && (T[e] == u'+' || T[e] == u'-'))
                ++e;
            if (e >= End || !IsDigit(T[e]))
                Error(QStringLiteral("broken exponent in a number"));
            P = e;
            while (IsDigit(Peek()))
                ++P;
        }
        if (!digits)
            Error(QStringLiteral("a number expected"));
        return {TTurtleTerm::Number, T.mid(from, P - from), {}, {}};
    }

    TTurtleTerm Literal() {
        const qsizetype start = P;
        const QChar q = Peek();
        if (NTriples && q != u'"')
            Error(QStringLiteral("a literal in double quotes expected"));
        // An empty short literal has two quotes and then something else, so it is not taken as
        // long and its second quote closes it at once.
        const bool isLong = !NTriples && Peek(1) == q && Peek(2) == q;
        P += isLong ? 3 : 1;
        const qsizetype valueFrom = P;
        qsizetype valueEnd = -1;
        while (P < End) {
            const QChar c = T[P];
            if (c == u'\\') {
                // Escapes are checked and stepped over here, so an escaped quote closes nothing;
                // UnescapeRdfString decodes the whole value afterwards.
                const QChar e = Peek(1);
                if (e == u'u' || e == u'U') {
                    const int n = e == u'u' ? 4 : 8;
                    for (int k = 0; k < n; ++k)
                        if (!IsHex(Peek(2 + k)))
                            Error(QStringLiteral("broken \\%1 escape in a literal").arg(e));
                    P += 2 + n;
                    continue;
                }
                if (!QStringLiteral("tbnrf\"'\\").contains(e) || e.isNull())
                    Error(QStringLiteral("unknown escape \"\\%1\" in a literal").arg(e));
                P += 2;
                continue;
            }
            if (isLong) {
                // One or two quotes inside a long literal are text; three in a row close it.
                if (c == q && Peek(1) == q && Peek(2) == q) {
                    valueEnd = P;
                    P += 3;
                    break;
                }
            } else if (c == q) {
                valueEnd = P;
                ++P;
                break;
            } else if (c == u'\n' || c == u'\r') {
                // Moves back to the opening quote, so the error names where the literal starts
                // instead of where the line ends.
                P = start;
                Error(QStringLiteral("the literal is not closed on its line"));
            }
            ++P;
        }
        if (valueEnd < 0) {
            P = start;
            Error(QStringLiteral("the literal is not closed"));
        }
        TTurtleTerm t{TTurtleTerm::Literal, {}, {}, {}};
        if (Texts)
            t.Text = UnescapeRdfString(QStringView(T).mid(valueFrom, valueEnd - valueFrom));
        // "@" and "^^" must follow the closing quote directly; a blank between them ends the term.
        if (Peek() == u'@') {
            const qsizetype tag = ++P;
            while (IsLetter(Peek()))
                ++P;
            if (P == tag)
                Error(QStringLiteral("a language tag expected after \"@\""));
            // Takes a "-" with a letter or digit after it, so "en-GB" is one tag of two parts.
            while (Peek() == u'-' && (IsLetter(Peek(1)) || IsDigit(Peek(1)))) {
                ++P;
                while (IsLetter(Peek()) || IsDigit(Peek()))
                    ++P;
            }
            t.Language = Text(tag);
        } else if (Peek() == u'^' && Peek(1) == u'^') {
            P += 2;
            // The datatype keeps its brackets or its prefix; nothing is expanded here.
            const TTurtleTerm type = NTriples || Peek() == u'<' ? Iri() : PrefixedName();
            t.Datatype = type.Text;
        }
        return t;
    }

    const QString& T;
    qsizetype End;
    qsizetype P = 0;
    const std::function<void(qsizetype, const QString&)>& Fail;
};

}  // namespace

// True from the first character that is neither blank nor comment until its statement has been
// parsed.
bool TTurtleParser::InStatement() const { return FStarted; }

// Clearing the blank-node counter and the base as well makes a second pass over the same text give
// the same labels and IRIs.
void TTurtleParser::Reset() {
    FPending.clear();
    FLineNumbers.clear();
    FLineStarts.clear();
    FScanned = 0;
    FScan = TScan::Normal;
    FDepth = 0;
    FSparqlDirective = false;
    FStarted = false;
    FCompleted = 0;
    FBlankCount = 0;
    FBase.clear();
}

void TTurtleParser::AddLine(QStringView line, int lineNumber) {
    // FLineStarts and FLineNumbers run in parallel: the offset in FPending where a line starts,
    // and its number in the file.
    FLineStarts.append(FPending.size());
    FLineNumbers.append(lineNumber);
    FPending += line;
    // The added line end closes comments and gives a "." at the end of the line a next character
    // to test.
    FPending += QLatin1Char('\n');
    // A missing "." or an unclosed long literal would otherwise collect the rest of the file in
    // memory.
    if (FPending.size() > MaxStatementLength)
        throw Exception(QStringLiteral("Turtle syntax error at line %1 of %2: a statement longer than %3 characters")
                            .arg(FLineNumbers.first())
                            .arg(FFileName)
                            .arg(MaxStatementLength));
    ScanPending();
}

void TTurtleParser::Finish() {
    // Blanks and comments after the last statement leave FStarted false and are no error.
    if (!FStarted)
        return;
    // The statement that is left has no end: the parser names what it lacks.
    ParseStatement(FPending.size());
    throw Exception(QStringLiteral("Turtle syntax error at line %1 of %2: the last statement has no final \".\"")
                        .arg(FLineNumbers.value(0))
                        .arg(FFileName));
}

// Finds the end of the statement in FPending, going on where the last line
// stopped; parses each complete statement and keeps the rest.
void TTurtleParser::ScanPending() {
    // Resumes where the last call stopped, so a statement of many lines is not scanned anew for
    // each of them.
    qsizetype i = FScanned;
    qsizetype n = FPending.size();
    while (i < n) {
        const QChar c = FPending[i];
        switch (FScan) {
        case TScan::Comment:
            if (c == u'\n')
                FScan = TScan::Normal;
            ++i;
            continue;
        case TScan::Iri:
            if (c == u'>') {
                FScan = TScan::Normal;
                // PREFIX and BASE directives have no ".", so the ">" of their IRI ends the
                // statement.
                if (FSparqlDirective) {
                    ParseStatement(i + 1);
                    // ParseStatement has cut the parsed text off the front, so positions start
                    // again from 0.
                    i = 0;
                    n = FPending.size();
                    continue;
                }
            } else if (IsBlank(c)) {
                FScan = TScan::Normal;  // a broken IRI: the parser reports it
            }
            ++i;
            continue;
        case TScan::Short:
            // An escaped character is passed over with its backslash, so an escaped quote does not
            // close the literal.
            if (c == u'\\')
                i += 2;
            else {
                // A line end leaves the literal too; if it was not closed, the parser reports it.
                if (c == FQuote || c == u'\n')
                    FScan = TScan::Normal;
                ++i;
            }
            continue;
        case TScan::Long:
            if (c == u'\\') {
                i += 2;
            } else if (c == FQuote && i + 2 < n && FPending[i + 1] == FQuote && FPending[i + 2] == FQuote) {
                i += 3;
                FScan = TScan::Normal;
            } else {
                ++i;
            }
            continue;
        case TScan::Normal: break;
        }
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == u'#') {
            FScan = TScan::Comment;
            ++i;
            continue;
        }
        if (!FStarted) {
            FStarted = true;
            // The line has been appended whole with its line end, so the keyword and the blank
            // after it can be tested at once.
            const QStringView rest = QStringView(FPending).mid(i);
            for (const QLatin1StringView word : {QLatin1StringView("PREFIX"), QLatin1StringView("BASE")})
                if (rest.size() > word.size() && rest.left(word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
                    IsBlank(rest[word.size()]))
                    FSparqlDirective = true;
        }
        if (c == u'<') {
            FScan = TScan::Iri;
        } else if (c == u'"' || c == u'\'') {
            FQuote = c;
            // Lines arrive whole, so three adjoining quotes are seen here together or not at all.
            if (i + 2 < n && FPending[i + 1] == c && FPending[i + 2] == c) {
                FScan = TScan::Long;
                i += 3;
                continue;
            }
            FScan = TScan::Short;
        } else if (c == u'[' || c == u'(') {
            ++FDepth;
        } else if (c == u']' || c == u')') {
            // An extra closing bracket makes the depth negative; the "<= 0" test below still lets
            // the statement end, and the parser reports the bracket.
            --FDepth;
        } else if (c == u'.' && FDepth <= 0 && !FSparqlDirective && i + 1 < n && !ContinuesTerm(FPending[i + 1])) {
            // The "." stands outside brackets and before a character that continues no term: "1.5
            // ." ends at the second ".".
            ParseStatement(i + 1);
            i = 0;
            n = FPending.size();
            continue;
        }
        ++i;
    }
    FScanned = std::min(i, FPending.size());
}

// Parses FPending[0, end) as one statement, hands on its prefix or triples,
// and keeps the text after it.
void TTurtleParser::ParseStatement(qsizetype end) {
    const std::function<void(qsizetype, const QString&)> fail = [&](qsizetype at, const QString& what) {
        // Picks the last line that starts at or before the position: with starts 0 and 10,
        // position 12 is column 3 of the second line.
        qsizetype k = FLineStarts.size() - 1;
        while (k > 0 && FLineStarts[k] > at)
            --k;
        throw Exception(QStringLiteral("Turtle syntax error at line %1, column %2 of %3: %4")
                            .arg(FLineNumbers.value(k))
                            .arg(at - FLineStarts.value(k) + 1)
                            .arg(FFileName, what));
    };
    TStatementParser parser(FPending, end, fail);
    // The counter runs on across statements, so generated labels differ from one another until
    // Reset.
    parser.NewBlank = [this] { return QStringLiteral("_:genid") + QString::number(++FBlankCount); };
    parser.Base = FBase;
    // Raises on an error before the base, the callbacks or FPending are touched, so no triple of a
    // broken statement gets out.
    parser.Statement();
    if (parser.IsBase)
        FBase = parser.Base;
    if (parser.IsPrefix && OnPrefix)
        OnPrefix(parser.PrefixName, parser.PrefixIri);
    if (OnTriple)
        for (const auto& t : parser.Triples)
            OnTriple(t.Subject, t.Nesting, t.Predicate, t.Object);
    ++FCompleted;
    // Keep the rest, with the lines it stands on.
    FPending.remove(0, end);
    // The line that holds the end is kept, with a start below zero: starts 0, 10 and 25 with end
    // 30 leave -5, so the first character kept is still reported as column 6.
    qsizetype k = 0;
    while (k + 1 < FLineStarts.size() && FLineStarts[k + 1] <= end)
        ++k;
    FLineStarts.remove(0, k);
    FLineNumbers.remove(0, k);
    for (qsizetype& s : FLineStarts)
        s -= end;
    FScanned = 0;
    FScan = TScan::Normal;
    FDepth = 0;
    FSparqlDirective = false;
    FStarted = false;
    // Only blanks and comments left: nothing pending.
    bool any = false;
    for (QChar c : FPending)
        if (!IsBlank(c)) {
            any = true;
            break;
        }
    // Dropping the blanks lets the next AddLine start both line lists afresh, with its own line as
    // the first.
    if (!any) {
        FPending.clear();
        FLineStarts.clear();
        FLineNumbers.clear();
    }
}

// Returns an empty string on success and the message otherwise, with terms left empty. A blank or
// comment-only line counts as an error.
QString ParseNTriplesLine(const QString& line, bool quads, QStringList& terms) {
    const std::function<void(qsizetype, const QString&)> fail = [&](qsizetype at, const QString& what) {
        throw Exception(QStringLiteral("column %1: %2").arg(at + 1).arg(what));
    };
    TStatementParser parser(line, line.size(), fail);
    parser.NTriples = true;
    parser.Texts = false;
    TNTriplesTermSpans spans;
    terms.clear();
    try {
        parser.Line(quads, spans);
    } catch (const Exception& e) {
        return e.Message();
    }
    // The terms are cut out as written, with their quotes, brackets and escapes.
    for (int i = 0; i < spans.Count; ++i)
        terms << line.mid(spans.From[i], spans.To[i] - spans.From[i]);
    return {};
}

bool ScanNTriplesLine(const QString& line, bool quads, TNTriplesTermSpans& spans) {
    // This fail does nothing, so Error's own throw ends the parse without a formatted position;
    // being static, it is built once.
    static const std::function<void(qsizetype, const QString&)> fail = [](qsizetype, const QString&) {};
    TStatementParser parser(line, line.size(), fail);
    parser.NTriples = true;
    parser.Texts = false;
    try {
        parser.Line(quads, spans);
    } catch (const Exception&) {
        // Line may have counted some terms before it failed.
        spans.Count = 0;
        return false;
    }
    return true;
}
