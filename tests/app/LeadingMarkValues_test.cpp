// A value whose text begins with U+FEFF keeps it on its way from every kind of
// source into CSV: the character is data there, as a reference, an escape or
// the bytes EF BB BF. Only EF BB BF at the very start of a file is the file's
// own byte-order mark and is dropped. Each case is converted by the program
// and its output read back by Python's csv module (no mark skipped).
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

using TKeys = QList<QPair<QString, QString>>;
using TRows = QList<QStringList>;

const QByteArray kMark("\xEF\xBB\xBF");
const QString M(QChar(0xFEFF));

// Runs /usr/bin/python3 with the script; its output read as a JSON array of
// arrays of texts.
TRows PyRows(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    TRows rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// The records of a UTF-8 CSV file, header first; a mark at its start would
// stay in the first cell.
TRows CsvRows(const QString& path) {
    return PyRows(QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))\n"),
                  {path});
}

struct TCsvRun {
    int ExitCode = -1;
    QString Log;
    TRows Rows;
};

// The keys of a conversion of source (of the type, with its own keys) into dir/out.csv.
TKeys ToCsvKeys(const QString& type, const QString& source, const QString& dest, const TKeys& own) {
    TKeys keys = {{"ConvertType", "FileToFile"}, {"SourceType", type},    {"DestType", "Csv"},
                  {"SourceFile", source},        {"DestFile", dest},      {"Encoding", "UTF-8"},
                  {"DestDelimiter", ","},        {"DestQuotedBy", "\""},  {"DestHeader", "-1"},
                  {"DestReplaceCRLF", "0"},      {"LoadRowsType", "All"}, {"ErrorsToAllow", "0"}};
    for (const auto& [key, value] : own)
        Set(keys, key, value);
    return keys;
}

TCsvRun ToCsv(const TempDir& dir, const QString& type, const QString& source, const TKeys& own = {}) {
    const QString dest = dir.File(QStringLiteral("out.csv"));
    const QString session = dir.File(QStringLiteral("job.qlx"));
    const QString log = dir.File(QStringLiteral("job.log"));
    QFile::remove(dest);
    QFile::remove(log);
    WriteSession(session, ToCsvKeys(type, source, dest, own));
    const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    return {r.ExitCode, Text(log), CsvRows(dest)};
}

std::string Show(const TRows& rows) {
    QStringList lines;
    for (const QStringList& row : rows)
        lines << row.join(u'|').replace(M, QStringLiteral("<FEFF>"));
    return lines.join(u'\n').toStdString();
}

}  // namespace

// Delimited text: a mark that starts a later field, the first field of a later
// line, a quoted field, the line a later start row begins with, or the second
// character of the file is data; the file's first bytes are its mark. Read
// one line at a time, with quoted values over lines and split ahead.
TEST(LeadingMarkValues, DelimitedTextKeepsAMarkThatIsNotTheFilesOwn) {
    struct Case {
        const char* Name;
        QByteArray Text;
        TRows Expected;
        const char* StartRow = "1";
    };
    const QList<Case> cases = {
        {"later fields",
         kMark + "id,text\r\n1," + kMark + "a\r\n" + kMark + "2,b\r\n3,\"" + kMark + "q \"\"x\"\"\"\r\n4," + kMark +
             kMark + "\r\n",
         {{"id", "text"}, {"1", M + "a"}, {M + "2", "b"}, {"3", M + "q \"x\""}, {"4", M + M}}},
        {"no mark of the file", "id,text\r\n1," + kMark + "a\r\n", {{"id", "text"}, {"1", M + "a"}}},
        {"two marks at the start", kMark + kMark + "id,text\r\n1,a\r\n", {{M + "id", "text"}, {"1", "a"}}},
        {"start row 2", kMark + "title\r\n" + kMark + "id,text\r\n1,a\r\n", {{M + "id", "text"}, {"1", "a"}}, "2"},
    };
    struct Way {
        const char* Name;
        const char* MultiLine;
        const char* ReadAhead;  // split ahead in blocks of 7 bytes, edges inside the marks
    };
    const Way ways[] = {{"one line at a time", "0", nullptr},
                        {"quoted values over lines", "-1", nullptr},
                        {"read ahead", "0", "1:7:3"}};
    for (const Case& c : cases) {
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(c.Name) + ", " + w.Name);
            TempDir dir;
            const QString source = dir.File(QStringLiteral("in.csv"));
            WriteBytes(source, c.Text);
            if (w.ReadAhead)
                qputenv("QUORLANE_TEXT_READ_AHEAD", w.ReadAhead);
            const TCsvRun run = ToCsv(dir, QStringLiteral("Csv"), source,
                                      {{"SourceEncodingName", "UTF-8"},
                                       {"TxtStartRow", QLatin1String(c.StartRow)},
                                       {"SourceDelimiter", ","},
                                       {"SourceQuotedBy", "\""},
                                       {"SourceHeader", "-1"},
                                       {"SourceMultiLine", QLatin1String(w.MultiLine)}});
            qunsetenv("QUORLANE_TEXT_READ_AHEAD");
            EXPECT_EQ(run.ExitCode, 0) << run.Log.toStdString();
            EXPECT_EQ(run.Rows, c.Expected) << Show(run.Rows);
        }
    }
}

