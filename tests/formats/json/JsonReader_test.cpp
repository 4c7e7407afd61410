#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "formats/json/UJsonReader.h"
#include "framework/core/UDebugHelper.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/core/UTxtFileLineCounter.h"
#include "framework/engine/UFileLineCountCache.h"
#include "formats/json/JsonTestHelpers.h"

namespace {

using jsontest::Data;
using jsontest::ReadAll;
using jsontest::TSettings;
using jsontest::WriteFile;

class JsonReader : public ::testing::Test {
protected:
    QString File(const QByteArray& json) { return WriteFile(Dir, QStringLiteral("f%1.json").arg(++N), json); }
    testsupport::TempDir Dir;
    int N = 0;
};

TEST_F(JsonReader, RootArrayRowsAtSublevelOneAndTwo) {
    const QString f = Data("root_array.json");
    for (const char* item : {"[]", "{}", ""}) {
        EXPECT_EQ(ReadAll(f, {item}), (QStringList{"a|b", "1|{\"c\":2}", "3|"})) << item;
    }
    EXPECT_EQ(ReadAll(f, {"[]", 2}), (QStringList{"a|b/c", "1|2", "3|"}));
}

TEST_F(JsonReader, OneObjectPerLineTakesColumnsFromTheFirstObjects) {
    int total = 0;
    EXPECT_EQ(ReadAll(Data("one_object_per_line.jsonl"), {"[]"}, &total),
              (QStringList{"id|name|city|zip|extra", "1|Ann|||", "2|Bob|Oslo||", "3|Cy||0150|", "4||||", "5||||true",
                           "6||||"}));
    EXPECT_EQ(total, 6);  // the objects the names pass read and kept
}

// Every record names columns: a member first met late, past any sample,
// has its column, the same through the tree, from the bytes and a piece at a
// time, in a document and in JSON Lines.
TEST_F(JsonReader, EveryRecordNamesColumns) {
    QByteArray records;
    QStringList rows{"n|late|too_late|it/v|it/w"};
    for (int i = 0; i < 300; ++i) {
        const QByteArray late = i == 7 ? ",\"late\":\"x\"" : i == 255 ? ",\"too_late\":\"y\"" : "";
        records += "{\"n\":" + QByteArray::number(i) + late + "}\n";
        rows << QStringLiteral("%1|%2|%3||").arg(i).arg(i == 7 ? "x" : "").arg(i == 255 ? "y" : "");
    }
    // a member of a record-on item first met in a later record
    records += R"({"n":300,"it":[{"v":1}]})"
               "\n"
               R"({"n":301,"it":[{"v":2},{"v":3,"w":4}]})"
               "\n";
    rows << "300|||1|"
         << "301|||2|"
         << "301|||3|4";
    const QString lines = WriteFile(Dir, QStringLiteral("late.jsonl"), records);
    const QString document = File("[" + QByteArray(records).replace("}\n{", "},{") + "]");
    for (const QString& f : {lines, document}) {
        TSettings s{f == lines ? "" : "[]", 2, "it"};
        EXPECT_EQ(ReadAll(f, s), rows) << f.toStdString();
        s.TreeOnly = true;
        EXPECT_EQ(ReadAll(f, s), rows) << f.toStdString() << " (tree)";
    }
    // Without a record-on path a document of flat records streams: its names
    // pass reads every piece, and the count is then exact.
    const QString flat =
        File("[" + records.left(records.indexOf("{\"n\":300")).replace("}\n{", "},{").chopped(1) + "]");
    QStringList flatRows = rows.mid(0, 301);
    for (QString& r : flatRows)
        r.chop(r == flatRows.first() ? 10 : 2);
    for (const bool tree : {false, true}) {
        const jsontest::TStreamed streamed(64);
        TSettings s{"[]"};
        s.TreeOnly = tree;
        int total = 0;
        EXPECT_EQ(ReadAll(flat, s, &total), flatRows) << "pieces, tree " << tree;
        EXPECT_EQ(total, 300);
        TJsonReader r;
        r.InitFile(flat);
        r.DataItem = QStringLiteral("[]");
        r.Open();
        EXPECT_FALSE(r.IsTotalEstimated());
        r.Close();
    }
    EXPECT_EQ(ReadAll(flat, {"[]"}), flatRows) << "whole";
}

TEST_F(JsonReader, DataItemPathsSelectTheContainer) {
    const QString f = File(R"({"data":[{"x":1},{"x":2}],"meta":{"v":"1.50","n":null}})");
    EXPECT_EQ(ReadAll(f, {"{}|data"}), (QStringList{"x", "1", "2"}));
    EXPECT_EQ(ReadAll(f, {"data"}), (QStringList{"x", "1", "2"}));
    EXPECT_EQ(ReadAll(f, {"{}|data^1"}), (QStringList{"x", "2"}));
    EXPECT_EQ(ReadAll(f, {"{}|meta"}), (QStringList{"v|n", "1.50|null"}));
    EXPECT_EQ(testsupport::ExceptionMessage([&] { ReadAll(f, {"data^x"}); }),
              QStringLiteral("\"x\" is not a valid integer value"));
}

TEST_F(JsonReader, ArraysOfScalarsAreRecordsEachOne) {
    EXPECT_EQ(ReadAll(File(R"({"codes":["a","b","c"]})"), {"{}|codes"}), (QStringList{"codes", "a", "b", "c"}));
}

TEST_F(JsonReader, ArrayModes) {
    const QString tags = File(R"([{"id":1,"tags":["r","g","b"]}])");
    EXPECT_EQ(ReadAll(tags, {"[]", 2}), (QStringList{"id|tags", "1|r"}));
    EXPECT_EQ(ReadAll(tags, {"[]", 2, "", "Flat Array Items"}), (QStringList{"id|tags/0|tags/1|tags/2", "1|r|g|b"}));
    QByteArray many = "[{\"t\":[";
    for (int i = 0; i < 30; ++i)
        many += (i ? "," : "") + QByteArray::number(i);
    many += "]}]";
    const QStringList flat = ReadAll(File(many), {"[]", 2, "", "Flat Array Items"});
    EXPECT_EQ(flat.first().split('|').size(), 20);
    EXPECT_TRUE(flat.first().endsWith(QLatin1String("t/19")));

    const QString items = File(R"([{"id":1,"items":[{"m":"a","q":1},{"m":"b","q":2}]}])");
    EXPECT_EQ(ReadAll(items, {"[]", 2}), (QStringList{"id|items/m|items/q", "1|a|1"}));
    EXPECT_EQ(ReadAll(items, {"[]", 2, "", "Flat Array Items"}),
              (QStringList{"id|items/0/m|items/0/q|items/1/m|items/1/q", "1|a|1|b|2"}));
    TJsonReader r;
    r.InitFile(items);
    r.DataItem = QStringLiteral("[]");
    r.Sublevel = 2;
    r.Open();
    EXPECT_EQ(r.ArrayColumnPaths(), (QStringList{"", "items"}));
    EXPECT_EQ(r.DataItemNames(), (QStringList{"{}"}));
}

// Names differing in case share one column across records; in one record
// the second refuses it (below).
TEST_F(JsonReader, NamesDifferingInCaseShareOneColumn) {
    EXPECT_EQ(ReadAll(File(R"([{"Name":"a"},{"name":"b"}])"), {"[]"}), (QStringList{"Name", "a", "b"}));
}

// A member first met late has its column; a second member on one column (a
// name differing only in case) refuses its record, and its value is kept for the bad-row file after the
// columns; the column holds the later value. The same through the tree,
// straight from the bytes, and a piece at a time.
TEST_F(JsonReader, MembersThatFindNoPlaceRefuseTheirRecord) {
    QByteArray lines;
    for (int i = 0; i < 50; ++i) {
        lines += "{\"a\":\"r" + QByteArray::number(i) + "\"}\n";
    }
    const QByteArray late = R"({"a":"last","z":"late"})";
    QStringList lateRows{"a|z"};
    for (int i = 0; i < 50; ++i)
        lateRows << QStringLiteral("r%1|").arg(i);
    lateRows << "last|late";
    const QString twins = QStringLiteral(
        "ERROR: The members \"Name\" and \"name\" fall on one column [Name]: names are matched without case. TEXT: n1");
    const struct {
        const char* Name;
        QByteArray Json;
        TSettings Settings;
        QStringList Rows;
    } cases[] = {
        // a member first met late has its column
        {"late member, document", "[" + QByteArray(lines).replace("}\n", "},") + late + "]", {"[]"}, lateRows},
        {"late member, JSON Lines", lines + late + "\n", {}, lateRows},
        {"twins, document", R"([{"Name":"n1","name":"n2"},{"name":"n3"}])", {"[]"}, {"Name", twins, "n3"}},
        {"twins, JSON Lines", "{\"Name\":\"n1\",\"name\":\"n2\"}\n{\"name\":\"n3\"}\n", {}, {"Name", twins, "n3"}},
        {"nested twins",
         R"([{"a":{"x":1,"X":2}},{"a":{"x":3}}])",
         {"[]", 2},
         {"a/x",
          "ERROR: The members \"a/x\" and \"a/X\" fall on one column [a/x]: names are matched without case. TEXT: 1",
          "3"}},
        {"record-on item",
         R"([{"k":1,"it":[{"v":1},{"v":2,"w":3}]}])",
         {"[]", 2, "it"},
         {"k|it/v|it/w", "1|1|", "1|2|3"}},
    };
    for (const auto& c : cases) {
        const QString f = File(c.Json);
        TSettings s = c.Settings;
        s.Extras = true;
        EXPECT_EQ(ReadAll(f, s), c.Rows) << c.Name;
        s.TreeOnly = true;
        EXPECT_EQ(ReadAll(f, s), c.Rows) << c.Name << " (tree)";
        const jsontest::TStreamed streamed(7);
        s.TreeOnly = false;
        EXPECT_EQ(ReadAll(f, s), c.Rows) << c.Name << " (pieces)";
    }

    // The bad-row file gets the record as the source holds it; a preview (and
    // the source sample) shows it; rows passed over to a window are not refused.
    const QString f = File(lines + "{\"a\":\"last\",\"A\":\"twin\"}\n{\"a\":\"after\"}\n");
    TJsonReader r;
    r.InitFile(f);
    r.Open();
    r.GotoIndex(50);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { r.Next(); }),
              QStringLiteral("The members \"a\" and \"A\" fall on one column [a]: names are matched without case."));
    EXPECT_EQ(r.GetSourceRecord(), (QStringList{"twin", "last"}));
    r.GotoIndex(51);
    r.Next();
    EXPECT_EQ(r.GetColumnValue(0), QStringLiteral("after"));
    r.OpenForPreview(60);
    QStringList shown;
    while (r.HasMore()) {
        r.Next();
        shown << r.GetColumnValue(0);
    }
    EXPECT_EQ(shown.size(), 52);
    EXPECT_EQ(shown[50], QStringLiteral("twin"));
    r.Close();
}

