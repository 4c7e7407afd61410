/*
 * Tests the XML export at three levels: the bytes and names the writer produces, the export
 * options with their saved keys, and complete command-line runs from CSV to XML. Tests of accepted
 * values mostly go through WriteXml, which drives one writer from setup to AfterWork and returns
 * the bytes of the file; tests of refused values drive the writer call by call. Byte comparisons
 * pin the exact layout, while xmllint and Python's ElementTree act as readers that share no code
 * with the writer. Files are written below a TempDir, so tests do not meet each other's output.
 */
#include <QProcess>
#include <gtest/gtest.h>

#include "common/src/base/UXmlEscape.h"
#include "support/E2ESupport.h"
#include "support/QtPrinters.h"
#include "formats/xml/UXmlExportOptions.h"
#include "formats/xml/UXmlWriter.h"
#include "support/TestSupport.h"

using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

struct Record {
    QStringList Values;
};

// Writes the records with a writer set up as the export options would.
QByteArray WriteXml(const QString& path, const QString& nodeType, const QString& encoding, const QStringList& columns,
                    const QHash<QString, TFieldType>& types, const QList<QStringList>& rows,
                    const QString& table = QStringLiteral("Orders")) {
    // The order matters: file name, encoding and node type are set before InitBySource, BeforeWork
    // comes before the first row, and each row is BeginRow, its values, then Write. An empty type
    // map is accepted for every column, but a map that has entries must name each column used, or
    // SetValue throws (see UnknownSourceColumnIsValueError).
    TXmlWriter w;
    w.SetFileName(path);
    w.SetEncodingName(encoding);
    w.SetFieldNodeType(nodeType);
    w.InitBySource(table, columns, types);
    w.BeforeWork();
    for (const QStringList& row : rows) {
        w.BeginRow();
        for (int i = 0; i < row.size(); ++i)
            w.SetValue(i, row[i]);
        w.Write();
    }
    // The bytes are read only after AfterWork, when the closing root tag must be in the file.
    w.AfterWork();
    return ReadBytes(path);
}

// Runs xmllint as an outside judge of well-formedness. It records a test failure itself and also
// returns false, so a caller uses ASSERT_TRUE where the following steps need a readable file and
// EXPECT_TRUE where the loop should go on.
bool XmllintAccepts(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // False here means either that the program could not be started or that 30 seconds passed;
    // both must end before the exit code is looked at.
    if (!p.waitForFinished(30000)) {
        ADD_FAILURE() << "xmllint did not run (install libxml2-utils)";
        return false;
    }
    // What xmllint wrote to standard error says which line of the document it refused, so it
    // becomes the failure message.
    if (p.exitCode() != 0)
        ADD_FAILURE() << p.readAllStandardError().toStdString();
    return p.exitCode() == 0;
}

}  // namespace

TEST(XmlWriter, ChildElementsByteExact) {
    TempDir dir;
    // An empty node type gives child elements. The table name, "Orders" by default, becomes the
    // record element below the DataSet root.
    const QByteArray bytes = WriteXml(dir.File("o.xml"), "", "UTF-8", {"id", "name"}, {}, {{"1", "x"}, {"2", "y"}});
    // The layout is fixed to the byte: CR LF after each line, two blanks of indent per level, and
    // no line break after the closing root tag.
    EXPECT_EQ(bytes,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n"
              "  <Orders>\r\n    <id>1</id>\r\n    <name>x</name>\r\n  </Orders>\r\n"
              "  <Orders>\r\n    <id>2</id>\r\n    <name>y</name>\r\n  </Orders>\r\n"
              "</DataSet>");
}

TEST(XmlWriter, AttributesOneLinePerRecord) {
    TempDir dir;
    // The same record as above collapses to one self-closing element, with a blank before the
    // slash and the columns in source order.
    const QByteArray bytes = WriteXml(dir.File("o.xml"), "Attribute", "UTF-8", {"id", "name"}, {}, {{"1", "x"}});
    EXPECT_EQ(bytes,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSet>\r\n"
              "  <Orders id=\"1\" name=\"x\" />\r\n</DataSet>");
}

