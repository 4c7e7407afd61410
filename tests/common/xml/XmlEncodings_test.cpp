// Files in every supported encoding read to the same text: the bytes are made
// by Python's codecs, an independent encoder.
#include <QProcess>
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "common/src/xml/UxdStreams.h"
#include "support/TestSupport.h"

namespace {

// The text encoded by python3 in the codec, optionally with a mark first.
std::string Encode(const QString& text, const QString& codec, const QByteArray& mark = QByteArray()) {
    QProcess p;
    // The script comes with -c, so the codec name is sys.argv[1].
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode(sys.argv[1]))"),
             codec});
    p.write(text.toUtf8());
    // Python's read() returns at end of input, so without this close the process would wait until
    // the timeout below.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 could not encode in " << codec.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        // ADD_FAILURE marks the test as failed but does not return. The ASSERT macros can't be
        // used here because they need a void function.
        return {};
    }
    // The mark is joined on as raw bytes after the encoding, so it must already be in the byte
    // order of the codec. The conversion goes by size, so the zero bytes of UTF-16 survive.
    return (mark + p.readAllStandardOutput()).toStdString();
}

// An empty declared name leaves out the whole XML declaration. Each copy holds the value twice, as
// attribute and as element text, so the value must not contain markup characters.
QString Document(const QString& declared, const QString& value, int copies = 1) {
    QString text =
        declared.isEmpty() ? QString() : QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n").arg(declared);
    text += QStringLiteral("<r>\r\n");
    for (int i = 0; i < copies; ++i)
        text += QStringLiteral("  <v a=\"%1\">%1</v>\r\n").arg(value);
    return text + QStringLiteral("</r>\r\n");
}

// A failed ASSERT leaves just this function; the caller goes on with its own checks and the next
// case.
void ExpectValues(TXmlDocument& doc, const QString& value, int copies, const char* label) {
    ASSERT_NE(doc.Root(), nullptr) << label;
    ASSERT_EQ(doc.Root()->GetContainerCount(), copies) << label;
    int i = 0;
    // Nodes of other kinds may stand between the elements, so i advances for elements alone and
    // matches the copy number in the messages.
    for (TXmlNode* n : static_cast<TxdElement*>(doc.Root())->Nodes().Items()) {
        if (n->GetKind() != nkElement)
            continue;
        ASSERT_EQ(n->GetValueUnicode(), value) << label << " element " << i;
        ASSERT_EQ(n->GetAttributes(0)->GetValueUnicode(), value) << label << " attribute " << i;
        ++i;
    }
    // The streamed message is evaluated on failure only, so front() is not called on an empty
    // list.
    EXPECT_TRUE(doc.Faults().empty()) << label << ": " << doc.Faults().front();
}

}  // namespace

