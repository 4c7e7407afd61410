// The Excel destination page: created by its form class name, bound, loaded
// from and saved to the export options, over workbooks that xlwt writes.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "ExcelWorkbooks.h"
#include "formats/excel/UExcelExportOptions.h"
#include "formats/excel/UExcelSourceOptions.h"
#include "formats/excel/ui/UExcelExportController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UInputBox.h"
#include "framework/ui/UFormClasses.h"
#include "support/DestPageSupport.h"
#include "support/TestSupport.h"
#include "framework/ui/UiTestSupport.h"

using namespace exceltest;

namespace {

class ExcelDestPage : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Options =
            TRttiUtil::CreateObjectAs<TExcelExportOptions>(QStringLiteral("UExcelExportOptions.TExcelExportOptions"));
        Page = TFormClasses::Create(QStringLiteral("TSaveExcelDlg"));
        Package.Bind(Page.get());
        Controller = std::make_unique<TExcelExportController>();
        Controller->SetOptions(Options.get());
        Controller->Init(&Package);
        Controller->OnChange = [](QObject*) {};
    }
    void TearDown() override {
        TInputBox::SetQuery({});
        Controller.reset();
        Page.reset();
        uitest::UiTest::TearDown();
    }
    QStringList Items() const {
        QStringList items;
        for (int i = 0; i < Package.cbbSheetName->count(); ++i)
            items << Package.cbbSheetName->itemText(i);
        return items;
    }
    TExcelExportView& View() const { return *Controller->ExportView(); }

    testsupport::TempDir Dir;
    std::unique_ptr<TExcelExportOptions> Options;
    std::unique_ptr<QWidget> Page;
    TExcelExportUIPackage Package;
    std::unique_ptr<TExcelExportController> Controller;
};

// An .xlsx that openpyxl writes with the sheets Summary, Orders and Refunds,
// each holding one cell.
void WriteSummaryOrdersRefunds(const QString& book) {
    DebianPython(QStringLiteral("import sys,openpyxl\n"
                                "b=openpyxl.Workbook()\n"
                                "b.active.title='Summary'\n"
                                "b.create_sheet('Orders'); b.create_sheet('Refunds')\n"
                                "for s in b: s['A1']='x'\n"
                                "b.save(sys.argv[1])\n"),
                 {book});
}

// Types a file name into the edit as the user does: the old text selected
// and replaced key by key.
void TypeFileName(QLineEdit* edit, const QString& name) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, name);
}

}  // namespace

// The page binds without a save-type group; its start state.
TEST_F(ExcelDestPage, BindsWithoutSaveTypeAndStartsTicked) {
    EXPECT_EQ(Package.rgSaveType, nullptr);
    EXPECT_TRUE(Package.chkNewFile->isChecked());
    EXPECT_FALSE(Package.chkNewFile->isEnabled());
    EXPECT_EQ(Package.edtRecordsPerSheet->value(), 65536);
    EXPECT_EQ(View().GetSaveType(), QStringLiteral("Replace"));
    EXPECT_NE(Page->findChild<QWidget*>(QStringLiteral("edtDataFile")), nullptr);
    EXPECT_NE(Page->findChild<QWidget*>(QStringLiteral("cbbEncoding")), nullptr);
    for (const char* name : {"chkNewFile", "cbbSheetName", "btnNewSheet", "edtRecordsPerSheet"}) {
        auto form = TFormClasses::Create(QStringLiteral("TSaveExcelDlg"));
        form->setObjectName(QStringLiteral("SaveExcelDlg"));
        delete form->findChild<QWidget*>(QString::fromLatin1(name));
        TExcelExportUIPackage package;
        EXPECT_THROW(package.Bind(form.get()), Exception) << name;
    }
}