TEST(XmlWriter, EscapingTable) {
    // Attribute chooses the function under test. The two differ on tab and LF: a parser turns both
    // into blanks inside an attribute, so they must be references there, while element text keeps
    // them. CR is a reference in both, since a parser would otherwise fold CR LF into LF. The
    // literal with \x01 is split because a hex escape would swallow the "b" after it.
    struct Case {
        QString In;
        bool Attribute;
        QString Out;
    } cases[] = {
        {"a<b & \"c\"", false, "a&lt;b &amp; &quot;c&quot;"},
        {"it's > 1", false, "it&apos;s &gt; 1"},
        {"&amp;", false, "&amp;amp;"},
        {QStringLiteral("a\x01"
                        "b\x1f"
                        "c"),
         false, "abc"},  // not XML 1.0 characters
        {QString(QChar(0xFFFE)) + "x", false, "x"},
        {QString(QChar(0xD800)) + "x", false, "x"},  // lone surrogate
        {QString::fromUcs4(U"\U0001F600"), false, QString::fromUcs4(U"\U0001F600")},
        {"a\tb\r\nc", false, "a\tb&#13;\nc"},
        {"a\tb\r\nc", true, "a&#9;b&#13;&#10;c"},
    };
    // These functions drop characters XML cannot hold and do not report them; the refusal with a
    // message comes from SetValue, tested in CharactersXmlCannotHoldFailTheirValue.
    for (const Case& c : cases)
        EXPECT_EQ(c.Attribute ? XmlEscapeAttribute(c.In) : EscapeXmlText(c.In), c.Out) << c.In.toStdString();
}

// Column names that clash once made valid (a valid name keeps its own), or
// that would need a namespace, give documents xmllint reads, as elements and as attributes, with names
// Python's ElementTree reads back in column order.
TEST(XmlWriter, ColumnNamesBecomeValidUniqueNames) {
    // Names that are already valid are reserved first, wherever they stand; the others then take
    // the lowest free number from _2 on. For "a b", "a_b_2", "a_b" the first column mends to a_b,
    // which the third holds, and a_b_2 is held by the second, so it becomes a_b_3. Of two equal
    // valid names the first keeps the name and the later one is numbered.
    const struct {
        QStringList Columns;
        QStringList Names;
    } cases[] = {
        {{"a:b", "c"}, {"a_b", "c"}},
        {{"a b", "a;b"}, {"a_b", "a_b_2"}},
        // a mended name never takes a name another column holds
        {{"a b", "a_b", "a;b"}, {"a_b_2", "a_b", "a_b_3"}},
        {{"a b", "a_b_2", "a_b"}, {"a_b_3", "a_b_2", "a_b"}},
        {{"x", "x_2", "x"}, {"x", "x_2", "x_3"}},
        // nor does a numbered one
        {{"phone", "phone", "phone_2"}, {"phone", "phone_3", "phone_2"}},
        {{"a b", "a_b", "a_b_2"}, {"a_b_3", "a_b", "a_b_2"}},
        {{"xmlns", "xmlns:p", "id"}, {"_xmlns", "xmlns_p", "id"}},
        {{"Id", "id"}, {"Id", "id"}},  // XML names keep their case
    };
    TempDir dir;
    // Numbers the files across both loops, so each pair of case and node type has its own document
    // and none can be judged by the output of another.
    int n = 0;
    for (const auto& c : cases) {
        // The naming function is checked alone first; the documents below then show that the
        // writer really uses those names in both node types.
        EXPECT_EQ(TXmlWriter::ToUniqueXmlNames(c.Columns), c.Names) << c.Columns.join('|').toStdString();
        for (const QString& nodeType : {QStringLiteral("Child Element"), QStringLiteral("Attribute")}) {
            const QString path = dir.File(QString::number(n++) + QStringLiteral(".xml"));
            QStringList row;
            for (int i = 0; i < c.Columns.size(); ++i)
                row << QString::number(i);
            WriteXml(path, nodeType, "UTF-8", c.Columns, {}, {row});
            EXPECT_TRUE(XmllintAccepts(path)) << c.Columns.join('|').toStdString() << " " << nodeType.toStdString();
            // Lists the names of the first record in document order: attribute keys or child tags,
            // depending on the second argument. ElementTree would report a prefixed name in
            // another form, so a name left with a colon could not match.
            const QString names = e2e::Python(
                QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                               "r=ET.parse(sys.argv[1]).getroot()[0]\n"
                               "print('|'.join(list(r.attrib) if sys.argv[2]=='Attribute' else [e.tag for e in r]))\n"),
                {path, nodeType});
            EXPECT_EQ(names, c.Names.join('|')) << nodeType.toStdString();
        }
    }
}