// Each record gives one row per record-on item, with its own values beside
// the item's; the total is exact for a document.
TEST_F(JsonReader, RecordOnRowsPairEachItemWithItsOwnRecord) {
    const QString f = File(R"([{"order":"A","items":[{"sku":"a1"},{"sku":"a2"},{"sku":"a3"}]},
                               {"order":"B","items":[{"sku":"b1"}]},
                               {"order":"C","items":[]}])");
    int total = 0;
    EXPECT_EQ(ReadAll(f, {"[]", 2, "items"}, &total),
              (QStringList{"order|items/sku", "A|a1", "A|a2", "A|a3", "B|b1", "C|"}));
    EXPECT_EQ(total, 5);
    const QString nested = File(R"({"o":{"lines":[{"p":{"code":1,"name":"x"}},{"p":{"code":2,"name":"y"}}]},"id":7})");
    EXPECT_EQ(ReadAll(nested, {"{}", 4, "o.lines"}),
              (QStringList{"o/lines/p/code|o/lines/p/name|id", "1|x|7", "2|y|7"}));
}

// Every item of a record-on array is a row, whatever it holds (a value; an
// array, as its JSON text), and a path through an array reaches the items of
// each of its elements, beside that element's own values (an element without
// items is a row of its own values). A document and JSON Lines alike.
TEST_F(JsonReader, EveryRecordOnItemIsARow) {
    const struct {
        const char* Name;
        QByteArrayList Records;
        TSettings Settings;
        QStringList Rows;
    } cases[] = {
        {"values", {R"({"id":1,"tags":["a","b","c"]})"}, {"[]", 2, "tags"}, {"id|tags", "1|a", "1|b", "1|c"}},
        {"values, sublevel 1",
         {R"({"id":1,"tags":["a",null]})", R"({"id":2,"tags":[]})"},
         {"[]", 1, "tags"},
         {"id|tags", "1|a", "1|null", "2|"}},
        {"arrays", {R"({"id":1,"m":[[1,2],[3,[4]]]})"}, {"[]", 2, "m"}, {"id|m", "1|[1,2]", "1|[3,[4]]"}},
        {"objects and values", {R"({"id":1,"m":[{"x":1},5]})"}, {"[]", 2, "m"}, {"id|m/x|m", "1|1|", "1||5"}},
        {"through an array",
         {R"({"c":"x","orders":[{"id":"A","lines":[{"sku":1},{"sku":2}]},{"id":"B","lines":[{"sku":3}]},)"
          R"({"lines":[{"sku":4,"qty":2}]},{"id":"D","lines":[]}]})",
          R"({"c":"y","orders":[{"id":"E","lines":[{"sku":5}]}]})"},
         {"[]", 3, "orders/lines"},
         {"c|orders/id|orders/lines/sku|orders/lines/qty", "x|A|1|", "x|A|2|", "x|B|3|", "x||4|2", "x|D||", "y|E|5|"}},
    };
    for (const auto& c : cases) {
        const QString document = File("[" + c.Records.join(',') + "]");
        const QString lines = WriteFile(Dir, QStringLiteral("f%1.jsonl").arg(++N), c.Records.join('\n') + "\n");
        TSettings s = c.Settings;
        int total = 0;
        EXPECT_EQ(ReadAll(document, s, &total), c.Rows) << c.Name;
        EXPECT_EQ(total, c.Rows.size() - 1) << c.Name;
        s.TreeOnly = true;
        EXPECT_EQ(ReadAll(document, s), c.Rows) << c.Name << " (tree)";
        s.DataItem.clear();
        EXPECT_EQ(ReadAll(lines, s), c.Rows) << c.Name << " (JSON Lines)";
    }
}

