#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "common/json/JsonStreamCompare.h"
#include "common/src/json/qlJSON.h"
#include "common/src/json/qlJSONStream.h"

namespace {

using V = TqlJSONValue;

QString WholeError(const QByteArray& bytes, TqlJSONSource source) {
    try {
        V::ParseWholeBytes(bytes, TqlJSONDuplicates::KeepLast, source);
    } catch (const EqlJSONParseError& e) {
        return jsonstream::ErrorText(e);
    }
    return QStringLiteral("(no error)");
}

// A text that ends inside a value says so, and where that value begins (the
// innermost one left open), instead of naming the terminator as a character;
// an error that is true at the end (a string never closed, a value missing
// after a name, a word cut short) keeps its own message and place first.
TEST(JsonStream, AnEarlyEndNamesTheUnfinishedValue) {
    struct TCase {
        const char* Text;
        const char* Expected;
    };
    const TCase cases[] = {
        {"[", "The text ends inside the array that begins at line 1, col 1 [1:1]"},
        {"[1, 2,", "The text ends inside the array that begins at line 1, col 1 [1:1]"},
        {"[{\"a\":1", "The text ends inside the object that begins at line 1, col 2 [1:2]"},
        {"{\"a\":",
         "Missing element value, at line 1, col 6; the text ends inside the object that begins at line 1, col 1 [1:6]"},
        {"{\"a\"", "The text ends inside the object that begins at line 1, col 1 [1:1]"},
        {"{", "The text ends inside the object that begins at line 1, col 1 [1:1]"},
        {"{\"a\": \"xyz",
         "Unterminated UnicodeString, at line 1, col 7; the text ends inside the string that begins at line 1, col 7 "
         "[1:7]"},
        {"[\"\\u12", "The text ends inside the string that begins at line 1, col 2 [1:2]"},
        {"[\"a\\", "The text ends inside the string that begins at line 1, col 2 [1:2]"},
        {"[tru",
         "Invalid immediate value, at line 1, col 5; the text ends inside the value that begins at line 1, col 2 "
         "[1:5]"},
        {"[1, /* open comment", "The text ends inside the array that begins at line 1, col 1 [1:1]"},
        {"[\n  {\"a\": [1,\n    2", "The text ends inside the array that begins at line 2, col 10 (offset 11) [2:9]"},
        {"[\"\xC3\xA9\", {\"\xF0\x9F\x98\x80\": \"x",
         "Unterminated UnicodeString, at line 1, col 14; the text ends inside the string that begins at line 1, col 14 "
         "[1:14]"},
    };
    for (const TCase& c : cases) {
        const QByteArray bytes(c.Text);
        EXPECT_EQ(WholeError(bytes, TqlJSONSource::Text), QLatin1String(c.Expected)) << c.Text;
        QString file = QLatin1String(c.Expected);
        file.replace(QLatin1String("he text ends"), QLatin1String("he file ends"));
        EXPECT_EQ(WholeError(bytes, TqlJSONSource::File), file) << c.Text;
    }
    // A NUL inside the text is no end: the messages stay as they were.
    EXPECT_EQ(WholeError(QByteArray("[\"a\0b\"]", 7), TqlJSONSource::File),
              QStringLiteral("Unterminated UnicodeString, at line 1, col 2 [1:2]"));
}

// The way to an array inside a document, followed member by member: the
// elements are those of the value the tree's GetItem and ElementAt give, and
// the values passed over on the way are read as the whole parse reads them.
TEST(JsonStream, TheWayInFindsTheMembersAndElementsTheTreeFinds) {
    QTemporaryDir dir;
    const QByteArray doc =
        "{\"meta\": {\"n\": [1, {\"x\": \"]}\"}], \"s\": \"data\"}, // c\n"
        "\"data\": [[0], [{\"a\": 1}, {\"a\": 2}], []], \"after\": [true, null]}";
    const QString file = jsonstream::WriteFile(dir, doc);
    for (const qsizetype piece : {1, 3, 1024}) {
        TqlJSONDocumentStream stream(file, {}, piece);
        ASSERT_EQ(stream.EnterRoot(), TqlJSONKind::Object);
        ASSERT_EQ(stream.EnterMember(QStringLiteral("data")), TqlJSONKind::Array);
        ASSERT_EQ(stream.EnterElement(1), TqlJSONKind::Array);
        QStringList elements;
        while (stream.HasElement())
            elements << stream.NextElement()->ToString();
        EXPECT_EQ(elements, (QStringList{"{\"a\":1}", "{\"a\":2}"}));
        stream.Finish();
    }
    TqlJSONDocumentStream missing(file, {}, 2);
    ASSERT_EQ(missing.EnterRoot(), TqlJSONKind::Object);
    EXPECT_EQ(missing.EnterMember(QStringLiteral("nothing")), TqlJSONKind::Undefined);
    TqlJSONDocumentStream beyond(file, {}, 2);
    beyond.EnterRoot();
    beyond.EnterMember(QStringLiteral("data"));
    EXPECT_EQ(beyond.EnterElement(3), TqlJSONKind::Undefined);
}

// The whole parse keeps the last of two members of one name: a stream that
// read the first one's records says so when it meets the second.
TEST(JsonStream, AMemberRepeatedAfterTheRecordsFailsTheRead) {
    QTemporaryDir dir;
    const QString file = jsonstream::WriteFile(dir, "{\"data\": [{\"a\": 1}],\n \"data\": [{\"a\": 2}]}");
    TqlJSONDocumentStream stream(file, {}, 4);
    stream.EnterRoot();
    ASSERT_EQ(stream.EnterMember(QStringLiteral("data")), TqlJSONKind::Array);
    while (stream.HasElement())
        stream.NextElement();
    try {
        stream.Finish();
        FAIL() << "no error";
    } catch (const EqlJSONParseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("The member \"data\" is repeated")))
            << e.Message().toStdString();
        EXPECT_EQ(e.Line, 2);
    }
}

