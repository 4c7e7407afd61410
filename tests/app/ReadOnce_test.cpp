// Every source format is read once by a conversion: the bytes the run reads
// (rchar of /proc/<pid>/io, which a shell gathers from the run it waited for),
// less those of a run on a tiny file, stay within the file's size and a fixed
// allowance for the log's preview (the first 100,000 characters and the last
// lines): layout and encoding detection, the sample and the conversion share
// one read, so a second read of the file shows. The rows of a JSON source come
// from the pass that names the columns from every record.
#include <QProcess>
#include <chrono>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

using namespace e2e;
using testsupport::TempDir;

namespace {

// Bytes read by one run of quorlane with these arguments.
qint64 BytesReadByRun(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A document of any size is read a piece at a time, as a big one is.
    env.insert(QStringLiteral("QUORLANE_JSON_STREAM"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\" >/dev/null 2>&1; cat /proc/$$/io"),
                        testsupport::QuorlaneBinary()} +
                args);
    if (!p.waitForFinished(testsupport::kHangMs))
        return -1;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

struct TSource {
    const char* Name;
    const char* Type;
    QByteArray (*Make)(int records);
    QList<QPair<QString, QString>> Keys;
};

QByteArray Csv(int n) {
    QByteArray text = "id,name,city,amount\r\n";
    for (int i = 0; i < n; ++i)
        text += QByteArray::number(i) + ",\"Name " + QByteArray::number(i) + ", Jr\",Z\xC3\xBCrich," +
                QByteArray::number(i * 7 % 1000) + ".25\r\n";
    return text;
}

QByteArray Record(int i) {
    return "{\"id\": " + QByteArray::number(i) + ", \"name\": \"n\\u00e9 " + QByteArray::number(i) +
           "\", \"city\": \"\xE6\x9D\xB1\", \"ok\": true}";
}

QByteArray JsonDocument(int n) {
    QByteArray text = "[\n";
    for (int i = 0; i < n; ++i)
        text += (i ? ",\n" : "") + Record(i);
    return text + "\n]\n";
}

QByteArray JsonLines(int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += Record(i) + "\n";
    return text;
}

QByteArray JsonOverLines(int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "{\n  \"id\": " + QByteArray::number(i) + ",\n  \"name\": \"n " + QByteArray::number(i) + "\"\n}\n";
    return text;
}

QByteArray Xml(int n) {
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rs>\n";
    for (int i = 0; i < n; ++i)
        text += "  <r id=\"" + QByteArray::number(i) + "\"><name>n &amp; " + QByteArray::number(i) +
                "</name><city>Z\xC3\xBCrich</city></r>\n";
    return text + "</rs>\n";
}

QByteArray NTriples(int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "<urn:s" + QByteArray::number(i / 3) + "> <urn:ns#p" + QByteArray::number(i % 3) + "> \"v " +
                QByteArray::number(i) + "\"@en .\n";
    return text;
}

QByteArray NQuads(int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "<urn:s" + QByteArray::number(i / 3) + "> <urn:ns#p" + QByteArray::number(i % 3) + "> \"v " +
                QByteArray::number(i) + "\" <urn:g" + QByteArray::number(i % 2) + "> .\n";
    return text;
}

QByteArray Turtle(int n) {
    QByteArray text = "@prefix ex: <urn:ex:> .\n";
    for (int i = 0; i < n; ++i)
        text += "ex:s" + QByteArray::number(i) + " ex:name \"n " + QByteArray::number(i) + "\" ;\n    ex:next ex:s" +
                QByteArray::number(i + 1) + " .\n";
    return text;
}

QByteArray Ini(int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i) {
        text += "[s" + QByteArray::number(i) + "]\n";
        for (int k = 0; k < 20; ++k)
            text += "key" + QByteArray::number(k) + "=value " + QByteArray::number(i) + "\n";
    }
    return text;
}

const QList<QPair<QString, QString>> kJson = {
    {"DataItem", ""}, {"Sublevel", "1"}, {"RecordOn", ""}, {"ArrayDataMode", "Use First Item"}};