// "Flat Array Items" makes columns of the first 20 items of an array: a
// record whose array holds more goes to the bad-row file naming the array and
// its length, with the items past the 20th; the others convert.
TEST_F(JsonReader, FlatItemsPastTwentyRefuseTheirRecord) {
    QByteArray items;
    for (int i = 0; i < 25; ++i)
        items += (i ? "," : "") + QByteArray::number(i);
    const QString f = File(R"([{"id":1,"tags":[)" + items + R"(]},{"id":2,"tags":["a"]}])");
    TSettings s{"[]", 2, "", "Flat Array Items"};
    s.Extras = true;
    for (const bool tree : {false, true}) {
        s.TreeOnly = tree;
        const QStringList rows = ReadAll(f, s);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].split('|').size(), 21);
        EXPECT_EQ(rows[1],
                  QStringLiteral("ERROR: The array \"tags\" holds 25 items: \"Flat Array Items\" makes columns "
                                 "of the first 20. TEXT: [20,21,22,23,24]"));
        EXPECT_TRUE(rows[2].startsWith(QLatin1String("2|a||"))) << rows[2].toStdString();
    }
    // 20 items exactly fit
    EXPECT_FALSE(ReadAll(File(R"([{"t":[)" + items.left(items.indexOf(",20")) + "]}]"), {"[]", 2, "", "Flat"})
                     .join('\n')
                     .contains(QLatin1String("ERROR")));
}

