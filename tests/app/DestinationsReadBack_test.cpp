// XML, JSON and HTML destinations read back by the programs people load them
// into: each record as the CSV holds it, under its own column's name, read by
// Python's ElementTree (of the file and of xmllint's canonical form of it), its
// json module and html5lib (the HTML5 parsing rules of browsers); a record
// the format cannot carry goes to the bad-row file, the log naming the column.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

using namespace e2e;
using testsupport::TempDir;

namespace destreadback {
namespace {

// The last members have defaults, so a case may stop after Rejected. One that sets only NodeType
// has to give an empty Logged before it.
struct TDestCase {
    const char* Name;
    const char* Kind;  // "xml", "json" or "html"
    QString Encoding;
    QStringList Columns;
    QList<QStringList> Records;
    // One name for each column, in column order: Expected pairs the i-th name with the i-th value
    // of a record.
    QStringList ReadNames;  // the names the reader finds the columns under
    // In ascending order, because the bad rows are compared in the order they stand in the file.
    QList<int> Rejected;    // records (from 0) that go to the bad-row file
    QString Logged = {};    // a text the run log holds
    QString NodeType = QStringLiteral("Child Element");
};

QString Long(int n) { return QString(n, QLatin1Char('x')); }
// Builds a text from code units, for control characters that could not be seen in a string
// literal.
QString Chars(std::initializer_list<char16_t> codes) {
    QString s;
    for (char16_t c : codes)
        s += QChar(c);
    return s;
}
const QString kC1 = Chars({0x80, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x9F});  // the first and last, and the five unassigned
const QString kUnassigned = Chars({0x81, 0x8D, 0x8F, 0x90, 0x9D});

const QList<TDestCase>& Cases() {
    // In the phone cases the second column cannot be called phone_2, as the third already has that
    // name, so it becomes phone_3; the messages count columns from 0. In XML and HTML a bare CR is
    // read as a line feed, so values with a CR come back whole only if it is written as a
    // reference. In the ANSI page U+0080 and U+009F are rejected, since HTML reads their
    // references as other characters, while the five unassigned codes keep their value and pass.
    static const QList<TDestCase> cases = {
        {"xml: a long text leaves the other values of its column as they are",
         "xml",
         "UTF-8",
         {"id", "notes"},
         {{"1", Long(300)}, {"2", "short"}, {"3", ""}, {"4", "  two blanks  "}, {"5", "a]]>b\rc"}},
         {"id", "notes"},
         {}},
        {"xml: numbered attribute names take no other column's",
         "xml",
         "UTF-8",
         {"phone", "phone", "phone_2"},
         {{"home-1", "work-1", "fax-1"}},
         {"phone", "phone_3", "phone_2"},
         {},
         "The column 1 [phone] is written as the attribute \"phone_3\": an earlier column has its name.",
         "Attribute"},
        {"xml: numbered element names take no other column's",
         "xml",
         "UTF-8",
         {"phone", "phone", "phone_2"},
         {{"home-1", "work-1", "fax-1"}},
         {"phone", "phone_3", "phone_2"},
         {},
         "The column 1 [phone] is written as the element \"phone_3\": an earlier column has its name."},
        {"xml: C1 controls in the ANSI code page",
         "xml",
         "ANSI",
         {"id", "text"},
         {{"1", kC1}, {"2", kUnassigned + "x"}, {"3", QString::fromUtf8("Zoë € ‰")}},
         {"id", "text"},
         {}},
        {"xml: C1 controls in attributes",
         "xml",
         "ANSI",
         {"id", "text"},
         {{"1", kC1}, {"2", kUnassigned}},
         {"id", "text"},
         {},
         {},
         "Attribute"},
        {"xml: C1 controls in a long text",
         "xml",
         "ANSI",
         {"id", "text"},
         {{"1", Long(256) + kC1}, {"2", kUnassigned + "]]>"}},
         {"id", "text"},
         {}},
        {"json: numbered member names take no other column's",
         "json",
         "UTF-8",
         {"phone", "phone", "phone_2"},
         {{"home-1", "work-1", "fax-1"}},
         {"phone", "phone_3", "phone_2"},
         {},
         "The column 1 [phone] is written as the member \"phone_3\": an earlier column has its name."},
        {"json: C1 controls in the ANSI code page",
         "json",
         "ANSI",
         {"key", "text"},
         {{"a", kC1}, {"b", QString::fromUtf8("Zoë €")}},
         {"key", "text"},
         {}},
        {"html: a UTF-8 page read in its character set",
         "html",
         "UTF-8",
         {"id", QString::fromUtf8("Straße")},
         {{"1", QString::fromUtf8("Zürich")}, {"2", QString::fromUtf8("李小龍 😀")}, {"3", kC1}, {"4", "a\rb\r\nc"}},
         {"id", QString::fromUtf8("Straße")},
         {}},
        {"html: an ANSI page read in the code page",
         "html",
         "ANSI",
         {"id", "text"},
         {{"1", QString::fromUtf8("Zürich € ‰")}, {"2", QString::fromUtf8("李小龍")}, {"3", kUnassigned}},
         {"id", "text"},
         {}},
        {"html: what no page carries goes to the bad-row file",
         "html",
         "ANSI",
         {"id", "text"},
         {{"1", "ok"},
          {"2", QStringLiteral("nul") + QChar(0) + "here"},
          {"3", Chars({0x80})},
          {"4", Chars({0x9F}) + "x"},
          {"5", kUnassigned}},
         {"id", "text"},
         {1, 2, 3},
         "The value of column 1 [text] holds the character U+0080, which the encoding windows-1252 cannot "
         "hold, and whose character reference HTML reads as U+20AC."},
        {"html: a NUL goes to the bad-row file in UTF-8 too",
         "html",
         "UTF-8",
         {"id", "text"},
         {{"1", QStringLiteral("a") + QChar(0)}, {"2", kC1}},
         {"id", "text"},
         {0},
         "The value of column 1 [text] holds the character U+0000, which HTML cannot hold (readers drop it)."},
    };
    return cases;
}

// Every value is quoted and its quotes are doubled, so commas, blanks and line breaks in a value
// cannot split the record: a"b is written as "a""b".
QByteArray CsvOf(const QStringList& columns, const QList<QStringList>& records) {
    const auto line = [](const QStringList& values) {
        QStringList quoted;
        // Taken by value, because replace changes the string in place.
        for (QString v : values)
            quoted << QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    QByteArray csv = line(columns);
    for (const QStringList& r : records)
        csv += line(r);
    return csv;
}

// The records as the kind's readers give them, one JSON object each.
QString ReadBack(const TDestCase& c, const QString& path) {
    // ElementTree gives None for an element without text, hence the "or ''", which makes it an
    // empty value. A name used twice in one record would overwrite a value in the dict and so show
    // up as a difference. The second reading, of xmllint's canonical form, has to agree with the
    // first, and an error from xmllint ends the script.
    if (QLatin1String(c.Kind) == QLatin1String("xml"))
        return DebianPython(
            QStringLiteral("import sys,json,subprocess,xml.etree.ElementTree as ET\n"
                           "def recs(root):\n"
                           "    if sys.argv[2]=='Attribute': return [dict(r.attrib) for r in root]\n"
                           "    return [{e.tag:(e.text or '') for e in r} for r in root]\n"
                           "a=recs(ET.parse(sys.argv[1]).getroot())\n"
                           "c=subprocess.run(['xmllint','--c14n',sys.argv[1]],capture_output=True,check=True).stdout\n"
                           "assert recs(ET.fromstring(c))==a, 'xmllint reads another document'\n"
                           "print(json.dumps(a))\n"),
            {path, c.NodeType});
    // Python's cp1252 codec refuses the five unassigned bytes, so writing them raw would fail
    // here. The utf-8-sig codec reads a file with or without a byte order mark.
    if (QLatin1String(c.Kind) == QLatin1String("json"))
        return DebianPython(
            QStringLiteral("import sys,json\n"
                           "print(json.dumps(json.load(open(sys.argv[1],encoding=sys.argv[2]))))\n"),
            {path, c.Encoding == QLatin1String("ANSI") ? QStringLiteral("cp1252") : QStringLiteral("utf-8-sig")});
    // The page is passed as bytes, so html5lib has to find the encoding from the page itself, as a
    // browser does. The first row supplies the names for the rows after it, and it is read from td
    // cells like the others.
    return DebianPython(
        QStringLiteral("import sys,json,html5lib\n"
                       "d=html5lib.parse(open(sys.argv[1],'rb').read(),treebuilder='etree',"
                       "namespaceHTMLElements=False)\n"
                       "rows=[[''.join(td.itertext()) for td in tr.iter('td')] for tr in d.iter('tr')]\n"
                       "print(json.dumps([dict(zip(rows[0],r)) for r in rows[1:]]))\n"),
        {path});
}

// Built from the case's own records and not from the CSV, leaving out the rejected ones.
QString Expected(const TDestCase& c) {
    QJsonArray records;
    for (int r = 0; r < c.Records.size(); ++r) {
        if (c.Rejected.contains(r))
            continue;
        // QJsonObject keeps its members sorted by name, so the order of columns in the destination
        // is not part of the comparison.
        QJsonObject record;
        for (int i = 0; i < c.ReadNames.size(); ++i)
            record.insert(c.ReadNames[i], c.Records[r][i]);
        records.append(record);
    }
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

QString Normal(const QString& json) {
    return QString::fromUtf8(QJsonDocument::fromJson(json.toUtf8()).toJson(QJsonDocument::Compact));
}

}  // namespace

TEST(DestinationsReadBack, EveryRecordAsTheSourceHoldsIt) {
    for (const TDestCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString in = dir.File(QStringLiteral("in.csv")), log = dir.File(QStringLiteral("run.log"));
        const QString out = dir.File(QStringLiteral("out.") + QLatin1String(c.Kind));
        testsupport::WriteBytes(in, CsvOf(c.Columns, c.Records));
        auto keys = CsvSessionKeys(in, out);
        // Needed because some values hold line breaks, which would otherwise end the record inside
        // its quotes.
        Set(keys, QStringLiteral("SourceMultiLine"), QStringLiteral("-1"));
        Set(keys, QStringLiteral("Encoding"), c.Encoding);
        Set(keys, QStringLiteral("DestType"),
            QLatin1String(c.Kind) == QLatin1String("xml")    ? QStringLiteral("Xml")
            : QLatin1String(c.Kind) == QLatin1String("json") ? QStringLiteral("Json")
                                                             : QStringLiteral("Html"));
        // Set for all three kinds, though only the XML reader above makes use of the node type.
        Set(keys, QStringLiteral("FieldNodeType"), c.NodeType);
        // Gives a bare array at the top level, the shape that Expected builds.
        Set(keys, QStringLiteral("JsonFormat"), QStringLiteral("Array Without Name"));
        WriteSession(dir.File(QStringLiteral("s.qlx")), keys);
        const auto r = Quorlane(
            {QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx")), QStringLiteral("logfile=") + log});
        // A rejected record makes the run exit with 1, but the other records are still written and
        // are read back below.
        EXPECT_EQ(r.ExitCode, c.Rejected.isEmpty() ? 0 : 1) << r.StdErr.toStdString();
        EXPECT_EQ(Normal(ReadBack(c, out)), Expected(c));
        // Each rejected record is compared whole, as a compact JSON array of its values; mid(1)
        // passes over the header line of the bad-row file.
        QStringList bad;
        for (int i : c.Rejected)
            bad << QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(c.Records[i])).toJson(QJsonDocument::Compact));
        QStringList badRead;
        for (const QString& record : CsvRecords(dir.File(QStringLiteral("in_bad.txt"))).mid(1))
            badRead << Normal(record);
        EXPECT_EQ(badRead, bad);
        if (!c.Logged.isEmpty())
            EXPECT_TRUE(Text(log).contains(c.Logged)) << Text(log).toStdString();
    }
}

}  // namespace destreadback