// The record-per-subject RDF mode reads the source as S-P-O does; the
// statements' database it reads back would count as bytes read too.
const TSource kSources[] = {
    {"delimited text", "Csv", Csv, {{"SourceEncodingName", "UTF-8"}}},
    {"JSON document", "Json", JsonDocument, kJson},
    {"JSON Lines", "Json", JsonLines, kJson},
    {"JSON objects over lines", "Json", JsonOverLines, kJson},
    {"XML", "Xml", Xml, {{"DataItem", "<rs>|<r>"}, {"Sublevel", "1"}, {"RecordOn", ""}}},
    {"N-Triples", "Rdf", NTriples, {{"RdfDataMode", "S-P-O"}}},
    {"N-Quads", "Rdf", NQuads, {{"RdfDataMode", "S-P-O"}}},
    {"Turtle", "Rdf", Turtle, {{"RdfDataMode", "S-P-O"}}},
    {"INI", "Ini", Ini, {{"DataSection", "s7"}}},
};

// The file's extension for a source type.
QString Extension(const TSource& s) {
    const QString name = QLatin1String(s.Name);
    if (name.startsWith(QLatin1String("N-Triples")))
        return QStringLiteral(".nt");
    if (name == QLatin1String("N-Quads"))
        return QStringLiteral(".nq");
    if (name == QLatin1String("Turtle"))
        return QStringLiteral(".ttl");
    return QLatin1Char('.') + QString::fromLatin1(s.Type).toLower();
}

// Writes the source and its session; the session's path.
QString WriteSource(const TempDir& dir, const TSource& s, const QByteArray& bytes, const QString& name) {
    const QString source = dir.File(name + Extension(s));
    testsupport::WriteBytes(source, bytes);
    auto keys = CsvSessionKeys(source, dir.File(name + QStringLiteral(".out.csv")));
    Set(keys, QStringLiteral("SourceType"), QLatin1String(s.Type));
    for (const auto& kv : s.Keys)
        Set(keys, kv.first, kv.second);
    const QString session = dir.File(name + QStringLiteral(".qlx"));
    WriteSession(session, keys);
    return session;
}

qint64 ConvertAndCount(const TempDir& dir, const QString& name) {
    return BytesReadByRun({QStringLiteral("session=") + dir.File(name + QStringLiteral(".qlx")),
                           QStringLiteral("logfile=") + dir.File(name + QStringLiteral(".log"))});
}

// A file well over the allowance, so that reading it twice cannot pass.
constexpr double kBigFile = 1.5 * 1024 * 1024;
constexpr qint64 kPreviewAllowance = 768 * 1024;

}  // namespace

TEST(ReadOnce, EverySourceFormatIsReadOnce) {
    TempDir dir;
    std::vector<qint64> tinySizes, bigSizes;
    for (const TSource& s : kSources) {
        const QString n = QString::number(tinySizes.size());
        const QByteArray tiny = s.Make(3);
        QByteArray big = s.Make(1000);
        big = s.Make(int(1000 * (kBigFile / double(big.size()))));
        WriteSource(dir, s, tiny, QStringLiteral("tiny") + n);
        WriteSource(dir, s, big, QStringLiteral("big") + n);
        tinySizes.push_back(tiny.size());
        bigSizes.push_back(big.size());
    }
    // Files at rest: a file changed within the last two seconds is read again
    // to tell whether it is still the one read.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    for (size_t i = 0; i < std::size(kSources); ++i) {
        const TSource& s = kSources[i];
        SCOPED_TRACE(s.Name);
        const QString n = QString::number(i);
        const qint64 small = ConvertAndCount(dir, QStringLiteral("tiny") + n);
        const qint64 read = ConvertAndCount(dir, QStringLiteral("big") + n);
        ASSERT_GT(small, 0);
        ASSERT_GT(read, 0);
        const QByteArray log = testsupport::ReadBytes(dir.File(QStringLiteral("big") + n + QStringLiteral(".log")));
        ASSERT_TRUE(log.contains("Total Convert Records")) << log.toStdString();
        EXPECT_LE(read - small, bigSizes[i] - tinySizes[i] + kPreviewAllowance)
            << read - small << " bytes read for a file of " << bigSizes[i];
    }
}
