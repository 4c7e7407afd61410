// XML sources converted from the command line, checked against independent
// readers: Python's ElementTree and json modules and its csv module.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

using namespace e2e;

namespace {

struct XmlJob {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QString Dest = Dir.File(QStringLiteral("out.csv"));
    QList<QPair<QString, QString>> Keys;

    XmlJob(const QString& source, const QString& dataItem, int sublevel = 1, const QString& recordOn = QString()) {
        Keys = {{"ConvertType", "FileToFile"}, {"SourceType", "Xml"},  {"DestType", "Csv"},
                {"SourceFile", source},        {"DataItem", dataItem}, {"Sublevel", QString::number(sublevel)},
                {"RecordOn", recordOn},        {"DestFile", Dest},     {"Encoding", "UTF-8"},
                {"DestDelimiter", ","},        {"DestQuotedBy", "\""}, {"DestHeader", "-1"},
                {"ErrorsToAllow", "50"}};
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
};

}  // namespace

// The countries of iso-codes as XML, converted by us, hold the same data as
// the package's JSON of them read by Python: common_name, first met at a
// later record, is a column like the others.
TEST(XmlCommandLine, IsoCodesCountriesMatchTheirJson) {
    const QString xml = QStringLiteral("/usr/share/xml/iso-codes/iso_3166-1.xml");
    const QString json = QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json");
    ASSERT_TRUE(QFile::exists(xml) && QFile::exists(json)) << "install the Debian package iso-codes";
    testsupport::TempDir copy;
    const QString source = copy.File(QStringLiteral("iso_3166-1.xml"));
    ASSERT_TRUE(QFile::copy(xml, source));
    XmlJob job(source, QStringLiteral("<iso_3166_entries>|<iso_3166_entry>"));
    const auto r = job.Run();
    EXPECT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_FALSE(QFile::exists(copy.File(QStringLiteral("iso_3166-1_bad.txt"))));
    const QString ours = Python(
        QStringLiteral("import csv,json,sys\n"
                       "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                       "cols=['alpha_2_code','alpha_3_code','numeric_code','name','official_name','common_name']\n"
                       "assert sorted(rows[0])==sorted(cols), rows[0]\n"
                       "at=[rows[0].index(c) for c in cols]\n"
                       "print(json.dumps(sorted([r[i] for i in at] for r in rows[1:]),ensure_ascii=False))\n"),
        {job.Dest});
    const QString theirs = Python(
        QStringLiteral("import json,sys\n"
                       "rows=json.load(open(sys.argv[1],encoding='utf-8'))['3166-1']\n"
                       "print(json.dumps(sorted([r['alpha_2'],r['alpha_3'],r['numeric'],r['name'],"
                       "r.get('official_name',''),r.get('common_name','')] for r in rows),ensure_ascii=False))\n"),
        {json});
    EXPECT_FALSE(ours.isEmpty());
    EXPECT_EQ(ours, theirs);
}

// Records made and read back by Python's ElementTree: text with markup
// characters, entities, character references, CDATA and text beyond U+FFFF.
TEST(XmlCommandLine, GeneratedRecordsReadAsElementTreeReadsThem) {
    testsupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("people.xml"));
    const QString expected =
        Python(QStringLiteral("import sys, json, xml.etree.ElementTree as ET\n"
                              "names=['Zo\\u00eb','O\\'Brien \"Jr\"','a < b & c','\\U0001F600 smile','plain']\n"
                              "root=ET.Element('people')\n"
                              "for i in range(400):\n"
                              "    p=ET.SubElement(root,'person',id=str(i),group=names[i%5])\n"
                              "    ET.SubElement(p,'name').text=names[(i+1)%5]+' '+str(i)\n"
                              "    ET.SubElement(p,'age').text=str(20+i%50)\n"
                              "ET.ElementTree(root).write(sys.argv[1],encoding='utf-8',xml_declaration=True)\n"
                              "rows=[[p.get('id'),p.get('group'),p.find('name').text,p.find('age').text] for p in "
                              "ET.parse(sys.argv[1]).getroot()]\n"
                              "print(json.dumps(rows,ensure_ascii=False))\n"),
               {source});
    XmlJob job(source, QStringLiteral("<people>|<person>"));
    const auto r = job.Run();
    ASSERT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
    const QString ours =
        Python(QStringLiteral("import csv,json,sys\n"
                              "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                              "assert rows[0]==['id','group','name','age'], rows[0]\n"
                              "print(json.dumps(rows[1:],ensure_ascii=False))\n"),
               {job.Dest});
    EXPECT_EQ(ours, expected);
}

