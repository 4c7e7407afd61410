// libFuzzer target: the Turtle statement parser alone, fed line by line, and
// the N-Triples and N-Quads line grammar on each line.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "formats/rdf/UTurtleParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    TTurtleParser parser(QStringLiteral("input.ttl"));
    qsizetype triples = 0;
    parser.OnTriple = [&](const TTurtleTerm&, const QStringList&, const TTurtleTerm&, const TTurtleTerm&) {
        ++triples;
    };
    try {
        int number = 0;
        for (const QString& line : lines)
            parser.AddLine(line, ++number);
        parser.Finish();
    } catch (const Exception&) {
    }
    for (const QString& line : lines) {
        QStringList terms;
        (void)ParseNTriplesLine(line, false, terms);
        (void)ParseNTriplesLine(line, true, terms);
    }
    return 0;
}
