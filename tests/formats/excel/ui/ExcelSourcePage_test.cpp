// The Excel source page: created by its form class name, bound, loaded from
// and saved to its options, over workbooks that xlwt writes at test time.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <functional>

#include "ExcelWorkbooks.h"
#include "formats/excel/UExcelSourceOptions.h"
#include "formats/excel/ui/UExcelExportController.h"
#include "formats/excel/ui/UExcelSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFormClasses.h"
#include "support/TestSupport.h"
#include "framework/ui/UiTestSupport.h"

using namespace exceltest;

namespace {

class ExcelSourcePage : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Book = Dir.File(QStringLiteral("people.xls"));
        WritePeopleWorkbook(Book);
        Options =
            TRttiUtil::CreateObjectAs<TExcelSourceOptions>(QStringLiteral("UExcelSourceOptions.TExcelSourceOptions"));
        Page = TFormClasses::Create(QStringLiteral("TOpenExcelDlg"));
        Package.Bind(Page.get());
        Controller = std::make_unique<TExcelSourceController>();
        Controller->SetOptions(Options.get());
        Controller->Init(&Package);
        Controller->OnChange = [this](QObject*) { ++Changes; };
    }
    void TearDown() override {
        Controller.reset();
        Page.reset();
        uitest::UiTest::TearDown();
    }
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = Package.grdSheet->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList Items() const {
        QStringList items;
        for (int i = 0; i < Package.cbbSheet->count(); ++i)
            items << Package.cbbSheet->itemText(i);
        return items;
    }
    void Choose(const QString& sheet) {
        const int index = Package.cbbSheet->findText(sheet);
        ASSERT_GE(index, 0) << sheet.toStdString();
        Package.cbbSheet->setCurrentIndex(index);
        emit Package.cbbSheet->activated(index);
    }
    // The preview rows (without the name row and the number column) equal
    // xlrd's rows of the sheet from the first data row on.
    void ExpectPreviewAsXlrd(const QString& sheet, int firstDataRow) {
        const QList<QStringList> rows = XlrdRows(Book, sheet);
        const int shown = Package.grdSheet->rowCount() - 1;
        ASSERT_EQ(shown, std::min(10, int(rows.size()) - firstDataRow));
        for (int r = 1; r <= shown; ++r) {
            EXPECT_EQ(Cell(r, 0), QString::number(r));
            const QStringList& expected = rows[firstDataRow + r - 1];
            for (int c = 0; c < expected.size(); ++c)
                EXPECT_EQ(Cell(r, c + 1), expected[c]) << "row " << r << " column " << c;
        }
    }

    testsupport::TempDir Dir;
    QString Book;
    std::unique_ptr<TExcelSourceOptions> Options;
    std::unique_ptr<QWidget> Page;
    TExcelSourceUIPackage Package;
    std::unique_ptr<TExcelSourceController> Controller;
    int Changes = 0;
};

}  // namespace

