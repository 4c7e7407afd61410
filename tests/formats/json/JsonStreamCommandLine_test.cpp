// End-to-end: JSON documents read a piece at a time (QUORLANE_JSON_STREAM)
// convert to the bytes of the whole parse; an error found late fails the item
// with the destination as it was; a lone surrogate and a file that ends early
// are named.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "formats/json/JsonTestHelpers.h"
#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

namespace {

struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Bad;
    QString Log;
};

QByteArray BytesOrNull(const QString& path) { return QFile::exists(path) ? testsupport::ReadBytes(path) : "<none>"; }

class JsonStreamCommandLine : public ::testing::Test {
protected:
    // Runs the conversion of source (read whole, or a piece at a time when
    // stream names the sizes) into out.csv beside it.
    TRun Run(const QString& source, const QString& dataItem, const char* stream,
             const QList<QPair<QString, QString>>& more = {}) {
        const QString out = Dir.File(QStringLiteral("out.csv"));
        const QString bad = QFileInfo(source).path() + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                            QStringLiteral("_bad.txt");
        QFile::remove(bad);
        if (!KeepOut)
            QFile::remove(out);
        auto keys = jsontest::JsonToCsvKeys(source, dataItem, out);
        for (const auto& kv : more)
            e2e::Set(keys, kv.first, kv.second);
        const QString session = Dir.File(QStringLiteral("s.qlx"));
        const QString log = Dir.File(QStringLiteral("run.log"));
        QFile::remove(log);
        e2e::WriteSession(session, keys);
        qputenv("QUORLANE_JSON_STREAM", stream);
        const auto r =
            e2e::Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log}, Dir.Path());
        qunsetenv("QUORLANE_JSON_STREAM");
        TRun run;
        run.ExitCode = r.ExitCode;
        run.Out = BytesOrNull(out);
        run.Bad = BytesOrNull(bad);
        run.Log = QString::fromUtf8(BytesOrNull(log));
        return run;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = Dir.File(name);
        testsupport::WriteBytes(path, bytes);
        return path;
    }
    testsupport::TempDir Dir;
    bool KeepOut = false;
};

QByteArray LateRecords(int count, int badAt = -1) {
    QByteArray json = "[\n";
    for (int i = 0; i < count; ++i)
        json += QByteArray(i ? ",\n" : "") + "  {\"id\": " + QByteArray::number(i) + ", \"name\": \"r" +
                QByteArray::number(i) + (i == badAt ? "\" \"x\": 1}" : "\", \"ok\": true}");
    return json + "\n]\n";
}

