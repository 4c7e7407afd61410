/*
 * Checks the table structure that carries column names, types, date formats and null texts from
 * the options to the readers and writers. On the source side PrepareConvert samples a typed table
 * and fills the structure for the selected columns. On the destination side AddDestItemInfo
 * collects fields, and PrepareConvert moves them into the structure of the export options, which
 * the writer shares. The structures are refilled in place, so the tests keep a pointer or
 * reference and look at it again after later calls.
 */
#include <gtest/gtest.h>

#include "support/FakeModel.h"
#include "framework/dates/UDateFormatMatcher.h"
#include "support/LocaleCases.h"
#include "framework/engine/UTableStruct.h"
#include "framework/model/UConvertSession.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace modeltest;
using testsupport::TempDir;

namespace {

// A comma-separated fixture without quoting as a fake table.
TFakeTable TableFromCsv(const QString& relative) {
    // Blank lines, such as the one after a final line break, are skipped, but empty cells are
    // kept, so the values stay under their columns. The fixture needs a header line and plain line
    // feeds, because a carriage return would stay in the last cell.
    const QStringList lines = QString::fromUtf8(testsupport::ReadBytes(testsupport::DataPath(relative)))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    TFakeTable t;
    t.Columns = lines.first().split(QLatin1Char(','));
    for (qsizetype i = 1; i < lines.size(); ++i)
        t.Rows.push_back(lines[i].split(QLatin1Char(',')));
    return t;
}

// Puts a fresh copy of the table under typed.csv on each call, so rows cleared by one test do not
// affect the next.
std::unique_ptr<TFakeSourceOptions> TypedSource() {
    Tables()["typed.csv"] = TableFromCsv("model/typed_columns.csv");
    auto s = std::make_unique<TFakeSourceOptions>();
    s->AfterConstruction();
    s->SetFileName("typed.csv");
    return s;
}

struct TExpectedColumn {
    const char* Name;
    TFieldType Type;
    const char* DateFormat;  // empty: no date column
};

// Looks the columns up by name first and then compares the whole list of names, so an extra column
// or a wrong order fails as well. A column that is no date must give an empty format.
void ExpectColumns(const TTableStruct& table, std::initializer_list<TExpectedColumn> columns) {
    QStringList names;
    for (const TExpectedColumn& c : columns) {
        names << c.Name;
        EXPECT_EQ(table.GetFieldType(c.Name), c.Type) << c.Name;
        EXPECT_EQ(table.GetDateFormat(c.Name), QString(c.DateFormat)) << c.Name;
    }
    EXPECT_EQ(table.GetColumnNames(), names);
}

// A destination without a matcher of its own.
class TBareDestOptions : public TDestOptions {
public:
    // The overrides do nothing, so what the test sees comes from TDestOptions itself.
    void SaveToFile(const QString&, const QString&) override {}
    void LoadFromFile(const QString&, const QString&) override {}
    void CreateDataWriter() override {}
    void FreeDataWriter() override {}
    void PrepareDataWriter() override {}
    void RefreshAfterNTo1First(const QStringList&) override {}
    QString GetDestText() const override { return QString(); }
    QString GetItemName() const override { return QString(); }
};

// Source options that note the steps of their construction.
class TNotingSourceOptions : public TFakeSourceOptions {
    QUORLANE_CLASS(TNotingSourceOptions)
public:
    // The step text depends on whether a reader exists already, so a reversed order of
    // construction shows in Steps. The pointer is noted after the inherited call, which makes the
    // structure.
    void CreateTableStruct() override {
        Steps << (FReader ? QStringLiteral("table structure after the reader") : QStringLiteral("table structure"));
        TFakeSourceOptions::CreateTableStruct();
        Made = TableStruct();
    }
    void CreateDataReader() override {
        Steps << QStringLiteral("reader");
        TFakeSourceOptions::CreateDataReader();
    }
    QStringList Steps;
    // Points to the structure the options hold, for comparison only; it stays null until
    // CreateTableStruct has run.
    TTableStruct* Made = nullptr;
};

}  // namespace

