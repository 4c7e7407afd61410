// End-to-end: `quorlane session=...` converts JSON files to CSV; the expected
// records come from Python's json module, the CSV is read back with Python's
// csv module.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

namespace {

const QString kCountries = QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json");

QList<QPair<QString, QString>> JsonToCsvKeys(const QString& source, const QString& dataItem, const QString& dest) {
    return {{"ConvertType", "FileToFile"}, {"SourceType", "Json"}, {"DestType", "Csv"},
            {"SourceFile", source},        {"DataItem", dataItem}, {"Sublevel", "1"},
            {"RecordOn", ""},              {"ArrayDataMode", "Use First Item"},
            {"DestFile", dest},            {"Encoding", "UTF-8"},  {"DestDelimiter", ","},
            {"DestQuotedBy", "\""},        {"DestHeader", "-1"},   {"ErrorsToAllow", "50"}};
}

// The countries as CSV records would hold them: a header of every member name
// in first-seen order, then one record per country ("" where a member is missing).
QStringList ExpectedCountryRecords() {
    const QString out = e2e::Python(QStringLiteral(
        "import json,sys\n"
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
    e2e::Python(QStringLiteral(
        "import json,sys\n"
        "rows=json.load(open(sys.argv[1],encoding='utf-8'))['3166-1']\n"
        "with open(sys.argv[3],'w',encoding='utf-8') as f:\n"
        "    for r in rows:\n"
        "        f.write((json.dumps(r,ensure_ascii=False) if sys.argv[2]=='lines' else json.dumps(r,indent=2)) + '\\n')\n"),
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
    testsupport::TempDir Dir;
};

TEST_F(JsonCommandLine, EveryCountryAndEveryColumnFromTheDocument) {
    const QString out = Dir.File(QStringLiteral("countries.csv"));
    const auto r = Run(JsonToCsvKeys(kCountries, QStringLiteral("{}|3166-1"), out));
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
        const auto r = Run(JsonToCsvKeys(in, QString(), out));
        ASSERT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
        EXPECT_EQ(e2e::CsvRecords(out), expected) << layout.toStdString();
    }
}

TEST_F(JsonCommandLine, MalformedLineGoesToTheBadFileWithItsText) {
    const QString in = Dir.File(QStringLiteral("lines.jsonl"));
    testsupport::WriteBytes(in, "{\"n\":1}\n{\"n\":2}\n{\"n\":3,\n{\"n\":4}\n");
    const QString out = Dir.File(QStringLiteral("lines.csv"));
    Run(JsonToCsvKeys(in, QStringLiteral("[]"), out));
    EXPECT_EQ(e2e::CsvRecords(out), (QStringList{R"(["n"])", R"(["1"])", R"(["2"])", R"(["4"])"}));
    // The record's columns (empty) and then the line's own text.
    EXPECT_EQ(e2e::CsvRecords(Dir.File(QStringLiteral("lines_bad.txt"))),
              (QStringList{R"(["n"])", R"(["", "{\"n\":3,"])"}));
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
    const auto r = Run({{"ConvertType", "FileToFile"}, {"SourceType", "JsonSet"},  {"DestType", "CsvSet"},
                        {"DataFolder", in},            {"Filter", "*.json"},       {"DataItem", "{}|orders"},
                        {"MapColumns", "0"},           {"SelectedFiles", "a.json,b.json"}, {"DestFolder", out},        {"Encoding", "UTF-8"},
                        {"DestDelimiter", ","},        {"DestQuotedBy", "\""},     {"DestHeader", "-1"}});
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    EXPECT_EQ(e2e::CsvRecords(out + QStringLiteral("/a.csv")), (QStringList{R"(["id"])", R"(["1"])", R"(["2"])"}));
    EXPECT_EQ(e2e::CsvRecords(out + QStringLiteral("/b.csv")), (QStringList{R"(["id", "v"])", R"(["3", "x"])"}));
}

}  // namespace