// A data item whose path leads to nothing (a missing member, an element past
// the end, null) gives no record, not an empty one.
TEST_F(JsonReader, DataItemsThatMatchNothingGiveNoRecord) {
    const QString f = File(R"({"data":{"orders":[{"id":1},{"id":2}],"none":null}})");
    for (const char* item : {"{}|data|order", "{}|data|orders^5", "{}|data|none", "{}|missing|x", "data|none"}) {
        int total = -1;
        EXPECT_EQ(ReadAll(f, {item}, &total), QStringList{""}) << item;
        EXPECT_EQ(total, 0) << item;
    }
    EXPECT_EQ(ReadAll(f, {"{}|data|orders"}), (QStringList{"id", "1", "2"}));
}

TEST_F(JsonReader, RecordOnOverJsonLinesIsAnEstimate) {
    const QString f = WriteFile(Dir, QStringLiteral("r.jsonl"),
                                "{\"k\":1,\"it\":[{\"v\":1},{\"v\":2}]}\n{\"k\":2,\"it\":[{\"v\":3}]}\n");
    TJsonReader r;
    r.InitFile(f);
    r.RecordOn = QStringLiteral("it");
    r.Sublevel = 2;
    r.Open();
    EXPECT_TRUE(r.IsTotalEstimated());
    EXPECT_EQ(ReadAll(f, {"", 2, "it"}), (QStringList{"k|it/v", "1|1", "1|2", "2|3"}));
}

