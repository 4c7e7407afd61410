// Text values reach each destination as the source holds them: line breaks as
// the file writes them, and characters the output encoding cannot hold as
// references or escapes where the format has them; where it has none, the
// record goes to the bad-row file. Each output is read back by another program.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

using TKeys = QList<QPair<QString, QString>>;

// Runs /usr/bin/python3 with the script; its output as a JSON array of texts.
QStringList PyTexts(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList texts;
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        texts << v.toString();
    return texts;
}

// The "text" column of each record of the output, as the format's reader gives it.
QStringList ReadBack(const QString& kind, const QString& path, const QString& encoding) {
    if (kind == QLatin1String("tsv"))
        return PyTexts(QStringLiteral("import csv,json,sys\n"
                                      "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                                      "    print(json.dumps([r[1] for r in csv.reader(f, delimiter='\\t')][1:]))\n"),
                       {path, encoding});
    if (kind == QLatin1String("json"))
        return PyTexts(QStringLiteral("import json,sys\n"
                                      "print(json.dumps([r['text'] for r in json.load(open(sys.argv[1], "
                                      "encoding=sys.argv[2]))]))\n"),
                       {path, encoding});
    if (kind == QLatin1String("html"))
        return PyTexts(QStringLiteral("import json,sys\n"
                                      "from html.parser import HTMLParser\n"
                                      "cells=[]\n"
                                      "class P(HTMLParser):\n"
                                      "    inside = False\n"
                                      "    def handle_starttag(self, t, a):\n"
                                      "        if t == 'td': cells.append(''); self.inside = True\n"
                                      "    def handle_endtag(self, t):\n"
                                      "        if t == 'td': self.inside = False\n"
                                      "    def handle_data(self, d):\n"
                                      "        if self.inside: cells[-1] += d\n"
                                      "p=P(convert_charrefs=True)\n"
                                      "p.feed(open(sys.argv[1], encoding=sys.argv[2], newline='').read()); p.close()\n"
                                      "print(json.dumps(cells[3::2]))\n"),
                       {path, encoding});
    if (kind == QLatin1String("xlsx"))
        return PyTexts(
            QStringLiteral("import json,sys,openpyxl\n"
                           "from openpyxl.utils.escape import unescape\n"
                           "s=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                           "print(json.dumps([unescape(r[1].value or '') for r in s.iter_rows(min_row=2)]))\n"),
            {path});
    // xml: xmllint reads the declared encoding.
    const auto xpath = [&path](const QString& expression) {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, path});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            ADD_FAILURE() << "xmllint failed: " << p.readAllStandardError().toStdString();
        // QString::fromUtf8 would drop a value's leading U+FEFF.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return QString(utf8(p.readAllStandardOutput()));
    };
    QStringList texts;
    const int count = xpath(QStringLiteral("count(/DataSet/Row)")).trimmed().toInt();
    for (int i = 1; i <= count; ++i)
        texts << xpath(QStringLiteral("string(/DataSet/Row[%1]/text)").arg(i)).chopped(1);  // its line end
    return texts;
}

struct Job {
    TempDir Dir;
    QString Source = Dir.File(QStringLiteral("in.csv"));
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    TKeys Keys;

