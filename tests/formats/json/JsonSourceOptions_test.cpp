/*
 * Checks how the JSON source options derive an item name from a data path, survive a trip through
 * a session file, can be created by class name, and read a sample of a document through their
 * reader. Most tests start from NewOptions, set the file and then the data item, and look at the
 * public fields afterwards. The sample tests write real files into a temporary directory, because
 * the columns and rows come from parsing them.
 */
#include <gtest/gtest.h>

#include "formats/json/JsonTestHelpers.h"
#include "formats/json/UJsonReader.h"
#include "formats/json/UJsonSourceOptions.h"
#include "framework/core/URttiUtil.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

const QString Section = QStringLiteral("Convert");

// AfterConstruction is a step of its own, which make_unique does not run, so the tests get their
// objects here.
std::unique_ptr<TJsonSourceOptions> NewOptions() {
    auto o = std::make_unique<TJsonSourceOptions>();
    o->AfterConstruction();
    return o;
}

// The name is the last path segment without its "^index", made singular by spelling alone: "ies"
// becomes "y" and a final "s" is dropped. That is why "addresses" gives "addresse" and "news"
// gives "new", while "data" stays as it is.
TEST(JsonSourceOptions, RecordNameFromPath) {
    const struct {
        const char* Path;
        const char* Name;
    } cases[] = {{"{}|orders", "order"}, {"{}|Categories^0", "category"},       {"[]^0|Items", "Item"},
                 {"data", "data"},       {"{}|customer|addresses", "addresse"}, {"{}|news", "new"}};
    for (const auto& c : cases)
        EXPECT_EQ(TJsonSourceOptions::RecordNameFromPath(QLatin1String(c.Path)), QLatin1String(c.Name)) << c.Path;
}

TEST(JsonSourceOptions, SessionKeysAndDefaults) {
    testsupport::TempDir dir;
    const QString session = dir.File(QStringLiteral("s.qlx"));
    testsupport::WriteBytes(session, "[Convert]\r\n");
    auto o = NewOptions();
    o->SetFileName(QStringLiteral("/data/shop.json"));
    o->SetDataItem(QStringLiteral("{}|orders^0|lines"));
    o->Sublevel = 3;
    o->RecordOn = QStringLiteral("items");
    o->ArrayDataMode = QStringLiteral("Flat Array Items");
    o->SaveToFile(session, Section);
    const QByteArray text = testsupport::ReadBytes(session);
    for (const char* key : {"DataItem={}|orders^0|lines", "Sublevel=3", "RecordOn=items",
                            "ArrayDataMode=Flat Array Items", "SourceFile=/data/shop.json"})
        EXPECT_TRUE(text.contains(key)) << key << "\n" << text.toStdString();
    auto loaded = NewOptions();
    loaded->LoadFromFile(session, Section);
    EXPECT_TRUE(loaded->Equals(*o));
    // ItemName was not set by the test: "line" follows from the last segment of the data item,
    // "lines".
    EXPECT_EQ(loaded->ItemName, QStringLiteral("line"));

    // With the other keys absent, loading must supply the defaults, and with no data item the name
    // comes from the file, so shop.json gives "shop".
    testsupport::WriteBytes(session, "[Convert]\r\nSourceFile=/data/shop.json\r\n");
    auto defaults = NewOptions();
    defaults->LoadFromFile(session, Section);
    EXPECT_EQ(defaults->DataItem, QString());
    EXPECT_EQ(defaults->Sublevel, 1);
    EXPECT_EQ(defaults->RecordOn, QString());
    EXPECT_EQ(defaults->ArrayDataMode, QStringLiteral("Use First Item"));
    EXPECT_EQ(defaults->ItemName, QStringLiteral("shop"));
}

TEST(JsonSourceOptions, RegisteredByName) {
    const auto o =
        TRttiUtil::CreateObjectAs<TJsonSourceOptions>(QStringLiteral("UJsonSourceOptions.TJsonSourceOptions"));
    // A fatal check, since the next line dereferences the object.
    ASSERT_TRUE(o);
    EXPECT_TRUE(dynamic_cast<TJsonReader*>(o->Reader()));
}

// A set converted file by file reads a file without the stored data item at
// its first data item.
TEST(JsonSourceOptions, FileByFileSetFallsBackToTheFirstDataItem) {
    testsupport::TempDir dir;
    const QString file = jsontest::WriteFile(dir, QStringLiteral("b.json"), R"({"rows":[{"x":1},{"x":2}]})");
    auto o = NewOptions();
    // The set type has to be in place before the sample is read, as it is what permits the
    // fallback from "orders" to "rows".
    o->SetType = QStringLiteral("SetTypeNToN");
    o->SetFileName(file);
    o->SetDataItem(QStringLiteral("{}|orders"));
    o->ReadSourceSample();
    EXPECT_EQ(o->JsonReader()->DataItem, QStringLiteral("rows"));
    EXPECT_EQ(o->ColumnNames, QStringList{"x"});
    EXPECT_EQ(o->SampleRows, (QList<QStringList>{{"1"}, {"2"}}));
    EXPECT_EQ(o->ItemName, QStringLiteral("row"));
}

// The sample that fills the window's column map names the columns of every
// record, a member first met in the last one too, whole or a piece at a time.
TEST(JsonSourceOptions, SampleColumnsComeFromEveryRecord) {
    testsupport::TempDir dir;
    // The 401 records take about 3.9 KB, so in pieces of 256 bytes the member "late" arrives many
    // pieces after the first record.
    QByteArray json = "[";
    for (int i = 0; i < 400; ++i)
        json += "{\"x\":" + QByteArray::number(i) + "},";
    json += R"({"x":400,"late":"y"}])";
    const QString file = jsontest::WriteFile(dir, QStringLiteral("late.json"), json);
    for (const bool pieces : {false, true}) {
        // Declared before the options so that it outlives them; left null on the first pass, which
        // reads the document whole.
        std::unique_ptr<jsontest::TStreamed> streamed;
        if (pieces)
            streamed = std::make_unique<jsontest::TStreamed>(256);
        auto o = NewOptions();
        o->SetFileName(file);
        o->SetDataItem(QStringLiteral("[]"));
        o->ReadSourceSample();
        EXPECT_EQ(o->ColumnNames, (QStringList{"x", "late"})) << pieces;
    }
}

}  // namespace
