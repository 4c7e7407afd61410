#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "common/json/JsonStreamCompare.h"
#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"

namespace {

using V = TqlJSONValue;

QString Parse(const QString& text, TqlJSONDuplicates d = TqlJSONDuplicates::KeepLast) {
    const auto v = V::ParseString(text, d);
    return v ? v->ToString() : QStringLiteral("<none>");
}

QString Error(const QString& text) {
    try {
        V::ParseString(text);
    } catch (const EqlJSONParseError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

struct TCase {
    const char* Name;
    const char16_t* Input;
    const char16_t* Expected;
};

// The liberties the parser takes, and what each gives (compact JSON or <none>).
const TCase kAccepted[] = {
    {"empty text", u"", u"<none>"},
    {"blanks only", u" \t\r\n ", u"<none>"},
    {"line comment ended by CR", u"// c\r", u"<none>"},
    {"first value only", u"{} []", u"{}"},
    {"trailing text ignored", u"[1]x", u"[1]"},
    {"array trailing comma", u"[1,2,]", u"[1,2]"},
    {"number kept as written", u"[-1.5e+3,0012,1-2]", u"[-1.5e+3,0012,1-2]"},
    {"NaN up to the brace", u"{\"a\":NaN }", u"{\"a\":\"NaN \"}"},
    {"ObjectId call as text", u"{\"a\":ObjectId(\"x\"),\"b\":1}", u"{\"a\":\"ObjectId(\\\"x\\\")\",\"b\":1}"},
    {"Infinity in an array runs on to the end", u"[Infinity]", u"<error>"},
    {"truex is true", u"truex", u"true"},
    {"block comment", u"/* c */ 1", u"1"},
    {"block comment holding an asterisk", u"/* a*b */ 1", u"1"},
    {"block comment holding slashes", u"/* a/b **/ 1", u"1"},
    {"line comment CR LF", u"// c\r\n1", u"1"},
    {"line comment ended by LF", u"// c\n1", u"1"},
    {"comment before the closing bracket", u"[1 /* c */]", u"[1]"},
    {"comment before a member name", u"{/*x*/\"a\":1}", u"{\"a\":1}"},
    {"comment before the closing brace", u"{\"a\":1 //x\n}", u"{\"a\":1}"},
    {"escaped single quote", u"[\"it\\'s\"]", u"[\"it's\"]"},
    {"u escape", u"[\"\\u00e9\"]", u"[\"\u00e9\"]"},
    {"surrogate pair", u"[\"\\uD83D\\uDE00\"]", u"[\"\\uD83D\\uDE00\"]"},
    {"unterminated line comment ends with the text", u"1 // c", u"1"},
    {"unterminated block comment ends with the text", u"/* c", u"<none>"},
    {"keep last of repeated names", u"{\"a\":1,\"a\":2,\"b\":3,\"a\":4}", u"{\"b\":3,\"a\":4}"},
    {"lone minus is a number", u"[-]", u"[-]"},
};

TEST(JsonParser, AcceptsItsLiberties) {
    for (const TCase& c : kAccepted) {
        const QString input = QString::fromUtf16(c.Input);
        QString got;
        try {
            got = Parse(input);
        } catch (const EqlJSONParseError&) {
            got = QStringLiteral("<error>");
        }
        EXPECT_EQ(got, QString::fromUtf16(c.Expected)) << c.Name;
    }
}

TEST(JsonParser, KeepAllRetainsRepeatedNamesAndFindsTheFirst) {
    const auto v = V::ParseString(QStringLiteral("{\"a\":1,\"a\":2,\"b\":3,\"a\":4}"), TqlJSONDuplicates::KeepAll);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ElementCount(), 4);
    EXPECT_EQ(V::ValueText(V::GetItem(v.get(), QStringLiteral("a"))), QStringLiteral("1"));
}

// Exact messages and locations: col is the 1-based column on the first line and
// one more on later lines; offset counts every character read. A text that
// ends inside a value names where that value begins.
const TCase kErrors[] = {
    {"comma before the closing brace", u"{\"a\":1,}",
     u"Invalid object pair name start character \"}\", at line 1, col 8"},
    {"no colon", u"{\"a\" 1}", u"Invalid object pair name separator character \"1\", at line 1, col 6"},
    {"two elements without comma", u"[1 2]", u"Invalid array termination character \"2\", at line 1, col 4"},
    {"array cut off", u"[1", u"The text ends inside the array that begins at line 1, col 1"},
    {"object end on line 2", u"{\n  x", u"Invalid object termination character \"x\", at line 2, col 4 (offset 5)"},
    {"non-ASCII value start", u"\u00e9", u"Invalid value start character \"U+00E9\", at line 1, col 1"},
    {"value start beyond the BMP", u"[1, \U0001F600]", u"Invalid value start character \"U+1F600\", at line 1, col 5"},
    {"unterminated string", u"\"abc",
     u"Unterminated UnicodeString, at line 1, col 1; the text ends inside the string that begins at line 1, col 1"},
    {"bad escape", u"[\"\\x\"]", u"Invalid character \"x\" after escape, at line 1, col 4"},
    {"bad hex digit", u"[\"\\u12G4\"]", u"Invalid unicode hex character \"G\", at line 1, col 7"},
    {"keyword", u"tru",
     u"Invalid immediate value, at line 1, col 4; the text ends inside the value that begins at line 1, col 1"},
    {"truex in an array", u"[truex]", u"Invalid array termination character \"x\", at line 1, col 6"},
    {"comment between value and comma", u"[1 /* c */, 2]",
     u"Invalid array termination character \",\", at line 1, col 11"},
    {"missing value", u"{\"a\":}", u"Missing element value, at line 1, col 6"},
    {"control character as value start", u"[\u0001]", u"Invalid value start character \"1\", at line 1, col 2"},
    {"unclosed object", u"{\"a\":1", u"The text ends inside the object that begins at line 1, col 1"},
    {"line feeds inside strings are not counted", u"[\"a\nb\",\n x]",
     u"Invalid value start character \"x\", at line 2, col 3 (offset 10)"},
};

TEST(JsonParser, ReportsExactMessagesAndLocations) {
    for (const TCase& c : kErrors)
        EXPECT_EQ(Error(QString::fromUtf16(c.Input)), QString::fromUtf16(c.Expected)) << c.Name;
}

TEST(JsonParser, WholeTextAllowsOnlyBlanksAndCommentsAfterTheValue) {
    const struct {
        const char16_t* Input;
        const char16_t* Expected;
    } cases[] = {
        {u"[1] // done\r\n/* end */ ", u"[1]"},
        {u"12 ", u"12"},
        {u"", u"<none>"},
        {u"[1]x", u"Unexpected text after the value \"x\", at line 1, col 4"},
        {u"{}\n{}", u"Unexpected text after the value \"{\", at line 2, col 2 (offset 4)"},
        {u"1,2", u"Unexpected text after the value \",\", at line 1, col 2"},
        {u"]", u"Unexpected text after the value \"]\", at line 1, col 1"},
    };
    for (const auto& c : cases) {
        QString got;
        try {
            const auto v = V::ParseWholeText(QString::fromUtf16(c.Input));
            got = v ? v->ToString() : QStringLiteral("<none>");
        } catch (const EqlJSONParseError& e) {
            got = e.Message();
        }
        EXPECT_EQ(got, QString::fromUtf16(c.Expected)) << QString::fromUtf16(c.Input).toStdString();
    }
}

TEST(JsonParser, DeepNestingFailsWithItsOwnErrorNotTheStack) {
    const int n = 100000;
    EXPECT_EQ(Error(QString(n, QLatin1Char('['))),
              QStringLiteral("Nesting deeper than 512 levels, at line 1, col 513"));
    EXPECT_TRUE(Error(QString(n, QLatin1Char('{')).replace(QLatin1String("{"), QLatin1String("{\"a\":")))
                    .startsWith(QStringLiteral("Nesting deeper than 512 levels")));
    const QString ok = QString(512, QLatin1Char('[')) + QString(512, QLatin1Char(']'));
    EXPECT_EQ(Parse(ok), ok);
}

TEST(JsonParser, LongAndEscapedStringsRoundTrip) {
    QString s;
    for (int i = 0; i < 1000; ++i)
        s += QStringLiteral("ab\\\"c");
    const auto v = V::ParseString(QLatin1Char('"') + s + QLatin1Char('"'));
    ASSERT_TRUE(v);
    EXPECT_EQ(V::ValueText(v.get()).size(), 4000);
    EXPECT_EQ(v->ToString(), QLatin1Char('"') + s + QLatin1Char('"'));
}

// Strings with escapes are decoded into a buffer sized from the raw text up
// to the closing quote; every shape of escape must fit it and end it right.
TEST(JsonParser, EscapedStringsDecodeAtEveryPlace) {
    const QString units = QString(3000, QLatin1Char('x')).replace(QLatin1String("x"), QLatin1String("\\u00e9"));
    const struct {
        const char* Name;
        QString Input;
        QString Expected;
    } cases[] = {
        {"escape first", QStringLiteral("\"\\nab\""), QStringLiteral("\nab")},
        {"escaped quote last", QStringLiteral("\"ab\\\"\""), QStringLiteral("ab\"")},
        {"escaped backslash before the quote", QStringLiteral("\"ab\\\\\""), QStringLiteral("ab\\")},
        {"only escapes", QStringLiteral("\"\\t\\r\\/\""), QStringLiteral("\t\r/")},
        {"a long run of unicode escapes", QLatin1Char('"') + units + QLatin1Char('"'), QString(3000, QChar(0xE9))},
        {"a surrogate pair", QStringLiteral("\"\\ud83d\\ude00!\""), QString::fromUtf8("\xF0\x9F\x98\x80!")},
    };
    for (const auto& c : cases) {
        const auto v = V::ParseString(c.Input);
        ASSERT_TRUE(v) << c.Name;
        EXPECT_EQ(V::ValueText(v.get()), c.Expected) << c.Name;
    }
    // Cut off right after a backslash, or in the middle of a unicode escape.
    for (const char16_t* input : {u"\"ab\\", u"\"ab\\u00", u"\"\\"}) {
        EXPECT_NE(Error(QString::fromUtf16(input)), QStringLiteral("(no error)"))
            << QString::fromUtf16(input).toStdString();
    }
}

// What a parse gives: compact JSON, <none>, or the error with its place.
template <typename TParse>
QString Outcome(TParse parse) {
    try {
        const auto v = parse();
        return v ? v->ToString() : QStringLiteral("<none>");
    } catch (const EqlJSONParseError& e) {
        return e.Message() + QStringLiteral(" [%1:%2]").arg(e.Line).arg(e.Column);
    }
}

// Parsing the UTF-8 bytes gives what parsing the decoded text gives: values,
// messages, lines and columns in UTF-16 units, whatever characters come before
// the place; the check alone raises the same errors, and the file read a piece
// at a time (of one byte and up, its elements built or scanned) gives the same
// elements or the same error.
TEST(JsonParser, BytesParseAsTheirText) {
    std::vector<QByteArray> inputs = {
        "{\"caf\xC3\xA9\":\"na\xC3\xAFve\",\"\xE6\x9D\xB1\":[1,\"\xF0\x9F\x98\x80\"]}",
        "[\"\xC3\xA9\xF0\x9F\x98\x80\", x]",
        "[\"\xF0\x9F\x98\x80\"\xF0\x9F\x98\x80]",
        "\xF0\x9F\x98\x80",
        "{\"\xC3\xA9\" \xC3\xA9}",
        "[\"\\u00e9\xC3\xA9\\n\xF0\x9F\x98\x80\\\"\"]",
        "[\"\xC3\xA9\\q\"]",
        "[\"\\\xC3\xA9\"]",
        "[\"\\u12\xC3\xA9\"]",
        "[\"\xC3\xA9\\u0",
        "[\"\xC3\xA9",
        "// \xC3\xA9\n/* \xF0\x9F\x98\x80 */ [1, /* \xC3\xA9 */ 2,\n\xC3\xA9]",
        "{\"a\":N\xC3\xA9 ,\"b\":O\xF0\x9F\x98\x80}",
        "[1,2,]",
        "[ /* c */ {\"a\":1,\"a\":2}, [3, [4]], \"s\" , -1.5e3 , true,false , null ]",
        "[]",
        "  [ ] // done",
        "[1]\n\xC3\xA9",
        "\xEF\xBB\xBF[\"bom\"]",
        "\xEF\xBB\xBF\xC3\xA9",
        "[\"\xC3\xA9\"] x",
        "{\"a\":[1,2]}",
        "[\"bad \xFF byte\"]",
        "[\"cut \xE6\x9D\"]",
        QByteArray("\xFF\xFE[\x00\x31\x00]\x00", 8),
        "",
        "[" + QByteArray(600, '[') + QByteArray(600, ']') + "]",
        "[\"a\",\n\"\xC3\xA9\",\n\xF0\x9F\x98\x80 ]",
        // A slash before a character that is no comment kind: the whole
        // character is read, or the high surrogate of a four-byte one.
        "[\"\xEF\xBF\xBD[]\xEF\xBF\xBD\"/\xC3\xA9////]//]",
        "[1 /\xE6\x9D\xB1 ]",
        "/\xF0\x9F\x98\x80 1",
        "{\"a\":1 /\xF0\x9F\x98\x80}",
        "[1] /\xC3\xA9",
        // A second byte-order mark is text, not a mark: both parses reject it.
        "\xEF\xBB\xBF\xEF\xBB\xBF[1]",
        "\xEF\xBB\xBF\xEF\xBB\xBF/\xD5\x9A/\xD5\x9A"
        "2.j[,]",
        // The same with U+0562 in place of U+055A and the digit.
        "\xEF\xBB\xBF\xEF\xBB\xBF/\xD5\x9A/\xD5\xA2.j[,]",
        QByteArray("\xFF\xFE\xFF\xFE[\x00]\x00", 8),
        // Bytes that are not UTF-8 in a word read up to a NUL.
        QByteArray("{\"a\":N\x9F\xB1\xD3\xDD\x9D\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x00\x04J\x04\x06"
                   "\x04\x04\x04\"jec}",
                   35),
    };
    QTemporaryDir dir;
    for (const QByteArray& bytes : inputs) {
        const QString text = BytesToText(bytes);
        const QString expected = Outcome([&] { return V::ParseWholeText(text); });
        EXPECT_EQ(Outcome([&] { return V::ParseWholeBytes(bytes); }), expected) << bytes.toStdString();
        qsizetype count = -1, first = 0;
        const QString checked = Outcome([&]() -> std::unique_ptr<V> {
            V::CheckWholeBytes(bytes, count, first);
            return nullptr;
        });
        if (checked != QLatin1String("<none>")) {
            EXPECT_EQ(checked, expected) << bytes.toStdString();
        }
        const QString file = jsonstream::WriteFile(dir, bytes);
        const QString whole = jsonstream::WholeOutcome(bytes);
        for (const qsizetype piece : {1, 2, 3, 5, 64}) {
            for (const bool flat : {false, true}) {
                const QString streamed = jsonstream::StreamOutcome(file, piece, flat);
                if (streamed != QLatin1String("<utf-16>") && streamed != QLatin1String("<scalar>")) {
                    EXPECT_EQ(streamed, whole) << bytes.toStdString() << " piece " << piece << " flat " << flat;
                }
            }
        }
    }
}

// Long strings parsed from bytes handed over, given back a step (1 MiB) at a
// time, read as from bytes kept whole: escapes, characters of two to four
// bytes and escaped pairs across the steps' edges, a mark at the start.
TEST(JsonParser, HandedOverBytesParseAsKeptOnes) {
    const qsizetype step = qsizetype(1) << 20;
    const QByteArray emoji("\xF0\x9F\x98\x80");
    auto filler = [](qsizetype n, char c) { return QByteArray(n, c); };
    const std::vector<QByteArray> inputs = {
        // The value's bytes start at offset 2.
        "[\"" + filler(3 * step, 'a') + "\"]",
        "[\"" + filler(step - 3, 'b') + emoji + filler(step, 'c') + "\xC3\xA9\"]",
        "[\"" + filler(step - 2, 'd') + "\xE6\x9D\xB1" + filler(step + 5, 'e') + "\"]",
        "[\"" + filler(step - 3, 'f') + "\\n" + filler(step - 1, 'g') + "\\\"" + filler(10, 'h') + "\"]",
        "[\"" + filler(step - 4, 'i') + "\\ud83d\\ude00" + filler(step - 6, 'j') + "\\u00e9\\/" + "\"]",
        "[\"" + filler(2 * step - 3, 'k') + emoji + "\\t" + emoji + filler(step, 'l') + emoji + "\"]",
        "{\"a\":\"\xEF\xBB\xBF" + filler(2 * step, 'm') + "\", \"b\": [1, \"" + filler(step + 1, 'n') + "\\\\\"]}",
        "\xEF\xBB\xBF[\"" + filler(step, 'o') + "\\u0041\", \"short\", 12, {\"c\": null}]",
        // Mostly escapes: the buffer is larger than the text.
        "[\"" + QByteArray("\\u00e9").repeated(int(step / 3)) + "\"]",
        "[\"\\r\\n" + QByteArray("\xE6\x9D\xB1\\\"").repeated(int(step / 2)) + "\"]",
        "[\"short\", 1]",
    };
    for (const QByteArray& bytes : inputs) {
        SCOPED_TRACE(bytes.left(16).toStdString());
        const auto kept = V::ParseWholeBytes(bytes);
        ASSERT_TRUE(kept);
        qsizetype count = -1, first = 0;
        ASSERT_TRUE(V::CheckWholeBytes(bytes, count, first));
        // Bytes of their own are given back as they are read.
        QByteArray own(bytes.constData(), bytes.size());
        const auto handed = V::ParseCheckedBytes(std::move(own));
        ASSERT_TRUE(handed);
        EXPECT_TRUE(handed->ToString() == kept->ToString());
        // Bytes shared with another owner are left as they are.
        const QByteArray copy(bytes.constData(), bytes.size());
        QByteArray shared = copy;
        const auto fromShared = V::ParseCheckedBytes(std::move(shared));
        EXPECT_TRUE(fromShared->ToString() == kept->ToString());
        EXPECT_TRUE(copy == bytes);
    }
}

}  // namespace

// A string that begins with U+FEFF keeps it by every route: raw or escaped,
// from bytes and from text, short, long enough to be given back while it is
// decoded, and through the flat record. Only the text's own leading mark goes.
TEST(JsonParser, LeadingMarkOfAStringIsKept) {
    const QByteArray mark("\xEF\xBB\xBF");
    const QString m(QChar(0xFEFF));
    const QByteArray tail(3 << 20, 'l');  // beyond a step of bytes given back
    const struct {
        QByteArray Content;
        QString Expected;
    } cases[] = {
        {mark + "x", m + "x"},
        {"\\ufeffx", m + "x"},
        {mark + "x\\t", m + "x\t"},
        {mark + mark, m + m},
        {mark, m},
        {mark + tail, m + QString::fromLatin1(tail)},
        {mark + tail + "\\n", m + QString::fromLatin1(tail) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Content.left(12).toHex().toStdString());
        for (const QByteArray& start : {QByteArray(), mark}) {
            const QByteArray doc = start + "[\"" + c.Content + "\"]";
            const auto item = [](const std::unique_ptr<V>& v) {
                return v ? V::ValueText(V::GetItem(v.get(), QStringLiteral("0"))) : QStringLiteral("<none>");
            };
            EXPECT_EQ(item(V::ParseWholeBytes(doc)), c.Expected);
            EXPECT_EQ(item(V::ParseCheckedBytes(QByteArray(doc.constData(), doc.size()))), c.Expected);
            EXPECT_EQ(item(V::ParseWholeText(BytesToText(doc))), c.Expected);
        }
        const QByteArray record = "{\"v\":\"" + c.Content + "\"}";  // the members are views of it
        TqlJSONFlatObject flat;
        ASSERT_TRUE(flat.Scan(record));
        EXPECT_EQ(TqlJSONFlatObject::ValueText(flat.Members().at(0)), c.Expected);
    }
}