    // CSV in UTF-8 (quoted values over lines) into the kind of destination.
    QString Into(const QString& kind, const QString& encoding) {
        const QString dest = Dir.File(QStringLiteral("out.") + kind);
        Keys = CsvSessionKeys(Source, dest);
        Set(Keys, QStringLiteral("SourceMultiLine"), QStringLiteral("-1"));
        Set(Keys, QStringLiteral("Encoding"), encoding);
        Set(Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
        if (kind == QLatin1String("tsv")) {
            Set(Keys, QStringLiteral("DestType"), QStringLiteral("Tsv"));
            Set(Keys, QStringLiteral("DestDelimiter"), QStringLiteral("TAB"));
        } else if (kind == QLatin1String("json")) {
            Set(Keys, QStringLiteral("DestType"), QStringLiteral("Json"));
            Set(Keys, QStringLiteral("JsonFormat"), QStringLiteral("Array Without Name"));
        } else if (kind == QLatin1String("xml")) {
            Set(Keys, QStringLiteral("DestType"), QStringLiteral("Xml"));
            Set(Keys, QStringLiteral("RootName"), QStringLiteral("DataSet"));
            Set(Keys, QStringLiteral("RecordName"), QStringLiteral("Row"));
            Set(Keys, QStringLiteral("FieldNodeType"), QStringLiteral("Child Element"));
        } else if (kind == QLatin1String("html")) {
            Set(Keys, QStringLiteral("DestType"), QStringLiteral("Html"));
        } else if (kind == QLatin1String("xlsx")) {
            Set(Keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
            Set(Keys, QStringLiteral("SheetName"), QStringLiteral("Data"));
            Set(Keys, QStringLiteral("SaveType"), QStringLiteral("Replace"));
            Set(Keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
            Set(Keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
        }
        return dest;
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
};

}  // namespace

// A line break inside a quoted value stays as the file holds it (LF, CR LF or
// CR) in every destination; DestReplaceCRLF makes each one blank.
TEST(ValuesAsTheSourceHoldsThem, LineBreaksInQuotedValuesStayAsTheFileHoldsThem) {
    const QStringList values = {QStringLiteral("line1\nline2"), QStringLiteral("a\r\nb"), QStringLiteral("c\rd"),
                                QStringLiteral("e\n\nf\r\n")};
    QByteArray csv = "id,text\r\n";
    for (int i = 0; i < values.size(); ++i)
        csv += QByteArray::number(i + 1) + ",\"" + values[i].toUtf8() + "\"\r\n";
    struct Case {
        const char* Kind;
        bool Replace;
    };
    for (const Case c :
         {Case{"tsv", false}, Case{"json", false}, Case{"xml", false}, Case{"xlsx", false}, Case{"tsv", true}}) {
        SCOPED_TRACE(std::string(c.Kind) + (c.Replace ? " replacing" : ""));
        Job job;
        WriteBytes(job.Source, csv);
        const QString dest = job.Into(QString::fromLatin1(c.Kind), QStringLiteral("UTF-8"));
        if (c.Replace)
            Set(job.Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("-1"));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
        const QStringList expected = c.Replace ? QStringList{QStringLiteral("line1 line2"), QStringLiteral("a b"),
                                                             QStringLiteral("c d"), QStringLiteral("e  f ")}
                                               : values;
        EXPECT_EQ(ReadBack(QString::fromLatin1(c.Kind), dest, QStringLiteral("utf-8")), expected);
    }
}

// With Encoding=ANSI (Windows-1252), a character the code page cannot hold is
// a character reference in XML and HTML and an escape in JSON; delimited text
// has neither, so its record goes to the bad-row file with a message naming
// the column and the character, and the run says so.
TEST(ValuesAsTheSourceHoldsThem, CharactersTheEncodingCannotHoldAreEscapedOrTheRecordRejected) {
    const QStringList values = {QString::fromUtf8("李小龍"), QString::fromUtf8("Łukasz"), QString::fromUtf8("Zoë €"),
                                QStringLiteral("<&> \"q\""), QString::fromUtf8("smile 😀")};
    QByteArray csv = "id,text\r\n";
    for (int i = 0; i < values.size(); ++i)
        csv += QByteArray::number(i + 1) + ",\"" + QString(values[i]).replace("\"", "\"\"").toUtf8() + "\"\r\n";
    for (const char* kind : {"xml", "html", "json"}) {
        SCOPED_TRACE(kind);
        Job job;
        WriteBytes(job.Source, csv);
        const QString dest = job.Into(QString::fromLatin1(kind), QStringLiteral("ANSI"));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
        const QByteArray bytes = testsupport::ReadBytes(dest);
        EXPECT_FALSE(bytes.mid(bytes.indexOf("?>") + 2).contains('?')) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains("Zo\xEB \x80")) << "held characters are written in the code page";
        EXPECT_EQ(ReadBack(QString::fromLatin1(kind), dest, QStringLiteral("cp1252")), values);
    }

    Job job;
    WriteBytes(job.Source, csv);
    const QString dest = job.Into(QStringLiteral("tsv"), QStringLiteral("ANSI"));
    const auto r = job.Run();
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(
        QString::fromUtf8(r.StdErr).contains(QStringLiteral("3 record errors; the records are in the bad-row file")))
        << r.StdErr.toStdString();
    EXPECT_EQ(ReadBack(QStringLiteral("tsv"), dest, QStringLiteral("cp1252")), values.mid(2, 2));
    EXPECT_EQ(CsvRecords(job.Dir.File(QStringLiteral("in_bad.txt"))),
              (QStringList{R"(["id", "text"])", QString::fromUtf8(R"(["1", "李小龍"])"),
                           QString::fromUtf8(R"(["2", "Łukasz"])"), QString::fromUtf8(R"(["5", "smile 😀"])")}));
    // The log is written in the code page too: the code point names the character.
    const QString log = Text(job.Log);
    for (const char* code : {"U+674E", "U+0141", "U+1F600"})
        EXPECT_TRUE(log.contains(QStringLiteral("The value of column 1 [text] holds the character \"")) &&
                    log.contains(QStringLiteral("\" (") + QLatin1String(code) +
                                 QStringLiteral("), which the encoding windows-1252 cannot hold.")))
            << code << "\n"
            << log.toStdString();
}

// A value that begins with U+FEFF keeps it in every destination: the writers
// write it as a character of the value, never as a byte-order mark to drop.
TEST(ValuesAsTheSourceHoldsThem, ALeadingMarkStaysInEveryDestination) {
    const QString m(QChar(0xFEFF));
    const QStringList values = {m + "x", m + m + "y", m, "a" + m};
    QByteArray csv = "id,text\r\n";
    for (int i = 0; i < values.size(); ++i)
        csv += QByteArray::number(i + 1) + ",\"" + values[i].toUtf8() + "\"\r\n";
    for (const char* kind : {"tsv", "json", "xml", "html", "xlsx"}) {
        SCOPED_TRACE(kind);
        Job job;
        WriteBytes(job.Source, csv);
        const QString dest = job.Into(QString::fromLatin1(kind), QStringLiteral("UTF-8"));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
        EXPECT_EQ(ReadBack(QString::fromLatin1(kind), dest, QStringLiteral("utf-8")), values);
    }
}

// An XML value's line feeds reach every destination as XML gives them (a CR
// only where a reference says so), and its blanks at the edges where
// xml:space="preserve" holds (its own, or the nearest ancestor's); elsewhere
// they are trimmed. Read whole and as a stream; ElementTree gives the values.
TEST(ValuesAsTheSourceHoldsThem, XmlValuesKeepTheirLineBreaksAndPreservedBlanks) {
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rs>\n"
        "<r><id>1</id><text>l1\nl2</text></r>\n"
        "<r><id>2</id><text>  a\r\nb  </text></r>\n"
        "<r><id>3</id><text>c&#13;&#10;d</text></r>\n"
        "<r><id>4</id><text xml:space=\"preserve\">  kept \n</text></r>\n"
        "<r xml:space=\"preserve\"><id>5</id><text>\tfrom the record </text></r>\n"
        "<r xml:space=\"preserve\"><id>6</id><text xml:space=\"default\">  trimmed  </text></r>\n"
        "<r xml:space=\"preserve\"><id>7</id><text>   </text></r>\n"
        "</rs>\n";
    TempDir dir;
    const QString source = dir.File(QStringLiteral("values.xml"));
    WriteBytes(source, xml);
    const QStringList expected =
        PyTexts(QStringLiteral("import json,sys,xml.etree.ElementTree as ET\n"
                               "XS='{http://www.w3.org/XML/1998/namespace}space'\n"
                               "root=ET.parse(sys.argv[1]).getroot()\n"
                               "out=[]\n"
                               "for r in root.iter('r'):\n"
                               "    t=r.find('text'); v=t.text or ''\n"
                               "    space=next((e.get(XS) for e in (t,r,root) if e.get(XS) is not None), None)\n"
                               "    out.append(v if space=='preserve' else v.strip())\n"
                               "print(json.dumps(out))\n"),
                {source});
    ASSERT_EQ(expected.size(), 7);
    EXPECT_EQ(expected[0], QStringLiteral("l1\nl2"));
    EXPECT_EQ(expected[3], QStringLiteral("  kept \n"));
    for (const char* stream : {"off", "0"})
        for (const char* kind : {"tsv", "json", "xml", "xlsx"}) {
            SCOPED_TRACE(std::string(kind) + (stream[0] == '0' ? " streamed" : " whole"));
            Job job;
            job.Source = job.Dir.File(QStringLiteral("in.xml"));
            WriteBytes(job.Source, xml);
            const QString dest = job.Into(QString::fromLatin1(kind), QStringLiteral("UTF-8"));
            for (const auto& [key, value] :
                 {std::pair{"SourceType", "Xml"}, {"DataItem", "<rs>|<r>"}, {"Sublevel", "1"}})
                Set(job.Keys, QString::fromLatin1(key), QString::fromLatin1(value));
            qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream);
            const auto r = job.Run();
            qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
            EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString() << Text(job.Log).toStdString();
            EXPECT_EQ(ReadBack(QString::fromLatin1(kind), dest, QStringLiteral("utf-8")), expected);
        }
}

// "IsNumeric" unticked (the session's TextFields) writes a column of numbers
// as text in every destination that types its values; a session without the
// key writes them as the source types them.
TEST(ValuesAsTheSourceHoldsThem, TextFieldsAreWrittenAsText) {
    const QByteArray csv = "code,amt,n\r\n007,1.50,1\r\n1e3,2,2\r\n-0,3,3\r\n";
    // Per record: the type each output gives code, amt and n.
    const auto types = [](const QString& kind, const QString& path) {
        QString script;
        if (kind == QLatin1String("json"))
            script = QStringLiteral(
                "import json,sys\n"
                "for r in json.load(open(sys.argv[1], encoding='utf-8')):\n"
                "    print(*['text' if isinstance(r[k], str) else 'number' for k in ('code','amt','n')])\n");
        else if (kind == QLatin1String("xlsx"))
            script = QStringLiteral(
                "import sys,openpyxl\n"
                "s=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                "for r in s.iter_rows(min_row=2):\n"
                "    print(*['text' if isinstance(c.value, str) else 'number' for c in r])\n");
        else
            script = QStringLiteral(
                "import sqlite3,sys\n"
                "db=sqlite3.connect(':memory:')\n"
                "db.execute('create table t(code, amt, n)')\n"
                "db.executescript(open(sys.argv[1], encoding='utf-8').read())\n"
                "for r in db.execute('select typeof(code), typeof(amt), typeof(n) from t'):\n"
                "    print(*['number' if t in ('integer','real') else t for t in r])\n");
        return DebianPython(script, {path});
    };
    for (const bool textFields : {true, false})
        for (const char* kind : {"json", "xlsx", "sql"}) {
            SCOPED_TRACE(std::string(kind) + (textFields ? " with TextFields" : " without"));
            Job job;
            WriteBytes(job.Source, csv);
            QString dest = job.Into(QString::fromLatin1(kind), QStringLiteral("UTF-8"));
            if (kind == std::string("sql"))
                SetSqliteDest(job.Keys, QStringLiteral("t"));
            Set(job.Keys, QStringLiteral("Fields"), QStringLiteral("code***|amt***|n***"));
            if (textFields)
                Set(job.Keys, QStringLiteral("TextFields"), QStringLiteral("code|amt"));
            const auto r = job.Run();
            EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString() << Text(job.Log).toStdString();
            const QString got = types(QString::fromLatin1(kind), dest);
            const QString asText = QStringLiteral("text text number\ntext text number\ntext text number");
            if (textFields) {
                EXPECT_EQ(got, asText);
            } else {
                // As the source types them: n a number, and numbers among the others.
                const QStringList lines = got.split(QLatin1Char('\n'));
                ASSERT_EQ(lines.size(), 3) << got.toStdString();
                for (const QString& line : lines)
                    EXPECT_TRUE(line.endsWith(QStringLiteral(" number"))) << got.toStdString();
                EXPECT_NE(got, asText);
            }
        }
}
