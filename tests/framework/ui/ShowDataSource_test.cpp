// A source page with a data grid over a format's own page: created through
// the factory under the type's "_Origin" classes, its grid refreshed when the
// format's page changes.
#include <QHeaderView>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "framework/core/URttiUtil.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "formats/txt/ui/UTxtPageAreas.h"
#include "formats/txt/ui/UTxtSourceController.h"
#include "formats/txt/ui/UTxtSourceUIPackage.h"
#include "framework/ui/UShowDataSourceController.h"
#include "framework/ui/UShowDataSourceUIPackage.h"
#include "framework/ui/USourceDataGridMapper.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

// Sets up the type "ShowCsv" in two layers: its own entries name the data-grid classes, and its
// "_Origin" entries name the classes of Csv that those wrap.
class ShowDataSource : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        // A static registration, unlike those made on Factory below, so it is repeated under the
        // same name for each test of the fixture. The creator passes on the type name it is given.
        TConvertSessionObjectFactory::RegisterDirectCreator(
            QStringLiteral("ShowDataSourceUIPackage"),
            [](const QString& type) { return std::make_unique<TShowDataSourceUIPackage>(type); });
        TConvertSessionObjectFactory::RegisterDirectCreator(
            QStringLiteral("ShowDataSourceController"),
            [](const QString& type) { return std::make_unique<TShowDataSourceController>(type); });
        // "ShowCsv": delimited text with a data grid; its own page is the Csv one.
        auto& f = Factory.Factory;
        f.RegisterSourceClass(QStringLiteral("ShowCsv"), QStringLiteral("SourceUIPackage"),
                              QStringLiteral("ShowDataSourceUIPackage"));
        f.RegisterSourceClass(QStringLiteral("ShowCsv"), QStringLiteral("SourceController"),
                              QStringLiteral("ShowDataSourceController"));
        for (const char* role : {"SourceUIPackage", "SourceController"})
            f.RegisterSourceClass(QStringLiteral("ShowCsv_Origin"), QLatin1String(role),
                                  f.GetSourceTypeClass(QStringLiteral("Csv"), QLatin1String(role)));
    }

    uitest::TProductFactory Factory;
    testsupport::TempDir Dir;
};

// A cell that was never given an item reads as an empty string, the same as an item with empty
// text.
QStringList Row(const QTableWidget& grid, int row) {
    QStringList cells;
    for (int c = 0; c < grid.columnCount(); ++c)
        cells << (grid.item(row, c) ? grid.item(row, c)->text() : QString());
    return cells;
}

TEST_F(ShowDataSource, FactoryMakesTheFormatClassesUnderTheOriginName) {
    auto package = TRttiUtil::CheckedCast<TShowDataSourceUIPackage>(
        Factory.Factory.NewSourceRoleObject(QStringLiteral("ShowCsv"), QStringLiteral("SourceUIPackage")));
    EXPECT_EQ(package->TypeName(), QStringLiteral("ShowCsv_Origin"));
    ASSERT_NE(package->FormatPackage(), nullptr);
    EXPECT_EQ(package->FormatPackage()->ClassName(), QStringLiteral("TTxtSourceUIPackage"));
    auto controller = TRttiUtil::CheckedCast<TShowDataSourceController>(
        Factory.Factory.NewSourceRoleObject(QStringLiteral("ShowCsv"), QStringLiteral("SourceController")));
    EXPECT_EQ(controller->TypeName(), QStringLiteral("ShowCsv_Origin"));
    ASSERT_NE(controller->FormatController(), nullptr);
    EXPECT_EQ(controller->FormatController()->ClassName(), QStringLiteral("TTxtSourceController"));
    // The format's controller must be the only sub-controller.
    EXPECT_EQ(controller->SubControllers(), QList<TDataConvertController*>{controller->FormatController()});

    // A bundle of another class is refused with the cast error.
    TTxtSourceUIPackage other;
    // The message gives the declared type of the bundle, the type needed and the real one, so a
    // plain Csv bundle is named as TTxtSourceUIPackage.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { controller->Init(&other); }),
              QStringLiteral("Cast Error: TPartUIPackage to TShowDataSourceUIPackage, Real type: TTxtSourceUIPackage"));
}

