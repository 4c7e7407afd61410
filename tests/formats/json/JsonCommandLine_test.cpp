// End-to-end: `quorlane session=...` converts JSON files to CSV; the expected
// records come from Python's json module, the CSV is read back with Python's
// csv module.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "formats/json/JsonTestHelpers.h"
#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

namespace {

const QString kCountries = QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json");

// The countries as CSV records would hold them: a header of every member name
// in first-seen order, then one record per country ("" where a member is missing).
QStringList ExpectedCountryRecords() {
    const QString out = e2e::Python(
        QStringLiteral("import json,sys\n"
                       "rows=json.load(open(sys.argv[1],encoding='utf-8'))['3166-1']\n"
                       "cols=[]\n"
                       "for r in rows:\n"
                       "    for k in r:\n"
                       "        if k not in cols: cols.append(k)\n"
                       "print(json.dumps(cols,ensure_ascii=False))\n"
                       "for r in rows: print(json.dumps([r.get(c,'') for c in cols],ensure_ascii=False))\n"),
        {kCountries});
    return out.split(QLatin1Char('\n'));
}

// Writes the countries again as JSON Lines, or as one indented object after
// another (objects over lines), with Python's json module.
void WriteCountriesAs(const QString& layout, const QString& path) {
    e2e::Python(QStringLiteral("import json,sys\n"
                               "rows=json.load(open(sys.argv[1],encoding='utf-8'))['3166-1']\n"
                               "with open(sys.argv[3],'w',encoding='utf-8') as f:\n"
                               "    for r in rows:\n"
                               "        f.write((json.dumps(r,ensure_ascii=False) if sys.argv[2]=='lines' else "
                               "json.dumps(r,indent=2)) + '\\n')\n"),
                {kCountries, layout, path});
}

class JsonCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kCountries)) << "Debian package iso-codes is missing (scripts/setup.sh installs it)";
    }
    testsupport::ProcessResult Run(const QList<QPair<QString, QString>>& keys) {
        const QString session = Dir.File(QStringLiteral("s.qlx"));
        e2e::WriteSession(session, keys);
        return e2e::Quorlane({QStringLiteral("session=") + session}, Dir.Path());
    }
    // Runs with a log file; the log's text.
    QString RunLogged(const QList<QPair<QString, QString>>& keys, testsupport::ProcessResult& result) {
        const QString session = Dir.File(QStringLiteral("s.qlx"));
        const QString log = Dir.File(QStringLiteral("run.log"));
        QFile::remove(log);
        e2e::WriteSession(session, keys);
        result = e2e::Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log}, Dir.Path());
        return QString::fromUtf8(testsupport::ReadBytes(log));
    }
    // Writes text as <name>.json and converts it into <name>.csv, logged; the log's text.
    QString ConvertLogged(const QString& name, const QByteArray& text, testsupport::ProcessResult& result) {
        const QString in = Dir.File(name + QStringLiteral(".json"));
        testsupport::WriteBytes(in, text);
        return RunLogged(jsontest::JsonToCsvKeys(in, QString(), Dir.File(name + QStringLiteral(".csv"))), result);
    }
    testsupport::TempDir Dir;
};

TEST_F(JsonCommandLine, EveryCountryAndEveryColumnFromTheDocument) {
    const QString out = Dir.File(QStringLiteral("countries.csv"));
    const auto r = Run(jsontest::JsonToCsvKeys(kCountries, QStringLiteral("{}|3166-1"), out));
    ASSERT_EQ(r.ExitCode, 0) << r.StdErr.toStdString() << r.StdOut.toStdString();
    const QStringList expected = ExpectedCountryRecords();
    ASSERT_GT(expected.size(), 240);
    EXPECT_EQ(e2e::CsvRecords(out), expected);
}

