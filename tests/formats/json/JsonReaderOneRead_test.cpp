// The pass that names the columns keeps the records it reads: the rows come
// from that read, not from the file read again.
#include <functional>
#include <optional>
#include <gtest/gtest.h>

#include "formats/json/UJsonNodeCache.h"
#include "formats/json/UJsonReader.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include "JsonTestHelpers.h"

namespace {

enum class TLayout { Lines, OverLines, Document, NestedDocument };

// Objects with members id and v (the mark and the object's number), led by
// p of padding characters when asked for.
QByteArray Objects(int count, char mark, TLayout layout, int padding = 0) {
    const bool document = layout == TLayout::Document || layout == TLayout::NestedDocument;
    const QByteArray pad = padding > 0 ? "\"p\":\"" + QByteArray(padding, 'x') + "\"," : QByteArray();
    QByteArray out = document ? "[" : "";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (layout == TLayout::OverLines) {
            out += "{\n  \"id\": " + n + ",\n  \"v\": \"" + mark + n + "\"\n}\n";
            continue;
        }
        out += (document && i > 0 ? ",{" : "{") + pad + "\"id\":" + n + ",\"v\":\"" + mark + n + '"';
        if (layout == TLayout::NestedDocument)
            out += ",\"in\":{\"w\":[" + n + "]}";
        out += "}\n";
    }
    return document ? out + "]" : out;
}

// Within one open (and a step back) every row holds what the names pass read
// although the file is rewritten meanwhile (same size and time, other
// values), in each layout: JSON Lines, objects over lines, a document read
// as a stream, of flat records and of records holding others. The conversion
// after a sample reads the file rewritten in between anew.
TEST(JsonReaderOneRead, RowsComeFromTheReadThatNamedTheColumns) {
    struct TStep {
        const char* Name;
        std::function<void(TJsonReader&)> BeforeRewrite;
        std::function<void(TJsonReader&)> AfterRewrite;  // leaves the reader before its first row
        char Mark;                                       // of the values the rows hold
    };
    auto readSome = [](TJsonReader& r, int count) {
        for (int i = 0; i < count && r.HasMore(); ++i)
            r.Next();
    };
    const QList<TStep> steps{
        {"one open", [](TJsonReader& r) { r.Open(); }, [](TJsonReader&) {}, 'a'},
        {"a step back",
         [&](TJsonReader& r) {
             r.Open();
             readSome(r, 1500);
         },
         [](TJsonReader& r) { r.GotoIndex(0); }, 'a'},
        {"sample, then the conversion",
         [&](TJsonReader& r) {
             r.OpenForPreview(10);
             readSome(r, 10);
             r.Close();
         },
         [](TJsonReader& r) { r.Open(); }, 'b'},
    };
    testsupport::TempDir dir;
    const std::pair<TLayout, const char*> layouts[] = {{TLayout::Lines, "lines.jsonl"},
                                                       {TLayout::OverLines, "over.json"},
                                                       {TLayout::Document, "document.json"},
                                                       {TLayout::NestedDocument, "nested.json"}};
    for (const auto& [layout, name] : layouts) {
        const QString path = dir.File(QLatin1String(name));
        std::optional<jsontest::TStreamed> streamed;
        if (layout == TLayout::Document || layout == TLayout::NestedDocument)
            streamed.emplace(4096);
        for (const TStep& step : steps) {
            SCOPED_TRACE(std::string(step.Name) + ", " + name);
            testsupport::WriteBytes(path, Objects(20000, 'a', layout));
            TJsonNodeCache::Clear();
            TJsonReader r;
            r.InitFile(path);
            step.BeforeRewrite(r);
            testsupport::RewriteKeepingTime(path, Objects(20000, 'b', layout));
            step.AfterRewrite(r);
            const int v = r.ColumnNames().indexOf(QStringLiteral("v"));
            ASSERT_GE(v, 0);
            int rows = 0;
            const QStringList other = testsupport::ValuesNotMarked(r, v, QLatin1Char(step.Mark), rows);
            EXPECT_EQ(rows, 20000);
            EXPECT_EQ(other.mid(0, 3), QStringList());
            EXPECT_TRUE(r.TakeSourceFaults().isEmpty());
            r.Close();
        }
    }
    TJsonNodeCache::Clear();
}

// Past the 16 MiB kept in memory the records wait in a temporary file, and
// the rows still come from the read that named the columns; where no
// temporary file can be made, the file is read again for the rows.
TEST(JsonReaderOneRead, RecordsPastWhatMemoryHoldsWaitInATemporaryFile) {
    constexpr int kCount = 150000;  // of about 150 bytes each
    testsupport::TempDir dir;
    for (const auto& [layout, name] :
         {std::pair{TLayout::Lines, "lines.jsonl"}, std::pair{TLayout::Document, "document.json"}}) {
        const QString path = dir.File(QLatin1String(name));
        std::optional<jsontest::TStreamed> streamed;
        if (layout == TLayout::Document)
            streamed.emplace(1 << 20);
        for (const bool tempFile : {true, false}) {
            SCOPED_TRACE(std::string(name) + (tempFile ? ", a temporary file" : ", no temporary file"));
            const QByteArray tmp = qgetenv("TMPDIR");
            if (!tempFile)
                qputenv("TMPDIR", dir.File(QStringLiteral("missing")).toUtf8());
            testsupport::WriteBytes(path, Objects(kCount, 'a', layout, 100));
            TJsonNodeCache::Clear();
            TJsonReader r;
            r.InitFile(path);
            r.Open();
            // Rewritten only where the rows must not read it.
            if (tempFile)
                testsupport::RewriteKeepingTime(path, Objects(kCount, 'b', layout, 100));
            const int v = r.ColumnNames().indexOf(QStringLiteral("v"));
            ASSERT_GE(v, 0);
            int rows = 0;
            const QStringList other = testsupport::ValuesNotMarked(r, v, QLatin1Char('a'), rows);
            tmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmp);
            EXPECT_EQ(rows, kCount);
            EXPECT_EQ(other.mid(0, 3), QStringList());
            EXPECT_TRUE(r.TakeSourceFaults().isEmpty());
            r.Close();
        }
    }
    TJsonNodeCache::Clear();
}

}  // namespace
