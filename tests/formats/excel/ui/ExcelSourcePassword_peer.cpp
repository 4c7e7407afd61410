// The source page over a workbook LibreOffice saved with a password (the
// fixture ss_excel_direct_cases): the password typed or asked for, kept in
// the settings store only while "Save password" is ticked, never in a session.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "common/src/base/UException.h"
#include "formats/excel/UExcelSourceOptions.h"
#include "formats/excel/UWorkbookPasswords.h"
#include "formats/excel/ui/UExcelSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UInputBox.h"
#include "framework/ui/UiTestSupport.h"
#include "platform/USettingsStore.h"
#include "support/TestSupport.h"

namespace {

const QString kPassword = QStringLiteral("Secret 1");

struct TPage {
    TPage() {
        Options =
            TRttiUtil::CreateObjectAs<TExcelSourceOptions>(QStringLiteral("UExcelSourceOptions.TExcelSourceOptions"));
        Form = TFormClasses::Create(QStringLiteral("TOpenExcelDlg"));
        Package.Bind(Form.get());
        Controller = std::make_unique<TExcelSourceController>();
        Controller->SetOptions(Options.get());
        Controller->Init(&Package);
        Controller->OnChange = [](QObject*) {};
        Form->show();
    }
    ~TPage() {
        Controller.reset();
        Form.reset();
    }
    int Sheets() const { return Package.cbbSheet->count(); }
    int PreviewRows() const { return Package.grdSheet->rowCount(); }

    std::unique_ptr<TExcelSourceOptions> Options;
    std::unique_ptr<QWidget> Form;
    TExcelSourceUIPackage Package;
    std::unique_ptr<TExcelSourceController> Controller;
};

class ExcelSourcePassword : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        SettingsStore::SetFileName(Dir.File(QStringLiteral("store.ini")));
        Book = Dir.File(QStringLiteral("book.xls"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DIRECT_CASES_DIR "/encrypted.xls"), Book));
        TInputBox::SetQuery([this](const QString& caption, const QString& prompt, QString& value) {
            Asked << caption + u'/' + prompt;
            value = Answer;
            return !Answer.isEmpty();
        });
    }
    void TearDown() override {
        TInputBox::SetQuery({});
        SettingsStore::SetFileName(QString());
        uitest::UiTest::TearDown();
    }

    testsupport::TempDir Dir;
    QString Book;
    QStringList Asked;
    QString Answer = kPassword;
};

}  // namespace

// Asked for when the workbook is opened, the answer reaches the options but
// not the session file nor the store; ticking "Save password" keeps it (not
// as typed), a later page finds it there without asking, and unticking
// forgets it. Typed before the file is chosen, nothing is asked.
TEST_F(ExcelSourcePassword, AskedTypedAndSavedOnlyWhenAsked) {
    {
        TPage page;
        ASSERT_NE(page.Package.edtPassword, nullptr);
        ASSERT_NE(page.Package.chkSavePassword, nullptr);
        EXPECT_EQ(page.Package.edtPassword->echoMode(), QLineEdit::Password);
        page.Package.edtDataFile->setText(Book);
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_TRUE(Asked.first().contains(Book)) << Asked.first().toStdString();
        EXPECT_GT(page.Sheets(), 1);
        EXPECT_GT(page.PreviewRows(), 1);
        EXPECT_EQ(page.Package.edtPassword->text(), kPassword);
        page.Controller->SaveSessionOptions();
        EXPECT_EQ(page.Options->Password, kPassword);
        const QString session = Dir.File(QStringLiteral("s.qlx"));
        page.Options->SaveToFile(session, QStringLiteral("Convert"));
        EXPECT_FALSE(QString::fromUtf8(testsupport::ReadBytes(session)).contains(QLatin1String("Password")));
        EXPECT_TRUE(WorkbookPasswords::Saved(Book).isEmpty());

        QTest::mouseClick(page.Package.chkSavePassword, Qt::LeftButton);
        ASSERT_TRUE(page.Package.chkSavePassword->isChecked());
        EXPECT_EQ(WorkbookPasswords::Saved(Book), kPassword);
        EXPECT_FALSE(testsupport::ReadBytes(SettingsStore::FileName()).contains(kPassword.toUtf8()));
    }
    {
        TPage page;
        page.Options->SetFileName(Book);
        page.Options->SetSheet(QStringLiteral("Data"));
        page.Controller->LoadSessionOptions();
        EXPECT_EQ(Asked.size(), 1);
        EXPECT_GT(page.Sheets(), 1);
        EXPECT_EQ(page.Package.edtPassword->text(), kPassword);
        EXPECT_TRUE(page.Package.chkSavePassword->isChecked());
        QTest::mouseClick(page.Package.chkSavePassword, Qt::LeftButton);
        EXPECT_TRUE(WorkbookPasswords::Saved(Book).isEmpty());
    }
    {
        TPage page;
        QTest::keyClicks(page.Package.edtPassword, kPassword);
        page.Package.edtDataFile->setText(Book);
        EXPECT_EQ(Asked.size(), 1);
        EXPECT_GT(page.PreviewRows(), 1);
        page.Controller->SaveSessionOptions();
        EXPECT_EQ(page.Options->Password, kPassword);
        EXPECT_TRUE(WorkbookPasswords::Saved(Book).isEmpty());
    }
    // A wrong password, the question cancelled: the workbook does not open.
    TPage page;
    page.Package.edtPassword->setText(QStringLiteral("wrong"));
    Answer.clear();
    EXPECT_THROW(page.Controller->ExcelView()->SetFileName(Book), Exception);
    EXPECT_EQ(Asked.size(), 2);
    EXPECT_EQ(page.Sheets(), 0);
}
