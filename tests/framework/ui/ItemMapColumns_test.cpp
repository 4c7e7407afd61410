/*
 * Drives the item map of a conversion page through real widgets: checking rows by name or by
 * button, hiding columns for file conversions, and writing a batch run's progress into the rows.
 * The fixture binds one package to a page area, and the view, the buttons and the batch outputer
 * all work on that package's grid. The last test builds its own pages to see whether the execute
 * area binds to a grid or to a progress bar.
 */
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include "framework/ui/UBatchOutputers.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UItemMapColumns.h"
#include "framework/ui/UItemMapUIPackage.h"
#include "framework/ui/UPageAreas.h"
#include "UiTestSupport.h"

namespace {

class ItemMapColumns : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Page = std::make_unique<TItemMapPageArea>();
        // Binding comes before the view is built, because the view works on the widgets the
        // package has found in the page.
        Package.Bind(Page.get());
        View = std::make_unique<TFileItemMapSourceColumnView>(Package);
    }
    std::unique_ptr<TItemMapPageArea> Page;
    TItemMapUIPackage Package;
    std::unique_ptr<TFileItemMapSourceColumnView> View;
    void TearDown() override {
        // Torn down in reverse of SetUp: the view goes before the page whose grid it uses, and
        // both before the base class cleans up.
        View.reset();
        Page.reset();
        uitest::UiTest::TearDown();
    }
};

}  // namespace

// Stored names check their rows: an exact match first, then one without case.
TEST_F(ItemMapColumns, ChecksItemsByNameExactFirst) {
    struct Case {
        const char* name;
        QStringList rows, stored, checked;
    } cases[] = {
        {"other case", {"a.csv", "b.csv"}, {"A.CSV"}, {"a.csv"}},
        {"exact wins", {"A.csv", "a.csv", "b.csv"}, {"a.csv"}, {"a.csv"}},
        {"both named", {"A.csv", "a.csv"}, {"a.csv", "A.csv"}, {"A.csv", "a.csv"}},
        {"unknown name", {"a.csv"}, {"z.csv"}, {}},
    };
    for (const Case& c : cases) {
        View->FillItems(c.rows);
        // Newly filled rows are all checked, so this call must also clear the rows that are not
        // named. With rows A.csv and a.csv, the stored name a.csv checks only the second, although
        // the first would match without case. The result follows row order, not stored order.
        View->SetCheckedItems(c.stored);
        EXPECT_EQ(View->GetCheckedItems(), c.checked) << c.name;
    }
}

// Select None leaves nothing to convert and the page says so; Select All checks every row.
TEST_F(ItemMapColumns, SelectionButtonsAndValidation) {
    View->FillItems({"a.csv", "b.csv"});
    EXPECT_TRUE(View->AllItemsChecked());
    Package.btnSelectNone->click();
    EXPECT_TRUE(View->GetCheckedItems().isEmpty());
    EXPECT_FALSE(View->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("please select items")});
    Package.btnSelectAll->click();
    EXPECT_TRUE(View->AllItemsChecked());
    EXPECT_TRUE(View->Validate());
}

// A file conversion's map hides the destination-item and fields columns, widening the source item.
TEST_F(ItemMapColumns, FileMapsHideTheDestinationColumns) {
    TFileItemMapDestColumnController controller;
    controller.Init(&Package);
    QTableWidget* grid = Package.grdTables;
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_EQ(grid->columnWidth(1), 267);
}

// A run over many items writes each item's state, coloured, and count into its row.
TEST_F(ItemMapColumns, GridBatchOutputerFillsTheItemRows) {
    View->FillItems({"Orders.csv", "b.csv"});
    TGridBatchOutputer outputer;
    outputer.SetGrid(Package.grdTables);
    outputer.SetColumns(Package.ColumnConfig());
    // The grid and its column layout are set before the start; BeginItem then chooses the row that
    // SetState and SetConverted write to.
    outputer.Start();
    struct Case {
        QString source, state;
        int count, row;
        QColor colour;
    } cases[] = {
        {QStringLiteral("orders.csv"), QStringLiteral("Partly"), 7, 0, QColor(128, 0, 128)},
        {QStringLiteral("b.csv"), QStringLiteral("Failed"), 0, 1, QColor(255, 0, 0)},
        {QStringLiteral("missing.csv"), QStringLiteral("Success"), 3, 1, QColor(0, 128, 0)},
    };
    // The order of the cases matters. "orders.csv" finds row 0 without regard to case, while
    // "missing.csv" has no row and leaves CurrentRow at 1, so its Success and 3 replace the Failed
    // and 0 of b.csv.
    for (const Case& c : cases) {
        outputer.BeginItem(c.source);
        outputer.SetState(c.state);
        outputer.SetConverted(c.count);
        EXPECT_EQ(outputer.CurrentRow, c.row) << c.source.toStdString();
        EXPECT_EQ(Package.grdTables->item(c.row, 4)->text(), c.state);
        EXPECT_EQ(Package.grdTables->item(c.row, 4)->foreground().color(), c.colour);
        EXPECT_EQ(Package.grdTables->item(c.row, 5)->text(), QString::number(c.count));
    }
}

// The execute area of many items takes the item grid when the page has one, else the batch bar.
TEST_F(ItemMapColumns, ManyItemExecuteAreaPicksItsBatchPart) {
    for (bool withGrid : {true, false}) {
        QWidget page;
        page.setObjectName(QStringLiteral("ConvertPage"));
        // The page owns this and the other widgets created with it as parent, and deletes them at
        // the end of each pass.
        new TExecutePageArea(&page);
        if (withGrid) {
            new TItemMapPageArea(&page);
        } else {
            for (const char* name : {"lblBatchMessage", "lblBatchNotify", "lblBatchPercent"})
                (new QLabel(&page))->setObjectName(QString::fromLatin1(name));
            (new QProgressBar(&page))->setObjectName(QStringLiteral("pbBatch"));
        }
        TNItemConvertExecuteUIPackage package;
        package.Bind(&page);
        EXPECT_EQ(package.UsesGrid(), withGrid);
        // Just one of the two parts is bound; the other part's widget pointer stays null.
        EXPECT_EQ(package.GridPart().grdTables != nullptr, withGrid);
        EXPECT_EQ(package.ProgressPart().pbBatch != nullptr, !withGrid);
    }
}