TEST_F(JsonReader, RecordOnThatIsNoArrayFailsClearly) {
    EXPECT_EQ(testsupport::ExceptionMessage([&] {
                  ReadAll(File(R"([{"it":{"v":1}}])"), {"[]", 2, "it"});
              }),
              QStringLiteral("Record On \"it\" is Object, not an array"));
}

TEST_F(JsonReader, MalformedLineIsARecordErrorAndItsTextIsKept) {
    const QStringList rows = ReadAll(Data("malformed_line.jsonl"), {"[]"});
    EXPECT_EQ(rows, (QStringList{"n|v", "1|a", "2|b",
                                 "ERROR: Missing element value, at line 1, col 12; the text ends inside the "
                                 "object that begins at line 1, col 1\r\n"
                                 "Can not parse JSON on line 3",
                                 "4|d", "5|e"}));
    TJsonReader r;
    r.InitFile(Data("malformed_line.jsonl"));
    r.Open();
    r.GotoIndex(2);
    EXPECT_THROW(r.Next(), Exception);
    EXPECT_EQ(r.GetExtraValues(), QStringList{"{\"n\":3,\"v\":"});
    EXPECT_EQ(r.GetPositionText(), QStringLiteral(" Row 3"));
}

TEST_F(JsonReader, HasMoreEndsWithTheRecords) {
    TJsonReader r;
    r.InitFile(Data("root_array.json"));
    r.Open();
    r.GotoIndex(0);
    int rows = 0;
    while (r.HasMore() && rows < 10) {
        r.Next();
        ++rows;
    }
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(r.GetTotalRows(), 2);
    EXPECT_FALSE(r.IsTotalEstimated());
}

// The page and the source sample call Next right after Open.
TEST_F(JsonReader, NextRightAfterOpenReadsTheFirstRecord) {
    for (const QString& f : {Data("root_array.json"), Data("one_object_per_line.jsonl")}) {
        TJsonReader r;
        r.InitFile(f);
        r.Open();
        const QString afterOpen = r.GetColumnValue(0);
        ASSERT_TRUE(r.HasMore());
        r.Next();
        EXPECT_EQ(r.GetColumnValue(0), QStringLiteral("1")) << f.toStdString();
        EXPECT_EQ(afterOpen, QStringLiteral("1")) << f.toStdString();
    }
    const QString items = File(R"([{"k":1,"it":[{"v":1},{"v":2}]},{"k":2,"it":[{"v":3}]}])");
    TJsonReader r;
    r.InitFile(items);
    r.RecordOn = QStringLiteral("it");
    r.Sublevel = 2;
    r.Open();
    QStringList rows;
    while (r.HasMore()) {
        r.Next();
        rows << r.GetColumnValue(0) + QLatin1Char('|') + r.GetColumnValue(1);
    }
    EXPECT_EQ(rows, (QStringList{"1|1", "1|2", "2|3"}));
}