TEST(XmlEncodings, EveryEncodingReadsTheSameText) {
    // Each text fits the encodings it is paired with. The first stays within ISO-8859-1, and the
    // second needs windows-1252 for the euro sign, dash and curly quotes. The third mixes
    // full-width with half-width katakana, which take one byte in Shift_JIS but two in EUC-JP. The
    // last has characters that need four bytes in UTF-8 and a surrogate pair in UTF-16.
    const QString latin = QStringLiteral("Gr\u00FC\u00DFe \u00E0 \u00E9t\u00E9");
    const QString western = QStringLiteral("\u20AC 5 \u2013 na\u00EFve \u201Cquoted\u201D");
    const QString japanese = QStringLiteral("\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8\uFF8A\uFF9D\u30AB\u30AF");
    const QString astral = QStringLiteral("emoji \U0001F600 and \U00010348");
    struct Case {
        const char* Label;
        QString Declared;
        QString Value;
        QString Codec;
        // Given by hand because the codecs used here write no mark themselves. Where mark and
        // declaration disagree, the mark decides: read as ISO-8859-1, the UTF-8 bytes of U+00FC
        // would give two characters.
        QByteArray Mark;
        // What the document must report after loading. The single-byte and the Japanese encodings
        // all share xeAnsi, so this field doesn't tell them apart.
        TxdEncoding Encoding;
    } cases[] = {
        {"utf-8 without declaration", QString(), astral, QStringLiteral("utf-8"), {}, xeUtf8},
        {"utf-8 declared", QStringLiteral("UTF-8"), astral, QStringLiteral("utf-8"), {}, xeUtf8},
        {"utf-8 mark wins over declaration", QStringLiteral("ISO-8859-1"), latin, QStringLiteral("utf-8"),
         QByteArray("\xEF\xBB\xBF"), xeUtf8},
        {"utf-16le with mark", QStringLiteral("UTF-16"), astral, QStringLiteral("utf-16-le"), QByteArray("\xFF\xFE"),
         xeUtf16},
        {"utf-16be with mark", QStringLiteral("UTF-16"), astral, QStringLiteral("utf-16-be"), QByteArray("\xFE\xFF"),
         xeUnicodeFFFE},
        {"utf-16le pattern", QStringLiteral("UTF-16"), japanese, QStringLiteral("utf-16-le"), {}, xeUtf16},
        {"utf-16be pattern", QStringLiteral("UTF-16"), japanese, QStringLiteral("utf-16-be"), {}, xeUnicodeFFFE},
        {"iso-8859-1", QStringLiteral("ISO-8859-1"), latin, QStringLiteral("latin-1"), {}, xeAnsi},
        {"windows-1252", QStringLiteral("windows-1252"), western, QStringLiteral("cp1252"), {}, xeAnsi},
        {"shift_jis", QStringLiteral("Shift_JIS"), japanese, QStringLiteral("shift_jis"), {}, xeAnsi},
        {"euc-jp", QStringLiteral("EUC-JP"), japanese, QStringLiteral("euc_jp"), {}, xeAnsi},
    };
    for (const Case& c : cases) {
        // Enough copies that chunk edges fall inside multibyte characters.
        for (int copies : {1, 3000}) {
            const std::string bytes = Encode(Document(c.Declared, c.Value, copies), c.Codec, c.Mark);
            auto doc = xmltest::Parse(bytes);
            ExpectValues(*doc, c.Value, copies, c.Label);
            EXPECT_EQ(doc->Encoding, c.Encoding) << c.Label;
        }
    }
}

TEST(XmlEncodings, CodePagesOfDeclaredNames) {
    auto doc = xmltest::Parse(
        Encode(Document(QStringLiteral("iso-8859-1"), QStringLiteral("\u00E9")), QStringLiteral("latin-1")));
    EXPECT_EQ(doc->CodePage, 28591);
    // The second argument is the result for an unknown name, as the last line shows with 65001.
    // Passing 0 here proves that the number comes from the name.
    EXPECT_EQ(CodePageFromEncodingName("ISO-2022-JP", 0), 50220);
    EXPECT_EQ(CodePageFromEncodingName("euc-jp", 0), 20932);
    EXPECT_EQ(CodePageFromEncodingName("nonsense", 65001), 65001);
}

// A file without mark or declaration is read as UTF-8 with a warning that
// says so; that is no fault of the file.
TEST(XmlEncodings, NoMarkNorDeclarationWarnsAndReadsUtf8) {
    for (const std::string text :
         {std::string("<r>\xC3\xA9</r>"), std::string("<?xml version=\"1.0\"?><r>\xC3\xA9</r>")}) {
        SCOPED_TRACE(text);
        // Built by hand instead of through xmltest::Parse, so that the message handler is in place
        // before the text is read.
        TXmlDocument doc(nullptr, false, false);
        std::vector<std::pair<TxdDebugLevel, std::string>> messages;
        doc.OnDebugMessage = [&](TObject*, TxdDebugLevel level, const std::string& message) {
            messages.emplace_back(level, message);
        };
        doc.ReadFromString(text);
        ASSERT_NE(doc.Root(), nullptr);
        EXPECT_EQ(doc.Root()->GetValueUnicode(), QStringLiteral("\u00e9"));
        // The second text starts with "<?", a declaration that names no encoding. It is read as
        // UTF-8 too, but without the warning; the first must warn exactly once.
        const bool declared = text[1] == '?';
        const std::pair<TxdDebugLevel, std::string> warning{dlWarn, "unknown encoding"};
        EXPECT_EQ(std::count(messages.begin(), messages.end(), warning), declared ? 0 : 1);
        EXPECT_TRUE(doc.Faults().empty());
    }
}