TEST(XmlCommandLine, RecordOnToTabSeparated) {
    XmlJob job(testsupport::DataPath(QStringLiteral("xml/orders_with_lines.xml")), QStringLiteral("<orders>|<order>"),
               2, QStringLiteral("lines/line"));
    job.Dest = job.Dir.File(QStringLiteral("out.tsv"));
    Set(job.Keys, QStringLiteral("DestFile"), job.Dest);
    Set(job.Keys, QStringLiteral("DestType"), QStringLiteral("Tsv"));
    Set(job.Keys, QStringLiteral("DestDelimiter"), QStringLiteral("TAB"));
    Set(job.Keys, QStringLiteral("DestQuotedBy"), QStringLiteral("None"));
    const auto r = job.Run();
    ASSERT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(testsupport::ReadBytes(job.Dest), QByteArray("no\tcustomer\tlines/line/sku\tlines/line/qty\r\n"
                                                           "A\tAnn\tp1\t1\r\n"
                                                           "A\tAnn\tp2\t2\r\n"
                                                           "A\tAnn\tp3\t3\r\n"
                                                           "B\tBob\t\t\r\n"
                                                           "C\tCid\tp9\t9\r\n"));
}

TEST(XmlCommandLine, TruncatedFileConvertsPartlyAndSaysWhy) {
    XmlJob job(testsupport::DataPath(QStringLiteral("xml/truncated_after_two_records.xml")),
               QStringLiteral("<root>|<item>"));
    const auto r = job.Run();
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_EQ(CsvRecords(job.Dest), (QStringList{R"(["a"])", R"(["1"])", R"(["2"])", R"(["3"])"}));
    const QString log = Text(job.Log);
    EXPECT_TRUE(log.contains(QStringLiteral("stream terminated prematurely"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Source Error: From File: "))) << log.toStdString();
}

TEST(XmlCommandLine, ShiftJisFile) {
    testsupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("sjis.xml"));
    Python(QStringLiteral("import sys\n"
                          "t='<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\\n<r>'+''.join("
                          "'<w><k>%d</k><t>\\u65e5\\u672c\\u8a9e %d</t></w>' % (i,i) for i in range(5000))+'</r>'\n"
                          "open(sys.argv[1],'wb').write(t.encode('shift_jis'))\n"),
           {source});
    XmlJob job(source, QStringLiteral("<r>|<w>"));
    const auto r = job.Run();
    ASSERT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
    const QStringList rows = CsvRecords(job.Dest);
    ASSERT_EQ(rows.size(), 5001);
    EXPECT_EQ(rows[0], QStringLiteral(R"(["k", "t"])"));
    EXPECT_EQ(rows[4999], QString::fromUtf8(R"(["4998", "日本語 4998"])"));
}

TEST(XmlCommandLine, DeeplyNestedFileFailsWithAClearMessage) {
    testsupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("deep.xml"));
    QByteArray text;
    for (int i = 0; i < 5000; ++i)
        text += "<a>";
    testsupport::WriteBytes(source, text);
    XmlJob job(source, QStringLiteral("<a>|<a>"));
    const auto r = job.Run();
    EXPECT_NE(r.ExitCode, 0);
    const QString log = Text(job.Log);
    EXPECT_TRUE(log.contains(QStringLiteral("\": XML nesting is deeper than 1000 levels at line 1")))
        << log.toStdString();
}

// A file whose parse stops early converts what came before and ends partly
// converted; stderr names the place and claims no bad-row file, none is
// written, and no empty record is made of a stray "<".
TEST(XmlCommandLine, ParseStoppedEarlySaysWhereAndMakesNoJunkRecord) {
    const struct {
        const char* Name;
        QByteArray Text;
        QStringList Records;
        const char* Fault;
    } cases[] = {
        {"stray_less_than.xml", "", {R"(["a"])", R"(["1"])"}, "\"<\" not followed by a name at line 3 (pos 29)"},
        {"stray_digit.xml",
         "<root><item><a>1</a></item><2/><item><a>2</a></item></root>",
         {R"(["a"])", R"(["1"])"},
         "\"<\" not followed by a name at line 1 (pos 27)"},
        {"truncated.xml",
         "<root>\n<item><a>1</a></item>\n<item><a>2</a></item>\n<item><a>3",
         {R"(["a"])", R"(["1"])", R"(["2"])", R"(["3"])"},
         "stream terminated prematurely at pos "},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        QString source = testsupport::DataPath(QStringLiteral("xml/") + QLatin1String(c.Name));
        if (!c.Text.isEmpty()) {
            source = dir.File(QLatin1String(c.Name));
            testsupport::WriteBytes(source, c.Text);
        }
        XmlJob job(source, QStringLiteral("<root>|<item>"));
        const auto r = job.Run();
        const QString err = QString::fromUtf8(r.StdErr);
        EXPECT_NE(r.ExitCode, 0) << c.Name;
        EXPECT_EQ(CsvRecords(job.Dest), c.Records) << c.Name;
        EXPECT_TRUE(err.contains(QLatin1String(c.Fault))) << c.Name << ": " << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("bad-row file"))) << c.Name << ": " << err.toStdString();
        EXPECT_TRUE(QDir(job.Dir.Path()).entryList({QStringLiteral("*_bad*")}, QDir::Files).isEmpty()) << c.Name;
    }
}

