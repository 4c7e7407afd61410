/*
 * Checks how source options sample rows, choose columns and download files, and how a conversion
 * session steps through several files. Fake tables are put into Tables() under a file name, and
 * options pointed at that name read them through a fake reader that notes its calls. Tests of a
 * single source write a small session file, load it and then prepare the run, because some errors
 * appear on loading and others only once the columns of the source are known. Tests of file sets
 * build a whole session and call ConfigOne before they look at an item, since that call switches
 * the shared source and destination options to it.
 */
#include <gtest/gtest.h>

#include "support/FakeModel.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/engine/UDataReader.h"
#include "framework/core/UStringUtil.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UFileItemMapSourceColumnOptions.h"
#include "framework/model/UNItemDestSetOptions.h"
#include "framework/model/UNItemSourceSetOptions.h"
#include "framework/model/UNToNItemMapOptions.h"
#include "support/TestSupport.h"

using namespace modeltest;
using testsupport::FakeDataReader;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {
// make_unique runs only the constructor, so the virtual construction steps, such as making the
// table structure, have to be started by hand with AfterConstruction before the options are used.
std::unique_ptr<TFakeSourceOptions> NewSource(const QString& file) {
    auto s = std::make_unique<TFakeSourceOptions>();
    s->AfterConstruction();
    s->SetFileName(file);
    return s;
}

// Columns are named c0, c1 and so on, and a cell holds its own position counted from 0: r0c1 is
// row 0, column 1. A wrong column therefore shows in the value itself.
TFakeTable Table(int rows, int columns) {
    return {FakeDataReader::MakeColumns(columns), FakeDataReader::MakeRows(rows, columns)};
}
}  // namespace

TEST(SourceOptions, SampleTakesAtMostTenRecordsThatExist) {
    TFactoryScope scope;
    // Rows is what the table really holds and Expected the size of the sample. With 25 rows the
    // limit of ten applies; with 4 rows and an estimate of 20 the sample must stop where the
    // records end.
    struct Case {
        int Rows;
        FakeDataReader::TotalKind Kind;
        int Estimate;
        int Expected;
    } cases[] = {
        {3, FakeDataReader::TotalKind::Exact, 0, 3},
        {25, FakeDataReader::TotalKind::Exact, 0, 10},
        {4, FakeDataReader::TotalKind::Estimated, 20, 4},  // the estimate promised more
        {5, FakeDataReader::TotalKind::Unknown, 0, 0},     // a total below 1: names only
    };
    // The table is replaced under the same name in each round, so a new source is made for it
    // instead of reusing one that already holds a sample.
    for (const Case& c : cases) {
        TFakeTable t = Table(c.Rows, 3);
        t.Kind = c.Kind;
        t.EstimatedTotal = c.Estimate;
        Tables()["t.csv"] = t;
        auto s = NewSource("t.csv");
        s->ReadSourceSample();
        EXPECT_EQ(s->SampleRows.size(), c.Expected) << c.Rows;
        EXPECT_EQ(s->ColumnNames, QStringList({"c0", "c1", "c2"}));
        // Sampling opens and closes the reader itself. That holds for the unknown total too, where
        // no row is kept but the column names are still read.
        EXPECT_EQ(s->Fake()->Calls.first(), "Open");
        EXPECT_EQ(s->Fake()->Calls.last(), "Close");
    }
}