// JSON: a string that starts with the raw bytes or with the escape \uFEFF, in
// a whole document and in JSON Lines; Python's json module reads the same values.
TEST(LeadingMarkValues, JsonStringsKeepALeadingMark) {
    const QByteArray records[] = {
        "{\"id\":\"1\",\"v\":\"" + kMark + "x\"}",
        "{\"id\":\"2\",\"v\":\"\\ufeffy\"}",
        "{\"id\":\"3\",\"v\":\"" + kMark + "z\\u0041\"}",
        "{\"id\":\"4\",\"v\":\"" + kMark + kMark + "\"}",
        "{\"id\":\"5\",\"v\":\"" + kMark + "\",\"w\":\"" + kMark + "w\"}",
    };
    QByteArray array = kMark + "[";
    QByteArray lines = kMark;
    for (const QByteArray& r : records) {
        array += (array.endsWith('[') ? "" : ",\n") + r;
        lines += r + "\n";
    }
    array += "]\n";
    const TRows expected = {{"id", "v", "w"},    {"1", M + "x", ""}, {"2", M + "y", ""},
                            {"3", M + "zA", ""}, {"4", M + M, ""},   {"5", M, M + "w"}};
    struct Case {
        const char* Name;
        QByteArray Text;
    };
    for (const Case& c : {Case{"array.json", array}, Case{"lines.json", lines}}) {
        TempDir dir;
        const QString source = dir.File(QLatin1String(c.Name));
        WriteBytes(source, c.Text);
        const TRows python = PyRows(QStringLiteral("import json,sys\n"
                                                   "t=open(sys.argv[1],encoding='utf-8-sig').read()\n"
                                                   "rs=json.loads(t) if t.startswith('[') else "
                                                   "[json.loads(l) for l in t.splitlines()]\n"
                                                   "print(json.dumps([['id','v','w']]+"
                                                   "[[r['id'],r['v'],r.get('w','')] for r in rs]))\n"),
                                    {source});
        EXPECT_EQ(python, expected) << Show(python);
        SCOPED_TRACE(c.Name);
        const TCsvRun run =
            ToCsv(dir, QStringLiteral("Json"), source,
                  {{"DataItem", ""}, {"Sublevel", "1"}, {"RecordOn", ""}, {"ArrayDataMode", "Use First Item"}});
        EXPECT_EQ(run.ExitCode, 0) << run.Log.toStdString();
        EXPECT_EQ(run.Rows, expected) << Show(run.Rows);
    }
}

