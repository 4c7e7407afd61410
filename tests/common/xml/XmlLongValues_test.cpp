// Values longer than the parser's chunks and pieces, and than the size from
// which the string table keeps a decoded text in its UTF-16 form alone: read
// as Python's ElementTree reads them, and as the short path gives them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>

#include "XmlTestSupport.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "support/TestSupport.h"

namespace {

// About size bytes of the unit repeated; units of odd length put the 64 KiB
// chunk edges and the 1 MiB piece edges inside characters and references.
std::string RepeatedTo(const std::string& unit, size_t size) {
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    return text;
}

constexpr size_t kLong = 1'300'000;

// Records whose attribute a and element text hold long values: plain text of
// 2-, 3- and 4-byte characters, references, CDATA, line breaks, blanks at the
// edges, a leading U+FEFF; a long comment before them.
std::string LongValuesDocument() {
    const std::string plain =
        RepeatedTo("caf\xC3\xA9 5\xE2\x82\xAC \xF0\x9F\x98\x80 na\xC3\xAFve \xEF\xB7\x90 ok;", kLong);
    const std::string refs = RepeatedTo("a &amp; b &lt;c&gt; &#233;&#x1F600; \xC3\xA9 &quot;q&quot; ", kLong);
    const std::string cdata = RepeatedTo("x ]] & <y> \xE2\x82\xAC ] &amp;;", kLong);
    const std::string lines = RepeatedTo("line \xC3\xA9\r\nnext\n\t", kLong);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- ";
    text += RepeatedTo("comment - \xC3\xA9 -> ", kLong) + " -->\n<rs>\n";
    text += "<r a=\"" + plain + "\">" + plain + "</r>\n";
    text += "<r a=\"" + refs + "\">" + refs + "</r>\n";
    text += "<r a=\"s\"><![CDATA[" + cdata + "]]></r>\n";
    text += "<r a=\"&#9;" + plain + "\">  " + lines + "  </r>\n";
    text += "<r a=\"\xEF\xBB\xBF" + plain + "\">\xEF\xBB\xBF" + plain + "</r>\n";
    text += "<r a=\"" + plain + "x\">\n  " + plain + "x\n</r>\n";
    return text + "</rs>\n";
}

// Each record's attribute a and text as ElementTree reads them, the text
// trimmed of characters below 33, as element values are given.
QJsonArray PythonValues(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                 QStringLiteral("import sys, json, xml.etree.ElementTree as ET\n"
                                                                "blanks = ''.join(map(chr, range(33)))\n"
                                                                "out = [[r.get('a'), (r.text or '').strip(blanks)]\n"
                                                                "       for r in ET.parse(sys.argv[1]).getroot()]\n"
                                                                "sys.stdout.write(json.dumps(out))\n"),
                                                 file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 could not read " << file.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

}  // namespace

TEST(XmlLongValues, ReadAsElementTreeReadsThemAndAsTheShortPathGivesThem) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("long.xml"));
    const std::string text = LongValuesDocument();
    testsupport::WriteBytes(file, QByteArray::fromStdString(text));
    const QJsonArray expected = PythonValues(file);
    ASSERT_EQ(expected.size(), 6);

    TXmlDocument wide(nullptr, false, false);
    wide.LoadFromFile(file);
    TXmlDocument narrow(nullptr, false, false);
    narrow.LoadFromFile(file);
    ASSERT_TRUE(wide.Faults().empty()) << wide.Faults().front();
    ASSERT_NE(wide.Root(), nullptr);
    ASSERT_EQ(wide.Root()->GetContainerCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        TXmlNode* record = wide.Root()->GetContainers(i);
        TXmlNode* other = narrow.Root()->GetContainers(i);
        TXmlNode* attribute = record->GetAttributes(0);
        // The short path: the UTF-8 value, decoded.
        const QString shortAttribute = Utf8ToWideString(other->GetAttributes(0)->GetValue());
        const QString shortText = Utf8ToWideString(other->GetValue());
        EXPECT_EQ(shortAttribute, expected[i][0].toString());
        EXPECT_EQ(shortText, expected[i][1].toString());
        // Twice: the second from the form the table kept.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_TRUE(attribute->GetValueUnicode() == shortAttribute) << "attribute, pass " << pass;
            EXPECT_TRUE(record->GetValueUnicode() == shortText) << "text, pass " << pass;
        }
        // The UTF-8 text is made again, byte for byte.
        EXPECT_TRUE(attribute->GetValue() == other->GetAttributes(0)->GetValue());
        EXPECT_TRUE(record->GetValue() == other->GetValue());
        std::string scratch;
        EXPECT_TRUE(record->ValueUtf8(scratch) == std::string_view(other->GetValue()));
    }
    // Written back, the decoded document gives the same bytes as the other.
    EXPECT_TRUE(wide.WriteToUtf8String() == narrow.WriteToUtf8String());
    // The texts kept as UTF-16 take part in the sorted list with their bytes.
    const TxdStringList& sorted = wide.StringTable().Sorted();
    ASSERT_EQ(sorted.Count(), wide.StringTable().Count());
    for (int i = 1; i < sorted.Count(); ++i)
        EXPECT_LE(sorted.GetItems(i - 1)->CompareTo(*sorted.GetItems(i)), 0);
}

// Line and column of a fault after long texts with line breaks count every
// line the parser passed, in pieces or not.
TEST(XmlLongValues, FaultsAfterLongTextsNameTheirLine) {
    std::string text = LongValuesDocument();
    text.replace(text.rfind("</rs>"), 5, "</rx>");
    const int64_t line = 1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(text.rfind("</rx>")), '\n');
    const auto doc = xmltest::Parse(text);
    ASSERT_FALSE(doc->Faults().empty());
    EXPECT_NE(doc->Faults().front().find("mismatch"), std::string::npos) << doc->Faults().front();
    EXPECT_EQ(doc->FirstFaultLine(), line);
    EXPECT_EQ(doc->FirstFaultColumn(), 6);
}

// Texts the decoding would change, or that are not the value as they stand,
// keep their bytes: a noncharacter, a leading U+FEFF, references, blanks.
TEST(XmlLongValues, LongTextsOutsideTheDecodedFormKeepTheirBytes) {
    const std::string unit = "\xEF\xBF\xBF \xEF\xBF\xBE z\xC3\xA9;";
    const std::string body = RepeatedTo(unit, kLong);
    const std::string doc = "<r a=\"" + body + "\" b=\"\xEF\xBB\xBF" + body + "\" c=\"&amp;" + body + "\">" + body +
                            "<e> " + body + " </e></r>";
    const auto wide = xmltest::Parse(doc);
    const auto narrow = xmltest::Parse(doc);
    TXmlNode* r = wide->Root();
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string bytes = narrow->Root()->GetAttributes(i)->GetValue();
        EXPECT_TRUE(r->GetAttributes(i)->GetValueUnicode() == Utf8ToWideString(bytes));
        EXPECT_TRUE(r->GetAttributes(i)->GetValue() == bytes);
    }
    EXPECT_TRUE(r->GetValueUnicode() == Utf8ToWideString(body));
    EXPECT_TRUE(r->GetValue() == body);
    TXmlNode* e = xmltest::Child(r, 0);
    EXPECT_TRUE(e->GetValueUnicode() == Utf8ToWideString(body));
    EXPECT_TRUE(wide->WriteToUtf8String() == narrow->WriteToUtf8String());
    // The same text interned again is found or added, and reads the same.
    const int32_t id = wide->StringTable().Intern(body);
    EXPECT_TRUE(wide->StringTable().StringRef(id) == body);
}