// Internal entities expand into the values; entities that would grow beyond
// the cap fail the item naming the entity; external ones stay unread.
TEST(XmlCommandLine, InternalEntitiesExpandAndEntityBombsFail) {
    QByteArray laughs = "<?xml version='1.0'?><!DOCTYPE root [<!ENTITY lol 'lol'>";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " '";
        for (int k = 0; k < 10; ++k)
            laughs += "&lol" + (i == 1 ? QByteArray() : QByteArray::number(i - 1)) + ";";
        laughs += "'>";
    }
    laughs += "]><root><item><a>&lol9;</a></item></root>";
    const struct {
        const char* Name;
        QByteArray Text;
        int ExitCode;
        QStringList Records;
    } cases[] = {
        {"internal_entity.xml", "", 0, {R"(["id", "a"])", R"(["Acme", "Acme Ltd"])"}},
        {"external.xml",
         "<!DOCTYPE root [<!ENTITY x SYSTEM 'file:///etc/hostname'>]><root><item><a>&x;</a></item></root>",
         0,
         {R"(["a"])", R"(["&x;"])"}},
        {"laughs.xml", laughs, 1, {}},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        QString source = testsupport::DataPath(QStringLiteral("xml/") + QLatin1String(c.Name));
        if (!c.Text.isEmpty()) {
            source = dir.File(QLatin1String(c.Name));
            testsupport::WriteBytes(source, c.Text);
        }
        XmlJob job(source, QStringLiteral("<root>|<item>"));
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode != 0, c.ExitCode != 0) << c.Name << r.StdErr.toStdString();
        EXPECT_EQ(CsvRecords(job.Dest), c.Records) << c.Name;
        if (c.ExitCode) {
            EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(QStringLiteral("the entity \"lol")))
                << r.StdErr.toStdString();
        }
    }
}

// A small file whose entities, each within the caps, add many times its size
// across its records fails, naming the file and the bound, read whole or as a
// stream; without the bound the 30 records below gave 30 MB and exit 0.
TEST(XmlCommandLine, EntityExpansionAcrossTheDocumentIsBounded) {
    QByteArray text = "<?xml version='1.0'?><!DOCTYPE root [<!ENTITY k '" + QByteArray(1000, 'k') + "'><!ENTITY m '" +
                      QByteArray("&k;").repeated(1000) + "'>]><root>";
    for (int i = 0; i < 30; ++i)
        text += "<item><id>" + QByteArray::number(i) + "</id><a>&m;</a></item>";
    text += "</root>";
    testsupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("amplified.xml"));
    testsupport::WriteBytes(source, text);
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole document");
        qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
        XmlJob job(source, QStringLiteral("<root>|<item>"));
        const auto r = job.Run();
        qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
        EXPECT_NE(r.ExitCode, 0);
        const QString err = QString::fromUtf8(r.StdErr);
        EXPECT_TRUE(err.contains(QStringLiteral("File \"") + source +
                                 QStringLiteral("\": The entities of the XML document expand to more than 8388608 "
                                                "bytes, the most a document of %1 bytes may give")
                                     .arg(text.size())))
            << err.toStdString();
        // Refused before the first row: no record, none in a bad-row file.
        EXPECT_EQ(CsvRecords(job.Dest).size(), 0) << CsvRecords(job.Dest).mid(0, 3).join(u'\n').toStdString();
        EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("amplified_bad.txt"))));
    }
}

