// libFuzzer target: the lines of the input read as N-Triples the quick way
// (terms where they stand) and the general way (terms copied) give the same
// statements, class types and errors; aborts on any difference.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/src/base/UException.h"
#include "formats/rdf/UNtLoader.h"
#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"

namespace {

struct TResult {
    QList<QStringList> Rows;
    QStringList ClassTypes;
    QString Error;
};

TResult Load(const QStringList& lines, bool quick) {
    TRdfPrefixList prefixes;
    TRdfClassTypeList classTypes;
    TRdfTripleTable table;
    TNtLoader loader(QStringLiteral("input.nt"));
    loader.Attach(&prefixes, &classTypes, &table, true);
    TResult result;
    try {
        for (const QString& line : lines)
            quick ? loader.ParseLine(line) : loader.ParseLineTerms(line);
    } catch (const Exception& e) {
        result.Error = e.Message();
    }
    table.Flush();
    TRdfStatement q(table.Database(), QStringLiteral("select * from t_spo order by rowid"));
    QStringList values;
    while (q.Step()) {
        q.ReadRow(values);
        result.Rows << values;
    }
    result.ClassTypes = classTypes.Items();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList lines;
    for (const QString& line :
         QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
            lines << trimmed;
    }
    const TResult general = Load(lines, false);
    const TResult quick = Load(lines, true);
    if (quick.Rows != general.Rows || quick.ClassTypes != general.ClassTypes || quick.Error != general.Error)
        std::abort();
    return 0;
}
