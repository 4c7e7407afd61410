/*
 * Checks how a JSON file's layout is recognised and which reader then serves it. CreateForFile
 * yields one of three reader classes, told apart here by ClassName, and the tests compare the
 * first value, the records and the errors it gives. The detector's two questions, one object per
 * line and objects over several lines, are also put directly, on texts written to a temporary
 * directory. Other inputs are named fixtures reached through Data, so changing a fixture can shift
 * the counts, line numbers and offsets expected here.
 */
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "common/src/json/qlJSON.h"
#include "formats/json/JsonTestHelpers.h"
#include "formats/json/UJsonFormatDetector.h"
#include "formats/json/UJsonNodeCache.h"
#include "formats/json/UJsonObjectReader.h"
#include "formats/json/UJsonUtil.h"
#include "support/TestSupport.h"

namespace {

using jsontest::Data;

// One fixture with the reader class and first value expected for it. The value is compared as
// text, so member order and spacing count too.
struct TLayoutCase {
    const char* File;
    const char* ReaderClass;
    const char* FirstValue;  // compact JSON of FirstValue
};

// What FirstValue holds depends on the reader: the line-based ones give their first object, while
// the whole-document one may give an entire array, as root_array.json does with both its records
// in one value.
const TLayoutCase kLayouts[] = {
    {"one_object_per_line.jsonl", "TOneLineJsonObjectReader", "{\"id\":1,\"name\":\"Ann\"}"},
    {"two_object_lines.jsonl", "TOneLineJsonObjectReader", "{\"a\":1}"},
    {"blank_line_among_objects.jsonl", "TOneLineJsonObjectReader", "{\"a\":1}"},
    {"single_object_line.json", "TWholeJsonObjectReader", "{\"a\":1}"},
    {"objects_over_lines.json", "TMultipleLineJsonObjectReader", "{\"id\":1,\"address\":{\"city\":\"Oslo\"}}"},
    {"root_array.json", "TWholeJsonObjectReader", "[{\"a\":1,\"b\":{\"c\":2}},{\"a\":3}]"},
    {"data_wrapper.json", "TWholeJsonObjectReader", "[{\"x\":1},{\"x\":2}]"},
    {"hash_header_document.json", "TWholeJsonObjectReader", "[{\"x\":1},{\"x\":2},{\"x\":3}]"},
    {"object_around_array.json", "TWholeJsonObjectReader", "[1,2]"},
    {"text_before_brace.json", "TWholeJsonObjectReader", "{\"x\":1}"},
};

TEST(JsonLayout, EachFixtureGetsItsReaderAndFirstValue) {
    for (const TLayoutCase& c : kLayouts) {
        const auto reader = TJsonObjectReader::CreateForFile(Data(c.File));
        EXPECT_EQ(reader->ClassName(), QLatin1String(c.ReaderClass)) << c.File;
        EXPECT_EQ(TqlJSONValue::ToString(reader->FirstValue()), QString::fromUtf8(c.FirstValue)) << c.File;
    }
}

TEST(JsonLayout, OneLineReaderSkipsCommentsAndBlankLinesAndEndsExactly) {
    const auto reader = TJsonObjectReader::CreateForFile(Data("one_object_per_line.jsonl"));
    // An upper bound, not the number of records: 9 is reported here, while the loop below reads
    // only 6 objects, because skipped lines are counted too.
    EXPECT_EQ(reader->ObjectCount(), 10 - 1);  // lines less the leading comment line
    reader->Restart();
    QStringList texts;
    QList<qint64> lines;
    while (reader->HasMore()) {
        reader->ReadNextObject();
        texts << reader->CurrentText();
        lines << reader->GetLineNumber();
    }
    EXPECT_EQ(texts.size(), 6);
    EXPECT_EQ(texts.first(), QStringLiteral("{\"id\":1,\"name\":\"Ann\"}"));
    EXPECT_EQ(lines, (QList<qint64>{2, 4, 6, 7, 8, 9}));
    reader->MoveTo(3);
    EXPECT_EQ(reader->CurrentText(), QStringLiteral("{\"id\":3,\"Name\":\"Cy\",\"zip\":\"0150\"}"));
    // Position 0 lies before the first record, so there is no current text, and the text of the
    // earlier move must not linger.
    reader->MoveTo(0);
    EXPECT_TRUE(reader->CurrentText().isEmpty());
}

TEST(JsonLayout, MultiLineReaderKeepsNestedClosingLinesInTheirObject) {
    const auto reader = TJsonObjectReader::CreateForFile(Data("objects_over_lines.json"));
    EXPECT_TRUE(reader->CountEstimated());
    // Integer division makes this 2, yet three objects are read below. The estimate can fall
    // short, so loops must go by HasMore and not by this count.
    EXPECT_EQ(reader->ObjectCount(), 16 / 6);
    reader->Restart();
    QStringList objects;
    while (reader->HasMore()) {
        reader->ReadNextObject();
        // Parsing and writing the text again drops its line breaks and indentation, so the
        // comparison is of content only. It also proves each piece is complete JSON: an object cut
        // at the inner closing brace of address would not parse.
        const auto v = TqlJSONValue::ParseString(reader->CurrentText());
        objects << TqlJSONValue::ToString(v.get());
    }
    EXPECT_EQ(objects, (QStringList{QStringLiteral("{\"id\":1,\"address\":{\"city\":\"Oslo\"}}"),
                                    QStringLiteral("{\"id\":2,\"address\":{\"city\":\"Rome\"}}"),
                                    QStringLiteral("{\"id\":3}")}));
}

TEST(JsonLayout, DetectorRules) {
    testsupport::TempDir dir;
    // No case expects both answers to be true. Both are false when neither line-based layout fits,
    // as with a single object over lines: the multi-line layout needs a second object. An empty
    // file and one with only a comment count as one object per line.
    const struct {
        const char* Text;
        bool OneLine;
        bool MultiLine;
    } cases[] = {
        {"{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n{\"a\":4}\n{\"a\":5}\nnot json\n", true, false},  // five lines decide
        {"{\"a\":1}\n[1]\n", false, false},
        {"", true, false},
        {"# only a comment\n", true, false},
        {"{\n\"a\":1\n}\n{\n\"a\":2\n}\n", false, true},
        {"{\n\"a\":1\n}\n", false, false},
        // a line that is no object is a broken record wherever it stands
        {"{\"a\":1}\n{\"a\":2}\ngarbage\n{\"a\":4}\n", true, false},
        {"garbage\n{\"a\":1}\n{\"a\":2}\n", true, false},
        {"{\"a\":1}\nnot json\n{\"a\":3}\n{\"a\":4\n", true, false},
        // but a line that opens or closes a structure over lines makes a document
        {"{\"data\": [\n{\"a\":1},\n{\"a\":2}\n]}\n", false, false},
        {"[\n{\"a\":1},\n{\"a\":2}\n]\n", false, false},
        {"{\"a\": 1,\n \"b\": 2}\n", false, false},
    };
    // One detector serves all the cases, so an answer must not depend on the file looked at
    // before.
    TJsonFormatDetector detector;
    int i = 0;
    for (const auto& c : cases) {
        const QString path = dir.File(QString::number(i++));
        // The conversion from const char* stops at the first NUL, so a case containing one would
        // need an explicit length.
        testsupport::WriteBytes(path, QByteArray(c.Text));
        EXPECT_EQ(detector.IsOneLinePerObject(path), c.OneLine) << c.Text;
        EXPECT_EQ(detector.IsMultiLineObjects(path), c.MultiLine) << c.Text;
    }
}

// Of a long line the detector reads only both ends; what it decides must not
// depend on that: the ends as the rules see them, blanks around them, the
// window edges of the reader, and line breaks of every kind.
TEST(JsonLayout, DetectorRulesHoldForLongLines) {
    testsupport::TempDir dir;
    const QByteArray value(300000, 'v');
    // 300008 bytes: the value plus 8 for the braces, quotes, name and colon around it.
    const QByteArray object = "{\"a\":\"" + value + "\"}";
    const QByteArray blanks(70000, ' ');
    // The short rules again at length. Blanks around a one-line object do not matter, but blanks
    // before a closing brace do: the same two objects over lines that pass in DetectorRules fail
    // here once 70000 blanks precede the first closing brace. Line ends are mixed on purpose, with
    // \n, \r\n and a lone \r in one case.
    const struct {
        const char* Name;
        QByteArray Text;
        bool OneLine;
        bool MultiLine;
    } cases[] = {
        {"one-line document of a long value", "[" + object + "]\n", false, false},
        {"long objects a line each", object + "\n" + object + "\r\n" + object + "\r" + object, true, false},
        {"one long object", object + "\n", false, false},
        {"long object after blanks", blanks + object + blanks + "\n" + object + "\n", true, false},
        {"long line with its object end after blanks", "{\"a\":1}\n{\"b\":\"" + value + "\"}," + blanks, true, false},
        {"blanks round one character", "{\"a\":1}\n" + blanks + "x" + blanks + "\n{\"a\":2}\n", true, false},
        {"long line opening an array", "{\"a\":1}\n{\"b\":\"" + value + "\", \"c\": [\n1]}\n", false, false},
        {"long comment line", "// " + value + "\n{\"a\":1}\n{\"a\":2}\n", true, false},
        {"long block comment line", "/* " + value + " */\n[1]\n", false, false},
        {"byte-order mark before a long object", "\xEF\xBB\xBF" + object + "\n" + object + "\n", true, false},
        {"objects over lines with a long member", "{\n\"a\":\"" + value + "\"\n}\n{\n\"a\":1\n}\n", false, true},
        {"closing line after blanks is no object end", "{\n\"a\":1\n" + blanks + "}\n{\n\"a\":2\n}\n", false, false},
        {"long non-ASCII value", "{\"a\":\"" + QByteArray(100000, 'x').replace("x", "\xC3\xA9") + "\"}\n{\"a\":1}\n",
         true, false},
    };
    TJsonFormatDetector detector;
    int i = 0;
    for (const auto& c : cases) {
        const QString path = dir.File(QStringLiteral("long%1").arg(i++));
        testsupport::WriteBytes(path, c.Text);
        EXPECT_EQ(detector.IsOneLinePerObject(path), c.OneLine) << c.Name;
        EXPECT_EQ(detector.IsMultiLineObjects(path), c.MultiLine) << c.Name;
        // The expected answer comes from the text itself: its first non-blank byte must be an
        // opening bracket. An array that follows a block comment therefore expects false.
        EXPECT_EQ(IsJsonArrayFile(path), c.Text.trimmed().startsWith('[')) << c.Name;
    }
}

TEST(JsonLayout, NormalizeJsonText) {
    // The braces around a bare array are removed, but the blank that stood before the closing
    // brace stays.
    EXPECT_EQ(NormalizeJsonTextOf(QStringLiteral("  { [1,2] }  ")), QStringLiteral("[1,2] "));
    EXPECT_EQ(NormalizeJsonTextOf(QStringLiteral("data([1])")), QStringLiteral("[1]"));
    EXPECT_EQ(NormalizeJsonTextOf(QStringLiteral("# a\n# b\n{\"x\":1}")), QStringLiteral("{\"x\":1}"));
    EXPECT_EQ(NormalizeJsonTextOf(QStringLiteral("var x = {\"x\":1}")), QStringLiteral("{\"x\":1}"));
    // Text with neither brace nor bracket becomes a lone opening brace, not an empty string.
    EXPECT_EQ(NormalizeJsonTextOf(QStringLiteral("nothing")), QStringLiteral("{"));
    EXPECT_EQ(NormalizeJsonTextOf(QStringLiteral("[1]")), QStringLiteral("[1]"));
    EXPECT_TRUE(IsJsonCommentLine(QStringLiteral("/* c */")));
    // A block comment has to close on the same line to make it a comment line.
    EXPECT_FALSE(IsJsonCommentLine(QStringLiteral("/* c")));
    EXPECT_TRUE(IsJsonArrayFile(Data("root_array.json")));
    EXPECT_FALSE(IsJsonArrayFile(Data("objects_over_lines.json")));
}

TEST(JsonLayout, FilesWithoutByteOrderMarkAreReadAsUtf8OnEveryPath) {
    testsupport::TempDir dir;
    // Holds a two-byte and a four-byte UTF-8 character; decoding the bytes in a single-byte
    // encoding would change both.
    const QByteArray name = QString::fromUtf8("Zoë 😀").toUtf8();
    const QString lines = dir.File(QStringLiteral("lines.jsonl"));
    testsupport::WriteBytes(lines, "{\"n\":\"" + name + "\"}\n{\"n\":\"x\"}\n");
    const QString multi = dir.File(QStringLiteral("multi.json"));
    testsupport::WriteBytes(multi, "{\n\"n\":\"" + name + "\"\n}\n{\n\"n\":1\n}\n");
    const QString fallback = dir.File(QStringLiteral("fallback.json"));
    testsupport::WriteBytes(fallback, "# c\n{\"n\":\"" + name + "\"}");
    // Objects on lines, objects over lines, and a lone object behind a comment.
    for (const QString& file : {lines, multi, fallback}) {
        const auto reader = TJsonObjectReader::CreateForFile(file);
        EXPECT_EQ(TqlJSONValue::ValueText(TqlJSONValue::GetItem(reader->FirstValue(), QStringLiteral("n"))),
                  QString::fromUtf8(name))
            << file.toStdString();
    }
}

// A blank before the first brace makes the file one document; the second
// object is then text after the document, which is refused rather than dropped.
TEST(JsonLayout, TextAfterTheDocumentIsAnError) {
    const QString path = Data("leading_blank_before_brace.json");
    // CreateForFile itself throws, before any record is asked for.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { TJsonObjectReader::CreateForFile(path); }),
              QStringLiteral("Unexpected text after the value \"{\", at line 5, col 2 (offset 17), in file ") + path);
}

