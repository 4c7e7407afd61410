#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "formats/json/JsonTestHelpers.h"
#include "formats/json/UJsonReader.h"

namespace {

// Header, rows (an error as "ERROR: message" and the failed text) and the
// source faults of a JSON Lines file, each record read straight from its bytes
// (direct) or through the value tree.
QStringList ReadLines(const QString& file, int sublevel, bool direct) {
    TJsonReader r;
    r.InitFile(file);
    r.Sublevel = sublevel;
    r.DirectRecords = direct;
    r.Open();
    QStringList out;
    QStringList header;
    for (int i = 0; i < r.GetColumnCount(); ++i)
        header << r.GetColumnName(i);
    out << header.join(QLatin1Char('|'));
    if (r.GetTotalRows() > 0)
        r.GotoIndex(0);
    while (r.HasMore()) {
        try {
            r.Next();
        } catch (const Exception& e) {
            out << QStringLiteral("ERROR: ") + e.Message() + QStringLiteral(" TEXT: ") + r.GetExtraValues().join(u'|');
            continue;
        }
        QStringList row;
        try {
            for (int i = 0; i < r.GetColumnCount(); ++i)
                row << r.GetColumnValue(i);
        } catch (const Exception& e) {
            out << QStringLiteral("REFUSED: ") + e.Message() + QStringLiteral(" SOURCE: ") +
                       r.GetSourceRecord().join(u'|');
            continue;
        }
        out << row.join(QLatin1Char('|'));
    }
    out << r.TakeSourceFaults();
    r.Close();
    return out;
}

// A case's lines after a comment: the text reader decodes a file's first line
// itself, the records come after it as bytes.
QString WriteLines(const testsupport::TempDir& dir, const QString& name, const QByteArray& lines) {
    return jsontest::WriteFile(dir, name, "# records\n" + lines);
}

struct TLinesCase {
    const char* Name;
    QByteArray Lines;
};

QByteArray ManyLines() {
    QByteArray lines;
    for (int i = 0; i < 56; ++i)
        lines += "{\"n\":" + QByteArray::number(i) +
                 (i == 3    ? ",\"early\":\"e\""
                  : i == 53 ? ",\"late\":\"l\""
                            : "") +
                 (i % 7 == 0 ? "" : ",\"odd\":true") + "}\n";
    return lines;
}

// Lines the scan leaves to the parser, one with a NUL byte.
const char kDamaged[] =
    "{\"a\":1,\"b\":2}\n{\"a\":1,}\n{\"a\":\"x}\n{\"a\":1} x\n{\"a\":tru}\n{\"a\":NaN,\"b\":2}\n[1,2]\n[{\"a\":5}]\n"
    "\"text\"\n42\n{\"a\":1 /* c */}\n\n# comment\n// comment\n{\"a\":\"\\x\"}\n{\"a\":\"\\u12\"}\n"
    "{\"a\" 1}\n{\"a\":1 \"b\":2}\n{\"a\":}\n{\"a\":6}{\"b\":7}\n{\"a\":\"nul\0in\"}\n{\"b\":8}\n";

const TLinesCase kLinesCases[] = {
    {"scalars of every kind",
     R"({"s":"text","n":12,"t":true,"f":false,"z":null}
{"s":"","n":0012,"t":false,"f":true,"z":"null"}
{"n":-1.5E+3,"s":1e5,"z":-0.0,"t":1-2}
)"},
    {"escapes and surrogate pairs",
     "{\"s\":\"a\\\"b\\\\c\\/d\\'e\\bf\\fg\\nh\\ri\\tj\",\"u\":\"\\u00e9\\ud83d\\ude00\\udc00\\u0000\"}\n"
     "{\"s\":\"\xF0\x9F\x98\x80 \xE6\x9D\xB1\xE4\xBA\xAC Zo\xC3\xAB\",\"u\":\"raw\ttab\"}\n"
     "{\"s\\u0031\":\"escaped name\",\"\xC3\xA9\":\"raw name\"}\n"},
    {"repeated names and names differing in case",
     R"({"a":1,"A":2,"a":3}
{"Name":"x","name":"y","NAME":"z"}
{"name":"only","a":"one"}
)"},
    {"missing and late members", ManyLines()},
    {"members changing type",
     R"({"a":1,"b":"x","c":null}
{"a":{"c":1,"d":[1,2]},"b":[1,{"e":2}],"c":"s"}
{"a":"s","b":{"d":null},"c":[]}
{"a":[],"b":{},"c":{"x":{"y":1}}}
)"},
    {"damaged lines", QByteArray(kDamaged, sizeof(kDamaged) - 1)},
    {"bytes that are not UTF-8 and byte-order marks",
     "{\"a\":\"ok\",\"b\":1}\n{\"a\":\"bad \xFF byte\",\"b\":2}\n\xEF\xBB\xBF{\"a\":\"bom\",\"b\":3}\n"
     "{\"a\":\"\xC3\",\"b\":4}\n{\"a\":\"after\",\"b\":5}\n"},
    {"blanks around and inside records", "  {\t\"a\" : 1 ,\"b\" :\"x\" }  \r\n\x0B{ }\x0C\r\n{\"a\":2}"},
};

// Every record read straight from its bytes gives the row, message and failed
// text that the value tree gives.
TEST(JsonLinesDirect, RecordsReadFromBytesAsThroughTheTree) {
    testsupport::TempDir dir;
    int n = 0;
    for (const TLinesCase& c : kLinesCases) {
        const QString file = WriteLines(dir, QStringLiteral("c%1.jsonl").arg(++n), c.Lines);
        for (int sublevel : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.Name) + ", sublevel " + std::to_string(sublevel));
            const QStringList direct = ReadLines(file, sublevel, true);
            EXPECT_GT(direct.size(), 2);
            EXPECT_EQ(direct, ReadLines(file, sublevel, false));
        }
    }
}