TEST_F(JsonReader, FirstDataItemNameAndHasColumnsAt) {
    const QString f = File(R"({"orders":[{"id":1}],"count":1})");
    TJsonReader r;
    r.InitFile(f);
    EXPECT_EQ(r.FirstDataItemName(), QStringLiteral("orders"));
    EXPECT_TRUE(r.HasColumnsAt(QStringLiteral("{}|orders")));
    EXPECT_FALSE(r.HasColumnsAt(QStringLiteral("{}|nothing")));
}

// The records of a root array are read one at a time ("[]" or no data item);
// through "{}" the same array is walked in the tree. Both give the same rows,
// and a restart reads from the first record again.
TEST_F(JsonReader, RootArrayRecordsReadOneAtATimeAsInTheTree) {
    // Records repeated past the few that are held as a tree, with what may stand around them.
    const auto many = [](const QByteArray& head, const QByteArray& records, const QByteArray& tail) {
        QByteArray json = head;
        for (int i = 0; i < 30; ++i)
            json += (i ? "," : "") + records;
        return json + tail;
    };
    const QByteArray cases[] = {
        many("[", R"({"a":1,"b":{"c":[1,2],"d":"x"}},{"a":2,"e":null,"a":3},{"b":{"c":[]}})", "]"),
        many("[ /* first */ ", "{\"n\":\"Zo\xC3\xAB \xF0\x9F\x98\x80\",\"t\":\"a\\\"b\\nc\"} ,\n{\"n\":true}", ",]"),
        many("[", R"({"k":[{"v":1},{"v":2}],"m":[1,2,3]},{"k":[],"m":"s"})", "]"),
        "[]",
        many("\xEF\xBB\xBF[", "{\"bom\":1},{\"bom\":2}", "]"),
    };
    for (const QByteArray& json : cases) {
        const QString f = File(json);
        for (int sublevel : {1, 2, 3}) {
            for (const char* mode : {"Use First Item", "Flat Array Items"}) {
                const QStringList tree = ReadAll(f, {"{}", sublevel, {}, mode});
                EXPECT_EQ(ReadAll(f, {"[]", sublevel, {}, mode}), tree) << json.toStdString() << sublevel << mode;
                EXPECT_EQ(ReadAll(f, {"", sublevel, {}, mode}), tree) << json.toStdString() << sublevel << mode;
            }
        }
    }
    QByteArray json = "[";
    for (int i = 0; i < 120; ++i)
        json += (i ? "," : "") + QByteArray("{\"n\":") + QByteArray::number(i) + "}";
    TJsonReader r;
    r.InitFile(File(json + "]"));
    r.DataItem = QStringLiteral("[]");
    r.Open();
    EXPECT_EQ(r.GetTotalRows(), 120);
    for (int index : {100, 3, 119, 0}) {
        r.GotoIndex(index);
        r.Next();
        EXPECT_EQ(r.GetColumnValue(0), QString::number(index));
    }
    r.Close();
}