// An unknown name makes the load throw, unlike the UTF-32 case below, which returns a document
// with a fault.
TEST(XmlEncodings, UnknownDeclaredEncodingIsAClearError) {
    EXPECT_EQ(testsupport::ExceptionMessage(
                  [] { xmltest::Parse("<?xml version='1.0' encoding='x-no-such-charset'?><r>\xE9</r>"); }),
              "unsupported encoding (x-no-such-charset)");
}

TEST(XmlEncodings, Utf32StaysEmptyWithAReason) {
    // The first two bytes equal the UTF-16 little-endian mark, and the two zero bytes after them
    // make it UTF-32. The length 20 is five units of four bytes and keeps the zeros in the string.
    auto doc = xmltest::Parse(std::string("\xFF\xFE\x00\x00<\x00\x00\x00r\x00\x00\x00/\x00\x00\x00>\x00\x00\x00", 20));
    EXPECT_EQ(doc->Root(), nullptr);
    ASSERT_FALSE(doc->Faults().empty());
    EXPECT_EQ(doc->Faults().front(), "unsupported encoding (utf-32)");
}

// An element left open still becomes the root, empty input gives no nodes, and bare text gives one
// root node although there is no element.
TEST(XmlEncodings, TinyFilesParse) {
    EXPECT_EQ(xmltest::Parse("<a/>")->Root()->GetName(), "a");
    EXPECT_EQ(xmltest::Parse("<a>")->Root()->GetName(), "a");
    EXPECT_EQ(xmltest::Parse("")->RootNodeList().Count(), 0);
    EXPECT_EQ(xmltest::Parse("x")->RootNodeList().Count(), 1);
}

TEST(XmlEncodings, BrokenBytesAreReportedNotFatal) {
    // 0x82 starts a two-byte character in Shift_JIS, but the "<" after it cannot be its second
    // byte. The root must survive with a fault recorded.
    auto doc = xmltest::Parse("<?xml version='1.0' encoding='Shift_JIS'?><r>\x82</r>");
    ASSERT_NE(doc->Root(), nullptr);
    EXPECT_FALSE(doc->Faults().empty());
    // Eleven bytes are the mark, four whole UTF-16 units and half of a fifth; the leftover byte
    // must not cost the root.
    auto odd = xmltest::Parse(std::string("\xFF\xFE<\x00r\x00/\x00>\x00\x00", 11));
    ASSERT_NE(odd->Root(), nullptr);
    EXPECT_EQ(odd->Root()->GetName(), "r");
}

