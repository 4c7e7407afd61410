// The steps of a load as a document reaches them: the URL load, line ends
// across chunk edges, declared code pages, entity lookup, folded openings,
// root-level text, and the fixed number format of typed values.
#include <QLocale>
#include <QUrl>
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "support/TestSupport.h"

using xmltest::Parse;

TEST(XmlReadingSteps, LoadFromUrlReadsLocalFilesAndRefusesOthers) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("u.xml"));
    const QByteArray bytes = "<?xml version=\"1.0\"?>\r\n<r><v>1</v></r>";
    testsupport::WriteBytes(file, bytes);
    TXmlDocument doc(nullptr, false, false);
    EXPECT_EQ(doc.LoadFromURL(QUrl::fromLocalFile(file).toString()), bytes.size());
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Root()->GetContainers(0)->GetValue(), "1");

    TXmlDocument web(nullptr, false, false);
    EXPECT_EQ(web.LoadFromURL(QStringLiteral("http://example.invalid/a.xml")), 0);
    EXPECT_EQ(web.Root(), nullptr);
    ASSERT_FALSE(web.Faults().empty());
    EXPECT_EQ(web.Faults().front(), "Cannot open URL http://example.invalid/a.xml");
}

// Each case is parsed from its bytes; the root's value, read with the line
// ends as read, must be the expected UTF-8 text.
TEST(XmlReadingSteps, ValuesThroughEachConversionStep) {
    const std::string pad(65536 - 3 - 1, 'x');  // the CR ends the first chunk
    struct TCase {
        const char* Label;
        std::string Bytes;
        std::string Value;
        int CodePage;
    };
    const std::string utf16le("\xFF\xFE<\0r\0>\0\xE9\0\r\0\n\0\x3D\xD8\x00\xDE<\0/\0r\0>\0", 26);
    const std::string utf16be("\xFE\xFF\0<\0r\0>\0\xE9\0\r\0\n\0z\0<\0/\0r\0>", 24);
    const TCase cases[] = {
        {"CR LF across the chunk edge", "<r>" + pad + "\r\ny</r>", pad + "\ny", 0},
        {"UTF-16 little-endian with a surrogate pair", utf16le, "\xC3\xA9\n\xF0\x9F\x98\x80", 0},
        {"UTF-16 big-endian", utf16be, "\xC3\xA9\nz", 0},
        {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9\r\nb</r>", "caf\xC3\xA9\nb",
         28591},
        {"declared windows-1252", "<?xml version='1.0' encoding='windows-1252'?><r>\x80</r>", "\xE2\x82\xAC", 1252},
        {"entity of the document type", "<!DOCTYPE r [<!ENTITY e \"v&amp;w\">]><r>[&e;]</r>", "[v&w]", 0},
        {"CDATA opening in lower case", "<r><![cdata[<b>]]></r>", "<b>", 0},
    };
    for (const TCase& c : cases) {
        auto doc = std::make_unique<TXmlDocument>(nullptr, false, false);
        doc->KeepLineEnds = true;
        doc->ReadFromString(c.Bytes);
        ASSERT_NE(doc->Root(), nullptr) << c.Label;
        EXPECT_EQ(doc->Root()->GetValue(), c.Value) << c.Label;
        EXPECT_EQ(doc->CodePage, c.CodePage) << c.Label;
        std::string faults;  // a file without mark or declaration is UTF-8 by assumption, not by fault
        for (const std::string& f : doc->Faults())
            if (f != "unknown encoding")
                faults += f + "\n";
        EXPECT_EQ(faults, "") << c.Label;
    }
}

// Text at root level is kept escaped and reads back as written.
TEST(XmlReadingSteps, RootLevelTextIsStoredEscaped) {
    auto doc = Parse("t > u's \"q\"<r/>");
    const auto* text = dynamic_cast<const TxdCharData*>(doc->RootNodeList().GetItems(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetRawValue(), "t &gt; u&apos;s &quot;q&quot;");
    EXPECT_EQ(text->GetValue(), "t > u's \"q\"");
    EXPECT_EQ(EscapeText("a<b & c"), "a&lt;b &amp; c");
    EXPECT_EQ(EscapeText("plain"), "plain");
}

TEST(XmlReadingSteps, TypedFloatsDoNotFollowTheUsersLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto doc = Parse("<r f=\"2.25\">1.5</r>");
    const double value = doc->Root()->GetValueAsFloat();
    const double attribute = doc->Root()->AttributeAsFloatDef("f", 0);
    QLocale::setDefault(before);
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(attribute, 2.25);
    EXPECT_EQ(XmlFormatSettings().decimalPoint(), QStringLiteral("."));
}