// Options made by their type's name get their table structure from
// CreateTableStruct, before the reader; the sample fills that structure.
TEST(SourceTableStruct, MadeThroughCreateTableStructAtConstruction) {
    TFactoryScope scope;
    // Pins the default settings to the C locale for the length of the test, so the types and
    // formats found do not depend on the machine.
    testsupport::ScopedDefaultSettings point(testsupport::LocaleSettings("C"));
    TRttiUtil::RegisterType<TNotingSourceOptions>();
    // The class name is given without the leading T here, unlike the type registered above.
    scope.Factory.RegisterSourceClass(QStringLiteral("Noting"), QStringLiteral("SourceOptions"),
                                      QStringLiteral("NotingSourceOptions"));
    const TNotingSourceOptions plain;
    EXPECT_EQ(plain.TableStruct(), nullptr);  // nothing virtual runs in the constructor

    std::unique_ptr<TSourceOptions> made = scope.Factory.NewSourceOptions(QStringLiteral("Noting"));
    // The cast to a reference throws if the factory made some other class, so the test stops here
    // instead of reading wrong members.
    auto& s = dynamic_cast<TNotingSourceOptions&>(*made);
    EXPECT_EQ(s.Steps, QStringList({"table structure", "reader"}));
    ASSERT_NE(s.Made, nullptr);
    EXPECT_EQ(s.TableStruct(), s.Made);

    // The options were made before this table existed, which works because construction creates
    // the reader but reads no data.
    Tables()["typed.csv"] = TableFromCsv("model/typed_columns.csv");
    s.SetFileName("typed.csv");
    s.PrepareConvert();
    // Made still points to the structure from construction, so finding the eight columns there
    // shows that it was filled and not replaced.
    EXPECT_EQ(s.Made->GetColumnNames().size(), 8);
    EXPECT_EQ(s.Made->GetDateFormat("When"), QStringLiteral("yyyy-mm-dd"));
}

TEST(SourceTableStruct, TypesAndDateFormatsOfEverySampledColumn) {
    TFactoryScope scope;
    testsupport::ScopedDefaultSettings point(testsupport::LocaleSettings("C"));
    auto s = TypedSource();
    s->PrepareConvert();  // no selection: every column
    const TTableStruct& t = *s->TableStruct();
    // Integer and float columns both count as numbers, and dates and timestamps both as dates,
    // which gives the two lists checked below. Rate=% has an equals sign in its name and must
    // still be found under the whole name.
    ExpectColumns(t, {{"Id", ftInteger, ""},
                      {"Amount", ftFloat, ""},
                      {"When", ftDateTime, "yyyy-mm-dd"},
                      {"Stamp", ftTimeStamp, "yyyy-mm-dd hh24:mi:ss.fff"},
                      {"Note", ftString, ""},
                      {"Rate=%", ftInteger, ""},
                      {"Period", ftInteger, ""},  // six digits are numbers, not dates
                      {"Day", ftDateTime, "dd/mm/yyyy"}});
    EXPECT_EQ(t.DateColumnNames(), QStringList({"When", "Stamp", "Day"}));
    EXPECT_EQ(t.NumberColumnNames(), QStringList({"Id", "Amount", "Rate=%", "Period"}));
    // The column is called Day, so names are looked up without regard to case.
    EXPECT_EQ(t.GetDateFormat("DAY"), "dd/mm/yyyy");

    // What a writer takes from the source side.
    TFileWriter writer;
    writer.InitBySourceTableStruct(s->TableStruct());
    EXPECT_EQ(writer.GetColumnNames(), t.GetColumnNames());

    // t refers to the structure inside the options, and it must be emptied together with the
    // sample, or types of an earlier source would remain.
    s->ClearSample();
    EXPECT_TRUE(t.GetColumnNames().isEmpty());
    EXPECT_EQ(t.FieldTypeCount(), 0);
    EXPECT_TRUE(t.DateColumnNames().isEmpty());
}