// The file lists the sheets with cells after "All"; the first is chosen, its
// header guessed from "ID"/"Name"/"Birth Date", 24 rows counted and ten shown
// as xlrd reads them. Another sheet of numbers turns the guess off.
TEST_F(ExcelSourcePage, ListsSheetsAndPreviewsTheChosenOneAsXlrdReadsIt) {
    Package.edtDataFile->setText(Book);
    EXPECT_EQ(Items(), (QStringList{"All", "People", "Numbers"}));
    EXPECT_EQ(Package.cbbSheet->currentText(), QStringLiteral("People"));
    EXPECT_TRUE(Package.chkHeader->isChecked());
    EXPECT_EQ(Package.lblRows->text(), QStringLiteral("24 Rows"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("ID"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("Birth Date"));
    ExpectPreviewAsXlrd(QStringLiteral("People"), 1);
    EXPECT_EQ(Options->GetFileName(), Book);
    EXPECT_EQ(Options->Sheet(), QStringLiteral("People"));
    EXPECT_TRUE(Options->Header);
    EXPECT_GT(Changes, 0);

    Choose(QStringLiteral("Numbers"));
    EXPECT_FALSE(Package.chkHeader->isChecked());
    EXPECT_EQ(Package.lblRows->text(), QStringLiteral("12 Rows"));
    ExpectPreviewAsXlrd(QStringLiteral("Numbers"), 0);
    EXPECT_EQ(Options->Sheet(), QStringLiteral("Numbers"));
    EXPECT_EQ(Options->ItemName, QStringLiteral("Numbers"));
    EXPECT_FALSE(Options->Header);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

// The header box is ticked by the names of the first row, any of its columns:
// one ending with ID, NAME or DATE. Plain words over numbers are no header by
// themselves. One row is counted as "1 Rows", as every total. The workbook is written by openpyxl.
TEST_F(ExcelSourcePage, HeaderGuessedByTheNamesOfTheFirstRow) {
    const QString book = Dir.File(QStringLiteral("parts.xlsx"));
    DebianPython(QStringLiteral("import sys,openpyxl\n"
                                "b=openpyxl.Workbook()\n"
                                "s=b.active\n"
                                "s.title='Parts'\n"
                                "for r in [['qty','part_name'],[3,'bolt']]: s.append(r)\n"
                                "c=b.create_sheet('Counts')\n"
                                "for r in [['item','qty'],['bolt',3]]: c.append(r)\n"
                                "b.save(sys.argv[1])\n"),
                 {book});
    Package.edtDataFile->setText(book);
    EXPECT_EQ(Package.cbbSheet->currentText(), QStringLiteral("Parts"));
    EXPECT_TRUE(Package.chkHeader->isChecked());
    EXPECT_EQ(Package.lblRows->text(), QStringLiteral("1 Rows"));
    Choose(QStringLiteral("Counts"));
    EXPECT_FALSE(Package.chkHeader->isChecked());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

// "All" reads every sheet as one: the rows of both; the item name stays the file's.
TEST_F(ExcelSourcePage, AllSheetsAreStoredAsAll) {
    Package.edtDataFile->setText(Book);
    Choose(QStringLiteral("All"));
    EXPECT_EQ(Options->Sheet(), QStringLiteral("All"));
    // The item name is not the sheet's: the file's, as the file name set it.
    EXPECT_EQ(Options->ItemName, QStringLiteral("people"));
    // The guess on the first sheet keeps the header: one name row per sheet.
    EXPECT_TRUE(Package.chkHeader->isChecked());
    EXPECT_EQ(Package.lblRows->text(), QStringLiteral("35 Rows"));
}

// Loading a session: the stored sheet (any case, with or without "$") and the
// stored header flag win over the guess; no sheet key means the first sheet.
TEST_F(ExcelSourcePage, LoadingShowsTheStoredSheetAndHeader) {
    struct Case {
        const char* stored;
        bool header;
        const char* shown;
        const char* rows;
        const char* firstCell;  // row 1, column 1 of the preview
    };
    const Case cases[] = {
        {"numbers", false, "Numbers", "12 Rows", "0"}, {"People$", false, "People", "25 Rows", "ID"},
        {"People", true, "People", "24 Rows", "1"},    {"Numbers", true, "Numbers", "11 Rows", "1.5"},
        {"", false, "People", "25 Rows", "ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Options->SetFileName(Book);
        Options->SetSheet(QString::fromUtf8(c.stored));
        Options->Header = c.header;
        Controller->LoadSessionOptions();
        EXPECT_EQ(Package.cbbSheet->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(Package.chkHeader->isChecked(), c.header);
        EXPECT_EQ(Package.lblRows->text(), QString::fromUtf8(c.rows));
        EXPECT_EQ(Cell(1, 1), QString::fromUtf8(c.firstCell));
        // Loading tells nobody and leaves the options as they were.
        EXPECT_EQ(Options->Sheet(), QString::fromUtf8(c.stored));
        EXPECT_EQ(Options->Header, c.header);
    }
    EXPECT_EQ(Changes, 0);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

// A page saved to the options and written to a session file reads back equal.
TEST_F(ExcelSourcePage, OptionsRoundTripThroughTheSessionFile) {
    Options->SetFileName(Book);
    Options->SetSheet(QStringLiteral("Numbers"));
    Options->Header = true;
    Controller->LoadSessionOptions();
    Controller->SaveSessionOptions();
    const QString session = Dir.File(QStringLiteral("s.qlx"));
    Options->SaveToFile(session, QStringLiteral("Convert"));
    // The flag in the older form of session files, which other versions read.
    EXPECT_TRUE(testsupport::ReadBytes(session).contains("\nHeader=-1"))
        << testsupport::ReadBytes(session).toStdString();
    auto again =
        TRttiUtil::CreateObjectAs<TExcelSourceOptions>(QStringLiteral("UExcelSourceOptions.TExcelSourceOptions"));
    again->LoadFromFile(session, QStringLiteral("Convert"));
    EXPECT_TRUE(again->Equals(*Options));
    EXPECT_EQ(again->Sheet(), QStringLiteral("Numbers"));
    EXPECT_TRUE(again->Header);
    EXPECT_EQ(again->GetFileName(), Book);
}

// The page's messages; a sheet the workbook lacks keeps the chosen one.
TEST_F(ExcelSourcePage, Messages) {
    EXPECT_FALSE(Controller->Validate());
    Package.edtDataFile->setText(Dir.File(QStringLiteral("none.xls")));
    EXPECT_FALSE(Controller->Validate());
    Package.edtDataFile->setText(Book);
    EXPECT_TRUE(Controller->Validate());
    Controller->ExcelView()->SetSheetName(QStringLiteral("Nowhere"));
    EXPECT_EQ(Package.cbbSheet->currentText(), QStringLiteral("People"));
    const QString none = Dir.File(QStringLiteral("none.xls"));
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Please select data file."),
                                       QStringLiteral("Excel File: \"") + none + QStringLiteral("\" not exists."),
                                       QStringLiteral("Excel File: \"") + none + QStringLiteral("\" not exists."),
                                       QStringLiteral("Sheet: \"Nowhere\" not exists.")}));
}

// A file that is no workbook is the user's slip: one plain message names it,
// nothing is raised (an error would open the report dialog), and the page
// stays empty.
TEST_F(ExcelSourcePage, ANonWorkbookIsNamedInAMessage) {
    const QString bad = Dir.File(QStringLiteral("bad.xls"));
    testsupport::WriteBytes(bad, QByteArray("this is no workbook at all\n"));
    EXPECT_NO_THROW(Controller->ExcelView()->SetFileName(bad));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("File \"") + bad +
                                      QStringLiteral("\" is not an Excel workbook (xls, xlsx, xlsb or xlsm).")});
    EXPECT_EQ(Package.cbbSheet->count(), 0);
    EXPECT_EQ(Package.grdSheet->rowCount(), 0);
}

// Binding: every required control is named in the failure; on the page of a
// set's first file the file edit may be missing, and when present is disabled.
TEST_F(ExcelSourcePage, Binding) {
    for (const char* name : {"edtDataFile", "cbbSheet", "lblRows", "chkHeader", "grdSheet"}) {
        auto form = TFormClasses::Create(QStringLiteral("TOpenExcelDlg"));
        form->setObjectName(QStringLiteral("OpenExcelDlg"));
        delete form->findChild<QWidget*>(QString::fromLatin1(name));
        TExcelSourceUIPackage package;
        try {
            package.Bind(form.get());
            ADD_FAILURE() << name << " missing bound";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Can not find '") + QString::fromLatin1(name) +
                                       QStringLiteral("' in 'OpenExcelDlg'"));
        }
    }
    auto form = TFormClasses::Create(QStringLiteral("TOpenExcelDlg"));
    TExcelSourceUIPackage first;
    first.SetType = QStringLiteral("SetTypeNTo1");
    first.Bind(form.get());
    EXPECT_FALSE(first.edtDataFile->isEnabled());
    delete form->findChild<QWidget*>(QStringLiteral("edtDataFile"));
    TExcelSourceUIPackage without;
    without.SetType = QStringLiteral("SetTypeNToN");
    without.Bind(form.get());
    EXPECT_EQ(without.edtDataFile, nullptr);

    // Without a file edit the set's file comes from the controller.
    TExcelSourceController controller;
    controller.SetOptions(Options.get());
    controller.SetSetType(QStringLiteral("SetTypeNToN"));
    controller.Init(&without);
    controller.SetSourceFile(Book);
    EXPECT_EQ(without.cbbSheet->currentText(), QStringLiteral("People"));
    EXPECT_EQ(without.lblRows->text(), QStringLiteral("24 Rows"));
    EXPECT_TRUE(controller.Validate());
    controller.SaveSessionOptions();
    EXPECT_EQ(Options->GetFileName(), Book);
}

// Each Excel page's controller takes its own bundle only; the other page's
// bundle, or a bare one, is refused with the cast error naming both classes.
TEST(ExcelPageBundles, ControllersRefuseTheBundleOfAnotherPage) {
    struct TCase {
        std::function<void(TPartUIPackage*)> InitUI;
        TPartUIPackage* Bundle;
        const char* Expected;
    };
    TExcelSourceController source;
    TExcelExportController dest;
    TPartUIPackage bare;
    TExcelSourceUIPackage sourceBundle;
    TExcelExportUIPackage destBundle;
    const TCase cases[] = {
        {[&](TPartUIPackage* p) { source.InitUI(p); }, &bare,
         "Cast Error: TPartUIPackage to TExcelSourceUIPackage, Real type: TPartUIPackage"},
        {[&](TPartUIPackage* p) { source.InitUI(p); }, &destBundle,
         "Cast Error: TPartUIPackage to TExcelSourceUIPackage, Real type: TExcelExportUIPackage"},
        {[&](TPartUIPackage* p) { dest.InitUI(p); }, &bare,
         "Cast Error: TPartUIPackage to TExcelExportUIPackage, Real type: TPartUIPackage"},
        {[&](TPartUIPackage* p) { dest.InitUI(p); }, &sourceBundle,
         "Cast Error: TPartUIPackage to TExcelExportUIPackage, Real type: TExcelSourceUIPackage"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(testsupport::ExceptionMessage([&] { c.InitUI(c.Bundle); }), QString::fromLatin1(c.Expected));
    EXPECT_EQ(source.ExcelView(), nullptr);
    EXPECT_EQ(dest.ExportView(), nullptr);
    EXPECT_EQ(CastToExcelSourceUIPackage(&sourceBundle), &sourceBundle);
    EXPECT_EQ(CastToExcelExportUIPackage(&destBundle), &destBundle);
    EXPECT_EQ(CastToExcelSourceUIPackage(nullptr), nullptr);
}