TEST(SourceOptions, ColumnSelection) {
    TFactoryScope scope;
    TempDir dir;
    Tables()["t.csv"] = Table(2, 4);
    const QString file = dir.File("s.qlx");
    // Columns counts from 1 in the session file and from 0 in memory, so 2|3 is loaded as "1" and
    // "2", the columns c1 and c2.
    WriteBytes(file, "[Convert]\r\nSourceFile=t.csv\r\nColumns=2|3\r\n");
    auto s = NewSource("t.csv");
    s->LoadFromFile(file, "Convert");
    EXPECT_EQ(s->Columns, QStringList({"1", "2"}));
    s->PrepareConvert();
    EXPECT_EQ(s->SelectedColumnNames, QStringList());  // an older file: numbers only
    // Two of four columns are selected, so DataReader() gives a wrapper and not the source's own
    // reader. The wrapper renumbers the columns: its column 0 is source column 1, hence r0c1 after
    // the first Next().
    TDataReader* r = s->DataReader();
    EXPECT_NE(r, s->Reader());
    r->Open();
    r->Next();
    EXPECT_EQ(r->GetColumnValue(0), "r0c1");
    r->Close();
    // Saving turns the numbers back to counting from 1 and adds the names they stand for, so a
    // file that held numbers only gains SelectedColumnNames.
    s->SaveToFile(file, "Convert");
    TSessionReader back(file);
    EXPECT_EQ(back.ReadString("Convert", "Columns"), "2|3");
    EXPECT_EQ(back.ReadString("Convert", "SelectedColumnNames"), "c1|c2");

    // An empty selection selects every column in source order.
    auto all = NewSource("t.csv");
    all->PrepareConvert();
    EXPECT_EQ(all->Columns, QStringList({"0", "1", "2", "3"}));
    EXPECT_EQ(all->DataReader(), all->Reader());

    // Selection by names: the same names in order use the reader itself,
    // reordered names a wrapper.
    auto byName = NewSource("t.csv");
    // The sample supplies the source's column names, which UsesAllColumns needs to compare the
    // selection with.
    byName->ReadSourceSample();
    byName->SelectedColumnNames = QStringList({"c0", "c1", "c2", "c3"});
    EXPECT_TRUE(byName->UsesAllColumns());
    byName->SelectedColumnNames = QStringList({"c3", "x"});
    EXPECT_FALSE(byName->UsesAllColumns());
    // A chosen name the source does not hold fails the reader, naming it; the
    // field map's sync still shows it as no column.
    EXPECT_TRUE(testsupport::ExceptionMessage([&] {
                    byName->DataReader();
                }).contains(QStringLiteral("the chosen column \"x\" is not one of its columns")));
    // Names are turned into positions: c3 is column 3, and the unknown x becomes -1 instead of
    // being dropped, so the list keeps its length and order.
    byName->SyncColumnsFromNames();
    EXPECT_EQ(byName->Columns, QStringList({"3", "-1"}));

    // A number outside the source's columns fails the run, naming the key.
    WriteBytes(file, "[Convert]\r\nSourceFile=t.csv\r\nColumns=2|9\r\n");
    // Loading accepts 2|9, as the number of columns is not known yet. PrepareConvert then finds
    // four columns and refuses 9; the message counts from 1, like the file.
    auto stale = NewSource("t.csv");
    stale->LoadFromFile(file, "Convert");
    const QString said = testsupport::ExceptionMessage([&] { stale->PrepareConvert(); });
    EXPECT_TRUE(said.startsWith("Columns: column 9 is not one of the 4 columns of the source")) << said.toStdString();
    EXPECT_TRUE(said.contains("set Columns to numbers from 1 to 4")) << said.toStdString();

    // Text that is not a number fails earlier than a number out of range: already in LoadFromFile.
    WriteBytes(file, "[Convert]\r\nColumns=2|x\r\n");
    auto bad = NewSource("t.csv");
    EXPECT_THROW(bad->LoadFromFile(file, "Convert"), Exception);
}

