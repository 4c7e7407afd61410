#pragma once
// Helpers of the RDF tests: rapper (raptor2-utils) as the independent parser,
// and the records of a loaded file in one data mode.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "formats/rdf/URdfFileStruct.h"
#include "formats/rdf/URdfFileStructCache.h"

namespace rdftest {

// One statement as rapper prints it in N-Triples.
struct TPeerTriple {
    QString Subject;
    QString Predicate;  // full IRI
    QString Object;     // IRI, blank label or the literal's text
    QString Language;
    QString Datatype;
    bool Literal = false;
};

inline QString PeerUnescape(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar e = text[++i];
        if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (e == QLatin1Char('u') || e == QLatin1Char('U')) {
            const int n = e == QLatin1Char('u') ? 4 : 8;
            const char32_t c = char32_t(text.mid(i + 1, n).toUInt(nullptr, 16));
            out += QString::fromUcs4(&c, 1);
            i += n;
        } else
            out += e;
    }
    return out;
}

// Runs rapper; fails the test when it is missing or fails.
inline QString Rapper(const QStringList& args) {
    if (QStandardPaths::findExecutable(QStringLiteral("rapper")).isEmpty()) {
        ADD_FAILURE() << "rapper is not installed (Debian package raptor2-utils; scripts/setup.sh installs it)";
        return {};
    }
    QProcess p;
    p.start(QStringLiteral("rapper"), QStringList{QStringLiteral("-q")} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "rapper failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The statements of a file as rapper parses it.
inline QList<TPeerTriple> PeerTriples(const QString& syntax, const QString& file) {
    const QString out = Rapper({QStringLiteral("-i"), syntax, QStringLiteral("-o"), QStringLiteral("ntriples"), file});
    static const QRegularExpression line(QStringLiteral(R"re(^(\S+) <([^>]*)> (.*?)(?: <[^>]*>)? \.$)re"));
    static const QRegularExpression literal(QStringLiteral(R"re(^"(.*)"(?:@(\S+)|\^\^<([^>]*)>)?$)re"));
    QList<TPeerTriple> triples;
    for (const QString& text : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto m = line.match(text);
        if (!m.hasMatch()) {
            ADD_FAILURE() << "unexpected rapper line: " << text.toStdString();
            continue;
        }
        TPeerTriple t;
        t.Subject = m.captured(1).startsWith(QLatin1Char('<')) ? m.captured(1).mid(1).chopped(1) : m.captured(1);
        t.Predicate = m.captured(2);
        const QString o = m.captured(3);
        const auto lm = literal.match(o);
        if (lm.hasMatch()) {
            t.Literal = true;
            t.Object = PeerUnescape(lm.captured(1));
            t.Language = lm.captured(2);
            t.Datatype = lm.captured(3);
        } else {
            t.Object = o.startsWith(QLatin1Char('<')) ? o.mid(1).chopped(1) : o;
        }
        triples.append(t);
    }
    return triples;
}

// The text after the last "#", else after the last "/".
inline QString PeerLocalName(const QString& iri) {
    const int hash = iri.lastIndexOf(QLatin1Char('#'));
    return iri.mid(hash >= 0 ? hash + 1 : iri.lastIndexOf(QLatin1Char('/')) + 1);
}

// Every record of a loaded file in a data mode, read as the reader reads them.
inline QList<QStringList> ReadAll(TRdfFileStruct& s, const QString& mode, const QString& classType = QString()) {
    s.SetDataMode(mode);
    if (mode == QLatin1String("Relational"))
        s.SetClassType(classType);
    s.OpenAll();
    QList<QStringList> rows;
    QStringList values;
    while (s.HasMore()) {
        s.ReadRowValues(values);
        rows.append(values);
        s.Next();
    }
    s.Close();
    return rows;
}

inline std::unique_ptr<TRdfFileStruct> Loaded(const QString& file) {
    auto s = std::make_unique<TRdfFileStruct>();
    s->Load(file);
    return s;
}

}  // namespace rdftest
