// What the XML source makes of text in pieces and of references that are not
// well-formed, the same from the whole document and from the stream, checked
// against Python's ElementTree (expat).
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <gtest/gtest.h>

#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlReader.h"
#include "support/E2ESupport.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include "XmlTable.h"

namespace {

using xmltest::TTable;

TTable Read(const QString& file, const QString& dataItem, bool stream) {
    qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
    TXmlDocCache::Clear();
    TXmlReader r;
    r.InitFile(file);
    r.DataItem = dataItem;
    const TTable t = xmltest::ReadTable(r);
    qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
    return t;
}

// Python's output for the file, parsed as JSON.
QJsonArray PythonJson(const char* script, const QString& file) {
    return QJsonDocument::fromJson(e2e::Python(QLatin1String(script), {file}).toUtf8()).array();
}

// Records enough to be streamed (more than the sample of ten), one a line.
QByteArray Records(const QList<QByteArray>& values) {
    QByteArray xml = "<?xml version=\"1.0\"?>\n<root>\n";
    for (const QByteArray& v : values)
        xml += "<rec><v>" + v + "</v></rec>\n";
    return xml + "</root>\n";
}

}  // namespace

// Text split by a comment, an instruction or a CDATA section is one value:
// its pieces joined with the blanks between them, only the edges trimmed.
TEST(XmlReaderText, PiecesJoinAsElementTreeJoinsThem) {
    const struct {
        QByteArray Xml;
        const char* Value;
    } cases[] = {
        {"x<!-- c -->y", "xy"},
        {"a<![CDATA[b]]>c", "abc"},
        {"p1<?pi d?>p2", "p1p2"},
        {"<![CDATA[one]]><![CDATA[two]]>", "onetwo"},
        {"x <!-- c --> y", "x  y"},
        {"x<!-- c --> <!-- d -->y", "x y"},
        {"  lead <!-- c -->tail  ", "lead tail"},
        {"&amp;<!-- c -->&lt;<![CDATA[&amp;]]>", "&<&amp;"},
        {"<!-- c -->only after", "only after"},
        {"only before<!-- c -->", "only before"},
        {"<!-- c --> <!-- d -->", ""},
        {"plain", "plain"},
    };
    QList<QByteArray> values;
    for (const auto& c : cases)
        values << c.Xml;
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("pieces.xml"));
    testsupport::WriteBytes(file, Records(values));
    const QJsonArray peer = PythonJson(
        "import sys, json, xml.etree.ElementTree as ET\n"
        "print(json.dumps([''.join(r.find('v').itertext()).strip(' ')\n"
        "    for r in ET.parse(sys.argv[1]).getroot()]))\n",
        file);
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole document");
        const TTable t = Read(file, QStringLiteral("<root>|<rec>"), stream);
        EXPECT_EQ(t.Streamed, stream);
        EXPECT_TRUE(t.Faults.isEmpty()) << t.Faults.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(t.Rows.size(), qsizetype(std::size(cases)));
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(t.Rows[qsizetype(i)].value(0), QString::fromUtf8(cases[i].Value)) << cases[i].Xml.toStdString();
            EXPECT_EQ(peer.at(qsizetype(i)).toString(), QString::fromUtf8(cases[i].Value))
                << "ElementTree: " << cases[i].Xml.toStdString();
        }
    }
}