// XML: a character reference &#xFEFF;, the raw bytes in element text, in an
// attribute and in CDATA, read from the whole document and streamed; Python's
// ElementTree reads the same values.
TEST(LeadingMarkValues, XmlValuesKeepALeadingMark) {
    TempDir dir;
    const QString source = dir.File(QStringLiteral("in.xml"));
    QByteArray text = kMark + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rs>\n";
    text += "<r a=\"&#xFEFF;a1\"><t>&#xFEFF;x</t><u>" + kMark + "y</u><c><![CDATA[" + kMark + "c]]></c></r>\n";
    text += "<r a=\"" + kMark + "a2\"><t>" + kMark + kMark + "</t><u>" + kMark + "</u><c>&#65279;&lt;</c></r>\n";
    WriteBytes(source, text + "</rs>\n");
    const TRows python = PyRows(QStringLiteral("import json,sys,xml.etree.ElementTree as ET\n"
                                               "rs=ET.parse(sys.argv[1]).getroot()\n"
                                               "print(json.dumps([[r.get('a')]+[r.find(n).text for n in 'tuc'] "
                                               "for r in rs]))\n"),
                                {source});
    const TRows values = {{M + "a1", M + "x", M + "y", M + "c"}, {M + "a2", M + M, M, M + "<"}};
    ASSERT_EQ(python, values) << Show(python);
    for (const char* stream : {"off", "0"}) {
        SCOPED_TRACE(std::string("stream from ") + stream);
        qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream);
        const TCsvRun run =
            ToCsv(dir, QStringLiteral("Xml"), source, {{"DataItem", "<rs>|<r>"}, {"Sublevel", "1"}, {"RecordOn", ""}});
        qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
        EXPECT_EQ(run.ExitCode, 0) << run.Log.toStdString();
        ASSERT_EQ(run.Rows.size(), 3) << Show(run.Rows);
        // Columns by name: the attribute's column carries its name.
        const QStringList header = run.Rows[0];
        const QStringList names = {"a", "t", "u", "c"};
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < names.size(); ++k) {
                qsizetype column = header.indexOf(names[k]);
                if (column < 0)
                    column = header.indexOf(QStringLiteral("@") + names[k]);
                ASSERT_GE(column, 0) << header.join(u',').toStdString();
                EXPECT_EQ(run.Rows[row + 1].value(column), values[row][k]) << Show(run.Rows);
            }
    }
}