// The bound counts one read of the file: two sessions of a workspace on one
// file, whose entities add 6 MB (within the 8 MiB floor), convert it whole
// twice, read whole or as a stream (the second once failed part way, its
// records empty in the bad-row file).
TEST(XmlCommandLine, EntityBoundCountsEachReadOfTheFile) {
    QByteArray text = "<?xml version='1.0'?><!DOCTYPE root [<!ENTITY k '" + QByteArray(1000, 'k') + "'><!ENTITY m '" +
                      QByteArray("&k;").repeated(1000) + "'>]><root>";
    for (int i = 0; i < 12; ++i)
        text += "<item><id>" + QByteArray::number(i) + "</id><a>" + (i % 2 ? "&m;" : "x") + "</a></item>";
    text += "</root>";
    testsupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("entities.xml"));
    testsupport::WriteBytes(source, text);
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole document");
        QStringList sessions;
        QStringList dests;
        for (int s = 0; s < 2; ++s) {
            XmlJob job(source, QStringLiteral("<root>|<item>"));
            dests << dir.File(QStringLiteral("out%1%2.csv").arg(stream).arg(s));
            Set(job.Keys, QStringLiteral("DestFile"), dests.last());
            sessions << dir.File(QStringLiteral("s%1%2.qlx").arg(stream).arg(s));
            WriteSession(sessions.last(), job.Keys);
        }
        const QString workspace = dir.File(QStringLiteral("work.txt"));
        testsupport::WriteBytes(workspace, sessions.join(u'\n').toUtf8() + "\n");
        qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
        const auto r = Quorlane({QStringLiteral("workspace=") + workspace});
        qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
        EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
        for (const QString& dest : dests)
            EXPECT_EQ(Python(QStringLiteral("import csv, sys\n"
                                            "csv.field_size_limit(1 << 24)\n"
                                            "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))\n"
                                            "print(len(rows), [len(r[1]) for r in rows[1:4]])\n"),
                             {dest}),
                      QStringLiteral("13 [1, 1000000, 1]"))
                << dest.toStdString();
        EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("entities_bad.txt"))));
    }
}

// Bytes that are not UTF-8 read as U+FFFD; the item ends partly converted and
// names the offset of the first.
TEST(XmlCommandLine, InvalidUtf8IsReplacedAndReportedWithItsOffset) {
    testsupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("latin1.xml"));
    testsupport::WriteBytes(source, "<root><item><a>caf\xE9</a></item><item><a>ok</a></item></root>");
    XmlJob job(source, QStringLiteral("<root>|<item>"));
    const auto r = job.Run();
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_EQ(CsvRecords(job.Dest), (QStringList{R"(["a"])", QString::fromUtf8(R"(["caf�"])"), R"(["ok"])"}));
    const QString err = QString::fromUtf8(r.StdErr);
    EXPECT_TRUE(err.contains(QStringLiteral("1 bytes are not UTF-8, the first at byte offset 18;")))
        << err.toStdString();
    EXPECT_TRUE(Text(job.Log).contains(QStringLiteral("byte offset 18"))) << Text(job.Log).toStdString();
}

// A file that is not well-formed converts what it can and ends partly
// converted naming the place of its first fault, read whole or as a stream:
// an undefined entity, a reference to a character XML forbids, bytes that are
// not UTF-8 (in records and in a file that is one element).
TEST(XmlCommandLine, NotWellFormedFilesEndPartlyNamingThePlace) {
    const struct {
        const char* Name;
        QByteArray Value;
        const char* Fault;
    } cases[] = {
        {"entity.xml", "a &nope; b", "undefined entity \"&nope;\" at line 15, column 12 (pos "},
        {"charref.xml", "x&#1;y",
         "character reference \"&#1;\" to a character XML does not allow at line 15, column 11"},
        {"utf8.xml",
         "ab\xFF\xFE"
         "cd",
         "2 bytes are not UTF-8, the first at byte offset 306;"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const QString source = dir.File(QLatin1String(c.Name));
        QByteArray text = "<?xml version=\"1.0\"?>\n<root>\n";
        for (int i = 0; i < 12; ++i)
            text += "<item><a>" + QByteArray::number(i) + "</a></item>\n";
        text += "<item><a>" + c.Value + "</a></item>\n</root>\n";
        testsupport::WriteBytes(source, text);
        for (const char* stream : {"off", "0"}) {
            SCOPED_TRACE(std::string(c.Name) + " stream limit " + stream);
            qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream);
            XmlJob job(source, QStringLiteral("<root>|<item>"));
            const auto r = job.Run();
            qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
            EXPECT_NE(r.ExitCode, 0);
            const QStringList records = CsvRecords(job.Dest);
            ASSERT_EQ(records.size(), 14);
            EXPECT_EQ(records.last(), QLatin1String("[\"") + QString::fromUtf8(c.Value) + QLatin1String("\"]"));
            const QString err = QString::fromUtf8(r.StdErr);
            EXPECT_TRUE(err.contains(QLatin1String(c.Fault))) << err.toStdString();
            EXPECT_TRUE(Text(job.Log).contains(QLatin1String(c.Fault))) << Text(job.Log).toStdString();
        }
    }
    // one element, no records: the same fault
    testsupport::TempDir dir;
    const QString one = dir.File(QStringLiteral("one.xml"));
    testsupport::WriteBytes(one,
                            "<b>ab\xFF\xFE"
                            "cd</b>");
    XmlJob job(one, QStringLiteral("<b>"));
    const auto r = job.Run();
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_EQ(CsvRecords(job.Dest), (QStringList{R"(["b"])", QString::fromUtf8("[\"ab\xEF\xBF\xBD\xEF\xBF\xBD"
                                                                               "cd\"]")}));
    EXPECT_TRUE(
        QString::fromUtf8(r.StdErr).contains(QStringLiteral("2 bytes are not UTF-8, the first at byte offset 5;")))
        << r.StdErr.toStdString();
}

