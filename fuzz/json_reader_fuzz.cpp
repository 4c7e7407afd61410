// Reads arbitrary bytes as a JSON source file (a document or objects one per
// line, as the layout detection finds), each record once straight from its
// bytes and once through the value tree, and a document once more a piece at
// a time: columns, values, errors and the source faults must be the same.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "common/src/base/UException.h"
#include "formats/json/UJsonNodeCache.h"
#include "formats/json/UJsonReader.h"
#include "fuzz/ReaderFuzzSetup.h"

namespace {

QStringList ReadAll(const QString& path, int sublevel, const QString& arrayMode, bool direct) {
    QStringList out;
    TJsonReader r;
    try {
        r.InitFile(path);
        r.Sublevel = sublevel;
        r.ArrayDataMode = arrayMode;
        r.DirectRecords = direct;
        r.Open();
        QStringList header;
        for (int i = 0; i < r.GetColumnCount(); ++i)
            header << r.GetColumnName(i);
        out << header.join(QChar(0x1F)) << (r.IsTotalEstimated() ? QString() : QString::number(r.GetTotalRows()));
        if (r.GetTotalRows() > 0)
            r.GotoIndex(0);
        for (int n = 0; n < 10000 && r.HasMore(); ++n) {
            try {
                r.Next();
            } catch (const Exception& e) {
                out << QStringLiteral("error ") + e.Message() + QChar(0x1F) + r.GetExtraValues().join(QChar(0x1F));
                continue;
            }
            QStringList row;
            for (int i = 0; i < r.GetColumnCount(); ++i)
                row << r.GetColumnValue(i);
            out << row.join(QChar(0x1F));
        }
        out << r.TakeSourceFaults();
        r.Close();
    } catch (const Exception& e) {
        out << QStringLiteral("failed ") + e.Message();
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16)
        return 0;
    static const QString path =
        QDir::tempPath() + QStringLiteral("/json_reader_fuzz_") + QString::number(::getpid()) + QStringLiteral(".json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    file.close();
    const int sublevel = data[0] % 3;
    const QString arrayMode = data[0] & 4 ? QStringLiteral("Flat Array Items") : QStringLiteral("Use First Item");
    qputenv("QUORLANE_JSON_STREAM", "off");
    const QStringList tree = ReadAll(path, sublevel, arrayMode, false);
    if (ReadAll(path, sublevel, arrayMode, true) != tree)
        std::abort();
    // A document read a piece at a time: the same, or, when the whole parse
    // refuses it, the records before the error and then the same error (or
    // a member repeated after the records, which the whole parse keeps).
    TJsonNodeCache::Clear();
    qputenv("QUORLANE_JSON_STREAM", "0:" + QByteArray::number(1 + (data[0] >> 3)));
    const QStringList pieces = ReadAll(path, sublevel, arrayMode, true);
    TJsonNodeCache::Clear();
    const bool refused = tree.size() == 1 && tree[0].startsWith(QLatin1String("failed "));
    if (!refused && pieces != tree)
        std::abort();
    if (refused && pieces.last() != tree[0] && !pieces.last().startsWith(QLatin1String("failed The member ")))
        std::abort();
    return 0;
}