TEST_F(JsonCommandLine, JsonLinesAndObjectsOverLinesGiveTheSameRecords) {
    const QStringList expected = ExpectedCountryRecords();
    for (const QString& layout : {QStringLiteral("lines"), QStringLiteral("indented")}) {
        const QString in = Dir.File(layout + QStringLiteral(".json"));
        const QString out = Dir.File(layout + QStringLiteral(".csv"));
        WriteCountriesAs(layout, in);
        const auto r = Run(jsontest::JsonToCsvKeys(in, QString(), out));
        ASSERT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
        EXPECT_EQ(e2e::CsvRecords(out), expected) << layout.toStdString();
    }
}

TEST_F(JsonCommandLine, MalformedLineGoesToTheBadFileWithItsText) {
    const QString in = Dir.File(QStringLiteral("lines.jsonl"));
    testsupport::WriteBytes(in, "{\"n\":1}\n{\"n\":2}\n{\"n\":3,\n{\"n\":4}\n");
    const QString out = Dir.File(QStringLiteral("lines.csv"));
    Run(jsontest::JsonToCsvKeys(in, QStringLiteral("[]"), out));
    EXPECT_EQ(e2e::CsvRecords(out), (QStringList{R"(["n"])", R"(["1"])", R"(["2"])", R"(["4"])"}));
    // The record's columns (empty) and then the line's own text.
    EXPECT_EQ(e2e::CsvRecords(Dir.File(QStringLiteral("lines_bad.txt"))),
              (QStringList{R"(["n"])", R"(["", "{\"n\":3,"])"}));
}

// A line of JSON Lines that is no JSON goes to the bad-row file wherever it
// stands (among the first lines that decide the layout or far after), and
// the log names its own line.
TEST_F(JsonCommandLine, GarbageLineOfJsonLinesGoesToTheBadFileWhereverItStands) {
    for (const int at : {1, 2, 3, 5, 201}) {
        QByteArray text;
        QStringList expected{R"(["n"])"};
        for (int line = 1; line <= 205; ++line) {
            if (line == at) {
                text += "garbage here\n";
                continue;
            }
            text += "{\"n\":" + QByteArray::number(line) + "}\n";
            expected << QStringLiteral(R"(["%1"])").arg(line);
        }
        const QString in = Dir.File(QStringLiteral("lines%1.jsonl").arg(at));
        testsupport::WriteBytes(in, text);
        const QString out = Dir.File(QStringLiteral("lines%1.csv").arg(at));
        testsupport::ProcessResult r;
        const QString log = RunLogged(jsontest::JsonToCsvKeys(in, QString(), out), r);
        EXPECT_NE(r.ExitCode, 0) << at;
        EXPECT_EQ(e2e::CsvRecords(out), expected) << at;
        EXPECT_EQ(e2e::CsvRecords(Dir.File(QStringLiteral("lines%1_bad.txt").arg(at))),
                  (QStringList{R"(["n"])", R"(["", "garbage here"])"}))
            << at;
        EXPECT_TRUE(log.contains(QStringLiteral("Can not parse JSON on line %1\r\n").arg(at)) ||
                    log.contains(QStringLiteral("Can not parse JSON on line %1\n").arg(at)))
            << at << log.toStdString();
    }
}

// An empty array, at the root or named, holds no record: none is converted.
TEST_F(JsonCommandLine, EmptyArraysConvertNoRecord) {
    const struct {
        const char* Text;
        const char* DataItem;
    } cases[] = {
        {"[]", "[]"},
        {"[ ]\n", ""},
        {nullptr, "{}|items"},  // tests/data/json/empty_named_array.json
        {"{\"a\": {\"items\": []}, \"b\": 1}", "{}|a|items"},
    };
    int n = 0;
    for (const auto& c : cases) {
        QString in = testsupport::DataPath(QStringLiteral("json/empty_named_array.json"));
        if (c.Text) {
            in = Dir.File(QStringLiteral("empty%1.json").arg(n));
            testsupport::WriteBytes(in, c.Text);
        }
        const QString out = Dir.File(QStringLiteral("empty%1.csv").arg(n++));
        testsupport::ProcessResult r;
        const QString log = RunLogged(jsontest::JsonToCsvKeys(in, QLatin1String(c.DataItem), out), r);
        const char* what = c.Text ? c.Text : "empty_named_array.json";
        EXPECT_EQ(r.ExitCode, 0) << what << r.StdErr.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Total Convert Records: 0"))) << what << log.toStdString();
        const QStringList records = e2e::CsvRecords(out);
        EXPECT_TRUE(records.isEmpty() || records == QStringList{R"([])"}) << what << records.join('\n').toStdString();
    }
}

// Bytes that are not UTF-8 read as U+FFFD in every layout, and the item ends
// partly converted with the offset of the first named in the log and on stderr.
TEST_F(JsonCommandLine, InvalidUtf8IsReplacedAndReportedWithItsOffset) {
    const struct {
        QByteArray Text;
        int Offset;
    } cases[] = {
        {"[{\"n\":\"a\xFF"
         "b\"}]",
         8},
        {"{\"n\":\"x\"}\n{\"n\":\"a\xFF"
         "b\"}\n{\"n\":\"y\"}\n",
         17},
        {"{\n\"n\":\"x\"\n}\n{\n\"n\":\"a\xC3"
         "b\"\n}\n",
         20},
        {"\xEF\xBB\xBF[{\"n\":\"a\xED\xA0\x80"
         "b\"}]",
         11},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString in = Dir.File(QStringLiteral("bad%1.json").arg(n));
        const QString out = Dir.File(QStringLiteral("bad%1.csv").arg(n++));
        testsupport::WriteBytes(in, c.Text);
        testsupport::ProcessResult r;
        const QString log = RunLogged(jsontest::JsonToCsvKeys(in, QString(), out), r);
        const QString fault = QStringLiteral("invalid UTF-8 at byte offset %1;").arg(c.Offset);
        EXPECT_NE(r.ExitCode, 0) << n;
        EXPECT_TRUE(log.contains(fault)) << n << log.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(fault)) << n << r.StdErr.toStdString();
        EXPECT_FALSE(QString::fromUtf8(r.StdErr).contains(QStringLiteral("bad-row file"))) << r.StdErr.toStdString();
        EXPECT_TRUE(e2e::CsvRecords(out).join('\n').contains(QString::fromUtf8("a\xEF\xBF\xBD"))) << n;
    }
}

// JSON in each encoding that its first bytes tell (RFC 4627, section 3),
// written by Python, which reads every file back as the same JSON: all the
// records, as from the UTF-8 file, even where a document would be read a
// piece at a time. Objects on lines in UTF-32 fail naming the encoding. Each
// layout is one run over a folder, every file into its own CSV.
TEST_F(JsonCommandLine, EveryEncodingTheFirstBytesTellIsRead) {
    const QString write = QStringLiteral(
        "import json,os,sys\n"
        "doc=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "for layout in ('doc','lines'):\n"
        "    os.makedirs(os.path.join(sys.argv[2],layout))\n"
        "    for enc in sys.argv[3].split(',') if layout=='doc' else sys.argv[4].split(','):\n"
        "        path=os.path.join(sys.argv[2],layout,enc+'.json')\n"
        "        if layout=='doc': text=json.dumps(doc,ensure_ascii=False)\n"
        "        else: text=''.join(json.dumps(r,ensure_ascii=False)+'\\n' for r in doc['3166-1'])\n"
        "        open(path,'wb').write(text.encode(enc))\n"
        "        data=open(path,'rb').read()\n"
        "        back=json.loads(data) if layout=='doc' else {'3166-1':[json.loads(l) for l in "
        "data.decode(enc).splitlines()]}\n"
        "        assert back==doc\n");
    const QStringList docs{"utf-16-le", "utf-16-be", "utf-32", "utf-32-le", "utf-32-be"};
    const QStringList lines{"utf-16-le", "utf-16-be", "utf-32-le"};
    e2e::Python(write, {kCountries, Dir.Path(), docs.join(u','), lines.join(u',')});
    const QStringList expected = ExpectedCountryRecords();
    qputenv("QUORLANE_JSON_STREAM", "0:4096");
    for (const QString& layout : {QStringLiteral("doc"), QStringLiteral("lines")}) {
        const QString in = Dir.File(layout);
        const QString out = Dir.File(layout + QStringLiteral("-out"));
        QDir().mkpath(out);
        const QStringList encodings = layout == QLatin1String("doc") ? docs : lines;
        QStringList files;
        for (const QString& e : encodings)
            files << e + QStringLiteral(".json");
        testsupport::ProcessResult r;
        const QString log =
            RunLogged({{"ConvertType", "FileToFile"},
                       {"SourceType", "JsonSet"},
                       {"DestType", "CsvSet"},
                       {"DataFolder", in},
                       {"Filter", "*.json"},
                       {"DataItem", layout == QLatin1String("doc") ? QStringLiteral("{}|3166-1") : QString()},
                       {"MapColumns", "0"},
                       {"SelectedFiles", files.join(u',')},
                       {"DestFolder", out},
                       {"Encoding", "UTF-8"},
                       {"DestDelimiter", ","},
                       {"DestQuotedBy", "\""},
                       {"DestHeader", "-1"}},
                      r);
        for (const QString& e : encodings) {
            const QString csv = out + QLatin1Char('/') + e + QStringLiteral(".csv");
            if (e == QLatin1String("utf-32-le") && layout == QLatin1String("lines")) {
                EXPECT_TRUE(log.contains(QStringLiteral("Can not read \"") + in + QLatin1Char('/') + e +
                                         QStringLiteral(".json\": its JSON objects stand one on each line in UTF-32LE, "
                                                        "which is read only as one document. Save it as UTF-8 or "
                                                        "UTF-16.")))
                    << log.toStdString();
                EXPECT_NE(r.ExitCode, 0);
                continue;
            }
            EXPECT_EQ(e2e::CsvRecords(csv), expected) << e.toStdString() << " " << layout.toStdString();
        }
        if (layout == QLatin1String("doc")) {
            EXPECT_EQ(r.ExitCode, 0) << log.toStdString();
        }
    }
    qunsetenv("QUORLANE_JSON_STREAM");
}

// A file of blanks, or of comments, holds no value: it fails as a file of no
// bytes does. A NUL first that no encoding explains is named, never read as
// an empty text.
TEST_F(JsonCommandLine, TextWithoutAValueFailsSayingWhy) {
    const struct {
        const char* Name;
        QByteArray Text;
        const char* Message;
    } cases[] = {
        {"blanks", " \r\n\t\n  \n", "The file is empty: %1"},
        {"blank lines and comments", "\n// none\n# none\n\n", "The file is empty: %1"},
        {"a document of a comment", "  /* none */ ", "The file is empty: %1"},
        {"NUL first", testsupport::Bytes("\0[{\"a\":1}]"),
         "Can not read \"%1\": it begins with a NUL byte, so it is no JSON text in UTF-8, UTF-16 or UTF-32."},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("none%1").arg(n++);
        testsupport::ProcessResult r;
        const QString log = ConvertLogged(name, c.Text, r);
        EXPECT_NE(r.ExitCode, 0) << c.Name;
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.Message).arg(Dir.File(name + QStringLiteral(".json")))))
            << c.Name << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Total Convert Records: 1"))) << c.Name << log.toStdString();
    }
}

