#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

#include "framework/model/UFileDestOptions.h"
#include "framework/model/UDestFileOptions.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UFileColumnMapController.h"
#include "framework/ui/UPageAreas.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

// A field map page over a delimited text source and a file destination.
class FieldMap : public uitest::UiTest {
protected:
    void Build(const QString& sourceFile, const QString& destType = QStringLiteral("Csv"), bool header = true,
               bool numericColumn = true, bool mapColumnsBox = false) {
        Controller.reset();
        Page.reset();
        Source.reset(
            static_cast<TTxtSourceOptions*>(Factory.Factory.NewSourceOptions(QStringLiteral("Csv")).release()));
        Source->FileChoice().SourceFile = sourceFile;
        Source->Parse().FileName = sourceFile;
        Source->Parse().Delimiter = u',';
        Source->Parse().QuoteChar = u'"';
        Source->Parse().Header = header;
        Source->ReadSourceSample();
        auto dest = Factory.Factory.NewDestOptions(destType);
        Dest.reset(static_cast<TFileDestOptions*>(dest.release()));
        Page = std::make_unique<TFieldMapPageArea>(nullptr, mapColumnsBox, numericColumn);
        Package.Bind(Page.get());
        Controller = std::make_unique<TFileColumnMapController>();
        Controller->SetSourceOptions(Source.get());
        Controller->SetDestOptions(Dest.get());
        Controller->Init(&Package);
    }
    TFieldMapView& View() const { return *Controller->FieldMapView(); }

    uitest::TProductFactory Factory;
    testsupport::TempDir Dir;
    std::unique_ptr<TTxtSourceOptions> Source;
    std::unique_ptr<TFileDestOptions> Dest;
    std::unique_ptr<TFieldMapPageArea> Page;
    TFieldMapUIPackage Package;
    std::unique_ptr<TFileColumnMapController> Controller;
};

QString WriteCsv(const testsupport::TempDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.File(name);
    testsupport::WriteBytes(path, text);
    return path;
}

}  // namespace

// Two checked rows with one destination name: the later row is reported against the earlier.
TEST_F(FieldMap, RefusesDuplicateDestinationsWithTheExactMessage) {
    Build(WriteCsv(Dir, QStringLiteral("six.csv"), "a,b,c,d,e,f\r\n1,2,3,4,5,6\r\n"));
    Controller->LoadSessionOptions();
    ASSERT_EQ(View().RowCount(), 6);
    View().SetDestName(1, QStringLiteral("same"));
    View().SetDestName(4, QStringLiteral("same"));
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("field #5 should not same as field #2 please change it.")});
    EXPECT_EQ(View().Grid()->currentRow(), 4);

    // Unchecking the earlier row makes the page acceptable.
    Ui->calls.clear();
    View().SetRowChecked(1, false);
    EXPECT_TRUE(Controller->Validate());
    EXPECT_TRUE(Messages().isEmpty());
}

// No checked row, or an unchecked map-columns box.
TEST_F(FieldMap, SelectionRules) {
    const QString file = WriteCsv(Dir, QStringLiteral("three.csv"), "x,y,z\r\n1,2,3\r\n");
    Build(file);
    Controller->LoadSessionOptions();
    Package.btnSelectNone->click();
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("please select table fields.")});
    Package.btnSelectAll->click();
    EXPECT_EQ(View().GetSelectedRows(), (QList<int>{0, 1, 2}));

    // With the box of set pages unchecked nothing is saved and the page is always valid.
    Build(file, QStringLiteral("Csv"), true, true, true);
    Source->MapColumns = false;
    Source->Columns = QStringList{"2"};
    Source->SelectedColumnNames = QStringList{"z"};
    Controller->LoadSessionOptions();
    EXPECT_FALSE(Package.grdFields->isVisibleTo(Page.get()));
    Ui->calls.clear();
    EXPECT_TRUE(Controller->Validate());
    Controller->SaveSessionOptions();
    EXPECT_EQ(Source->Columns, QStringList{"2"});
    EXPECT_TRUE(Messages().isEmpty());
}