// The records of a document read a piece at a time, past the first fifty
// (those that name the columns), are read the same way, with the same rows,
// in pieces of any size.
TEST(JsonLinesDirect, DocumentRecordsReadFromBytesAsThroughTheTree) {
    QByteArrayList records;
    for (int c : {0, 1, 2, 4})
        for (const QByteArray& line : kLinesCases[c].Lines.split('\n'))
            if (!line.isEmpty())
                records << line;
    QByteArray json = "[" + records.join(",\n");
    for (int i = 0; i < 50; ++i)
        json += ",{\"n\":" + QByteArray::number(i) + "}";
    json += ", /* c */ {\"s\":\"after a comment\"}\t,\r\n " + records.join(" , ") + " ]";
    testsupport::TempDir dir;
    const QString file = jsontest::WriteFile(dir, QStringLiteral("d.json"), json);
    const QStringList whole = ReadLines(file, 1, false);
    for (const qsizetype piece : {7, 100, 1 << 20}) {
        const jsontest::TStreamed streamed(piece);
        for (int sublevel : {1, 2}) {
            SCOPED_TRACE(std::to_string(piece) + ", sublevel " + std::to_string(sublevel));
            const QStringList direct = ReadLines(file, sublevel, true);
            EXPECT_EQ(direct, ReadLines(file, sublevel, false));
            ASSERT_EQ(direct.size(), 1 + records.size() * 2 + 51);
            // The records again at the end read as the sampled ones at the start.
            EXPECT_EQ(direct.mid(1, records.size()), direct.mid(1 + records.size() + 51));
            if (sublevel == 1) {
                EXPECT_EQ(direct, whole);
            }
        }
    }
}

TEST(JsonLinesDirect, ValuesAsTheyStandInTheRecords) {
    testsupport::TempDir dir;
    const QString escapes = WriteLines(dir, QStringLiteral("e.jsonl"), kLinesCases[1].Lines);
    // A lone surrogate refuses its record, which goes to the bad-row file as the file writes it.
    EXPECT_EQ(ReadLines(escapes, 1, true),
              (QStringList{QString::fromUtf8("s|u|s1|\xC3\xA9"),
                           QStringLiteral("REFUSED: The value of column 1 [u] holds the "
                                          "lone surrogate \\uDC00, half of a pair, which "
                                          "no Unicode text can hold. SOURCE: "
                                          "a\"b\\c/d'e\bf\fg\nh\ri\tj|\u00E9\U0001F600\\uDC00") +
                               QChar(0) + QStringLiteral("||"),
                           QStringLiteral("\U0001F600 \u6771\u4EAC Zo\u00EB|raw\ttab||"),
                           QStringLiteral("||escaped name|raw name")}));
    // Of a name repeated exactly the last stands; a name differing in case on
    // the same column refuses the record, the column holding the later value.
    const QString repeated = WriteLines(dir, QStringLiteral("r.jsonl"), kLinesCases[2].Lines);
    const QString twins = QStringLiteral(
        "The members \"%1\" and \"%2\" fall on one column [%3]: names are matched "
        "without case");
    EXPECT_EQ(ReadLines(repeated, 1, true),
              (QStringList{"A|Name", QStringLiteral("ERROR: ") + twins.arg("A", "a", "A") + QStringLiteral(". TEXT: 2"),
                           QStringLiteral("ERROR: ") + twins.arg("Name", "name", "Name") + QStringLiteral(". ") +
                               twins.arg("name", "NAME", "Name") + QStringLiteral(". TEXT: x|y"),
                           "one|only"}));
    const QString many = WriteLines(dir, QStringLiteral("m.jsonl"), kLinesCases[3].Lines);
    const QStringList rows = ReadLines(many, 1, true);
    ASSERT_EQ(rows.size(), 57);
    EXPECT_EQ(rows[0], QStringLiteral("n|odd|early|late"));
    EXPECT_EQ(rows[4], QStringLiteral("3|true|e|"));
    // First met after the first fifty: a column of its own.
    EXPECT_EQ(rows[54], QStringLiteral("53|true||l"));
    EXPECT_EQ(rows[56], QStringLiteral("55|true||"));
}

}  // namespace
