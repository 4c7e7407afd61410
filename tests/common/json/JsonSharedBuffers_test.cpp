// The block stream, its pool and the string unifier beneath the parser and
// the writer, and a long document whose repeated texts are held once.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlJSONWriter.h"
#include "common/src/json/qlUtils.h"

namespace {

using V = TqlJSONValue;
using S = TWriteOnlyBlockStream;

// Gives the message of a JSON exception, or a fixed text when nothing is thrown, so that one
// comparison covers both. Exceptions of other types pass through and fail the test.
QString StreamError(const std::function<void()>& f) {
    try {
        f();
    } catch (const EqlJSONException& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// The rows take a block to hold 8176 bytes. A write first fills what is left of the current block;
// a rest of up to half a block (4088) goes to a fresh standard block, a longer one to a block of
// exactly its size. After 8000 bytes, a write of 5000 puts 176 in the first block and 4824 in a
// second.
TEST(JsonBlockStream, BlocksGrowAsWritesArrive) {
    struct Case {
        const char* what;
        std::vector<size_t> writes;
        // Capacities, not bytes used: the second block of the 8000 and 300 row holds only 124
        // bytes.
        std::vector<size_t> blocks;
    };
    const Case cases[] = {
        {"fits the first block", {100, 8076}, {S::kBlockData}},
        {"fills the block, the rest in a fresh block", {8000, 300}, {S::kBlockData, S::kBlockData}},
        {"a long rest gets a block of its size", {8000, 5000}, {S::kBlockData, 5000 - 176}},
        {"a long first write passes the empty block", {20000}, {S::kBlockData, 20000}},
        {"after an exact block a fresh block", {8176, 5000, 10}, {S::kBlockData, 5000, S::kBlockData}},
        {"the threshold itself stays in a fresh block", {8176, 4088}, {S::kBlockData, S::kBlockData}},
        {"one above gets an exact block", {8176, 4089}, {S::kBlockData, 4089}},
    };
    for (const Case& c : cases) {
        S stream;
        QByteArray expected;
        // Runs on across the writes of a row, so bytes lost or swapped where two blocks meet show
        // in the comparison.
        char next = 0;
        for (size_t n : c.writes) {
            QByteArray chunk(qsizetype(n), Qt::Uninitialized);
            for (char& ch : chunk)
                ch = next++;
            stream.Write(chunk.constData(), n);
            expected += chunk;
        }
        EXPECT_EQ(stream.BlockCapacities(), c.blocks) << c.what;
        EXPECT_EQ(stream.Size(), expected.size()) << c.what;
        EXPECT_EQ(stream.ToBytes(), expected) << c.what;
    }
}

TEST(JsonBlockStream, WriteOnly) {
    S stream;
    stream.WriteText(u"abc");
    char buffer[4];
    EXPECT_EQ(StreamError([&] { stream.Read(buffer, 1); }), "not allowed");
    // Asking for the current position is the one seek accepted here; three UTF-16 units make 6
    // bytes.
    EXPECT_EQ(stream.Seek(0, S::TOrigin::Current), 6);
    EXPECT_EQ(StreamError([&] { stream.Seek(0, S::TOrigin::Beginning); }), "not allowed");
    EXPECT_EQ(StreamError([&] { stream.Seek(1, S::TOrigin::Current); }), "not allowed");
    EXPECT_EQ(stream.ToString(), u"abc");
    stream.Write("x", 1);
    // The extra byte makes 7, which is no whole number of UTF-16 units, so the stream can't be
    // read as text.
    EXPECT_NE(StreamError([&] { stream.ToString(); }).indexOf(QLatin1String("common/src/json/qlUtils")), -1);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.BlockCapacities(), std::vector<size_t>{S::kBlockData});
}

// The pool keeps a single released stream. Once b is released, a is gone and its pointer must not
// be used again.
TEST(JsonBlockStream, PoolHoldsOneStream) {
    S* a = AcquireBlockStream();
    S* b = AcquireBlockStream();
    ASSERT_NE(a, b);
    a->WriteText(u"left over");
    ReleaseBlockStream(a);
    ReleaseBlockStream(b);  // displaces a, which is freed
    S* c = AcquireBlockStream();
    EXPECT_EQ(c, b);
    EXPECT_EQ(c->Size(), 0) << "a stream comes back empty";
    ReleaseBlockStream(c);
}

TEST(JsonStringUnifier, EqualTextsShareOneInstance) {
    TStringUnifier table;
    const QString first = table.Unify(QString::fromLatin1("repeated value"));
    const QString again = table.Unify(QStringView(u"repeated value"));
    EXPECT_TRUE(again.isSharedWith(first));
    EXPECT_EQ(table.Count(), 1);
    EXPECT_FALSE(table.Unify(QStringLiteral("repeated valuE")).isSharedWith(first));

    // Doubles when 5/8 full; every text is still found afterwards.
    std::vector<QString> held;
    // Two texts are in already, so the loop brings the count to 39, one short of 5/8 of 64
    // buckets. The 40th doubles the table.
    for (int i = table.Count(); i < 39; ++i)
        held.push_back(table.Unify(QStringLiteral("text %1").arg(i)));
    EXPECT_EQ(table.BucketCount(), 64);
    held.push_back(table.Unify(QString::fromLatin1("text 39")));
    EXPECT_EQ(table.BucketCount(), 128);
    for (int i = 0; i < 200; ++i)
        table.Unify(QStringLiteral("more %1").arg(i));
    // With 240 texts in the end, the table has doubled at 80 and at 160; the next limit, 320, is
    // not reached.
    EXPECT_EQ(table.BucketCount(), 512);
    for (int i = 2; i < 40; ++i)
        EXPECT_TRUE(table.Unify(QStringLiteral("text %1").arg(i)).isSharedWith(held[size_t(i - 2)])) << i;
    // Clear returns the number of texts held and goes back to the starting size.
    EXPECT_EQ(table.Clear(), 240);
    EXPECT_EQ(table.BucketCount(), 64);
}

TEST(JsonStringUnifier, PooledTables) {
    EXPECT_TRUE(UnifyString(QString()).isEmpty());
    EXPECT_TRUE(UnifyString(QStringLiteral("a")).isSharedWith(UnifyString(QStringView(u"a"))));
    // Empties what earlier calls left in the pooled tables, so that the counts below start from
    // nothing.
    TidyStringUnifiers();
    // Texts on the heap: literals are never counted as shared.
    const QString text = QString::fromLatin1("shared");
    const QString x = UnifyString(text);
    EXPECT_TRUE(UnifyString(QString::fromLatin1("shared")).isSharedWith(x));
    EXPECT_TRUE(UnifyString(QStringView(u"shared")).isSharedWith(x));
    EXPECT_EQ(TidyStringUnifiers(), 1) << "one-character texts are not counted";
    EXPECT_EQ(TidyStringUnifiers(), 0);
    // x keeps its own text alive after the tables let go of it, so an equal text entered now is a
    // different instance.
    EXPECT_FALSE(UnifyString(QString::fromLatin1("shared")).isSharedWith(x)) << "tidied tables start afresh";
    TidyStringUnifiers();
}

// A document past the unifying threshold: repeated names and values come
// back as one shared text, escaped texts longer than the parser's buffer
// read as jq reads them, and the tables are empty after the parse.
TEST(JsonStringUnifier, LongDocumentSharesRepeatedTexts) {
    // JSON source with its escapes still in place: 425 characters that decode to 284.
    const QString longEscaped = QStringLiteral("caf\\u00e9 \\\"quoted\\\" ").repeated(20) + QStringLiteral("\\/end");
    QString text = QStringLiteral("[");
    int records = 0;
    while (text.size() < kUnifyThreshold) {
        text += QStringLiteral("{\"city\":\"Reykjav\\u00edk\",\"status\":\"active\",\"id\":%1,\"note\":\"%2\"},")
                    .arg(records++)
                    .arg(longEscaped);
    }
    text += QStringLiteral("{\"city\":\"Lima\"}]");

    auto root = V::ParseString(text);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->ElementCount(), records + 1);
    const V* first = root->ElementAt(0);
    // The last full record; the element after it is the closing one that holds only a city.
    const V* last = root->ElementAt(records - 1);
    // Returning a QString by value keeps its buffer shared, so isSharedWith still works on the
    // results. The cast needs the named member to be a plain value, not an object or array.
    auto textOf = [](const V* record, const char* name) {
        return static_cast<const TqlJSONImmediate*>(record->ItemByName(QLatin1String(name)))->Text();
    };
    EXPECT_EQ(textOf(first, "city"), QStringLiteral("Reykjavík"));
    EXPECT_TRUE(textOf(last, "city").isSharedWith(textOf(first, "city")));
    EXPECT_TRUE(textOf(last, "note").isSharedWith(textOf(first, "note")));
    EXPECT_TRUE(last->GetName(last, 1).isSharedWith(first->GetName(first, 1)));
    EXPECT_EQ(TidyStringUnifiers(), 0) << "the parse empties the tables";

    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    ASSERT_FALSE(jq.isEmpty()) << "jq is missing: install the Debian package jq";
    QProcess p;
    // With -j jq prints the decoded string without quotes or a line feed at the end, so its output
    // can be compared as it is.
    p.start(jq, {QStringLiteral("-j"), QStringLiteral(".")});
    p.write(QByteArray("\"") + longEscaped.toUtf8() + "\"");
    // jq reads until its input ends; with the channel left open it would wait until the timeout.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(textOf(first, "note"), QString::fromUtf8(p.readAllStandardOutput()));
}

TEST(JsonStringUnifier, FailedLongParseEmptiesTheTables) {
    // Each repeated piece is 7 characters, so the count takes the text past the threshold. The
    // error comes at the very end, when the tables have been in use, and they must be emptied on
    // that path too.
    QString text = QStringLiteral("[") + QStringLiteral("\"same\",").repeated(int(kUnifyThreshold / 7) + 1) +
                   QStringLiteral("\"end\" x");
    EXPECT_THROW(V::ParseString(text), EqlJSONParseError);
    EXPECT_EQ(TidyStringUnifiers(), 0);
}

TEST(JsonWriterStream, WritesIntoAGivenStream) {
    S stream;
    {
        // The inner scope ends the writer before the stream is read. The 9000 characters take
        // 18000 bytes in UTF-16, more than one standard block.
        TqlJSONWriter writer(false, &stream);
        writer.BeginArray();
        writer.WriteString(QStringLiteral("x").repeated(9000));
        writer.WriteNumber(QStringLiteral("1"));
        writer.EndArray();
    }
    EXPECT_EQ(stream.ToString(), QStringLiteral("[\"") + QStringLiteral("x").repeated(9000) + QStringLiteral("\",1]"));
}

}  // namespace