// The same output, bad rows and exit status whether the document is parsed
// whole or read in pieces of any size.
TEST_F(JsonStreamCommandLine, PiecesConvertAsTheWholeDocument) {
    const struct {
        const char* Name;
        QByteArray Json;
        const char* DataItem;
    } cases[] = {
        {"records", LateRecords(200), ""},
        {"records in a member", "{\"meta\": [1, 2], \"data\": " + LateRecords(120) + ", \"tail\": {}}", "{}|data"},
        {"values that are not UTF-8", "[{\"a\": \"x\xFFy\"}, " + LateRecords(60).mid(1), "[]"},
        {"lone surrogates", "[{\"a\": \"\\ud800\"}, {\"a\": \"ok\"}, " + LateRecords(60).mid(1), ""},
        {"empty", "[]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString in = Write(QStringLiteral("doc.json"), c.Json);
        const TRun whole = Run(in, QLatin1String(c.DataItem), "off");
        ASSERT_NE(whole.Out, QByteArray("<none>"));
        for (const char* stream : {"0:7"}) {
            const TRun pieces = Run(in, QLatin1String(c.DataItem), stream);
            EXPECT_EQ(pieces.ExitCode, whole.ExitCode) << stream;
            EXPECT_TRUE(pieces.Out == whole.Out) << stream << "\n" << pieces.Out.toStdString();
            EXPECT_TRUE(pieces.Bad == whole.Bad) << stream << "\n" << pieces.Bad.toStdString();
        }
    }
}

// A record that does not parse far into a document read in pieces: records
// were written by then, so the item fails with the parser's place, and the
// destination is left as it was (the records go to a file that is dropped),
// whatever the error limit and with a window of rows before the error.
TEST_F(JsonStreamCommandLine, ALateErrorFailsTheItemAndLeavesTheDestination) {
    const QString in = Write(QStringLiteral("late.json"), LateRecords(300, 250));
    const QString out = Dir.File(QStringLiteral("out.csv"));
    const TRun whole = Run(in, QString(), "off");
    EXPECT_NE(whole.ExitCode, 0);
    const QString message =
        QStringLiteral("Invalid object termination character \"\"\", at line 252, col 31 (offset 10562), in file ") +
        in;
    ASSERT_TRUE(whole.Log.contains(message)) << whole.Log.toStdString();
    KeepOut = true;
    const QList<QList<QPair<QString, QString>>> settings = {
        {},
        {{"ErrorsToAllow", "1"}},
        {{"ErrorsToAllow", "0"}},
        {{"LoadRowsType", "Part"}, {"SkipRows", "2"}, {"LoadRows", "10"}}};
    for (const auto& more : settings) {
        testsupport::WriteBytes(out, "old output\n");
        const TRun pieces = Run(in, QString(), "0:1024", more);
        EXPECT_NE(pieces.ExitCode, 0);
        EXPECT_TRUE(pieces.Log.contains(message)) << pieces.Log.toStdString();
        EXPECT_EQ(pieces.Out, QByteArray("old output\n"));
        const QStringList left = QDir(Dir.Path()).entryList(QDir::Files);
        EXPECT_EQ(left, (QStringList{"late.json", "out.csv", "run.log", "s.qlx"}));
    }
}

// A lone surrogate cannot reach any destination: its record goes to the
// bad-row file with the value as the file writes it, the log names the column,
// and the other records convert.
TEST_F(JsonStreamCommandLine, ALoneSurrogateSendsItsRecordToTheBadFile) {
    const QString in =
        Write(QStringLiteral("lone.json"),
              R"([{"a":"ok","b":"\ud800"},{"a":"x","b":"\udc00\ud800"},{"a":"fine","b":"\ud83d\ude00"}])");
    const TRun run = Run(in, QString(), "off");
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_EQ(run.Out, QByteArray("\"a\",\"b\"\r\n\"fine\",\"\xF0\x9F\x98\x80\"\r\n"));
    EXPECT_TRUE(run.Log.contains(QStringLiteral("The value of column 1 [b] holds the lone surrogate \\uD800")))
        << run.Log.toStdString();
    EXPECT_TRUE(run.Log.contains(QStringLiteral("The value of column 1 [b] holds the lone surrogate \\uDC00")))
        << run.Log.toStdString();
    EXPECT_EQ(e2e::CsvRecords(QFileInfo(in).path() + QStringLiteral("/lone_bad.txt")),
              (QStringList{R"(["a", "b"])", R"(["ok", "\\uD800"])", R"(["x", "\\uDC00\\uD800"])"}));
}

// A document that ends early says that the file ends, and where the value
// left open begins, whole or in pieces.
TEST_F(JsonStreamCommandLine, AFileThatEndsEarlySaysWhereTheOpenValueBegins) {
    const QString in = Write(QStringLiteral("cut.json"), "[{\"a\": 1},\n {\"a\": \"two");
    for (const char* stream : {"off", "0:4"}) {
        const TRun run = Run(in, QString(), stream);
        EXPECT_NE(run.ExitCode, 0) << stream;
        EXPECT_TRUE(run.Log.contains(
            QStringLiteral("Unterminated UnicodeString, at line 2, col 9 (offset 19); the file ends inside the string "
                           "that begins at line 2, col 9 (offset 19), in file ") +
            in))
            << stream << run.Log.toStdString();
    }
}

}  // namespace