TEST(XmlWriter, NamesMadeValid) {
    // A character not allowed in a name becomes "_", as in "a&b<c" to "a_b_c". One that is allowed
    // but not in first place is kept behind an added "_", so "1st" gives "_1st" while ":x" gives
    // "_x". The empty name becomes "_", and "xmlns" is changed only as a whole name.
    const QPair<QString, QString> cases[] = {
        {"name", "name"},       {"first name", "first_name"},
        {"1st", "_1st"},        {"-x", "_-x"},
        {"a&b<c", "a_b_c"},     {"", "_"},
        {"ns:tag", "ns_tag"},   {QString::fromUtf8("Größe"), QString::fromUtf8("Größe")},
        {"x.y-z_1", "x.y-z_1"}, {":x", "_x"},
        {"xmlns", "_xmlns"},    {"xmlnsx", "xmlnsx"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TXmlWriter::ToXmlName(in), out) << in.toStdString();
}

TEST(XmlWriter, MemoValuesInCData) {
    TempDir dir;
    // ftMemo is what selects the CDATA form; the id column, typed ftInteger, stays ordinary text.
    const QHash<QString, TFieldType> types = {{"id", ftInteger}, {"notes", ftMemo}};
    const QByteArray bytes =
        WriteXml(dir.File("m.xml"), "Child Element", "UTF-8", {"id", "notes"}, types, {{"1", ""}, {"2", "a]]>b<"}});
    // An empty memo gets no CDATA section at all.
    EXPECT_TRUE(bytes.contains("    <notes></notes>\r\n"));
    // A section cannot contain "]]>", so the value is cut between "]]" and ">": the first section
    // holds "a]]", the second ">b<", and a parser joins them to "a]]>b<" again. The "<" needs no
    // escape inside a section.
    EXPECT_TRUE(bytes.contains("    <notes><![CDATA[a]]]]><![CDATA[>b<]]></notes>\r\n"));
    EXPECT_TRUE(XmllintAccepts(dir.File("m.xml")));
}

// A parser turns CR and CR LF in a CDATA section into LF: a CR goes out of the
// section as a character reference, so the value reads back as it was.
TEST(XmlWriter, MemoValuesKeepTheirCarriageReturns) {
    TempDir dir;
    const QHash<QString, TFieldType> types = {{"notes", ftMemo}};
    // Covers a lone CR, CR LF, runs of both, and a CR right after "]]>", where the cut for the
    // section end and the cut for the CR meet.
    const QStringList values = {"l1\rl2", "l1\r\nl2", "\r\r\n\n", "a]]>\rb"};
    QList<QStringList> rows;
    for (const QString& v : values)
        rows << QStringList{v};
    const QByteArray bytes = WriteXml(dir.File("m.xml"), "Child Element", "UTF-8", {"notes"}, types, rows);
    EXPECT_TRUE(bytes.contains("<notes><![CDATA[l1]]>&#xD;<![CDATA[l2]]></notes>")) << bytes.toStdString();
    ASSERT_TRUE(XmllintAccepts(dir.File("m.xml")));
    // json.dumps writes CR and LF as escapes, so each value stays on one output line and the split
    // below gives exactly one entry per record.
    const QString got = e2e::Python(
        "import sys,json,xml.etree.ElementTree as E\n"
        "for r in E.parse(sys.argv[1]).getroot(): print(json.dumps(r[0].text))\n",
        {dir.File("m.xml")});
    const QStringList lines = got.split('\n');
    ASSERT_EQ(lines.size(), values.size()) << got.toStdString();
    const QStringList want = {"\"l1\\rl2\"", "\"l1\\r\\nl2\"", "\"\\r\\r\\n\\n\"", "\"a]]>\\rb\""};
    EXPECT_EQ(lines, want);
}

TEST(XmlWriter, UnknownSourceColumnIsValueError) {
    TempDir dir;
    TXmlWriter w;
    w.SetFileName(dir.File("u.xml"));
    // The map has an entry for id but none for name, so the first SetValue must pass and the
    // second must throw with the column's name.
    w.InitBySource("T", {"id", "name"}, {{"id", ftInteger}});
    w.BeforeWork();
    w.BeginRow();
    EXPECT_NO_THROW(w.SetValue(0, "1"));
    EXPECT_EQ(testsupport::ExceptionMessage([&] { w.SetValue(1, "x"); }),
              "TXmlWriter.SetValue: no field type for column \"name\"");
    // The record was never completed, so the run ends with CancelFile and not with AfterWork.
    w.CancelFile();
}

TEST(XmlWriter, DeclaredEncodingsMatchBytes) {
    struct Case {
        QString Encoding;
        // The first bytes expected, byte order mark included. The UTF-16 rows give the length 8
        // explicitly (two bytes of mark, then "<?x" at two bytes each), because a QByteArray made
        // from a plain literal would end at the first zero byte.
        QByteArray Start;
    } cases[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"UTF-8 + BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"ANSI", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"},
        {"Unicode", QByteArray("\xFF\xFE<\0?\0x\0", 8)},
        {"Unicode Big Endian", QByteArray("\xFE\xFF\0<\0?\0x", 8)},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString path = dir.File("e.xml");
        // All letters of the value exist in windows-1252 too, so the same text can be expected
        // back from every encoding.
        const QByteArray bytes = WriteXml(path, "", c.Encoding, {"name"}, {}, {{QString::fromUtf8("Ærø ü")}});
        EXPECT_TRUE(bytes.startsWith(c.Start)) << c.Encoding.toStdString();
        // xmllint reads the declared encoding and the text back.
        QProcess p;
        p.start("xmllint", {"--xpath", "string(/DataSet/Orders/name)", path});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << c.Encoding.toStdString() << p.readAllStandardError().toStdString();
        // xmllint ends its output with a line break, hence the trim.
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString::fromUtf8("Ærø ü"))
            << c.Encoding.toStdString();
    }
}

