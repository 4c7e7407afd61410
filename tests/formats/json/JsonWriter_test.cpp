/*
 * Checks the JSON writer at three depths: single values through FormatJsonValue, whole files
 * through a writer driven by hand, and command-line conversions whose output jq and Python read
 * back. A writer driven by hand is first configured, then told its columns and types by
 * InitBySource, then given a table struct if dates matter. After that come BeforeWork, a BeginRow,
 * SetValue and Write round for each row, and AfterWork. Byte-exact comparisons pin the layouts,
 * while the outside parsers show that the values survive.
 */
#include <QProcess>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "formats/json/UJsonOutputText.h"
#include "formats/json/UJsonWriter.h"
#include "framework/engine/UTableStruct.h"
#include "framework/model/UConvertTypeOptions.h"
#include "support/TestSupport.h"

using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

// Settings for one WriteJson call; a test changes just the fields it is about.
struct WriterSetup {
    QString Format = QStringLiteral("Array With Name");
    // Left empty, the array is named after the output file, as NoRecordsStillValid shows with
    // e2.json.
    QString ArrayName;
    QString Encoding = QStringLiteral("UTF-8");
    QStringList Columns = {QStringLiteral("id"), QStringLiteral("name")};
    // A column without an entry here is written as a string, so "1" comes out quoted.
    QHash<QString, TFieldType> Types = {{QStringLiteral("id"), ftInteger}, {QStringLiteral("name"), ftString}};
    QChar DecimalSeparator = QLatin1Char('.');
    // Not owned, and null when the test needs no date formats; the caller keeps it alive during
    // WriteJson.
    TTableStruct* Dest = nullptr;
};

// Runs a complete write and returns the bytes of the file. The setters come before BeforeWork,
// which is where the work starts and the column count is taken.
QByteArray WriteJson(const QString& path, const WriterSetup& s, const QList<QStringList>& rows) {
    TJsonWriter w;
    w.SetFileName(path);
    w.SetEncodingName(s.Encoding);
    w.SetJsonFormat(s.Format);
    w.SetArrayName(s.ArrayName);
    w.SetDecimalSeparator(s.DecimalSeparator);
    w.InitBySource(QString(), s.Columns, s.Types);
    if (s.Dest) {
        // This changes the caller's struct: its columns are named in the writer's order before the
        // writer receives it.
        s.Dest->SetColumnNames(s.Columns);
        w.SetDestTableStruct(s.Dest);
    }
    w.BeforeWork();
    for (const QStringList& row : rows) {
        w.BeginRow();
        for (int i = 0; i < row.size(); ++i)
            w.SetValue(i, row[i]);
        w.Write();
    }
    // Ends the layout, for example with the closing brackets of an array. The file is read while
    // the writer still exists, so everything must have reached the disk by the time this returns.
    w.AfterWork();
    return ReadBytes(path);
}

const QList<QStringList> kTwo = {{"1", "x"}, {"2", "y"}};

}  // namespace