// A session without DataItem reads the records the source page proposes and
// says so in the log, read whole or as a stream: the one kind of child
// element, also where the records (ElementTree's own export) or the root have
// attributes, through an element that stands alone; a file that offers no
// single choice fails naming the key. Each once gave one record of every
// value, or the wrong records.
TEST(XmlCommandLine, SessionWithoutDataItem) {
    const struct {
        const char* Name;
        QByteArray Xml;
        const char* Proposed;
        QStringList Records;
    } cases[] = {
        {"one_kind.xml",
         "<list><item><a>1</a></item><item><a>2</a></item></list>",
         "<list>|<item>",
         {R"(["a"])", R"(["1"])", R"(["2"])"}},
        {"records_with_attributes.xml",
         "<orders><order id=\"1\"><amount>10</amount></order><order id=\"2\"><amount>20</amount></order></orders>",
         "<orders>|<order>",
         {R"(["id", "amount"])", R"(["1", "10"])", R"(["2", "20"])"}},
        {"root_with_attributes.xml",
         "<rs ver=\"2\"><r><a>1</a></r><r><a>2</a></r></rs>",
         "<rs>|<r>",
         {R"(["a"])", R"(["1"])", R"(["2"])"}},
        {"attributes_only.xml",
         "<codes><code id=\"a\" name=\"A\"/><code id=\"b\" name=\"B\"/></codes>",
         "<codes>|<code>",
         {R"(["id", "name"])", R"(["a", "A"])", R"(["b", "B"])"}},
        {"through_a_wrapper.xml",
         "<shop><orders><order id=\"1\"/><order id=\"2\"/></orders></shop>",
         "<shop>|<orders>|<order>",
         {R"(["id"])", R"(["1"])", R"(["2"])"}},
        {"settings.xml",
         "<config><name>x</name><port>80</port></config>",
         "<config>",
         {R"(["name", "port"])", R"(["x", "80"])"}},
    };
    testsupport::TempDir dir;
    for (const char* stream : {"off", "0"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " " + stream);
            const QString source = dir.File(QLatin1String(c.Name));
            testsupport::WriteBytes(source, c.Xml);
            qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream);
            XmlJob job(source, QString());
            auto r = job.Run();
            qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
            EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
            EXPECT_EQ(CsvRecords(job.Dest), c.Records);
            EXPECT_TRUE(Text(job.Log).contains(QStringLiteral("The session has no DataItem: the records of \"") +
                                               source + QStringLiteral("\" are ") + QLatin1String(c.Proposed) +
                                               QStringLiteral(", as the source page proposes.")))
                << Text(job.Log).toStdString();
        }
    }

    const QString two = dir.File(QStringLiteral("two_kinds.xml"));
    testsupport::WriteBytes(two, "<list><item><a>1</a></item><other><b>2</b></other></list>");
    XmlJob job2(two, QString());
    auto r = job2.Run();
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_FALSE(QFile::exists(job2.Dest));
    const QString message = QStringLiteral(
                                "The session has no DataItem (the path of the record elements), and the "
                                "file \"") +
                            two +
                            QStringLiteral(
                                "\" shows none: its root <list> holds no values of its own and the "
                                "elements <item>, <other>.");
    EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(message)) << r.StdErr.toStdString();
}