TEST(XmlExportOptions, ItemNamesGiveRootAndRecord) {
    // A plural name is kept as the root and made singular for the record; a singular name is kept
    // as the record and made plural for the root. The ending follows the case of the name, as
    // "PERSON" to "PERSONS" shows.
    struct Case {
        QString Name, Root, Record;
    } cases[] = {
        {"Categories", "Categories", "category"}, {"Orders", "Orders", "Order"}, {"City", "Cities", "City"},
        {"PERSON", "PERSONS", "PERSON"},          {"Item", "Items", "Item"},     {"", "S", ""},
    };
    for (const Case& c : cases) {
        TXmlExportOptions o;
        o.SetItemName(c.Name);
        EXPECT_EQ(o.RootName, c.Root) << c.Name.toStdString();
        EXPECT_EQ(o.RecordName, c.Record) << c.Name.toStdString();
    }
}

TEST(XmlExportOptions, KeysRoundTrip) {
    TempDir dir;
    const QString path = dir.File("s.qlx");
    // The file starts with an empty section, so the keys are saved into an existing session file.
    testsupport::WriteBytes(path, "[Convert]\r\n");
    TXmlExportOptions a;
    a.RootName = "Root";
    a.RecordName = "Row";
    a.FieldNodeType = "Attribute";
    a.SaveToFile(path, "Convert");
    TXmlExportOptions b;
    b.LoadFromFile(path, "Convert");
    EXPECT_TRUE(a.Equals(b));
    // Changing one field shows that Equals really compares, so the match above is not empty of
    // meaning.
    b.RecordName = "Other";
    EXPECT_FALSE(a.Equals(b));
}

