// A JSON document read a piece at a time gives the rows, columns and errors
// that the whole tree gives, for every way to its records.
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "formats/json/JsonTestHelpers.h"
#include "formats/json/UJsonReader.h"

namespace {

using jsontest::ReadAll;
using jsontest::TSettings;

QByteArray Records(int count, const QByteArray& separator = ",") {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += separator;
        out += "{\"id\": " + QByteArray::number(i) + ", \"name\": \"n\\u00e9" + QByteArray::number(i) +
               "\", \"tags\": [\"a\", \"b\"], \"in\": {\"x\": " + QByteArray::number(i % 7) + ", \"y\": null}" +
               (i % 9 == 0 ? ", \"late\": \"\xE6\x9D\xB1\"" : "") + (i % 4 == 0 ? ", \"Name\": \"again\"" : "") + "}";
    }
    return out;
}

struct TDocCase {
    const char* Name;
    QByteArray Json;
    QList<TSettings> Settings;
};

QList<TDocCase> Cases() {
    const QList<TSettings> root = {{""}, {"[]"}, {"{}"}, {"[]", 2}, {"[]", 2, "", "Flat Array Items"}};
    QByteArray scalars = "[";
    for (int i = 0; i < 70; ++i)
        scalars += (i ? "," : "") + QByteArray::number(i * 3);
    return {
        {"root array", "[" + Records(120) + "]", root},
        {"root array over lines with comments",
         "\xEF\xBB\xBF// made by hand\n[\n  " + Records(80, ",\n  /* next */ ") + ",\n]\n", root},
        {"few records", "[" + Records(3) + "]", root},
        {"empty array", " [ ] ", root},
        {"scalars", scalars + "]", root},
        {"objects and scalars", "[" + Records(55) + ", 5, \"s\", [1, 2], {\"id\": 9}]", root},
        {"records in a member",
         "{\"meta\": {\"records\": [1, {\"x\": \"]\"}]}, \"data\": [" + Records(90) + "], \"after\": {\"data\": 1}}",
         {{"data"}, {"{}|data"}, {"{}|data", 2}, {"meta"}, {"missing"}, {"{}|data^3"}, {"{}"}}},
        {"records down a way of members and elements",
         "{\"a\": [[1], {\"b\": [" + Records(60) + "]}], \"c\": 2}",
         {{"a^1|b"}, {"{}|a^1|b"}, {"a^0"}, {"a^5|b"}, {"a^x|b"}, {"a|b"}}},
        {"arrays of arrays", "[[" + Records(52) + "], [" + Records(51) + "]]", {{"[]^1"}, {"{}|[]^0"}, {"[]"}}},
        {"a member repeated before the records", "{\"data\": 5, \"data\": [" + Records(60) + "]}", {{"data"}}},
        {"bytes that are not UTF-8 and a control character at the end",
         "[" + Records(60) + ", {\"id\": \"bad \xFF\"}]\x1a\n", root},
    };
}

// Every document, every way to its records, in pieces small and large: the
// header, the rows and any error as the tree gives them.
TEST(JsonDocumentStream, RecordsReadAsTheTreeGivesThem) {
    testsupport::TempDir dir;
    int n = 0;
    for (const TDocCase& c : Cases()) {
        const QString file = jsontest::WriteFile(dir, QStringLiteral("d%1.json").arg(++n), c.Json);
        for (const TSettings& s : c.Settings) {
            SCOPED_TRACE(std::string(c.Name) + " / " + s.DataItem.toStdString() + " / " + std::to_string(s.Sublevel));
            QString wholeError;
            QStringList whole;
            int wholeTotal = 0;
            try {
                whole = ReadAll(file, s, &wholeTotal);
            } catch (const Exception& e) {
                wholeError = e.Message();
            }
            for (const qsizetype piece : {5, 300, 1 << 20}) {
                const jsontest::TStreamed streamed(piece);
                QString error;
                QStringList rows;
                int total = 0;
                try {
                    rows = ReadAll(file, s, &total);
                } catch (const Exception& e) {
                    error = e.Message();
                }
                EXPECT_EQ(error, wholeError) << piece;
                EXPECT_EQ(rows, whole) << piece;
                // Counted when the sample holds every record, else estimated.
                if (whole.size() <= 51) {
                    EXPECT_EQ(total, wholeTotal) << piece;
                }
            }
        }
    }
}

// The total of a document read a piece at a time is counted by the pass that
// names the columns, past the sample too.
TEST(JsonDocumentStream, TheTotalIsCountedPastTheSample) {
    testsupport::TempDir dir;
    const QString file = jsontest::WriteFile(dir, QStringLiteral("big.json"), "[" + Records(400) + "]");
    const jsontest::TStreamed streamed(1000);
    TJsonReader r;
    r.InitFile(file);
    r.Open();
    EXPECT_FALSE(r.IsTotalEstimated());
    EXPECT_EQ(r.GetTotalRows(), 400);
    r.Close();
}

}  // namespace