TEST(SourceTableStruct, SelectionInOutputOrderAndRefreshTakesAll) {
    TFactoryScope scope;
    testsupport::ScopedDefaultSettings point(testsupport::LocaleSettings("C"));
    auto s = TypedSource();
    // The order of these calls is the order of the output, so Day comes before Id although it is
    // the last column of the source.
    s->AddSelectedColumn(7, "Day");
    s->AddSelectedColumn(0, "Id");
    s->AddSelectedColumn(0, "Rate=%");  // a stale number: the name decides
    s->AddSelectedColumn(1, "Gone");    // no longer in the source
    s->PrepareConvert();
    // Rate=% was added with number 0, the position of Id, yet gets its own entry. Gone is kept as
    // a text column, so the structure still has four columns in the selected order.
    ExpectColumns(
        *s->TableStruct(),
        {{"Day", ftDateTime, "dd/mm/yyyy"}, {"Id", ftInteger, ""}, {"Rate=%", ftInteger, ""}, {"Gone", ftString, ""}});
    EXPECT_EQ(s->TableStruct()->NumberColumnNames(), QStringList({"Id", "Rate=%"}));

    // Refreshing replaces the selection by the source's full list of names, so Gone disappears and
    // the order is that of the source again.
    s->RefreshTableStruct();
    EXPECT_EQ(s->SelectedColumnNames, s->ColumnNames);
    ExpectColumns(*s->TableStruct(), {{"Id", ftInteger, ""},
                                      {"Amount", ftFloat, ""},
                                      {"When", ftDateTime, "yyyy-mm-dd"},
                                      {"Stamp", ftTimeStamp, "yyyy-mm-dd hh24:mi:ss.fff"},
                                      {"Note", ftString, ""},
                                      {"Rate=%", ftInteger, ""},
                                      {"Period", ftInteger, ""},
                                      {"Day", ftDateTime, "dd/mm/yyyy"}});

    // A source without records: names, every column text, no date formats.
    Tables()["typed.csv"].Rows.clear();
    // The selection is cleared first, so that PrepareConvert takes the source's columns again.
    // When was a date a moment ago and is text now, as there is no value left to judge by.
    s->ClearSelection();
    s->PrepareConvert();
    EXPECT_EQ(s->TableStruct()->GetColumnNames().size(), 8);
    EXPECT_EQ(s->TableStruct()->GetFieldType("When"), ftString);
    EXPECT_TRUE(s->TableStruct()->DateColumnNames().isEmpty());
}