// Bytes that are not UTF-8 in a UTF-8 document each read as U+FFFD, and one
// fault names how many there were and the file offset of the first, also
// when a sequence is cut by a chunk edge or the end of the file.
TEST(XmlEncodings, InvalidUtf8IsReportedWithItsOffset) {
    // The value is given without its leading blanks, so the expected values below list just what
    // follows the padding. With "<r>" and an "x" around it, the stray byte of that case lies at 3
    // + 70000 + 1 = 70004.
    const std::string pad(70000, ' ');  // beyond the first chunk
    // After the three bytes of "<r>" the run of letters ends at offset 65534, so \xC3 is the last
    // byte before the edge at 65536 and \xA9 the first after it.
    const std::string cutWhole = std::string(65532, 'a') + "\xC3\xA9\xF0\x9F\x98\x80";
    // Here the input has \xE2\x82 at offsets 65534 and 65535 and the X just past the edge. The
    // sequence can no longer be completed, so its two bytes give two U+FFFD, and the whole euro
    // sign after the X must still read correctly.
    const std::string cutStray = std::string(65531, 'a') + "\xEF\xBF\xBD\xEF\xBF\xBDX\xE2\x82\xAC";
    const struct {
        std::string Text;
        const char* Value;  // of the root, as UTF-8
        const char* Fault;  // empty when the text is UTF-8
    } cases[] = {
        {"<r>a\xFF"
         "b</r>",
         "a\xEF\xBF\xBD"
         "b",
         "1 bytes are not UTF-8, the first at byte offset 4;"},
        {"\xEF\xBB\xBF<r>\xC3\xA9\xC3</r>", "\xC3\xA9\xEF\xBF\xBD",
         "1 bytes are not UTF-8, the first at byte offset 8;"},
        {"<r>\xC0\xAF\xED\xA0\x80</r>", "",
         "5 bytes are not UTF-8, the first at byte offset 3;"},  // overlong, surrogate
        {"<r>" + pad + "\xE2\x82\xAC\xF0\x9F\x98\x80</r>", "\xE2\x82\xAC\xF0\x9F\x98\x80", ""},
        {"<r>" + pad + "x\x80</r>", "x\xEF\xBF\xBD", "1 bytes are not UTF-8, the first at byte offset 70004;"},
        {"<r/>\xE2\x82", nullptr, "2 bytes are not UTF-8, the first at byte offset 4;"},
        {"<?xml version='1.0' encoding='windows-1252'?><r>\xFF</r>", "\xC3\xBF", ""},
        // Sequences cut by the chunk edge at byte 65536, whole or followed by a stray byte.
        {"<r>" + cutWhole + "</r>", cutWhole.c_str(), ""},
        {"<r>" + std::string(65531, 'a') + "\xE2\x82" + "X\xE2\x82\xAC</r>", cutStray.c_str(),
         "2 bytes are not UTF-8, the first at byte offset 65534;"},
    };
    for (const auto& c : cases) {
        auto doc = xmltest::Parse(c.Text);
        ASSERT_NE(doc->Root(), nullptr) << c.Fault;
        // A null or empty Value skips the comparison: the overlong and surrogate case checks its
        // fault alone, and in the case with bad bytes after the root the root has no text.
        if (c.Value && *c.Value) {
            EXPECT_EQ(doc->Root()->GetValue(), std::string(c.Value)) << c.Fault;
        }
        // The faults are joined because the expected one need not be the first or the only one. An
        // empty Fault is stricter and allows no fault of any kind.
        std::string faults;
        for (const std::string& f : doc->Faults())
            faults += f + "\n";
        if (*c.Fault)
            EXPECT_NE(faults.find(c.Fault), std::string::npos) << faults;
        else
            EXPECT_EQ(faults, "");
    }
}

TEST(XmlEncodings, SavesInTheDocumentEncoding) {
    auto doc = xmltest::Parse("<r>\xC3\xA9</r>");
    doc->Encoding = xeUtf16;
    TxdStringStream utf16;
    doc->SaveToStream(utf16);
    // Two bytes of mark and eight units of two bytes make 18. The zeros require the explicit
    // length.
    EXPECT_EQ(utf16.DataString(), std::string("\xFF\xFE<\x00r\x00>\x00\xE9\x00<\x00/\x00r\x00>\x00", 18));
    // This call gives UTF-8 whatever Encoding is set to.
    EXPECT_EQ(doc->WriteToUtf8String(), "<r>\xC3\xA9</r>");
    doc->Encoding = xeUtf8;
    TxdStringStream utf8;
    doc->SaveToStream(utf8);
    // Unlike the UTF-16 save, this one writes no mark.
    EXPECT_EQ(utf8.DataString(), "<r>\xC3\xA9</r>");
    doc->Encoding = xeAnsi;
    doc->CodePage = 1252;
    // Code page 1252 has the euro sign, as byte 0x80, but not U+65E5. The save still completes,
    // with "?" in place of the second character, and the loss shows up in Faults().
    doc->Root()->SetValue("\xE2\x82\xAC \xE6\x97\xA5");
    TxdStringStream ansi;
    doc->SaveToStream(ansi);
    EXPECT_EQ(ansi.DataString(), "<r>\x80 ?</r>");
    EXPECT_FALSE(doc->Faults().empty());
}