// Rows from the source's columns: names or Column_n, NULL, cleaned names for SQL.
TEST_F(FieldMap, FillsRowsFromTheSource) {
    struct Case {
        const char* name;
        QByteArray text;
        QString destType;
        bool header;
        QStringList destNames;
    } cases[] = {
        {"no header", "1,2,3\r\n4,5,6\r\n", QStringLiteral("Csv"), false, {"Column_1", "Column_2", "Column_3"}},
        {"header", "a.b:c/d\\e,k\r\n1,2\r\n", QStringLiteral("Csv"), true, {"a.b:c/d\\e", "k"}},
        {"sql", "a.b:c/d\\e,k\r\n1,2\r\n", QStringLiteral("Sql"), true, {"a_b_c_d_e", "k"}},
    };
    for (const Case& c : cases) {
        Build(WriteCsv(Dir, QStringLiteral("fill.csv"), c.text), c.destType, c.header);
        Controller->FillRows();
        QStringList names, nullIfs;
        for (int row = 0; row < View().RowCount(); ++row) {
            names << View().GetDestName(row);
            nullIfs << View().GetNullIf(row);
            EXPECT_TRUE(View().IsRowChecked(row)) << c.name;
        }
        EXPECT_EQ(names, c.destNames) << c.name;
        EXPECT_EQ(nullIfs, QStringList(c.destNames.size(), QStringLiteral("NULL"))) << c.name;
    }
}

// The page's choices go to the source selection and the destination fields, and back.
TEST_F(FieldMap, SavesAndLoadsTheMapping) {
    const QString file = WriteCsv(Dir, QStringLiteral("orders.csv"), "Id,Name,Amount\r\n1,Ann,2.5\r\n2,Bo,3\r\n");
    Build(file);
    Controller->LoadSessionOptions();
    View().SetRowChecked(1, false);
    View().SetDestName(2, QStringLiteral("Total"));
    Controller->SaveSessionOptions();
    EXPECT_TRUE(Source->MapColumns);
    EXPECT_EQ(Source->Columns, (QStringList{"0", "2"}));
    EXPECT_EQ(Dest->FieldNames, (QStringList{"Id", "Total"}));
    EXPECT_TRUE(Dest->IsFieldNumeric(1));

    Controller->LoadSessionOptions();
    EXPECT_TRUE(View().IsRowChecked(0));
    EXPECT_FALSE(View().IsRowChecked(1));
    EXPECT_EQ(View().GetDestName(1), QString());
    EXPECT_EQ(View().GetDestName(2), QStringLiteral("Total"));
    EXPECT_TRUE(View().GetRowFlag(2));
}

// Columns whose names differ only in case keep their own null text and
// numeric flag through a save and a load.
TEST_F(FieldMap, NamesThatDifferOnlyInCaseKeepTheirOwnSettings) {
    Build(WriteCsv(Dir, QStringLiteral("case.csv"), "id,Name,name\r\n1,UP,low\r\n"));
    Controller->LoadSessionOptions();
    View().SetRowChecked(0, false);
    View().SetNullIf(1, QStringLiteral("-"));
    View().SetRowFlag(1, false);
    View().SetNullIf(2, QStringLiteral("x"));
    View().SetRowFlag(2, true);
    Controller->SaveSessionOptions();
    EXPECT_EQ(Dest->FieldNames, (QStringList{"Name", "name"}));
    EXPECT_EQ(Dest->GetFieldNullIf(0), QStringLiteral("-"));
    EXPECT_EQ(Dest->GetFieldNullIf(1), QStringLiteral("x"));
    EXPECT_FALSE(Dest->IsFieldNumeric(0));
    EXPECT_TRUE(Dest->IsFieldNumeric(1));

    Controller->LoadSessionOptions();
    EXPECT_EQ(View().GetNullIf(1), QStringLiteral("-"));
    EXPECT_EQ(View().GetNullIf(2), QStringLiteral("x"));
    EXPECT_FALSE(View().GetRowFlag(1));
    EXPECT_TRUE(View().GetRowFlag(2));
}

// Grids of five columns have no numeric flag.
TEST_F(FieldMap, FiveColumnGridsHaveNoNumericFlag) {
    Build(WriteCsv(Dir, QStringLiteral("n.csv"), "n\r\n1\r\n2\r\n"), QStringLiteral("Csv"), true, false);
    Controller->LoadSessionOptions();
    View().SetRowFlag(0, true);
    EXPECT_FALSE(View().GetRowFlag(0));
}

// The destination may not be the source file itself (same text).
TEST_F(FieldMap, DestinationCanNotBeTheSource) {
    const QString file = WriteCsv(Dir, QStringLiteral("self.csv"), "a\r\n1\r\n");
    Build(file);
    Controller->LoadSessionOptions();
    Dest->DestFileOptions()->DestFile = file;
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Destination file can not same as source file.")});
}