// The ISO 639-3 languages of iso-codes (7,910 elements of attributes alone),
// converted without DataItem: one record per language as ElementTree reads
// them (once one record of 49,080 columns).
TEST(XmlCommandLine, IsoLanguagesWithoutDataItemAreOneRecordEach) {
    const QString xml = QStringLiteral("/usr/share/xml/iso-codes/iso_639-3.xml");
    ASSERT_TRUE(QFile::exists(xml)) << "install the Debian package iso-codes";
    XmlJob job(xml, QString());
    const QString dest = job.Dest;
    const auto r = job.Run();
    EXPECT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
    const QString script = QStringLiteral(
        "import csv, json, sys, xml.etree.ElementTree as ET\n"
        "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
        "ours = sorted(json.dumps({k: v for k, v in zip(rows[0], r) if v}, sort_keys=True) for r in rows[1:])\n"
        "theirs = sorted(json.dumps(e.attrib, sort_keys=True) for e in ET.parse(sys.argv[2]).getroot())\n"
        "print(len(rows) - 1, len(theirs), ours == theirs)\n");
    EXPECT_EQ(Python(script, {dest, xml}), QStringLiteral("7910 7910 True"));
}

// The shared MIME database: each type's comments in many languages (the first
// without one) and globs whose weight the internal subset gives by default.
// The k-th comment's xml:lang stands beside the k-th comment ("comment_2/
// xml:lang") and every glob has its weight, in every type, as ElementTree
// reads them (languages once stood beside the wrong comments).
TEST(XmlCommandLine, MimeDatabaseCommentsStandBesideTheirLanguages) {
    const QString xml = QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml");
    ASSERT_TRUE(QFile::exists(xml)) << "install the Debian package shared-mime-info";
    XmlJob job(xml, QStringLiteral("<mime-info>|<mime-type>"));
    const auto r = job.Run();
    EXPECT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
    const QString script = QStringLiteral(
        "import csv, sys, xml.etree.ElementTree as ET\n"
        "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
        "head = rows[0]\n"
        "def local(tag): return tag.split('}')[-1]\n"
        "def name(base, k): return base if k == 0 else base + '_' + str(k + 1)\n"
        "lang = '{http://www.w3.org/XML/1998/namespace}lang'\n"
        "types = [t for t in ET.parse(sys.argv[2]).getroot()]\n"
        "bad = []\n"
        "for t, row in zip(types, rows[1:]):\n"
        "    cell = dict(zip(head, row))\n"
        "    counts = {}\n"
        "    for e in t:\n"
        "        tag = local(e.tag)\n"
        "        k = counts.get(tag, 0)\n"
        "        counts[tag] = k + 1\n"
        "        for a, v in e.attrib.items():\n"
        "            column = name(tag, k) + '/' + ('xml:lang' if a == lang else a)\n"
        "            if cell.get(column) != v: bad.append((t.get('type'), column, v, cell.get(column)))\n"
        "        text = (e.text or '').strip(' \\t\\r\\n')\n"
        "        if tag == 'comment' and cell.get(name(tag, k)) != text: bad.append((t.get('type'), tag, k))\n"
        "print(len(types), len(rows) - 1, bad[:3])\n");
    const QString out = Python(script, {job.Dest, xml});
    EXPECT_TRUE(out.endsWith(QStringLiteral(" []"))) << out.toStdString();
    const QStringList counts = out.split(u' ');
    ASSERT_GE(counts.size(), 2);
    EXPECT_EQ(counts[0], counts[1]);
}