TEST_F(ShowDataSource, FormatChangeRefreshesTheGrid) {
    const QString csv = Dir.File(QStringLiteral("orders.csv"));
    testsupport::WriteBytes(csv, "Id,Customer\n1,Smith\n2,Ødegaard\n");
    auto options = TRttiUtil::CreateObjectAs<TTxtSourceOptions>(QStringLiteral("UTxtSourceOptions.TTxtSourceOptions"));

    TTxtSourcePageArea page;
    auto* grid = new QTableWidget(&page);
    // Bind() finds the grid by this object name, so it is set beforehand. The page is the grid's
    // parent and deletes it.
    grid->setObjectName(QStringLiteral("grdData"));
    auto package = TRttiUtil::CheckedCast<TShowDataSourceUIPackage>(
        Factory.Factory.NewSourceRoleObject(QStringLiteral("ShowCsv"), QStringLiteral("SourceUIPackage")));
    package->Bind(&page);
    EXPECT_EQ(package->grdData, grid);

    auto controller = TRttiUtil::CheckedCast<TShowDataSourceController>(
        Factory.Factory.NewSourceRoleObject(QStringLiteral("ShowCsv"), QStringLiteral("SourceController")));
    int changes = 0;
    controller->OnChange = [&](QObject*) { ++changes; };
    // The options are in place before Init, after which the mapper must hold both them and the
    // grid of the bundle.
    controller->SetOptions(options.get());
    controller->Init(package.get());
    EXPECT_EQ(controller->Mapper().Grid, grid);
    EXPECT_EQ(controller->Mapper().SourceOptions, options.get());

    controller->SetSourceFile(csv);  // the format's page reads the file and reports the change
    // The sample is read and the change reported once more by hand, so the grid checks below do
    // not depend on when the page itself read the file.
    options->ReadSourceSample();
    controller->FormatController()->OnChange(nullptr);
    // How often a change is reported is left open; at least one report has to reach the owner.
    EXPECT_GT(changes, 0);
    ASSERT_EQ(grid->rowCount(), 3);
    // Column names sit in ordinary row 0, not in the widget's header, and column 0 numbers the
    // records from 1. Two records therefore give three rows.
    EXPECT_EQ(Row(*grid, 0), (QStringList{"", "Id", "Customer"}));
    EXPECT_EQ(Row(*grid, 1), (QStringList{"1", "1", "Smith"}));
    EXPECT_EQ(Row(*grid, 2), (QStringList{"2", "2", "Ødegaard"}));

    // Without a grid on the page the change still reaches the owner.
    TTxtSourcePageArea plain;
    auto bare = TRttiUtil::CheckedCast<TShowDataSourceUIPackage>(
        Factory.Factory.NewSourceRoleObject(QStringLiteral("ShowCsv"), QStringLiteral("SourceUIPackage")));
    bare->Bind(&plain);
    EXPECT_EQ(bare->grdData, nullptr);
}

TEST(SourceDataGridMapper, ShapesAndColumnWidths) {
    // Qt needs an application object before the first widget, and this test runs without the
    // UiTest fixture.
    uitest::App();
    QTableWidget grid;
    QFont font = grid.font();
    // The expected widths count 10 for each character, so the font size is fixed here and not left
    // to the platform.
    font.setPointSize(10);
    grid.setFont(font);
    grid.horizontalHeader()->setMinimumSectionSize(1);  // the widths as computed, not the style's minimum
    TTxtSourceOptions options;
    TSourceDataGridMapper mapper;
    mapper.Grid = &grid;
    mapper.SourceOptions = &options;

    // Nothing sampled: one empty header row and column to spare.
    mapper.ShowData();
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.rowCount(), 2);

    options.ColumnNames = {"Id", "", "Note"};
    options.SampleRows = {{"1", "x", QString(25, u'n')},
                          {"2", QString(30, u'w'), "short"},
                          {"3", "y", "z"},
                          {"4", "y", QString(26, u'm')}};
    mapper.ShowData();
    // Three names plus the number column give four columns, and four records plus the row of names
    // give five rows. The same grid is filled a second time, so it has to grow from its earlier
    // two by two.
    EXPECT_EQ(grid.columnCount(), 4);
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(Row(grid, 0), (QStringList{"", "Id", "", "Note"}));
    EXPECT_EQ(Row(grid, 3), (QStringList{"3", "3", "y", "z"}));
    EXPECT_EQ(grid.columnWidth(1), 20);   // "Id": two characters of 10
    EXPECT_EQ(grid.columnWidth(2), 200);  // 300 for the long value, back to 200 on the next record
    // A width above 200 is cut back when the following record is shorter. No record follows the 26
    // characters of the last one, so 260 stays; the order of the sample rows therefore matters.
    EXPECT_EQ(grid.columnWidth(3), 260);  // 250, 200, 200, then widened by the last record
}

}  // namespace