TEST(SourceOptions, UrlSourcesDownloadForARunAndLogWithoutSecrets) {
    TFactoryScope scope;
    TempDir dir;
    QStringList downloads;
    // The downloader is set for the class and not for one object, so the sources made below share
    // it until it is replaced.
    TFileSourceOptions::SetDownloader([&](const QString& url, const QString& file) {
        downloads << url;
        WriteBytes(file, "x");
    });
    const QString file = dir.File("s.qlx");
    WriteBytes(file, "[Convert]\r\nSourceFile=" + dir.File("in.csv").toUtf8() +
                         "\r\nSourceUrl=https://bob:pw@host/x.csv?token=abc&page=2\r\n");
    TMemoryLogAppender log;
    TLog::GetLogger("cmdline")->AddAppender(&log);
    for (int run = 0; run < 3; ++run) {
        auto source = NewSource("");
        const qsizetype before = downloads.size();
        source->LoadFromFile(file, "Convert");
        EXPECT_EQ(downloads.size(), before);  // loading only reads
        source->DownloadForRun();
    }
    // The appender lives on the stack, so it must leave the logger before the test ends. Its text
    // can still be read afterwards.
    TLog::GetLogger("cmdline")->DetachAppender(&log);
    EXPECT_EQ(downloads.size(), 3);  // every run, though the file is there
    // The user and password before the host are removed, the value of token is masked, and the
    // harmless page=2 stays readable.
    EXPECT_TRUE(log.GetText().contains("From https://host/x.csv?token=***&page=2")) << log.GetText().toStdString();
    EXPECT_FALSE(log.GetText().contains("bob"));
    EXPECT_FALSE(log.GetText().contains("abc"));

    // A failing download must reach the caller as an Exception with the prefix "Download
    // exception: " before the downloader's own text.
    TFileSourceOptions::SetDownloader([](const QString&, const QString&) { throw Exception("404 Not Found"); });
    try {
        auto source = NewSource("");
        source->LoadFromFile(file, "Convert");
        source->DownloadForRun();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Download exception: 404 Not Found");
    }
    // A local path and a URL without credentials pass unchanged. In the last case u@ goes, api_key
    // and password keep their names but lose their values, and q=3 stays.
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {{"/data/in.csv", "/data/in.csv"},
                 {"http://host/a.csv", "http://host/a.csv"},
                 {"https://u@host/a?api_key=1&password=2&q=3", "https://host/a?api_key=***&password=***&q=3"}};
    for (const Case& c : cases)
        EXPECT_EQ(UrlForLog(c.In), c.Out);
}

// Two sources with different files are unequal until SetType is SetTypeNToN; from then on the file
// name no longer counts. GetItemName keeps the extension, while ItemName drops the folder and the
// last extension, so /d/x.y.csv gives x.y.
TEST(SourceOptions, OneToOneEqualityComparesSourcesFoldersDoNot) {
    auto a = NewSource("a.csv"), b = NewSource("b.csv");
    EXPECT_FALSE(a->Equals(*b));
    a->SetType = b->SetType = "SetTypeNToN";
    EXPECT_TRUE(a->Equals(*b));
    EXPECT_EQ(a->GetItemName(), "a.csv");
    EXPECT_EQ(NewSource("/d/x.y.csv")->ItemName, "x.y");
}

// Holds what the set tests share: five small tables, a temporary session file path and a factory
// scope. The sessions are locals of the test bodies, so they are gone before these members are
// destroyed.
class SetsFixture : public testing::Test {
protected:
    // The first column is named after the file (a0 to a4) and the second is b throughout, so the
    // column names tell which file was read while b can be selected in each of them.
    void SetUp() override {
        for (int i = 0; i < 5; ++i)
            Tables()[QString("f%1.csv").arg(i)] = {{QString("a%1").arg(i), "b"}, {{"1", "2"}, {"3", "4"}}};
        File = Dir.File("s.qlx");
    }
    // The source type has to be a set such as FakeSet, because its options are cast to the set and
    // choice classes to receive the folder and its five files.
    std::unique_ptr<TConvertSession> Make(const char* source, const char* dest) {
        auto s = Scope.Factory.NewSession(Types(source, dest));
        auto* set = CheckedCast<TNItemSourceSetOptions>(s->SourceSetOptions());
        auto* choice = CheckedCast<TFakeChoiceOptions>(set->ChoiceOptions());
        choice->Folder = "/in";
        choice->Items = {"f0.csv", "f1.csv", "f2.csv", "f3.csv", "f4.csv"};
        return s;
    }
    // Declared first, so it is built before the other members and destroyed after them.
    TFactoryScope Scope;
    TempDir Dir;
    QString File;
};