// The array layouts end without a line break, while the others end each file with CRLF. "One By
// One" puts a comma between records but none after the last, and "MongoDB Export Format" gives the
// same bytes as "JSON Lines".
TEST(JsonWriter, LayoutsByteExact) {
    struct Case {
        QString Format;
        QByteArray Out;
    } cases[] = {
        {"Array With Name",
         "{\r\n\t\"rows\":\r\n\t[\r\n"
         "\t\t{\r\n\t\t\t\"id\":1,\r\n\t\t\t\"name\":\"x\"\r\n\t\t},\r\n"
         "\t\t{\r\n\t\t\t\"id\":2,\r\n\t\t\t\"name\":\"y\"\r\n\t\t}\r\n\t]\r\n}"},
        {"Array Without Name",
         "[\r\n\t{\r\n\t\t\"id\":1,\r\n\t\t\"name\":\"x\"\r\n\t},\r\n\t{\r\n\t\t\"id\":2,\r\n\t\t\"name\":\"y\"\r\n\t}"
         "\r\n]"},
        {"One By One", "{\r\n\t\"id\":1,\r\n\t\"name\":\"x\"\r\n},\r\n{\r\n\t\"id\":2,\r\n\t\"name\":\"y\"\r\n}\r\n"},
        {"JSON Lines", "{\"id\":1,\"name\":\"x\"}\r\n{\"id\":2,\"name\":\"y\"}\r\n"},
        {"MongoDB Export Format", "{\"id\":1,\"name\":\"x\"}\r\n{\"id\":2,\"name\":\"y\"}\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriterSetup s;
        s.Format = c.Format;
        s.ArrayName = "rows";
        EXPECT_EQ(WriteJson(dir.File("o.json"), s, kTwo), c.Out) << c.Format.toStdString();
    }
}

TEST(JsonWriter, NoRecordsStillValid) {
    TempDir dir;
    WriterSetup s;
    s.Format = "Array Without Name";
    s.Encoding = "UTF-8 + BOM";
    // The three BOM bytes come first, and the empty array keeps a blank line between its brackets,
    // which is still valid JSON.
    EXPECT_EQ(WriteJson(dir.File("e.json"), s, {}), "\xEF\xBB\xBF[\r\n\r\n]");
    s.Format = "Array With Name";
    s.Encoding = "UTF-8";
    EXPECT_EQ(WriteJson(dir.File("e2.json"), s, {}), "{\r\n\t\"e2\":\r\n\t[\r\n\r\n\t]\r\n}");
}

// The column type decides how text is written. In a numeric or boolean column, text goes out bare
// if it is a valid JSON literal of that kind and is quoted otherwise; an empty integer becomes
// null, but an empty string stays "". In a string column "42" stays quoted, yet text that parses
// completely as an object or array is passed on unchanged. A lone surrogate is escaped, while a
// proper pair is kept as the character.
TEST(JsonWriter, ValuesTable) {
    struct Case {
        TFieldType Type;
        QString In;
        QString Out;
    } cases[] = {
        {ftInteger, "", "null"},
        {ftString, "", "\"\""},
        {ftInteger, "42", "42"},
        {ftInteger, "-1.5e3", "-1.5e3"},
        {ftInteger, "1,000", "\"1,000\""},  // not a JSON number: quoted, never bare
        {ftInteger, "0x10", "\"0x10\""},
        {ftFloat, "NaN", "\"NaN\""},
        {ftInteger, "1; DROP", "\"1; DROP\""},
        {ftBoolean, "true", "true"},
        {ftBoolean, "yes", "\"yes\""},
        {ftString, "42", "\"42\""},
        {ftString, "a\r\nb\t\"c\"\\", "\"a\\r\\nb\\t\\\"c\\\"\\\\\""},
        {ftString, QString(QChar(0)) + QChar(0x1F), "\"\\u0000\\u001F\""},
        {ftString, QString(QChar(0xD800)), "\"\\uD800\""},
        {ftString, QString::fromUcs4(U"\U0001F600"), "\"" + QString::fromUcs4(U"\U0001F600") + "\""},
        {ftString, "{\"a\":1}", "{\"a\":1}"},  // JSON passed on as text
        {ftString, "[1, [2, {\"b\": null}]]", "[1, [2, {\"b\": null}]]"},
        {ftString, "{a}", "\"{a}\""},  // braces that do not parse are text
        {ftString, "[1,]", "\"[1,]\""},
        {ftString, "{\"a\":1} {", "\"{\\\"a\\\":1} {\""},
    };
    for (const Case& c : cases) {
        // No file name and no BeforeWork: formatting a value needs just the columns and types from
        // InitBySource.
        TJsonWriter w;
        w.InitBySource("T", {"v"}, {{"v", c.Type}});
        EXPECT_EQ(w.FormatJsonValue(0, c.In), c.Out) << c.In.toStdString();
    }
}

// Member names need the same escaping as values. The quote in the first name and the backslash and
// line break in the second would otherwise break the object.
TEST(JsonWriter, NamesEscaped) {
    TempDir dir;
    WriterSetup s;
    s.Format = "JSON Lines";
    s.Columns = {"a\"b", "c\\d\n"};
    s.Types = {};
    EXPECT_EQ(WriteJson(dir.File("n.json"), s, {{"1", "2"}}), "{\"a\\\"b\":\"1\",\"c\\\\d\\n\":\"2\"}\r\n");
}

TEST(JsonWriter, DatesAndDecimalSeparator) {
    TTableStruct dest;
    // The format is tied to the column's name, so it can be given before the struct knows its
    // columns. The struct is declared ahead of the writer, which receives its address, and so is
    // destroyed after it.
    dest.SetDateFormat("d", "dd/mm/yyyy");
    TJsonWriter w;
    w.SetDecimalSeparator(QLatin1Char(','));
    w.InitBySource("T", {"d", "f"}, {{"d", ftString}, {"f", ftFloat}});
    dest.SetColumnNames({"d", "f"});
    w.SetDestTableStruct(&dest);
    EXPECT_EQ(w.FormatJsonValue(0, "31/12/2020"), "\"2020-12-31T00:00:00.000Z\"");
    // The column is declared ftString, whose empty value is normally "", but its date format turns
    // empty into null.
    EXPECT_EQ(w.FormatJsonValue(0, ""), "null");
    EXPECT_EQ(w.FormatJsonValue(0, "soon"), "\"soon\"");  // an unmatched date keeps its text
    // The decimal comma is replaced before the number is written, because a bare 1,5 would read as
    // two items in JSON.
    EXPECT_EQ(w.FormatJsonValue(1, "1,5"), "1.5");
}

// This check decides whether text may be embedded without quotes, so a wrong "true" would spoil
// the whole output file. The refused cases include leading zeros, trailing commas, unknown
// escapes, bad hex digits, single quotes, a raw tab inside a string and anything after the closing
// bracket.
TEST(JsonOutput, StrictValueCheck) {
    const QPair<QString, bool> cases[] = {
        {"{}", true},
        {"[]", true},
        {" { \"a\" : [1, 2.5e-3, true, null] } ", true},
        {"{\"a\":}", false},
        {"{\"a\" 1}", false},
        {"{,}", false},
        {"[1 2]", false},
        {"[01]", false},
        {"[\"\\x\"]", false},
        {"[\"\\u12G4\"]", false},
        {"{'a':1}", false},
        {"[1]]", false},
        {"[[[[", false},
        {"{\"a\":1,}", false},
        {"[\"a\tb\"]", false},
        {"[\"\\ud83d\\ude00\"]", true},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(JsonOutput::IsValueText(text), ok) << text.toStdString();
    // The brackets are unclosed, so false is due at any depth; the point is that the call returns
    // instead of exhausting the stack.
    EXPECT_FALSE(JsonOutput::IsValueText(QString(100000, QLatin1Char('['))));  // depth, no recursion
    // Depth alone is no reason to refuse: 500 balanced levels must pass.
    EXPECT_TRUE(JsonOutput::IsValueText(QString(500, QLatin1Char('[')) + QString(500, QLatin1Char(']'))));
}

// Every layout from the command line is read by jq and Python's json with the
// values as they were in the CSV.
TEST(JsonDestination, CommandLineOutputReadByJqAndPython) {
    TempDir dir;
    const QString csv = dir.File("in.csv");
    // Each record carries its own hazard: a backslash and doubled quotes, a line break inside a
    // quoted field, then non-ASCII letters, a character beyond 16 bits and a control character.
    testsupport::WriteBytes(csv, QString::fromUtf8("id,name,note\r\n"
                                                   "1,Ann,\"a\\b \"\"c\"\" <&> {x}\"\r\n"
                                                   "2,Bo,\"line1\r\nline2\"\r\n"
                                                   "3,Çé,\"\U0001F600 \x01\"\r\n")
                                     .toUtf8());
    const QString expected = QString::fromUtf8(
        "[[\"1\", \"Ann\", \"a\\\\b \\\"c\\\" <&> {x}\"], [\"2\", \"Bo\", \"line1\\r\\nline2\"], "
        "[\"3\", \"\\u00c7\\u00e9\", \"\\ud83d\\ude00 \\u0001\"]]");
    const QStringList formats = {"Array With Name", "Array Without Name", "MongoDB Export Format", "JSON Lines",
                                 "One By One"};
    for (const QString& format : formats) {
        const QString out = dir.File("out.json");
        auto keys = e2e::CsvSessionKeys(csv, out);
        e2e::Set(keys, "DestType", "Json");
        // Needed for the second record, whose quoted note runs over two lines.
        e2e::Set(keys, "SourceMultiLine", "-1");
        e2e::Set(keys, "JsonFormat", format);
        // The quote makes the array's name need escaping too; the Python script looks the member
        // up as a"b in the "Array With Name" case.
        e2e::Set(keys, "ArrayName", "a\"b");
        e2e::WriteSession(dir.File("s.qlx"), keys);
        const auto r = e2e::Quorlane({"session=" + dir.File("s.qlx"), "logfile=" + dir.File("run.log")});
        // Fatal, because without a successful run the readers below would look at an absent file
        // or at the one left by the previous format.
        ASSERT_EQ(r.ExitCode, 0) << r.StdErr.toStdString() << e2e::Text(dir.File("run.log")).toStdString();
        // Python: the whole file for the array layouts, a stream of values otherwise.
        const QString rows = e2e::Python(
            "import sys,json\n"
            "t=open(sys.argv[1],encoding='utf-8-sig').read(); f=sys.argv[2]\n"
            "if f=='Array With Name': v=json.loads(t)['a\"b']\n"
            "elif f=='Array Without Name': v=json.loads(t)\n"
            "else:\n"
            "  d=json.JSONDecoder(); v=[]; i=0\n"
            "  while True:\n"
            "    while i<len(t) and t[i] in ' \\r\\n\\t,': i+=1\n"
            "    if i>=len(t): break\n"
            "    o,i=d.raw_decode(t,i); v.append(o)\n"
            "print(json.dumps([[r['id'],r['name'],r['note']] for r in v]))\n",
            {out, format});
        // The id column is numeric in the sample, so it comes back as a number.
        EXPECT_EQ(QString(rows).replace("[1, ", "[\"1\", ").replace("[2, ", "[\"2\", ").replace("[3, ", "[\"3\", "),
                  expected)
            << format.toStdString();
        if (format == "One By One")
            continue;  // objects separated by commas: a stream for lenient readers only
        QProcess jq;
        // With -e the exit status also reflects the last value, so a trailing null or false fails
        // as well as a parse error.
        jq.start("jq", {"-e", "-c", ".", out});
        ASSERT_TRUE(jq.waitForFinished(30000)) << "jq did not run (install jq)";
        EXPECT_EQ(jq.exitCode(), 0) << format.toStdString() << jq.readAllStandardError().toStdString();
    }
}

// The source type and the column count are taken when the work starts; a
// JSON source is noticed, and its strings are escaped all the same.
TEST(JsonWriter, SourceTypeAndColumnCountAreTakenWhenTheWorkStarts) {
    TempDir dir;
    const struct {
        const char* Kind;
        bool Json;
    } cases[] = {{"JsonToJson", true}, {"JsonSetToJson", true}, {"MongoDBToJson", true}, {"TxtToJson", false}};
    // Each kind gets a fresh writer and its own file. The expected bytes are the same for all
    // four, although NoEscaping differs.
    for (const auto& c : cases) {
        const auto type = TConvertTypeOptions::FromTypeName(QLatin1String(c.Kind));
        // The current options are a plain global pointer to an object this loop owns, and they
        // must be set before BeforeWork, which takes the source type from them.
        SetCurrentConvertTypeOptions(type.get());
        const QString path = dir.File(QLatin1String(c.Kind) + QStringLiteral(".json"));
        TJsonWriter w;
        w.SetFileName(path);
        w.SetEncodingName(QStringLiteral("UTF-8"));
        w.SetJsonFormat(QStringLiteral("JSON Lines"));
        w.InitBySource(QString(), {QStringLiteral("id"), QStringLiteral("name")},
                       {{QStringLiteral("id"), ftInteger}, {QStringLiteral("name"), ftString}});
        w.BeforeWork();
        // True for JSON sources, MongoDB included, but strings are escaped regardless: the quote
        // and the line break set below come out as \" and \r\n in every case.
        EXPECT_EQ(w.NoEscaping(), c.Json) << c.Kind;
        EXPECT_EQ(w.ColumnCount(), 2) << c.Kind;
        w.BeginRow();
        w.SetValue(0, QStringLiteral("7"));
        w.SetValue(1, QStringLiteral("a\"b\r\n"));
        // Two columns make 0 and 1 the valid indexes. Index 2 must throw, and the row must stay
        // usable, since Write follows and the bytes are compared.
        EXPECT_FALSE(testsupport::ExceptionMessage([&] { w.SetValue(2, QStringLiteral("x")); }).isEmpty()) << c.Kind;
        w.Write();
        w.AfterWork();
        // Cleared before the options are destroyed at the end of the iteration, or the global
        // pointer would dangle.
        SetCurrentConvertTypeOptions(nullptr);
        EXPECT_EQ(ReadBytes(path), QByteArray("{\"id\":7,\"name\":\"a\\\"b\\r\\n\"}\r\n")) << c.Kind;
    }
}

namespace {

// Converts the CSV text to JSON Lines from the command line; the run's exit
// code, the output file and the log's text.
int CsvToJsonLines(TempDir& dir, const QByteArray& csv, QString& out, QString& log) {
    const QString in = dir.File("in.csv");
    testsupport::WriteBytes(in, csv);
    out = dir.File("out.json");
    auto keys = e2e::CsvSessionKeys(in, out);
    e2e::Set(keys, "DestType", "Json");
    e2e::Set(keys, "JsonFormat", "JSON Lines");
    e2e::WriteSession(dir.File("s.qlx"), keys);
    const auto r = e2e::Quorlane({"session=" + dir.File("s.qlx"), "logfile=" + dir.File("run.log")});
    // Read whatever the exit code, so that the caller can print the log when its check of the
    // returned code fails.
    log = e2e::Text(dir.File("run.log"));
    return r.ExitCode;
}

}  // namespace

// A date column's times that name their offset from UTC (the column's format
// found from the sample, one that every value fits, a fraction or not) are
// written as the same instant in UTC, with every digit of their fraction;
// Python reads each back as the instant given.
TEST(JsonWriter, ZonedTimesKeepTheirInstant) {
    // The offsets differ in sign and size, and two of them include half hours. The fractions have
    // none, one, six or nine digits, so a single detected format has to cover them all.
    const QList<QStringList> rows = {{"1", "2024-01-02T10:30:00+05:00"},           {"2", "2024-01-02T10:30:00-08:00"},
                                     {"3", "2024-01-02T10:30:00.123456+01:00"},    {"4", "2024-01-02T23:30:00.5-02:30"},
                                     {"5", "2024-01-02T10:30:00.123456789+00:00"}, {"6", "2024-01-01T00:15:00+00:30"}};
    TempDir dir;
    TTableStruct dest;
    dest.SetColumnNames({"id", "at"});
    // Finds the date format of "at" from the rows themselves. The columns must be named first, and
    // it must happen before the write, as no format is set by hand here.
    dest.ReadSourceSampleForToFile(rows);
    WriterSetup s;
    s.Format = "JSON Lines";
    s.Columns = {"id", "at"};
    // No declared types: "at" is treated as a date purely because of the format found in the
    // sample.
    s.Types = {};
    s.Dest = &dest;
    const QString out = dir.File("z.json");
    WriteJson(out, s, rows);
    QStringList given;
    for (const QStringList& row : rows)
        given << row[1];
    // The script compares instants when the fraction has at most six digits, the limit of Python's
    // datetime. The nine-digit value is skipped there and is covered by the text comparison below.
    // The printed count matters because zip stops silently at the shorter list.
    const QString checked = e2e::Python(
        "import sys,json\n"
        "from datetime import datetime\n"
        "got=[json.loads(l)['at'] for l in open(sys.argv[1],encoding='utf-8-sig')]\n"
        "for a,s in zip(got,sys.argv[2:]):\n"
        "    assert a.endswith('Z'), a\n"
        "    if len(a.split('.')[-1])<=7: assert datetime.fromisoformat(a)==datetime.fromisoformat(s),(a,s)\n"
        "print(len(got),' '.join(got))\n",
        QStringList{out} + given);
    // Fractions are padded to at least three digits, so .5 becomes .500, and longer ones are kept
    // whole. The shift can change the date: 23:30:00.5 at -02:30 is 02:00:00.500 the next day, and
    // 00:15 at +00:30 on 1 January falls in the previous year.
    EXPECT_EQ(checked, QStringLiteral("6 2024-01-02T05:30:00.000Z 2024-01-02T18:30:00.000Z "
                                      "2024-01-02T09:30:00.123456Z 2024-01-03T02:00:00.500Z "
                                      "2024-01-02T10:30:00.123456789Z 2023-12-31T23:45:00.000Z"));
}

// Column names repeated exactly get the first suffix no column holds, so that
// jq and Python's json keep every member under its own column's name; the log
// says which names were changed.
TEST(JsonDestination, RepeatedColumnNamesGiveUniqueMembers) {
    TempDir dir;
    QString out, log;
    // The second "v" would become "v_2", but the last column holds that name, so it takes "v_3".
    // "V" differs in case and is not a repeat.
    ASSERT_EQ(CsvToJsonLines(dir, "id,v,V,v,v_2\r\n1,first,second,third,fourth\r\n", out, log), 0) << log.toStdString();
    EXPECT_EQ(e2e::Python("import sys,json\n"
                          "print(json.dumps([json.loads(l) for l in open(sys.argv[1],encoding='utf-8-sig')]))\n",
                          {out}),
              QStringLiteral(R"([{"id": 1, "v": "first", "V": "second", "v_3": "third", "v_2": "fourth"}])"));
    QProcess jq;
    // keys_unsorted keeps the order of the file, so this checks the members' positions as well as
    // their names and values.
    jq.start("jq", {"-c", "[keys_unsorted, [.[]]]", out});
    ASSERT_TRUE(jq.waitForFinished(30000)) << "jq did not run (install jq)";
    EXPECT_EQ(QString::fromUtf8(jq.readAllStandardOutput()).trimmed(),
              QStringLiteral(R"([["id","v","V","v_3","v_2"],[1,"first","second","third","fourth"]])"));
    // A numbered name never takes another column's: "v_2" is the fifth column's own.
    EXPECT_TRUE(log.contains(
        QStringLiteral("The column 3 [v] is written as the member \"v_3\": an earlier column has its name.")))
        << log.toStdString();
    // One message for the one renamed column, so "V" and "v_2" are not reported. The log counts
    // columns from 0, which makes the second "v" column 3.
    EXPECT_EQ(log.count(QStringLiteral(" is written as the member ")), 1) << log.toStdString();
}