// Records read as a stream (every file streams when the size limit is 0)
// give the same output bytes, exit status and source faults as the whole
// document: real files, records made by ElementTree, and a copy of them cut
// short so that the parse fails after many records.
TEST(XmlCommandLine, StreamedRecordsGiveTheSameBytes) {
    testsupport::TempDir dir;
    const QString people = dir.File(QStringLiteral("people.xml"));
    Python(QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                          "root=ET.Element('people', source='x')\n"
                          "for i in range(3000):\n"
                          "    p=ET.SubElement(root,'person',id=str(i))\n"
                          "    ET.SubElement(p,'name').text='a < b & \\U0001F600 '+str(i)\n"
                          "    if i % 7: ET.SubElement(p,'age').text=str(i%90)\n"
                          "    pets=ET.SubElement(p,'pets')\n"
                          "    for k in range(i%3): ET.SubElement(pets,'pet',kind='k'+str(k)).text='p'+str(k)\n"
                          "ET.ElementTree(root).write(sys.argv[1],encoding='utf-8',xml_declaration=True)\n"),
           {people});
    const QString cut = dir.File(QStringLiteral("cut.xml"));
    const QByteArray whole = testsupport::ReadBytes(people);
    testsupport::WriteBytes(cut, whole.left(whole.size() * 4 / 5));
    // Values a byte-level route could get wrong: quotes, delimiters, line
    // breaks as references and as text, U+FEFF, blanks, controls, a lone
    // surrogate, bytes that are not UTF-8, empty and missing values.
    const QString hazards = dir.File(QStringLiteral("hazards.xml"));
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rs>\n";
    for (int i = 0; i < 40; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "<r id=\"" + n + "\" q='say \"hi\" " + n + "' c=\"a,b\" t=\"&#9;tab&#9;\">";
        text += "<plain>v" + n + "</plain><bom>&#xFEFF;lead \xEF\xBB\xBF" + n + "</bom>";
        if (i % 2 == 0)
            text += "<lines>one&#13;&#10;two " + n + "</lines><lf>a\nb\r\nc</lf>";
        text += "<blank>   spaced " + n + "   </blank>";
        text += "<empty></empty><ctl>x&#1;y</ctl><surrogate>&#xD800;s</surrogate><bad>\xFF\xC3(" + n + "</bad>";
        if (i % 3)
            text += "<sometimes>s" + n + "</sometimes>";
        text += "<semi>a;b'c\tt</semi></r>\n";
    }
    testsupport::WriteBytes(hazards, text + "</rs>\n");
    // Long values, decoded whole on one side and handed over as bytes on the
    // other: 2-, 3- and 4-byte characters, references and CDATA across the
    // parser's chunk and piece edges.
    const QString longValues = dir.File(QStringLiteral("long.xml"));
    QByteArray plain, refs, cdata;
    while (plain.size() < 1'300'000)
        plain += "caf\xC3\xA9 5\xE2\x82\xAC, \xF0\x9F\x98\x80 na\xC3\xAFve;";
    while (refs.size() < 1'300'000)
        refs += "say &quot;hi&quot; &amp; &#233;&#x1F600; \xC3\xA9, ";
    while (cdata.size() < 1'300'000)
        cdata += "x ]] & <y> \xE2\x82\xAC \"q\";";
    QByteArray longText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rs>\n";
    for (int i = 0; i < 12; ++i) {
        const bool big = i % 5 == 1;
        longText += "<r id=\"" + QByteArray::number(i) + "\" a=\"" + (big ? plain : "short") + "\"><t>" +
                    (big ? refs : "t") + "</t><c><![CDATA[" + (i == 6 ? cdata : "c") + "]]></c><p>" +
                    (i == 11 ? plain : "p") + "</p></r>\n";
    }
    testsupport::WriteBytes(longValues, longText + "</rs>\n");
    struct Job {
        QString Source, DataItem;
        int Sublevel;
        QString RecordOn;
        QList<QPair<QString, QString>> Keys = {};  // beside XmlJob's
    };
    const QList<Job> jobs = {
        {QStringLiteral("/usr/share/xml/iso-codes/iso_3166-1.xml"),
         QStringLiteral("<iso_3166_entries>|<iso_3166_entry>"), 1, QString()},
        {QStringLiteral("/usr/share/xml/iso-codes/iso_639-3.xml"),
         QStringLiteral("<iso_639_3_entries>|<iso_639_3_entry>"), 1, QString()},
        {people, QStringLiteral("<people>|<person>"), 2, QString()},
        {people, QStringLiteral("<people>|<person>"), 2, QStringLiteral("pets/pet")},
        {cut, QStringLiteral("<people>|<person>"), 2, QStringLiteral("pets/pet")},
        {hazards, QStringLiteral("<rs>|<r>"), 1, QString()},
        {hazards, QStringLiteral("<rs>|<r>"), 1, QString(), {{"DestDelimiter", "|"}, {"DestQuotedBy", ""}}},
        {hazards, QStringLiteral("<rs>|<r>"), 1, QString(), {{"DestDelimiter", ";"}, {"DestQuotedBy", "'"}}},
        {longValues, QStringLiteral("<rs>|<r>"), 1, QString()},
    };
    for (const Job& j : jobs) {
        SCOPED_TRACE(j.Source.toStdString() + " " + j.RecordOn.toStdString());
        if (!QFile::exists(j.Source))
            continue;
        QByteArray out[2];
        int exit[2] = {0, 0};
        bool fault[2] = {false, false};
        for (int stream = 0; stream < 2; ++stream) {
            qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
            XmlJob job(j.Source, j.DataItem, j.Sublevel, j.RecordOn);
            for (const auto& [key, value] : j.Keys)
                for (auto& k : job.Keys)
                    if (k.first == key)
                        k.second = value;
            const auto r = job.Run();
            out[stream] = testsupport::ReadBytes(job.Dest);
            exit[stream] = r.ExitCode;
            fault[stream] = Text(job.Log).contains(QStringLiteral("stream terminated prematurely"));
        }
        qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
        EXPECT_GT(out[0].count('\n'), j.Source == hazards ? 20 : j.Source == longValues ? 10 : 100);
        EXPECT_EQ(out[1], out[0]);
        EXPECT_EQ(exit[1], exit[0]);
        EXPECT_EQ(fault[1], fault[0]);
        EXPECT_EQ(fault[0], j.Source == cut);
    }
}