TEST_F(SetsFixture, ManyToOneFlagsFirstAndLastItem) {
    auto s = Make("FakeSet", "Fake");
    auto* dest = s->DestSetOptions()->DestOptions();
    ASSERT_EQ(s->ItemCount(), 5);
    EXPECT_EQ(s->SourceSetOptions()->GetSourceText(), "/in");
    QStringList seen;
    // The three digits are InNTo1Run, IsFirstItem and IsLastItem: 110 for the first file, 100 in
    // between and 101 for the last. They are read after ConfigOne, which sets them on the one
    // destination object used for the whole run.
    for (int n = 0; n < s->ItemCount(); ++n) {
        s->ConfigOne(n);
        seen << QString("%1:%2%3%4")
                    .arg(s->GetSourceItemName())
                    .arg(dest->InNTo1Run)
                    .arg(dest->IsFirstItem)
                    .arg(dest->IsLastItem);
    }
    EXPECT_EQ(seen, QStringList({"f0.csv:110", "f1.csv:100", "f2.csv:100", "f3.csv:100", "f4.csv:101"}));
    EXPECT_TRUE(s->ItemSetup().IsMultiItem);

    // A selection made on the first file stays for every item.
    auto* src = s->SourceSetOptions()->SourceOptions();
    // b is column 1 in all five files, so the selection still fits after the switch to f2.csv.
    src->AddSelectedColumn(1, "b");
    s->ConfigOne(2);
    EXPECT_EQ(src->Columns, QStringList({"1"}));
}

TEST_F(SetsFixture, ManyToManyRunsTheCheckedItemsInOrder) {
    auto s = Make("FakeSet", "FakeSet");
    auto* map = CheckedCast<TNToNItemMapOptions>(s->ItemMapOptions());
    auto* contain =
        CheckedCast<TFakeContainOptions>(CheckedCast<TNItemDestSetOptions>(s->DestSetOptions())->ContainOptions());
    contain->Folder = "/out";
    // The order given here, not the folder's order, decides the order of the runs.
    map->SourceColumnOptions()->SetSelectedItems({"f3.csv", "f0.csv", "f4.csv", "f1.csv", "f2.csv"});
    // Unchecking positions 1 and 3 takes out f0.csv and f1.csv and leaves f3, f4 and f2. A run
    // number is therefore not a position in Items(): run 1 is Items()[2].
    map->Items()[1]->Selected = false;
    map->Items()[3]->Selected = false;
    ASSERT_EQ(s->ItemCount(), 3);
    auto* src = s->SourceSetOptions()->SourceOptions();
    auto* dest = CheckedCast<TFileDestOptions>(s->DestSetOptions()->DestOptions());
    QStringList runs;
    for (int n = 0; n < s->ItemCount(); ++n) {
        src->AddSelectedColumn(1, "b");  // not mapped: dropped when the item is selected
        s->ConfigOne(n);
        // Joins source file, destination file and field names. The names a3, a4 and a2 prove that
        // the fields are rebuilt from the file of each run and not kept from the one before.
        runs << src->GetSourceParam("datafile") + ">" + dest->GetDestFile() + ":" + dest->FieldNames.join(",");
        EXPECT_TRUE(src->Columns.isEmpty());
    }
    EXPECT_EQ(runs, QStringList({"f3.csv>/out/f3.fake:a3,b", "f4.csv>/out/f4.fake:a4,b", "f2.csv>/out/f2.fake:a2,b"}));
    EXPECT_EQ(contain->Configured, QStringList({"f3<-f3", "f4<-f4", "f2<-f2"}));
    EXPECT_EQ(map->Items()[0]->DestItem, "f3");
    EXPECT_EQ(s->SourceSetOptions()->GetSourceText(), "/in");
    EXPECT_EQ(s->DestSetOptions()->GetDestText(), "/out");
    try {
        // 3 is a valid position among the five items but lies past the three checked ones, so it
        // must throw.
        s->ConfigOne(3);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TNToNItemMapOptions.GetOriginIndex(3)");
    }

    // Saved: the container's keys and the selected files, no Fields key.
    s->SaveToFile(File);
    TSessionReader r(File);
    EXPECT_FALSE(r.ValueExists("Convert", "Fields"));
    // The unchecked files f0.csv and f1.csv are written like the others; the check marks are not
    // saved in this key.
    EXPECT_EQ(r.ReadString("Convert", "SelectedFiles"), "f3.csv,f0.csv,f4.csv,f1.csv,f2.csv");
    EXPECT_EQ(r.ReadString("Convert", "DestFolder"), "/out");
    auto loaded = Scope.Factory.LoadSession(File);
    auto& l = static_cast<TConvertSession&>(*loaded);
    EXPECT_EQ(l.ItemCount(), 5);  // every saved file is selected again
    // Item lists differ (the run's destination names are not stored).
    EXPECT_FALSE(l.Equals(*s));
}