// Lines of JSON Lines after the first are parsed from their UTF-8 bytes; a
// UTF-16 file of the same text is decoded line by line. Both give the same
// rows, messages and failed texts, with positions in UTF-16 units.
TEST_F(JsonReader, JsonLinesReadFromBytesAsFromText) {
    const QString lines[] = {
        QStringLiteral(R"({"n":1,"t":"plain"})"),
        QStringLiteral("  \t{\"n\":2,\"t\":\"Zo\u00EB \U0001F600 \u6771\u4EAC\"}\t "),
        QString(),
        QStringLiteral("   "),
        QStringLiteral("# a comment"),
        QStringLiteral("// another"),
        QStringLiteral("/* and { one } */"),
        QStringLiteral(R"({"n":3,"t":"a\"b\\c\nd\u00e9\ud83d\ude00","t":"last wins"})"),
        QStringLiteral("{\"n\":4,\"t\":\"\U0001F600\U0001F600\",}x"),
        QStringLiteral("{\"n\":5,\"t\":\"\U0001F600 \u00E9\" \"u\":1}"),
        QStringLiteral("\uFEFF{\"n\":6}"),
        QStringLiteral("{\"n\":7,\"t\":\"tab\tinside\"}"),
        QStringLiteral("{\"n\":8,\"x\":[1,{\"y\":\"\u00E9\"}],\"t\":null} /* tail */"),
        QStringLiteral("{\"n\":9,\"t\":\"\U0001F600\"} trailing"),
        QStringLiteral("{\"n\":10,\"t\":\"/\u00E9\\/\"}"),
    };
    QString text;
    const char* const breaks[] = {"\n", "\r\n", "\r"};
    int i = 0;
    for (const QString& line : lines)
        text += line + QLatin1String(breaks[i++ % 3]);
    const QString utf8 = File(text.toUtf8());
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString wide = File(utf16);
    for (const char* item : {"", "[]"}) {
        const QStringList rows = ReadAll(utf8, {item});
        EXPECT_EQ(rows, ReadAll(wide, {item}));
        ASSERT_EQ(rows.size(), 11);
        EXPECT_EQ(rows[2], QStringLiteral("2|Zo\u00EB \U0001F600 \u6771\u4EAC|"));
        EXPECT_EQ(rows[3], QStringLiteral("3|last wins|"));
        // The emoji count two units each.
        EXPECT_TRUE(rows[4].startsWith(QStringLiteral("ERROR: ")) && rows[4].contains(QStringLiteral("col 19")) &&
                    rows[4].endsWith(QStringLiteral("Can not parse JSON on line 9")))
            << rows[4].toStdString();
        EXPECT_TRUE(rows[6].startsWith(QStringLiteral("ERROR: ")) && rows[6].endsWith(QStringLiteral("line 11")))
            << rows[6].toStdString();
        EXPECT_EQ(rows[10], QStringLiteral("10|/\u00E9/|"));
    }
    for (const QString& f : {utf8, wide}) {
        TJsonReader r;
        r.InitFile(f);
        r.Open();
        r.GotoIndex(3);
        EXPECT_THROW(r.Next(), Exception);
        EXPECT_EQ(r.GetExtraValues(), QStringList{QStringLiteral("{\"n\":4,\"t\":\"\U0001F600\U0001F600\",}x")});
        EXPECT_EQ(r.GetPositionText(), QStringLiteral(" Row 4"));
        r.Close();
    }
}

// A document's lines are counted from the bytes its load read, not by another
// read of the file; the log gives the count the file counter gives.
TEST_F(JsonReader, DocumentLinesAreCountedFromTheLoadedBytes) {
    QByteArray json = "\xEF\xBB\xBF[\r\n";
    for (int i = 0; i < 150; ++i)
        json += QByteArray(i ? (i % 3 ? ",\n" : ",\r") : "") + "{\"n\":" + QByteArray::number(i) + "}";
    const QString f = File(json + "\r\n]\n\n");
    TFileLineCountCache::Clear();
    int counted = 0;
    TFileLineCountCache::SetCounter([&](const QString& name) {
        ++counted;
        return TTxtFileLineCounter::CountLines(name);
    });
    const int before = int(TDebugHelper::DebugLog()->Lines().size());
    TJsonReader r;
    r.InitFile(f);
    r.DataItem = QStringLiteral("[]");
    r.Open();
    EXPECT_EQ(r.GetTotalRows(), 150);
    r.Close();
    EXPECT_EQ(counted, 0);
    TFileLineCountCache::SetCounter({});
    TFileLineCountCache::Clear();
    const qint64 lines = CountFileLines(f)->Count;
    EXPECT_EQ(lines, 153);
    EXPECT_EQ(r.LineCount(), lines);
    const QStringList all = TDebugHelper::DebugLog()->Lines().mid(before);
    qsizetype at = 0;
    while (at < all.size() && !all[at].endsWith(f))
        ++at;
    const QStringList log = all.mid(at);
    ASSERT_GE(log.size(), 4) << all.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[2].endsWith(QStringLiteral("153 lines"))) << log[2].toStdString();
    // More than 100 lines: the preview shows the head, a gap and the tail.
    const QString preview = log.mid(3).join(QLatin1Char('\n'));
    EXPECT_TRUE(preview.contains(QStringLiteral("{\"n\":0}"))) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral("{\"n\":149}"))) << preview.toStdString();
}

}  // namespace