// A second member on one column (names differing only in case) sends its
// record to the bad-row file with the values that found no column after the
// columns; the log names the members; the other records convert.
TEST_F(JsonCommandLine, MembersOnOneColumnSendTheirRecordToTheBadFile) {
    const QString twins = QStringLiteral(
        "The members \"Name\" and \"name\" fall on one column [Name]: names are matched "
        "without case.");
    const struct {
        const char* Name;
        QByteArray Text;
        QStringList Converted;
        QStringList Bad;
        QString Message;
    } cases[] = {
        {"twins, document",
         R"([{"Name":"n1","name":"n2"},{"Name":"n3"}])",
         {R"(["Name"])", R"(["n3"])"},
         {R"(["Name"])", R"(["n2", "n1"])"},
         twins},
        {"twins, JSON Lines",
         "{\"Name\":\"n3\"}\n{\"Name\":\"n1\",\"name\":\"n2\"}\n",
         {R"(["Name"])", R"(["n3"])"},
         {R"(["Name"])", R"(["n2", "n1"])"},
         twins},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("members%1").arg(n++);
        testsupport::ProcessResult r;
        const QString log = ConvertLogged(name, c.Text, r);
        EXPECT_NE(r.ExitCode, 0) << c.Name;
        EXPECT_TRUE(log.contains(c.Message)) << c.Name << log.toStdString();
        EXPECT_EQ(e2e::CsvRecords(Dir.File(name + QStringLiteral(".csv"))), c.Converted) << c.Name;
        EXPECT_EQ(e2e::CsvRecords(Dir.File(name + QStringLiteral("_bad.txt"))), c.Bad) << c.Name;
    }
}