// Columns=2 is in the file but is not taken over, since one column selection does not apply to a
// many-to-many run.
TEST_F(SetsFixture, ManyToManyWithoutMapColumnsKeyKeepsDefaults) {
    WriteBytes(File,
               "[Convert]\r\nConvertType=FileToFile\r\nSourceType=FakeSet\r\nDestType=FakeSet\r\n"
               "SourceFolder=/in\r\nFakeItems=f1.csv|f2.csv\r\nColumns=2\r\nSelectedFiles=f2.csv\r\n");
    auto loaded = Scope.Factory.LoadSession(File);
    auto& l = static_cast<TConvertSession&>(*loaded);
    auto* src = l.SourceSetOptions()->SourceOptions();
    EXPECT_TRUE(src->Columns.isEmpty());
    // FakeItems gives the folder's files and SelectedFiles the ones to run. After loading, the
    // source stands on f1.csv although only f2.csv is selected, because no ConfigOne has run yet.
    EXPECT_EQ(src->GetSourceParam("datafile"), "f1.csv");  // the folder's first file
    EXPECT_EQ(src->ColumnNames, QStringList({"a1", "b"}));
    EXPECT_EQ(l.ItemCount(), 1);
    auto* map = CheckedCast<TNToNItemMapOptions>(l.ItemMapOptions());
    EXPECT_TRUE(map->SourceColumnOptions()->IncludeAllSourceItems);  // missing key reads true
}

// A name with a space, comma or quote is put in quotes and an inner quote is doubled; a backslash
// needs neither. Joining and splitting must be exact inverses, down to the empty list.
TEST(ItemMapColumns, SelectedFilesQuoting) {
    struct Case {
        QStringList Names;
        const char* Text;
    } cases[] = {
        {{"Orders.csv", "Sales 2019.csv", "sub\\x.csv"}, "Orders.csv,\"Sales 2019.csv\",sub\\x.csv"},
        {{"a\"b.csv", "c,d.csv"}, "\"a\"\"b.csv\",\"c,d.csv\""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TFileItemMapSourceColumnOptions::JoinNames(c.Names), c.Text);
        EXPECT_EQ(TFileItemMapSourceColumnOptions::SplitNames(c.Text), c.Names);
    }
    // Outside quotes a space separates names just as a comma does, so b c.csv falls into two
    // names, while a comma followed by a space leaves no empty name between them.
    EXPECT_EQ(TFileItemMapSourceColumnOptions::SplitNames("a.csv, b c.csv"), QStringList({"a.csv", "b", "c.csv"}));
    // Both kinds of slash become underscores, so an item name cannot lead into a subfolder.
    EXPECT_EQ(TFakeContainOptions().ItemFileName("a\\b/c"), "a_b_c");
}