// Names met after the first records, attributes named like elements and
// names in other case each have a column: every record converts, and a path
// that matches no element gives no record and says so in the log. Whole and
// as a stream alike.
TEST(XmlCommandLine, EveryValueHasAColumn) {
    testsupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("late.xml"));
    QByteArray xml = "<rs>";
    for (int i = 0; i < 10; ++i)
        xml += "<r><id>" + QByteArray::number(i) + "</id></r>";
    xml +=
        "<r code=\"A\"><id>10</id><note>important</note></r>"
        "<r id=\"A11\"><id>11</id></r><r><id>12</id><ID>twelve</ID></r><r><id>13</id></r></rs>";
    testsupport::WriteBytes(source, xml);
    // The element id stands in "id" in every record; the attribute of the same
    // name, and the second id of record 12, have columns of their own.
    QStringList converted{R"(["id", "code", "note", "id_2", "id_3"])"};
    for (int i = 0; i < 10; ++i)
        converted << QStringLiteral(R"(["%1", "", "", "", ""])").arg(i);
    converted << R"(["10", "A", "important", "", ""])"
              << R"(["11", "", "", "A11", ""])"
              << R"(["12", "", "", "", "twelve"])"
              << R"(["13", "", "", "", ""])";
    for (const char* stream : {"off", "0"}) {
        SCOPED_TRACE(stream);
        qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream);
        XmlJob job(source, QStringLiteral("<rs>|<r>"));
        const auto r = job.Run();
        XmlJob none(source, QStringLiteral("<rs>|<row>"));
        none.Dest = none.Dir.File(QStringLiteral("none.csv"));
        Set(none.Keys, QStringLiteral("DestFile"), none.Dest);
        const auto n = none.Run();
        qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
        EXPECT_EQ(r.ExitCode, 0) << Text(job.Log).toStdString();
        EXPECT_EQ(CsvRecords(job.Dest), converted);
        EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("late_bad.txt"))));
        EXPECT_EQ(n.ExitCode, 0) << Text(none.Log).toStdString();
        EXPECT_EQ(CsvRecords(none.Dest), QStringList{"[]"});  // the header of no columns
        const QString expected = QStringLiteral("File \"") + source +
                                 QStringLiteral("\": no element matches the data item <rs>|<row>: no records.");
        EXPECT_TRUE(Text(none.Log).contains(expected)) << Text(none.Log).toStdString();
    }
}

// A column name mended into an XML name never takes another column's name:
// Python's ElementTree reads each value under its own column's element, and
// the run log names each column renamed.
TEST(XmlCommandLine, MendedDestinationNamesTakeNoOtherColumnsName) {
    testsupport::TempDir dir;
    const QString in = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(in, "a b,a_b,x\r\nfirst,second,third\r\n");
    const QString out = dir.File(QStringLiteral("out.xml"));
    auto keys = CsvSessionKeys(in, out);
    Set(keys, QStringLiteral("DestType"), QStringLiteral("Xml"));
    WriteSession(dir.File(QStringLiteral("s.qlx")), keys);
    const auto r = Quorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx")),
                             QStringLiteral("logfile=") + dir.File(QStringLiteral("run.log"))});
    const QString log = Text(dir.File(QStringLiteral("run.log")));
    ASSERT_EQ(r.ExitCode, 0) << log.toStdString();
    EXPECT_EQ(Python(QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                                    "r=ET.parse(sys.argv[1]).getroot()[0]\n"
                                    "print(' '.join(e.tag+'='+e.text.strip() for e in r))\n"),
                     {out}),
              QStringLiteral("a_b_2=first a_b=second x=third"));
    EXPECT_TRUE(log.contains(
        QStringLiteral("The column 0 [a b] is written as the element \"a_b_2\": its name is no XML name.")))
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral(" is written as the element ")), 1) << log.toStdString();
}