// A reference that is not well-formed is a fault of the source naming its
// line and column, where expat places it; the value keeps it as written and
// the other records are read.
TEST(XmlReaderText, ReferencesThatAreNotWellFormedAreFaultsNamingTheirPlace) {
    const struct {
        QByteArray Record;  // the twelfth record
        const char* Value;
        const char* Fault;
    } cases[] = {
        {"<rec><v>a &nope; b</v></rec>", "a &nope; b", "undefined entity \"&nope;\""},
        {"<rec><v>x&#1;y</v></rec>", "x&#1;y", "character reference \"&#1;\" to a character XML does not allow"},
        {"<rec><v>&#xD800;</v></rec>", "&#xD800;",
         "character reference \"&#xD800;\" to a character XML does not allow"},
        {"<rec><v>&#x110000;</v></rec>", "&#x110000;",
         "character reference \"&#x110000;\" to a character XML does not allow"},
        {"<rec><v>AT&T;</v></rec>", "AT&T;", "undefined entity \"&T;\""},
        {"<rec><v>\n\n  two lines &nope; down</v></rec>", "two lines &nope; down", "undefined entity \"&nope;\""},
        {"<rec><v>caf\xC3\xA9 \xE2\x82\xAC &nope;</v></rec>", "caf\xC3\xA9 \xE2\x82\xAC &nope;",
         "undefined entity \"&nope;\""},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Record.toStdString());
        QByteArray xml = "<?xml version=\"1.0\"?>\n<root>\n";
        for (int i = 0; i < 11; ++i)
            xml += "<rec><v>" + QByteArray::number(i) + " &amp; &#233;</v></rec>\n";
        xml += "  " + c.Record + "\n<rec><v>after</v></rec>\n</root>\n";
        const QString file = dir.File(QStringLiteral("refs.xml"));
        testsupport::WriteBytes(file, xml);
        const QJsonArray place = PythonJson(
            "import sys, json, xml.etree.ElementTree as ET\n"
            "try:\n"
            "    ET.parse(sys.argv[1]); print('[]')\n"
            "except ET.ParseError as e:\n"
            "    print(json.dumps(list(e.position)))\n",
            file);
        ASSERT_EQ(place.size(), 2) << "ElementTree read the file";
        const QString where =
            QStringLiteral(" at line %1, column %2 (pos ").arg(place.at(0).toInt()).arg(place.at(1).toInt() + 1);
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(stream ? "stream" : "whole document");
            const TTable t = Read(file, QStringLiteral("<root>|<rec>"), stream);
            ASSERT_EQ(t.Rows.size(), 13);
            EXPECT_EQ(t.Rows[0].value(0), QString::fromUtf8("0 & \xC3\xA9"));
            EXPECT_EQ(t.Rows[11].value(0), QString::fromUtf8(c.Value));
            EXPECT_EQ(t.Rows[12].value(0), QStringLiteral("after"));
            ASSERT_EQ(t.Faults.size(), 1);
            const QString fault = t.Faults.first();
            EXPECT_TRUE(fault.startsWith(QStringLiteral("File \"") + file + QStringLiteral("\": ") +
                                         QString::fromUtf8(c.Fault) + where))
                << fault.toStdString();
        }
    }
}

// References in attribute values, and entities the document type declares,
// internal or external: only those declared nowhere are faults. A "&" that
// starts no reference is text, as real files have it.
TEST(XmlReaderText, DeclaredEntitiesAndAttributeReferences) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("attrs.xml"));
    QByteArray xml = "<!DOCTYPE root [<!ENTITY in 'inner'><!ENTITY out SYSTEM 'x.txt'>]>\n<root>\n";
    for (int i = 0; i < 10; ++i)
        xml += "<rec a=\"&in; " + QByteArray::number(i) + "\"><v>&in;</v></rec>\n";
    xml += "<rec a=\"AT&T & Co\"><v>a & b; c &</v></rec>\n";
    xml += "<rec a='&out;'><v>&out;</v></rec>\n<rec a=\"1 &bad; 2\"><v>&in;</v></rec>\n</root>\n";
    testsupport::WriteBytes(file, xml);
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole document");
        const TTable t = Read(file, QStringLiteral("<root>|<rec>"), stream);
        EXPECT_EQ(t.Columns, (QStringList{"a", "v"}));
        ASSERT_EQ(t.Rows.size(), 13);
        EXPECT_EQ(t.Rows[0], (QStringList{"inner 0", "inner"}));
        EXPECT_EQ(t.Rows[10], (QStringList{"AT&T & Co", "a & b; c &"}));
        EXPECT_EQ(t.Rows[11], (QStringList{"&out;", "&out;"}));
        EXPECT_EQ(t.Rows[12], (QStringList{"1 &bad; 2", "inner"}));
        EXPECT_EQ(t.Faults,
                  (QStringList{QStringLiteral("File \"") + file +
                               QStringLiteral("\": undefined entity \"&bad;\" at line 15, column 11 (pos 501)")}));
    }
}

// A reference met before the document type (here in the XML declaration)
// is a fault of its own; the entities the document type declares after it
// are still known to the records.
TEST(XmlReaderText, ReferenceBeforeTheDocumentTypeKeepsItsEntitiesKnown) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("early.xml"));
    QByteArray xml = "<?xml version=\"1.0\" standalone=\"&early;\"?>\n<!DOCTYPE root [<!ENTITY in 'inner'>]>\n<root>\n";
    for (int i = 0; i < 12; ++i)
        xml += "<rec><v>&in; " + QByteArray::number(i) + "</v></rec>\n";
    testsupport::WriteBytes(file, xml + "</root>\n");
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole document");
        const TTable t = Read(file, QStringLiteral("<root>|<rec>"), stream);
        ASSERT_EQ(t.Rows.size(), 12);
        EXPECT_EQ(t.Rows[11], (QStringList{"inner 11"}));
        ASSERT_EQ(t.Faults.size(), 1) << t.Faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(t.Faults.first().contains(QStringLiteral("undefined entity \"&early;\" at line 1")))
            << t.Faults.first().toStdString();
    }
}