// CSV to XML from the command line: every value, also hostile ones, comes back
// through an independent XML reader.
TEST(XmlDestination, CommandLineOutputReadsBackInPython) {
    TempDir dir;
    const QString csv = dir.File("in.csv");
    // Record 1 carries markup, doubled CSV quotes and the CDATA end mark; record 2 a line break
    // inside quotes, which SourceMultiLine below is set for; record 3 letters outside ASCII and a
    // character beyond the 16-bit range.
    testsupport::WriteBytes(csv, QString::fromUtf8("id,first name,note\r\n"
                                                   "1,Ann,\"a<b & \"\"c\"\" ]]> 'q'\"\r\n"
                                                   "2,Bo,\"line1\r\nline2\"\r\n"
                                                   "3,Çé,\"\U0001F600 x\"\r\n")
                                     .toUtf8());
    for (const QString& nodeType : {QStringLiteral("Child Element"), QStringLiteral("Attribute")}) {
        const QString out = dir.File("out.xml");
        auto keys = e2e::CsvSessionKeys(csv, out);
        e2e::Set(keys, "DestType", "Xml");
        e2e::Set(keys, "SourceMultiLine", "-1");
        e2e::Set(keys, "FieldNodeType", nodeType);
        e2e::Set(keys, "RootName", "Rows");
        e2e::Set(keys, "RecordName", "Row");
        e2e::WriteSession(dir.File("s.qlx"), keys);
        const auto r = e2e::Quorlane({"session=" + dir.File("s.qlx"), "logfile=" + dir.File("run.log")});
        ASSERT_EQ(r.ExitCode, 0) << r.StdErr.toStdString() << e2e::Text(dir.File("run.log")).toStdString();
        ASSERT_TRUE(XmllintAccepts(out));
        // The attribute script asks for first_name because the column "first name" is mended to a
        // valid XML name. In the element script an empty element has the text None, which "or ''"
        // turns into an empty string.
        const QString script =
            nodeType == "Attribute"
                ? "import sys,json,xml.etree.ElementTree as E\n"
                  "for r in E.parse(sys.argv[1]).getroot(): "
                  "print(json.dumps([r.get('id'),r.get('first_name'),r.get('note')]))\n"
                : "import sys,json,xml.etree.ElementTree as E\n"
                  "for r in E.parse(sys.argv[1]).getroot(): print(json.dumps([c.text or '' for c in r]))\n";
        const QStringList rows = e2e::Python(script, {out}).split('\n');
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], QString::fromUtf8("[\"1\", \"Ann\", \"a<b & \\\"c\\\" ]]> 'q'\"]"));
        // CR LF comes back as written, in text as in attributes.
        EXPECT_EQ(rows[1], "[\"2\", \"Bo\", \"line1\\r\\nline2\"]");
        EXPECT_EQ(rows[2], QString::fromUtf8("[\"3\", \"\\u00c7\\u00e9\", \"\\ud83d\\ude00 x\"]"));
    }
}

// A character XML 1.0 cannot hold fails its value, naming the column and the
// character, as text, attribute or CDATA section; the record is not written
// and the file stays well-formed.
TEST(XmlWriter, CharactersXmlCannotHoldFailTheirValue) {
    const struct {
        QString Value;
        // The code as four upper-case hex digits, the way the message prints it after "U+".
        const char* Code;
    } values[] = {{QStringLiteral("a\x01"
                                  "b"),
                   "0001"},
                  {QStringLiteral("form\x0c feed"), "000C"},
                  {QString(QChar(0xFFFE)) + "x", "FFFE"},
                  {QStringLiteral("x") + QChar(0xFFFF), "FFFF"},
                  {QStringLiteral("half ") + QChar(0xD83D), "D83D"}};
    // The same five values go through each of the three ways a value can be written: escaped text,
    // attribute and CDATA section.
    const struct {
        const char* NodeType;
        TFieldType Type;
    } kinds[] = {{"Child Element", ftString}, {"Attribute", ftString}, {"Child Element", ftMemo}};
    TempDir dir;
    for (const auto& k : kinds)
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(k.NodeType) + " " + v.Code);
            TXmlWriter w;
            const QString path = dir.File("o.xml");
            w.SetFileName(path);
            w.SetEncodingName("UTF-8");
            w.SetFieldNodeType(k.NodeType);
            w.InitBySource("Orders", {"id", "note"}, {{"id", ftInteger}, {"note", k.Type}});
            w.BeforeWork();
            w.BeginRow();
            w.SetValue(0, "1");
            // Columns are counted from 0 in the message, so "column 1" is note, the second one.
            EXPECT_EQ(
                testsupport::ExceptionMessage([&] { w.SetValue(1, v.Value); }),
                QStringLiteral("The value of column 1 [note] holds the character U+%1, which XML 1.0 cannot hold.")
                    .arg(QLatin1String(v.Code)));
            // Starting a new record without Write drops the half-filled one, whose id was already
            // set. The writer must remain usable after the refusal, so record 2 is written
            // normally.
            w.BeginRow();
            w.SetValue(0, "2");
            w.SetValue(1, "fine");
            w.Write();
            w.AfterWork();
            ASSERT_TRUE(XmllintAccepts(path));
            EXPECT_FALSE(ReadBytes(path).contains(">1<")) << ReadBytes(path).toStdString();
        }
}