// An existing destination that is not replaced lists its sheets with cells and
// selects "Data" when it has one, else the first; a replaced one lists nothing.
TEST_F(ExcelDestPage, ListsTheSheetsOfAnExistingWorkbook) {
    struct Case {
        QStringList sheets;
        QStringList listed;
        const char* chosen;
    };
    const Case cases[] = {
        {{"Summary", "Data"}, {"Summary", "Data"}, "Data"},
        {{"A", "B"}, {"A", "B"}, "A"},
        {{"Summary", "data"}, {"Summary", "data"}, "data"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString book = Dir.File(QStringLiteral("book%1.xls").arg(++n));
        WriteSheets(book, c.sheets);
        View().SetReplaceExistFile(false);
        Controller->DestFileChanged(book);
        EXPECT_TRUE(Package.chkNewFile->isEnabled());
        EXPECT_EQ(Items(), c.listed);
        EXPECT_EQ(View().GetSheetName(), QString::fromUtf8(c.chosen));
    }
    // Replace ticked: nothing listed, the text goes with the items.
    View().SetReplaceExistFile(true);
    Controller->DestFileChanged(Dir.File(QStringLiteral("book1.xls")));
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_TRUE(View().GetSheetName().isEmpty());
    // A new file: the replace box is disabled.
    Controller->DestFileChanged(Dir.File(QStringLiteral("new.xls")));
    EXPECT_FALSE(Package.chkNewFile->isEnabled());
}

// The source's item name chooses the sheet: a listed one, else it becomes
// the box's text, a new sheet.
TEST_F(ExcelDestPage, TheSourceItemNameChoosesTheSheet) {
    auto source =
        TRttiUtil::CreateObjectAs<TExcelSourceOptions>(QStringLiteral("UExcelSourceOptions.TExcelSourceOptions"));
    source->SetSheet(QStringLiteral("Orders$"));
    const QString book = Dir.File(QStringLiteral("ab.xls"));
    WriteSheets(book, {"A", "B", "orders"});
    View().SetReplaceExistFile(false);
    Controller->DestFileChanged(book);
    Controller->SourceChanged(source.get());
    EXPECT_EQ(View().GetSheetName(), QStringLiteral("orders"));

    WriteSheets(book, {"A", "B"});
    Controller->DestFileChanged(book);
    Controller->SourceChanged(source.get());
    EXPECT_EQ(View().GetSheetName(), QStringLiteral("Orders"));
    EXPECT_EQ(Items(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));

    Controller->DestFileChanged(Dir.File(QStringLiteral("fresh.xls")));
    Controller->SourceChanged(source.get());
    EXPECT_EQ(View().GetSheetName(), QStringLiteral("Orders"));
    Controller->SaveSessionOptions();
    EXPECT_EQ(Options->SheetName, QStringLiteral("Orders"));
}

// A workbook kept as the destination: as the source moves from sheet to
// sheet, a sheet of the source's name is chosen, and a name the workbook
// lacks is a new sheet; no other sheet is put up for replacing.
TEST_F(ExcelDestPage, AnUnlistedSourceNameIsANewSheet) {
    const QString book = Dir.File(QStringLiteral("report.xlsx"));
    WriteSummaryOrdersRefunds(book);
    auto source =
        TRttiUtil::CreateObjectAs<TExcelSourceOptions>(QStringLiteral("UExcelSourceOptions.TExcelSourceOptions"));
    View().SetReplaceExistFile(false);
    Controller->DestFileChanged(book);
    const QStringList sheets = {QStringLiteral("Summary"), QStringLiteral("Orders"), QStringLiteral("Refunds")};
    ASSERT_EQ(Items(), sheets);
    const struct {
        const char* Source;
        const char* Chosen;
    } cases[] = {{"Returns$", "Returns"}, {"refunds$", "Refunds"}, {"Orders$", "Orders"}, {"Summary 2$", "Summary 2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        source->SetSheet(QString::fromUtf8(c.Source));
        Controller->SourceChanged(source.get());
        EXPECT_EQ(View().GetSheetName(), QString::fromUtf8(c.Chosen));
        EXPECT_EQ(Items(), sheets);
        EXPECT_TRUE(Controller->Validate());
        EXPECT_EQ(Options->SheetName, QString::fromUtf8(c.Chosen));
    }
}

// An existing workbook entered as the destination with "Replace Existing
// File" unticked, in either order (unticked, then the name typed; the name
// typed, unticked, typed again): wherever its sheets are listed, the source's
// sheet is chosen, a listed one or else a new one, never the first sheet.
// A session's stored sheet name is kept in the same way.
TEST_F(ExcelDestPage, ListingAWorkbookKeepsTheSourcesSheet) {
    uitest::TProductFactory factory;
    const QString book = Dir.File(QStringLiteral("report.xlsx"));
    WriteSummaryOrdersRefunds(book);
    const QString other = Dir.File(QStringLiteral("other.xls"));
    WriteSheets(other, {"Other"});
    const QStringList sheets = {QStringLiteral("Summary"), QStringLiteral("Orders"), QStringLiteral("Refunds")};
    const struct {
        const char* Source;
        const char* Chosen;
        bool UntickFirst;
    } cases[] = {{"Orders", "Orders", true},   {"Refunds$", "Refunds", true}, {"Returns", "Returns", true},
                 {"Orders$", "Orders", false}, {"refunds", "Refunds", false}, {"Returns", "Returns", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Source) + (c.UntickFirst ? " unticked first" : " typed first"));
        destpage::TDestPage page(QStringLiteral("Excel"), QStringLiteral("TSaveExcelDlg"));
        page.Host.show();
        auto source =
            TRttiUtil::CreateObjectAs<TExcelSourceOptions>(QStringLiteral("UExcelSourceOptions.TExcelSourceOptions"));
        source->SetFileName(Dir.File(QStringLiteral("orders.xlsx")));
        source->SetSheet(QString::fromUtf8(c.Source));
        page.Controller->SetSourceOptions(source.get());
        page.Controller->SourceChanged();
        auto* file = page.Edit("edtDataFile");
        auto* replace = page.Control<QCheckBox>("chkNewFile");
        auto* box = page.Combo("cbbSheetName");
        TypeFileName(file, c.UntickFirst ? other : book);
        ASSERT_TRUE(replace->isEnabled());
        ASSERT_TRUE(replace->isChecked());
        QTest::mouseClick(replace, Qt::LeftButton);
        ASSERT_FALSE(replace->isChecked());
        TypeFileName(file, book);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, sheets);
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.Chosen));
        EXPECT_TRUE(page.Controller->Validate());
        page.Controller->SaveSessionOptions();
        auto* saved = page.ExportOptions<TExcelExportOptions>();
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->SheetName, QString::fromUtf8(c.Chosen));
        EXPECT_FALSE(saved->ReplaceExistFile);
    }

    // A session loaded while the page lists sheets: its sheet, listed or new.
    for (const char* stored : {"Refunds", "Returns"}) {
        View().SetReplaceExistFile(false);
        Options->FileName = book;
        Options->ReplaceExistFile = false;
        Options->SheetName = QString::fromUtf8(stored);
        Controller->LoadSessionOptions();
        EXPECT_EQ(Items(), sheets);
        EXPECT_EQ(View().GetSheetName(), QString::fromUtf8(stored));
    }
}