// Far into a document read in small pieces (most of them given up), an error
// has the place the whole parse gives it, in lines, columns and UTF-16 units
// (characters of two, three and four bytes before it), and the elements before
// it come out as the whole parse builds them; the first piece may come from memory.
TEST(JsonStream, ALateErrorHasTheWholeParsesPlace) {
    QTemporaryDir dir;
    QByteArray doc = "\xEF\xBB\xBF[\n";
    for (int i = 0; i < 3000; ++i)
        doc += "  {\"n\": " + QByteArray::number(i) + ", \"s\": \"\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80\\u00e9\"},\n";
    const QByteArray good = doc + "  {\"last\": true}\n]\x01\x1a\n";
    const QByteArray bad = doc + "  {\"n\": 1 \"m\": 2}\n]";
    const QByteArray cut = doc + "  {\"n\": [1, 2";
    for (const QByteArray& bytes : {good, bad, cut}) {
        const QString file = jsonstream::WriteFile(dir, bytes);
        const QString whole = jsonstream::WholeOutcome(bytes);
        for (const qsizetype piece : {16, 4096})
            EXPECT_EQ(jsonstream::StreamOutcome(file, piece, true), whole) << piece;
        EXPECT_EQ(jsonstream::StreamOutcome(file, 512, false, bytes.left(1000)), whole);
    }
    EXPECT_TRUE(jsonstream::WholeOutcome(good).startsWith(QLatin1Char('[')));
    EXPECT_TRUE(jsonstream::WholeOutcome(bad).startsWith(QLatin1String("Invalid object termination character")));
    EXPECT_TRUE(
        jsonstream::WholeOutcome(cut).startsWith(QLatin1String("The file ends inside the array that begins at "
                                                               "line 3002, col 10")));
}

// An object read flat keeps its members when the blanks after it run past the
// bytes held: reading on to the next element loads a piece and moves the
// bytes, so it waits for the next step (the file, found by the fuzz target,
// has vertical tabs, blanks to the parser, before and after the object).
TEST(JsonStream, AFlatObjectKeepsItsMembersWhenTheBlanksAfterItRunIntoTheNextPiece) {
    QFile fixture(QStringLiteral(QUORLANE_TEST_DATA_DIR "/json/flat_object_then_blanks_past_the_piece.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray found = fixture.readAll();
    QByteArray spaces = found;
    spaces.replace('\x0b', ' ');
    QTemporaryDir dir;
    for (const QByteArray& bytes : {found, spaces, QByteArray("[{\"a\":1}      ,   {\"b\":2}          ]")}) {
        const QString file = jsonstream::WriteFile(dir, bytes);
        const QString whole = jsonstream::WholeOutcome(bytes);
        ASSERT_TRUE(whole.startsWith(QLatin1String("[{"))) << whole.toStdString();
        for (const qsizetype piece : {1, 5, 7, 9, 16, 4096}) {
            EXPECT_EQ(jsonstream::StreamOutcome(file, piece, true), whole) << piece;
            EXPECT_EQ(jsonstream::StreamOutcome(file, piece, false), whole) << piece;
        }
    }
}

// Bytes that are not UTF-8 read as U+FFFD, as the whole text's decoding reads
// them, wherever the pieces are cut; the first one's file offset is kept.
TEST(JsonStream, BytesThatAreNotUtf8ReadAsTheDecodedText) {
    QTemporaryDir dir;
    const QByteArray bytes = "[\"a\xFF\", \"\xE6\x9D\", \"x\xF0\x9F\x98\", \"\xC3\xA9\xC3\", 12, \"\xED\xA0\x80z\"]";
    const QString file = jsonstream::WriteFile(dir, bytes);
    const QString whole = jsonstream::WholeOutcome(bytes);
    for (const qsizetype piece : {1, 2, 3, 4, 5, 100}) {
        EXPECT_EQ(jsonstream::StreamOutcome(file, piece, false), whole) << piece;
        TqlJSONDocumentStream stream(file, {}, piece);
        stream.EnterRoot();
        while (stream.HasElement())
            stream.NextElement();
        stream.Finish();
        EXPECT_EQ(stream.FirstInvalidUtf8Offset(), 3);
    }
}

// A NUL ends the document's text, as it does for the whole parse, but the bytes
// after it are read: those that are not UTF-8 are reported all the same.
TEST(JsonStream, BytesThatAreNotUtf8AfterANulAreReported) {
    // Found by the JSON reader's fuzz target.
    const QString file = QStringLiteral(QUORLANE_TEST_DATA_DIR "/json/invalid_utf8_after_a_nul.json");
    for (const qsizetype piece : {1, 2, 100}) {
        TqlJSONDocumentStream stream(file, {}, piece);
        stream.EnterRoot();
        while (stream.HasElement())
            stream.NextElement();
        stream.Finish();
        EXPECT_EQ(stream.FirstInvalidUtf8Offset(), 26) << piece;
    }
}

}  // namespace
