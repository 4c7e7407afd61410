#include <QPushButton>
#include <QTableWidget>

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
        Package.Bind(Page.get());
        View = std::make_unique<TFileItemMapSourceColumnView>(Package);
    }
    std::unique_ptr<TItemMapPageArea> Page;
    TItemMapUIPackage Package;
    std::unique_ptr<TFileItemMapSourceColumnView> View;
    void TearDown() override {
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