// A member first met late, far past any sample, has its column: a document
// and JSON Lines written by Python's json, read whole and a piece at a time,
// give the records Python gives.
TEST_F(JsonCommandLine, AMemberFirstMetLateHasItsColumn) {
    const QString write = QStringLiteral(
        "import json,sys\n"
        "rows=[dict(id=i,name='r%d'%i,**({'extra':'e%d'%i} if i>=2500 and i%7 else {})) for i in range(3000)]\n"
        "with open(sys.argv[1],'w',encoding='utf-8') as f:\n"
        "    f.write(''.join(json.dumps(r)+'\\n' for r in rows) if sys.argv[2]=='lines' else "
        "json.dumps(rows,indent=1))\n"
        "cols=[]\n"
        "for r in rows:\n"
        "    cols+=[k for k in r if k not in cols]\n"
        "print(json.dumps(cols))\n"
        "for r in rows: print(json.dumps([str(r.get(c,'')) for c in cols]))\n");
    for (const QString layout : {"document", "lines"}) {
        const QString in = Dir.File(layout + QStringLiteral(".json"));
        const QStringList expected = e2e::Python(write, {in, layout}).split(QLatin1Char('\n'));
        ASSERT_EQ(expected.size(), 3001);
        for (const char* stream : {"off", "0:4096"}) {
            const QString out = Dir.File(layout + QStringLiteral(".csv"));
            qputenv("QUORLANE_JSON_STREAM", stream);
            testsupport::ProcessResult r;
            const QString log = RunLogged(jsontest::JsonToCsvKeys(in, QString(), out), r);
            qunsetenv("QUORLANE_JSON_STREAM");
            EXPECT_EQ(r.ExitCode, 0) << layout.toStdString() << " " << stream << log.toStdString();
            EXPECT_EQ(e2e::CsvRecords(out), expected) << layout.toStdString() << " " << stream;
            EXPECT_FALSE(QFile::exists(Dir.File(layout + QStringLiteral("_bad.txt"))));
        }
    }
}