// The rows per sheet follow the extension as written and are capped with a message.
TEST_F(ExcelDestPage, RowsPerSheetFollowTheFileType) {
    struct Case {
        const char* file;
        int start;
        int typed;
        int kept;
        const char* message;
    };
    const Case cases[] = {
        {"report.xlsx", 1048576, 2000000, 1048576, "xlsx file sheet max records 1048576."},
        {"report.xlsb", 1048576, 70000, 70000, nullptr},
        {"report.XLSX", 65536, 70000, 65536, "xls file sheet max records 65536."},
        {"report.xlsm", 65536, 70000, 65536, "xls file sheet max records 65536."},
        {"report.xls", 65536, 1000, 1000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Ui->calls.clear();
        Controller->DestFileChanged(Dir.File(QString::fromUtf8(c.file)));
        EXPECT_EQ(Package.edtRecordsPerSheet->value(), c.start);
        Package.edtRecordsPerSheet->setValue(c.typed);
        EXPECT_EQ(Package.edtRecordsPerSheet->value(), c.kept);
        EXPECT_EQ(Messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
}

// The options through the page and back: keys missing from a session give
// the defaults; what the page shows is saved; a session file reads back equal.
TEST_F(ExcelDestPage, OptionsRoundTrip) {
    const QString empty = Dir.File(QStringLiteral("empty.qlx"));
    testsupport::WriteBytes(empty, "[Convert]\r\nDestFile=x.xls\r\n");
    Options->LoadFromFile(empty, QStringLiteral("Convert"));
    EXPECT_TRUE(Options->SheetName.isEmpty());
    EXPECT_TRUE(Options->SaveType.isEmpty());
    EXPECT_EQ(Options->RecordLimit, 65536);
    EXPECT_FALSE(Options->ReplaceExistFile);

    const QString book = Dir.File(QStringLiteral("out.xlsx"));
    Options->FileName = book;
    Options->SheetName = QStringLiteral("Orders");
    Options->RecordLimit = 5000;
    Options->ReplaceExistFile = true;
    Controller->LoadSessionOptions();
    EXPECT_EQ(View().FileName(), book);
    EXPECT_EQ(View().GetSheetName(), QStringLiteral("Orders"));
    EXPECT_EQ(Package.edtRecordsPerSheet->value(), 5000);
    EXPECT_TRUE(Package.chkNewFile->isChecked());

    Package.chkNewFile->setChecked(false);
    Controller->SaveSessionOptions();
    EXPECT_FALSE(Options->ReplaceExistFile);
    EXPECT_EQ(Options->SaveType, QStringLiteral("Replace"));
    EXPECT_EQ(Options->RecordLimit, 5000);

    const QString session = Dir.File(QStringLiteral("s.qlx"));
    Options->SaveToFile(session, QStringLiteral("Convert"));
    auto again =
        TRttiUtil::CreateObjectAs<TExcelExportOptions>(QStringLiteral("UExcelExportOptions.TExcelExportOptions"));
    again->LoadFromFile(session, QStringLiteral("Convert"));
    EXPECT_TRUE(again->Equals(*Options));
    EXPECT_EQ(again->SheetName, QStringLiteral("Orders"));
    EXPECT_EQ(again->SaveType, QStringLiteral("Replace"));
}

// "New Sheet" adds the answer and selects it; a cancelled or empty answer adds
// nothing. An empty sheet box fails validation.
TEST_F(ExcelDestPage, NewSheetAndValidation) {
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("choice or input sheet name")});

    QStringList asked;
    QList<QPair<bool, QString>> answers = {
        {true, QStringLiteral("Totals")}, {false, QStringLiteral("No")}, {true, QString()}};
    TInputBox::SetQuery([&](const QString& caption, const QString& prompt, QString& value) {
        asked << caption + u'/' + prompt;
        const auto answer = answers.takeFirst();
        value = answer.second;
        return answer.first;
    });
    for (int i = 0; i < 3; ++i)
        Package.btnNewSheet->click();
    EXPECT_EQ(asked, QStringList(3, QStringLiteral("New Sheet/Sheet Name")));
    EXPECT_EQ(Items(), QStringList{QStringLiteral("Totals")});
    EXPECT_EQ(View().GetSheetName(), QStringLiteral("Totals"));
    EXPECT_TRUE(Controller->Validate());
    EXPECT_EQ(Options->SheetName, QStringLiteral("Totals"));
}

// An existing destination that is no workbook fails with an error, not a crash.
TEST_F(ExcelDestPage, AnExistingNonWorkbookRaises) {
    const QString bad = Dir.File(QStringLiteral("bad.xls"));
    testsupport::WriteBytes(bad, QByteArray(600, 'x'));
    View().SetReplaceExistFile(false);
    EXPECT_THROW(Controller->DestFileChanged(bad), Exception);
}

// A new file keeps the sheet name typed for it when its extension changes,
// in either direction; so does the record limit follow the new type.
TEST_F(ExcelDestPage, SheetNameStaysWhenTheExtensionChanges) {
    const struct {
        const char* From;
        const char* To;
        int Limit;
    } cases[] = {{"report.xls", "report.xlsx", 1048576}, {"report.xlsx", "report.xls", 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.To);
        Controller->DestFileChanged(Dir.File(QString::fromUtf8(c.From)));
        Package.cbbSheetName->setEditText(QStringLiteral("Sales 2026"));
        Controller->DestFileChanged(Dir.File(QString::fromUtf8(c.To)));
        EXPECT_EQ(View().GetSheetName(), QStringLiteral("Sales 2026"));
        EXPECT_EQ(Package.edtRecordsPerSheet->value(), c.Limit);
        EXPECT_TRUE(View().Validate());
    }
}