TEST(DestTableStruct, FieldsReachTheExportStructureAndItsWriter) {
    TFactoryScope scope;
    TempDir dir;
    auto s = scope.Factory.NewSession(Types("Fake", "Fake"));
    TFileDestOptions* d = Dest(*s);
    d->DestFileOptions()->DestFile = dir.File("out.fake");
    d->DestFileOptions()->Encoding = "UTF-8";
    // The values are name, date format, null text and whether the column is numeric. The names and
    // one null text contain = or |, so they must not be cut at such signs.
    d->AddDestItemInfo({"Key=1", "yyyy-mm-dd", "NULL", true});
    d->AddDestItemInfo({"a|b", "", "N/A=x", false});
    d->AddDestItemInfo({"Plain", "", "", true});
    d->PrepareConvert();
    TTableStruct* t = d->ExportOptions()->TableStruct();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetColumnNames(), QStringList({"Key=1", "a|b", "Plain"}));
    // A column enters a list only if it has a value for it: Plain has no date format and no null
    // text, so it is found among the names and numbers alone. Key=1 is in all the lists.
    EXPECT_EQ(t->DateColumnNames(), QStringList({"Key=1"}));
    EXPECT_EQ(t->GetDateFormat("key=1"), "yyyy-mm-dd");
    EXPECT_EQ(t->NullIfNames(), QStringList({"Key=1", "a|b"}));
    EXPECT_EQ(t->GetNullIf("A|B"), "N/A=x");
    EXPECT_EQ(t->NumberColumnNames(), QStringList({"Key=1", "Plain"}));
    auto* writer = CheckedCast<TFileWriter>(d->DataWriter, "TDataWriter");
    // The writer holds the very same structure and not a copy, so refilled lists reach it without
    // being handed over again.
    EXPECT_EQ(writer->DestTableStruct(), t);
    EXPECT_EQ(writer->GetColumnNames(), t->GetColumnNames());

    // The next run's fields replace the lists; nothing of the last run stays.
    d->ClearFields();
    d->AddDestItemInfo({"Other", "", "", false});
    d->PrepareConvert();
    EXPECT_EQ(t->GetColumnNames(), QStringList({"Other"}));
    EXPECT_TRUE(t->DateColumnNames().isEmpty());
    EXPECT_TRUE(t->NullIfNames().isEmpty());
    EXPECT_TRUE(t->NumberColumnNames().isEmpty());

    // A later item of a many-to-one run takes its own source's names.
    d->RefreshAfterNTo1First({"x", "y=z"});
    EXPECT_EQ(d->FieldNames, QStringList({"x", "y=z"}));
    EXPECT_EQ(t->GetColumnNames(), QStringList({"x", "y=z"}));
    EXPECT_EQ(d->ExportOptions()->DestFields().ColumnNames, QStringList({"x", "y=z"}));
}

TEST(DestTableStruct, FileMatcherWorksOverTheExportStructure) {
    TFactoryScope scope;
    auto s = scope.Factory.NewSession(Types("Fake", "Fake"));
    TFileDestOptions* d = Dest(*s);
    TDateFormatMatcher* m = d->DateFormatMatcher();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ClassName(), "TFileDateFormatMatcher");
    // Matcher and structure share one date parser, so both read a format in the same way.
    EXPECT_EQ(m->GetParser(), d->ExportOptions()->TableStruct()->GetDateParser());
    // The number given to Match picks the column in these rows. The first column fits yyyy-mm-dd;
    // the other two consist of digits alone and give an empty format, which means no date.
    const TSampleRows rows = {{"2020-01-02", "202001", "43831"}, {"2020-01-03", "202002", "43832"}};
    EXPECT_EQ(m->Match("When", 0, rows), "yyyy-mm-dd");
    EXPECT_EQ(m->Match("Period", 1, rows), "");
    EXPECT_EQ(m->Match("Serial", 2, rows), "");
    EXPECT_FALSE(m->GetFormatNames().isEmpty());

    // A matcher of its own for the caller, over the same structure.
    auto own = d->ExportOptions()->NewDateFormatMatcher();
    EXPECT_EQ(own->GetParser(), m->GetParser());

    // Without a matcher the field map's date formats are dropped; the session
    // file's are kept.
    TBareDestOptions bare;
    bare.AfterConstruction();
    EXPECT_EQ(bare.DateFormatMatcher(), nullptr);
    // Both calls add to the same field list, as positions 0 and 1 show. AddFieldInfo loses its
    // yyyy here, while AddDestItemInfo keeps dd.mm.yyyy.
    bare.AddFieldInfo({"d", "yyyy", "", false});
    bare.AddDestItemInfo({"e=1", "dd.mm.yyyy", "", false});
    EXPECT_EQ(bare.GetFieldDateFormat(0), "");
    EXPECT_EQ(bare.GetFieldDateFormat(1), "dd.mm.yyyy");

    // The four members start with values that differ from the cleared state, so a member that
    // Clear() left out would show.
    TDestItemInfo info{"n", "f", "x", true};
    info.Clear();
    EXPECT_TRUE(info.Name.isEmpty() && info.DateFormat.isEmpty() && info.NullIf.isEmpty() && !info.IsNumeric);
}