// From the command line such a record goes to the bad-row file as the CSV
// holds it, the log names the column and the character, the run fails, and
// ElementTree reads every other record.
TEST(XmlDestination, CharactersXmlCannotHoldSendTheirRecordToTheBadFile) {
    TempDir dir;
    const QString csv = dir.File("in.csv");
    // Quoted: unquoted, the CSV reader splits a field at a control character.
    const QString rows = QString::fromUtf8(
                             "id,note\r\n1,ok\r\n2,\"a\x01"
                             "b\"\r\n3,\"form\x0c feed\"\r\n4,") +
                         QChar(0xFFFE) + QStringLiteral("x\r\n5,fine\r\n");
    // Records 2, 3 and 4 each hold one forbidden character; 1 and 5 stand around them to show that
    // the run continues after a refusal.
    testsupport::WriteBytes(csv, rows.toUtf8());
    for (const QString& nodeType : {QStringLiteral("Child Element"), QStringLiteral("Attribute")}) {
        SCOPED_TRACE(nodeType.toStdString());
        const QString out = dir.File("out.xml");
        // Both passes use the same input name and so the same bad-row file; removing it makes sure
        // that the second pass is judged by rows it wrote itself.
        QFile::remove(dir.File("in_bad.txt"));
        auto keys = e2e::CsvSessionKeys(csv, out);
        e2e::Set(keys, "DestType", "Xml");
        e2e::Set(keys, "FieldNodeType", nodeType);
        e2e::WriteSession(dir.File("s.qlx"), keys);
        const auto r = e2e::Quorlane({"session=" + dir.File("s.qlx"), "logfile=" + dir.File("run.log")});
        // Refused records make the exit code 1 although the output file is completed and
        // well-formed.
        EXPECT_EQ(r.ExitCode, 1);
        ASSERT_TRUE(XmllintAccepts(out));
        const QString script =
            nodeType == "Attribute"
                ? "import sys,json,xml.etree.ElementTree as E\n"
                  "print(json.dumps([[r.get('id'),r.get('note')] for r in E.parse(sys.argv[1]).getroot()]))"
                : "import sys,json,xml.etree.ElementTree as E\n"
                  "print(json.dumps([[c.text for c in r] for r in E.parse(sys.argv[1]).getroot()]))";
        EXPECT_EQ(e2e::Python(script, {out}), QStringLiteral(R"([["1", "ok"], ["5", "fine"]])"));
        // The bad-row file repeats the header and then holds just the refused records in source
        // order, with the forbidden characters unchanged.
        EXPECT_EQ(e2e::CsvRecords(dir.File("in_bad.txt")),
                  (QStringList{R"(["id", "note"])", R"(["2", "a\u0001b"])", R"(["3", "form\f feed"])",
                               QStringLiteral("[\"4\", \"") + QChar(0xFFFE) + QStringLiteral("x\"]")}));
        const QString log = e2e::Text(dir.File("run.log"));
        for (const char* code : {"0001", "000C", "FFFE"})
            EXPECT_TRUE(log.contains(QStringLiteral("The value of column 1 [note] holds the character U+%1, which XML "
                                                    "1.0 cannot hold.")
                                         .arg(QLatin1String(code))))
                << code << log.toStdString();
    }
}