TEST(JsonLayout, ByteOrderMarksSelectTheEncodingOfLineBasedFiles) {
    testsupport::TempDir dir;
    const QString text = QString::fromUtf8("{\"n\":\"Zoë 😀\"}\n{\"n\":\"x\"}\n");
    QByteArray le("\xFF\xFE", 2);
    // Goes by UTF-16 code units, low byte first, as the mark FF FE announces. The emoji is two
    // units, D83D and DE00, written as 3D D8 00 DE.
    for (QChar c : text)
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const QList<QByteArray> files = {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), le};
    for (int i = 0; i < files.size(); ++i) {
        const QString path = dir.File(QStringLiteral("bom%1.jsonl").arg(i));
        testsupport::WriteBytes(path, files[i]);
        const auto reader = TJsonObjectReader::CreateForFile(path);
        // Detection has to honour the mark as well: in the second file a line break is the two
        // bytes 0A 00, and each ASCII character is followed by a zero byte.
        EXPECT_EQ(reader->ClassName(), QStringLiteral("TOneLineJsonObjectReader")) << i;
        EXPECT_EQ(TqlJSONValue::ValueText(TqlJSONValue::GetItem(reader->FirstValue(), QStringLiteral("n"))),
                  QString::fromUtf8("Zoë 😀"))
            << i;
    }
}

TEST(JsonLayout, BadDocumentFailsNamingTheFileAndPlace) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("bad.json"));
    testsupport::WriteBytes(path, "[1,\n2 3]");
    const QString message = testsupport::ExceptionMessage([&] { TJsonObjectReader::CreateForFile(path); });
    // The place reported is just past the offending character: the 3 is in column 3 at zero-based
    // offset 6, and the message says column 4, offset 7.
    EXPECT_EQ(
        message,
        QStringLiteral("Invalid array termination character \"3\", at line 2, col 4 (offset 7), in file ") + path);
}

}  // namespace
