// Reads arbitrary bytes as an XML source file: the root name from the text,
// the record tag candidates under it, and the records of a path made of them
// (the first byte picks the record tag, maybe one level further, the
// sub-level and the record-on path among the names below the records), once
// from the whole document and once as a stream: columns, rows, faults, row
// count and failure messages must be the same. The file's document is parsed once for the choice and the
// whole-document reading, and once more by the stream.
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "common/src/base/UException.h"
#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlReader.h"
#include "fuzz/ReaderFuzzSetup.h"

namespace {

struct TSetup {
    QString DataItem;
    int Sublevel = 1;
    QString RecordOn;
};

// The whole document is the one the choice parsed, kept in the cache; the
// stream parses the file anew.
QStringList ReadAll(const QString& path, const TSetup& setup, bool stream) {
    qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
    if (stream)
        TXmlDocCache::Clear();
    QStringList out;
    TXmlReader r;
    try {
        r.InitFile(path);
        r.DataItem = setup.DataItem;
        r.Sublevel = setup.Sublevel;
        r.RecordOn = setup.RecordOn;
        r.Open();
        QStringList header;
        for (int i = 0; i < r.GetColumnCount(); ++i)
            header << r.GetColumnName(i);
        out << header.join(QChar(0x1F));
        r.GotoIndex(0);
        for (int n = 0; n < 20000 && r.HasMore(); ++n) {
            try {
                r.Next();
            } catch (const Exception& e) {
                // A refused record: its message and the values without a place.
                out << (QStringList{QStringLiteral("refused ") + e.Message()} + r.GetExtraValues()).join(QChar(0x1F));
                continue;
            }
            QStringList row;
            for (int i = 0; i < r.GetColumnCount(); ++i)
                row << r.GetColumnValue(i);
            out << row.join(QChar(0x1F));
        }
        out << r.TakeSourceFaults();
        out << QString::number(r.GetTotalRows());
        r.Close();
    } catch (const Exception& e) {
        // The stream fails where it meets the fault, the whole document before
        // the first row: only the message is compared.
        return {QStringLiteral("failed ") + e.Message()};
    }
    return out;
}

// The element names one level below the path, as the source page lists them.
QStringList Candidates(TXmlReader& r, const QString& dataItem) {
    try {
        r.DataItem = dataItem;
        r.FillRecordTagCandidates();
    } catch (const Exception&) {
        return {};
    }
    return r.RecordTagCandidates();
}

QString Tag(const QString& name) { return QLatin1Char('<') + name + QLatin1Char('>'); }

// The path the source page would offer, with one browsing reader as the page
// has: the root, then the choice-th record tag candidate under it (none for
// choice 3); the record-on path made of the names below the first record.
TSetup Choose(const QString& path, uint8_t choice) {
    TSetup setup;
    setup.Sublevel = choice & 3;
    TXmlReader r;
    try {
        r.InitFile(path);
        r.ReadRootName();
    } catch (const Exception&) {
        return setup;
    }
    setup.DataItem = Tag(r.RootName());
    const QStringList records = Candidates(r, setup.DataItem);
    const int pick = (choice >> 2) & 3;
    if (pick < 3 && pick < records.size()) {
        setup.DataItem += QLatin1Char('|') + Tag(records[pick]);
        // One level further: the records of every element the path names.
        if (choice & 0x40) {
            const QStringList below = Candidates(r, setup.DataItem);
            if (!below.isEmpty())
                setup.DataItem += QLatin1Char('|') + Tag(below.value((choice >> 7) & 1, below.first()));
        }
    }
    const int recordOn = (choice >> 4) & 3;
    if (recordOn == 0)
        return setup;
    const QStringList inner = Candidates(r, setup.DataItem);
    setup.RecordOn = inner.value(0);
    if (recordOn > 1 && !inner.isEmpty()) {
        const QStringList below = Candidates(r, setup.DataItem + QLatin1Char('|') + Tag(inner[0]));
        setup.RecordOn += (recordOn == 2 ? QLatin1Char('/') : QLatin1Char('.')) + below.value(0);
    }
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16)
        return 0;
    static const QString path =
        QDir::tempPath() + QStringLiteral("/xml_reader_fuzz_") + QString::number(::getpid()) + QStringLiteral(".xml");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    TXmlDocCache::Clear();  // the file is new: so is its document
    const TSetup setup = Choose(path, data[0]);
    const QStringList whole = ReadAll(path, setup, false);
    if (whole != ReadAll(path, setup, true))
        std::abort();
    TXmlDocCache::Clear();  // nothing of one input stays for the next
    return 0;
}
