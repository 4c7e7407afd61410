/*
 * Checks the quick scan of flat JSON objects against the full parser. Each text in a table goes to
 * the scan, whose answer must match the row's flag; a text it takes is then parsed to a tree, and
 * both results are written out as name=value lines and compared. That comparison alone would miss
 * a mistake both readers share, so a second test holds the scan to literal expected text. The
 * scanned members are views of the input, so the bytes must outlive their use, as the constant
 * table does.
 */
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "common/src/json/qlJSON.h"
#include "common/json/JsonFlatCompare.h"

namespace {

struct TFlatCase {
    const char* Name;
    // The rows with a NUL give their length, 11 and 8 bytes. Without it the last row would end at
    // the NUL and become {"a":1}, which the scan takes.
    QByteArray Bytes;
    // False is no verdict on the text: a nested object is good JSON, only not flat.
    bool Flat;
};

// Each case as UTF-8; Flat says whether the scan takes it (else the parser
// reads it, to a value or an error).
const TFlatCase kFlatCases[] = {
    {"empty object", "{}", true},
    {"blank object", " {\t} ", true},
    {"every scalar", R"({"s":"x","n":12,"t":true,"f":false,"z":null})", true},
    {"numbers as written", R"({"a":0012,"b":-1.5E+3,"c":1-2,"d":-,"e":1e5,"f":-0.0})", true},
    {"simple escapes", R"({"s":"q\"b\\s\/a\'b\bf\fn\nr\rt\t"})", true},
    {"unicode escapes", R"({"s":"\u00e9\u4E2D\u0000x"})", true},
    {"surrogate pair escaped", R"({"s":"\ud83d\ude00"})", true},
    {"lone surrogate escaped", R"({"s":"a\udc00b\ud800"})", true},
    {"raw four-byte character", "{\"s\":\"\xF0\x9F\x98\x80\"}", true},
    {"raw names and values", "{\"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\":\"\xE6\x9D\xB1\xE4\xBA\xAC\"}", true},
    {"escaped name", R"({"a\u0062":1,"c\"d":2})", true},
    {"repeated names", R"({"a":1,"b":2,"a":3,"A":4})", true},
    {"empty name and value", R"({"":""})", true},
    {"blanks between tokens", "{ \"a\" :\t1 ,\r\n\"b\" : \"x\" \x0B}\x0C", true},
    {"raw control characters in a string", "{\"s\":\"a\tb\x01\"}", true},
    {"nested object", R"({"a":{"b":1}})", false},
    {"nested array", R"({"a":[1]})", false},
    {"comment", R"({"a":1 /* c */})", false},
    {"comment after the object", R"({"a":1} // c)", false},
    {"unquoted word", R"({"a":NaN})", false},
    {"unquoted Infinity", R"({"a":Infinity,"b":1})", false},
    {"plus sign", R"({"a":+1})", false},
    {"trailing comma", R"({"a":1,})", false},
    {"missing value", R"({"a":})", false},
    {"missing colon", R"({"a" 1})", false},
    {"missing comma", R"({"a":1 "b":2})", false},
    {"single quotes", R"({'a':1})", false},
    {"unterminated string", R"({"a":"x})", false},
    {"unterminated object", R"({"a":1)", false},
    {"bad escape", R"({"a":"\x"})", false},
    {"short unicode escape", R"({"a":"\u12"})", false},
    {"non-hex unicode escape", R"({"a":"\u12g4"})", false},
    {"escape at the end", "{\"a\":\"\\", false},
    {"cut literal", R"({"a":tru})", false},
    {"literal run on", R"({"a":truex})", false},
    {"capital literal", R"({"a":True})", false},
    {"text after the object", R"({"a":1}x)", false},
    {"second object", R"({"a":1}{"b":2})", false},
    {"array root", R"([{"a":1}])", false},
    {"string root", R"("x")", false},
    {"empty text", "", false},
    {"NUL in a string", QByteArray("{\"a\":\"x\0y\"}", 11), false},
    {"NUL after the object", QByteArray("{\"a\":1}\0", 8), false},
};

// What the scan takes the parser reads to the same members and values.
TEST(JsonFlatObject, ScanGivesTheParsedMembers) {
    // One object serves all the rows, so a scan must drop the members of the one before; leftovers
    // would show up in the comparison.
    TqlJSONFlatObject flat;
    for (const TFlatCase& c : kFlatCases) {
        SCOPED_TRACE(c.Name);
        const bool scanned = flat.Scan(c.Bytes);
        EXPECT_EQ(scanned, c.Flat);
        if (!scanned)
            continue;
        std::unique_ptr<TqlJSONValue> tree;
        // The parser must take whatever the scan takes, so an exception here is a failure of the
        // row.
        ASSERT_NO_THROW(tree = TqlJSONValue::ParseWholeUtf8(c.Bytes));
        // For {"a":1,"b":2,"a":3,"A":4} both sides give b=2, a=3, A=4: the earlier "a" is dropped
        // and names differ by case.
        EXPECT_EQ(jsonflat::FlatMembers(flat), jsonflat::TreeMembers(tree.get()));
    }
}

// The value of "ab" ends in a decoded line feed and the join adds its own, hence the two in a row
// before n. The number keeps its spelling, -1.50e3.
TEST(JsonFlatObject, TextsDecodeEscapesAndSurrogates) {
    TqlJSONFlatObject flat;
    ASSERT_TRUE(flat.Scan(R"({"a\u0062":"\ud83d\ude00 \"x\"\n","n":-1.50e3,"t":true,"f":false,"z":null})"));
    EXPECT_EQ(jsonflat::FlatMembers(flat), QString(QStringLiteral("ab=") + QChar(0xD83D) + QChar(0xDE00) +
                                                   QStringLiteral(" \"x\"\n\nn=-1.50e3\nt=true\nf=false\nz=null")));
}

}  // namespace