// RDF: a literal that starts with the escape \uFEFF or with the raw bytes, in
// each syntax, read a statement per record; in Turtle also a line of a long
// literal that starts with the raw bytes.
TEST(LeadingMarkValues, RdfLiteralsKeepALeadingMark) {
    struct Case {
        const char* Name;
        QByteArray Text;
        QStringList More = {};
    };
    const QList<Case> cases = {
        {"in.nt", kMark + "<urn:s> <urn:p> \"\\uFEFFx\" .\n<urn:s> <urn:q> \"" + kMark + "y\" .\n"},
        {"in.nq", kMark + "<urn:s> <urn:p> \"\\uFEFFx\" <urn:g> .\n<urn:s> <urn:q> \"" + kMark + "y\" <urn:g> .\n"},
        {"in.ttl",
         kMark + "<urn:s> <urn:p> \"\\U0000FEFFx\" ;\n  <urn:q> \"" + kMark + "y\" .\n<urn:s> <urn:r> \"\"\"a\n" +
             kMark + "b\"\"\" .\n",
         {"a\n" + M + "b"}},
        {"in.rdf",
         kMark + "<r xmlns:ex=\"urn:\"><c about=\"urn:s\"><ex:p>&#xFEFF;x</ex:p><ex:q>" + kMark + "y</ex:q></c></r>\n"},
        {"in.jsonld", kMark + "{\"@id\": \"urn:s\", \"urn:p\": \"\\ufeffx\", \"urn:q\": \"" + kMark + "y\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString source = dir.File(QLatin1String(c.Name));
        WriteBytes(source, c.Text);
        const TCsvRun run = ToCsv(dir, QStringLiteral("Rdf"), source, {{"RdfDataMode", "S-P-O"}, {"RdfClassType", ""}});
        EXPECT_EQ(run.ExitCode, 0) << run.Log.toStdString();
        QStringList objects;
        for (const QStringList& row : run.Rows.mid(1))
            objects << row.value(2);
        objects.sort();
        QStringList expected = QStringList{M + "x", M + "y"} + c.More;
        expected.sort();
        EXPECT_EQ(objects, expected) << Show(run.Rows);
    }
}

// INI: a value that starts with the raw bytes, in a file with and without a
// mark of its own.
TEST(LeadingMarkValues, IniValuesKeepALeadingMark) {
    for (const QByteArray& start : {kMark, QByteArray()}) {
        SCOPED_TRACE(start.isEmpty() ? "no mark of the file" : "mark of the file");
        TempDir dir;
        const QString source = dir.File(QStringLiteral("in.ini"));
        WriteBytes(source, start + "[Shop]\r\nname=" + kMark + "North\r\nnote = " + kMark + "  open \r\n");
        const TCsvRun run = ToCsv(dir, QStringLiteral("Ini"), source, {{"DataSection", "Shop"}});
        EXPECT_EQ(run.ExitCode, 0) << run.Log.toStdString();
        EXPECT_EQ(run.Rows, (TRows{{"name", "note"}, {M + "North", M + "  open"}})) << Show(run.Rows);
    }
}

// Workbooks: shared strings (openpyxl), inline strings (xlsxwriter in
// constant memory) and BIFF8 (xlwt) cells that start with U+FEFF.
TEST(LeadingMarkValues, WorkbookCellsKeepALeadingMark) {
    struct Case {
        const char* Name;
        const char* Script;
    };
    const QList<Case> cases = {
        {"shared.xlsx",
         "import openpyxl,sys\n"
         "b=openpyxl.Workbook(); s=b.active; s.title='Data'\n"
         "for r in rows: s.append(r)\n"
         "b.save(sys.argv[1])\n"},
        {"inline.xlsx",
         "import xlsxwriter,sys\n"
         "b=xlsxwriter.Workbook(sys.argv[1],{'constant_memory':True}); s=b.add_worksheet('Data')\n"
         "for i,r in enumerate(rows): s.write_row(i,0,r)\n"
         "b.close()\n"},
        {"biff.xls",
         "import xlwt,sys\n"
         "b=xlwt.Workbook(); s=b.add_sheet('Data')\n"
         "for i,r in enumerate(rows):\n"
         "    for j,v in enumerate(r): s.write(i,j,v)\n"
         "b.save(sys.argv[1])\n"},
    };
    const TRows expected = {{"id", "text"}, {"1", M + "x"}, {"2", M + M + "y"}, {"3", M}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString source = dir.File(QLatin1String(c.Name));
        PyRows(QStringLiteral("rows=[['id','text'],['1','\\ufeffx'],['2','\\ufeff\\ufeffy'],['3','\\ufeff']]\n") +
                   QLatin1String(c.Script) + QStringLiteral("print('[]')\n"),
               {source});
        const TCsvRun run = ToCsv(dir, QStringLiteral("Excel"), source, {{"Sheet", "Data"}, {"Header", "-1"}});
        EXPECT_EQ(run.ExitCode, 0) << run.Log.toStdString();
        EXPECT_EQ(run.Rows, expected) << Show(run.Rows);
    }
}

// RDF literals pass through SQLite: noncharacters, U+FFFD and characters
// beyond the BMP, as escapes and as raw bytes, reach the CSV file's bytes as
// the source holds them.
TEST(LeadingMarkValues, RdfLiteralsKeepNoncharactersThroughSqlite) {
    TempDir dir;
    const QString source = dir.File(QStringLiteral("in.nt"));
    WriteBytes(source,
               "<urn:s> <urn:a> \"a\\uFFFEb\" .\n"
               "<urn:s> <urn:b> \"c\xEF\xBF\xBF"
               "d\" .\n"
               "<urn:s> <urn:c> \"\\U0001F600\xF4\x8F\xBF\xBE\" .\n"
               "<urn:s> <urn:d> \"\xEF\xBF\xBD\\uFFFF\" .\n");
    const TCsvRun run = ToCsv(dir, QStringLiteral("Rdf"), source, {{"RdfDataMode", "S-P-O"}, {"RdfClassType", ""}});
    EXPECT_EQ(run.ExitCode, 0) << run.Log.toStdString();
    QList<QByteArray> objects;
    const QByteArray csv = testsupport::ReadBytes(dir.File(QStringLiteral("out.csv")));
    for (const QByteArray& line : csv.split('\n').mid(1))
        if (!line.isEmpty())
            objects << line.mid(line.lastIndexOf(',') + 1).trimmed();
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects, QList<QByteArray>({"\"a\xEF\xBF\xBE"
                                          "b\"",
                                          "\"c\xEF\xBF\xBF"
                                          "d\"",
                                          "\"\xEF\xBF\xBD\xEF\xBF\xBF\"", "\"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBE\""}))
        << csv.toStdString();
}