// Every record-on item reaches the destination: the items of an array of
// values, and those of every order on a path through the orders, as Python
// reads them.
TEST_F(JsonCommandLine, EveryRecordOnItemReachesTheDestination) {
    const QString in = Dir.File(QStringLiteral("orders.json"));
    testsupport::WriteBytes(in, R"([{"c":"x","tags":["a","b"],"orders":[{"id":"A","lines":[{"sku":1},{"sku":2}]},
        {"id":"B","lines":[{"sku":3}]}]}])");
    const QString expected = e2e::Python(
        QStringLiteral("import json,sys\n"
                       "r=json.load(open(sys.argv[1]))[0]\n"
                       "for o in r['orders']:\n"
                       "    for l in o['lines']: print(json.dumps([r['c'],r['tags'][0],o['id'],str(l['sku'])]))\n"),
        {in});
    const QString out = Dir.File(QStringLiteral("orders.csv"));
    auto keys = jsontest::JsonToCsvKeys(in, QStringLiteral("[]"), out);
    e2e::Set(keys, QStringLiteral("Sublevel"), QStringLiteral("3"));
    e2e::Set(keys, QStringLiteral("RecordOn"), QStringLiteral("orders/lines"));
    testsupport::ProcessResult r;
    const QString log = RunLogged(keys, r);
    EXPECT_EQ(r.ExitCode, 0) << log.toStdString();
    EXPECT_EQ(e2e::CsvRecords(out),
              QStringList{R"(["c", "tags", "orders/id", "orders/lines/sku"])"} + expected.split(QLatin1Char('\n')));
    EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("orders_bad.txt"))));

    e2e::Set(keys, QStringLiteral("Sublevel"), QStringLiteral("2"));
    e2e::Set(keys, QStringLiteral("RecordOn"), QStringLiteral("tags"));
    RunLogged(keys, r);
    EXPECT_EQ(r.ExitCode, 0);
    const QStringList tags = e2e::CsvRecords(out);
    ASSERT_EQ(tags.size(), 3);
    EXPECT_TRUE(tags[1].startsWith(QLatin1String(R"(["x", "a")"))) << tags[1].toStdString();
    EXPECT_TRUE(tags[2].startsWith(QLatin1String(R"(["x", "b")"))) << tags[2].toStdString();
}

