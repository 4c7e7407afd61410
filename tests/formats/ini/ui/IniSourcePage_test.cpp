/*
 * Drives the INI source page without a user: the tests set its widgets or the options and check
 * the other side. A new file name fills the section list, previews a section and stores it in the
 * options, while LoadSessionOptions goes the other way, from the options to the page. The fixture
 * binds one package of widget pointers to the page, and the controller and the tests both work
 * through it.
 */
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "framework/core/URttiUtil.h"
#include "formats/ini/UIniSourceOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "formats/ini/ui/UIniPageAreas.h"
#include "formats/ini/ui/UIniSourceController.h"
#include "framework/ui/UPageAreas.h"
#include "support/TestSupport.h"
#include "framework/ui/UiTestSupport.h"

namespace {

class IniSourcePage : public uitest::UiTest {
protected:
    // The order matters: the package needs the page's widgets before the controller is initialised
    // with it, and the controller gets its options before Init.
    void SetUp() override {
        uitest::UiTest::SetUp();
        Options = TRttiUtil::CreateObjectAs<TIniSourceOptions>(QStringLiteral("UIniSourceOptions.TIniSourceOptions"));
        Page = std::make_unique<TIniSourcePageArea>();
        Package.Bind(Page.get());
        Controller = std::make_unique<TIniSourceController>();
        Controller->SetOptions(Options.get());
        Controller->Init(&Package);
    }
    // The controller goes first, as it was handed the package and the options, then the page that
    // owns the widgets, and the base class last.
    void TearDown() override {
        Controller.reset();
        Page.reset();
        uitest::UiTest::TearDown();
    }
    // Row 0 holds the column names and column 0 the record number, so the first value of the first
    // record is Cell(1, 1). A cell without an item reads as an empty string.
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = Package.grdData->item(row, column);
        return item ? item->text() : QString();
    }
    std::unique_ptr<TIniSourceOptions> Options;
    std::unique_ptr<TIniSourcePageArea> Page;
    TIniSourceUIPackage Package;
    std::unique_ptr<TIniSourceController> Controller;
};

}  // namespace

// Sections are listed, the first is previewed; picking another shows its keys.
TEST_F(IniSourcePage, ListsSectionsAndPreviewsTheChosenOne) {
    const QString file = testsupport::DataPath(QStringLiteral("ini-source/shops.ini"));
    // Setting the text is enough to load the file; no further call is needed before the list and
    // preview are checked.
    Package.edtDataFile->setText(file);
    ASSERT_GE(Package.cbbSection->count(), 2);
    EXPECT_EQ(Package.cbbSection->itemText(0), QStringLiteral("A"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("name"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Shop A"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("1"));
    EXPECT_TRUE(Package.edtFileData->toPlainText().contains(QStringLiteral("[B]")));
    EXPECT_EQ(Options->DataSection(), QStringLiteral("A"));

    Package.cbbSection->setCurrentIndex(1);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test sends it
    // itself.
    emit Package.cbbSection->activated(1);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("city"));
    EXPECT_EQ(Options->DataSection(), QStringLiteral("B"));
}

// A stored section is shown and kept on load, not the file's first one; a file
// without sections shows "Default".
TEST_F(IniSourcePage, LoadingKeepsTheStoredSection) {
    Options->SetFileName(testsupport::DataPath(QStringLiteral("ini-source/shops.ini")));
    Options->SetDataSection(QStringLiteral("B"));
    Controller->LoadSessionOptions();
    EXPECT_EQ(Package.cbbSection->currentText(), QStringLiteral("B"));
    EXPECT_EQ(Options->DataSection(), QStringLiteral("B"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("city"));

    Options->SetFileName(testsupport::DataPath(QStringLiteral("ini-source/person.properties")));
    // Clears "B" from the first half, so that the page has to find the section of the new file
    // itself.
    Options->SetDataSection(QString());
    Controller->LoadSessionOptions();
    EXPECT_EQ(Package.cbbSection->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("Paris London"));
}

// The page's messages.
TEST_F(IniSourcePage, Messages) {
    EXPECT_FALSE(Controller->Validate());
    // The missing file is reported twice, once when the text is set and once by Validate, hence
    // the two equal messages in the list below.
    Package.edtDataFile->setText(QStringLiteral("/no/such.ini"));
    EXPECT_FALSE(Controller->Validate());
    Package.edtDataFile->setText(testsupport::DataPath(QStringLiteral("ini-source/shops.ini")));
    Controller->IniView()->SetSection(QStringLiteral("Nowhere"));
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Please select data file."),
                                       QStringLiteral("Ini File: \"/no/such.ini\" not exists."),
                                       QStringLiteral("Ini File: \"/no/such.ini\" not exists."),
                                       QStringLiteral("Section: \"Nowhere\" not exists.")}));
}

// The nameless section is listed as "[]": choosing it previews its keys and
// stores "[]", which a loaded session shows again.
TEST_F(IniSourcePage, NamelessSectionIsListedPreviewedAndStored) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("nameless.ini"));
    testsupport::WriteBytes(file, "[Main]\r\nname=Shop\r\n[]\r\ncity=Oslo\r\n");
    Package.edtDataFile->setText(file);
    ASSERT_EQ(Package.cbbSection->count(), 2);
    EXPECT_EQ(Package.cbbSection->itemText(1), QStringLiteral("[]"));
    Package.cbbSection->setCurrentIndex(1);
    emit Package.cbbSection->activated(1);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("city"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Oslo"));
    EXPECT_EQ(Options->DataSection(), QStringLiteral("[]"));

    // Moves the page back to "[Main]" first, so that the checks below pass only if loading really
    // selects "[]" again.
    Package.cbbSection->setCurrentIndex(0);
    emit Package.cbbSection->activated(0);
    Options->SetDataSection(QStringLiteral("[]"));
    Controller->LoadSessionOptions();
    EXPECT_EQ(Package.cbbSection->currentText(), QStringLiteral("[]"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Oslo"));
    EXPECT_TRUE(Messages().isEmpty());
}