// A data item whose path matches nothing gives no record, and the log names
// the path and the file.
TEST_F(JsonCommandLine, APathThatMatchesNothingGivesNoRecord) {
    const QString in = Dir.File(QStringLiteral("data.json"));
    testsupport::WriteBytes(in, R"({"data":{"orders":[{"id":1},{"id":2}],"none":null}})");
    for (const QString item : {"{}|data|order", "{}|data|none"}) {
        const QString out = Dir.File(QStringLiteral("data.csv"));
        QFile::remove(out);
        testsupport::ProcessResult r;
        const QString log = RunLogged(jsontest::JsonToCsvKeys(in, item, out), r);
        EXPECT_TRUE(log.contains(QStringLiteral("The data item \"%1\" matches nothing in \"%2\"").arg(item, in)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Total Convert Records: 0"))) << log.toStdString();
        EXPECT_LE(e2e::CsvRecords(out).size(), 1) << item.toStdString();
    }
}

// Each file of a folder into its own CSV; a file without the stored data item
// is read at its first data item.
TEST_F(JsonCommandLine, FolderOfJsonFilesEachIntoItsOwnCsv) {
    const QString in = Dir.File(QStringLiteral("in"));
    const QString out = Dir.File(QStringLiteral("out"));
    QDir().mkpath(in);
    QDir().mkpath(out);
    testsupport::WriteBytes(in + QStringLiteral("/a.json"), R"({"orders":[{"id":1},{"id":2}]})");
    testsupport::WriteBytes(in + QStringLiteral("/b.json"), R"({"rows":[{"id":3,"v":"x"}]})");
    const auto r = Run({{"ConvertType", "FileToFile"},
                        {"SourceType", "JsonSet"},
                        {"DestType", "CsvSet"},
                        {"DataFolder", in},
                        {"Filter", "*.json"},
                        {"DataItem", "{}|orders"},
                        {"MapColumns", "0"},
                        {"SelectedFiles", "a.json,b.json"},
                        {"DestFolder", out},
                        {"Encoding", "UTF-8"},
                        {"DestDelimiter", ","},
                        {"DestQuotedBy", "\""},
                        {"DestHeader", "-1"}});
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    EXPECT_EQ(e2e::CsvRecords(out + QStringLiteral("/a.csv")), (QStringList{R"(["id"])", R"(["1"])", R"(["2"])"}));
    EXPECT_EQ(e2e::CsvRecords(out + QStringLiteral("/b.csv")), (QStringList{R"(["id", "v"])", R"(["3", "x"])"}));
}

}  // namespace
