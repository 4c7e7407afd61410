#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>

#include "framework/core/URttiUtil.h"
#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "framework/ui/UInputBox.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UPageAreas.h"
#include "formats/txt/ui/UTxtFileChoiceController.h"
#include "formats/txt/ui/UTxtPageAreas.h"
#include "formats/txt/ui/UTxtParseController.h"
#include "formats/txt/ui/UTxtSourceController.h"
#include "formats/txt/ui/UTxtSourceUIPackage.h"
#include "framework/ui/UConvertWizard.h"
#include "framework/ui/UWizardFrame.h"
#include "support/ConvertTypes.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "framework/ui/UiTestSupport.h"

namespace {

// A delimited text source page bound to fresh options.
class TxtSourcePage : public uitest::UiTest {
protected:
    void Build(const QString& setType = QStringLiteral("SetType1To1")) {
        Controller.reset();
        Page.reset();
        Options = TRttiUtil::CreateObjectAs<TTxtSourceOptions>(QStringLiteral("UTxtSourceOptions.TTxtSourceOptions"));
        Options->SetType = setType;
        Page = std::make_unique<TTxtSourcePageArea>();
        Package.SetType = setType;
        Package.Bind(Page.get());
        Controller = std::make_unique<TTxtSourceController>();
        Controller->SetOptions(Options.get());
        Controller->Init(&Package);
        if (setType != QStringLiteral("SetType1To1"))
            Controller->SetSetType(setType);
        Controller->OnChange = [this](QObject*) { ++Changes; };
        Controller->LoadSessionOptions();
    }
    TTxtParseView& View() const { return *Controller->ParseController().ParseView(); }

    testsupport::TempDir Dir;
    uitest::TProductFactory Factory;
    std::unique_ptr<TTxtSourceOptions> Options;
    std::unique_ptr<TTxtSourcePageArea> Page;
    TTxtSourceUIPackage Package;
    std::unique_ptr<TTxtSourceController> Controller;
    int Changes = 0;
};

}  // namespace

// Picking a file detects how it is read, previews it and fills the options and their sample.
TEST_F(TxtSourcePage, PickedFilesAreDetectedAndPreviewed) {
    // A file written by Python's csv module with ";" and quoted values holding ";".
    const QString semicolons = Dir.File(QStringLiteral("orders;semi.csv"));
    e2e::Python(QStringLiteral("import csv,sys\n"
                               "w=csv.writer(open(sys.argv[1],'w',newline='',encoding='utf-8'),delimiter=';')\n"
                               "w.writerow(['Id','Customer','Amount'])\n"
                               "w.writerow([1,'Smith; John','12.5'])\n"
                               "w.writerow([2,'Ødegaard','7'])\n"),
                {semicolons});
    struct Case {
        QString file;
        QString delimiter;
        bool header;
        QStringList columns;
        QString firstPreviewLine;
    } cases[] = {
        {semicolons, QStringLiteral(";"), true, {"Id", "Customer", "Amount"}, QStringLiteral("Id;Customer;Amount")},
        {testsupport::DataPath(QStringLiteral("text/pipe_delimited.txt")),
         QStringLiteral("|"),
         true,
         {"product_id", "product_name", "qty"},
         QStringLiteral("product_id|product_name|qty")},
        {testsupport::DataPath(QStringLiteral("text/people_utf8.csv")),
         QStringLiteral(","),
         true,
         {"ID", "NAME", "CITY"},
         QStringLiteral("ID,NAME,CITY")},
    };
    for (const Case& c : cases) {
        Build();
        Package.FileChoice().edtDataFile->setText(c.file);  // as typed or picked
        EXPECT_EQ(View().DelimiterText(), c.delimiter) << c.file.toStdString();
        EXPECT_EQ(View().Header(), c.header);
        EXPECT_EQ(View().Preview()->document()->firstBlock().text(), c.firstPreviewLine);
        EXPECT_TRUE(Package.FileChoice().lblFileSize->text().startsWith(QStringLiteral("File Size: ")));
        EXPECT_EQ(Options->FileChoice().SourceFile, c.file);
        EXPECT_EQ(Options->Parse().Delimiter, DelimiterTextToChar(c.delimiter));
        EXPECT_EQ(Options->DisplayName, QFileInfo(c.file).completeBaseName());
        EXPECT_EQ(Options->ColumnNames, c.columns);
        EXPECT_GE(Changes, 1);
        EXPECT_TRUE(Controller->Validate());
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    }
    // The Python-written record with a quoted ";" reads as three values.
    Build();
    Package.FileChoice().edtDataFile->setText(semicolons);
    ASSERT_GE(Options->SampleRows.size(), 1);
    EXPECT_EQ(Options->SampleRows[0], (QStringList{"1", "Smith; John", "12.5"}));
}

// A saved session shows its own settings, also where detection would guess otherwise.
TEST_F(TxtSourcePage, LoadingKeepsTheStoredSettings) {
    Build();
    const QString file = testsupport::DataPath(QStringLiteral("text/people_utf8.csv"));
    Options->FileChoice().SourceFile = file;
    Options->Parse().FileName = file;
    Options->Parse().StartRow = 2;
    Options->Parse().Header = false;
    Options->Parse().Delimiter = u'|';
    Options->Parse().EncodingName = QStringLiteral("UTF-8");
    Controller->LoadSessionOptions();
    EXPECT_EQ(View().StartRow(), 2);
    EXPECT_FALSE(View().Header());
    EXPECT_EQ(View().DelimiterText(), QStringLiteral("|"));
    EXPECT_EQ(View().EncodingText(), QStringLiteral("UTF-8"));
    Controller->SaveSessionOptions();
    EXPECT_EQ(Options->Parse().Delimiter, QChar(u'|'));
    EXPECT_FALSE(Options->Parse().Header);
    EXPECT_EQ(Options->Parse().StartRow, 2);
}

// The file edit's checks and messages.
TEST_F(TxtSourcePage, FileChecksAndValidation) {
    Build();
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("select data file")});
    Ui->calls.clear();

    const QString empty = Dir.File(QStringLiteral("empty.csv"));
    testsupport::WriteBytes(empty, QByteArray());
    Package.FileChoice().lblFileSize->setText(QStringLiteral("unchanged"));
    Package.FileChoice().edtDataFile->setText(empty);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("File ") + empty + QStringLiteral(" is empty.")});
    EXPECT_EQ(Package.FileChoice().lblFileSize->text(), QStringLiteral("unchanged"));
    Ui->calls.clear();

    const QString missing = Dir.File(QStringLiteral("missing.csv"));
    Package.FileChoice().edtDataFile->setText(missing);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("File ") + missing + QStringLiteral(" not exists.")});
    Ui->calls.clear();
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("File ") + missing + QStringLiteral(" not exists.")});
}

// A name typed key by key is no file until it is complete: nothing is said
// while it is typed, the file is read once its name is whole, and a name that
// stays missing is named when the page is left.
TEST_F(TxtSourcePage, TypedNameIsCheckedWhenComplete) {
    Build();
    Page->show();
    QApplication::setActiveWindow(Page.get());
    TFileNameEdit* edit = Package.FileChoice().edtDataFile;
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Page.get()));
    ASSERT_TRUE(edit->hasFocus());
    const QString file = Dir.File(QStringLiteral("typed.csv"));
    testsupport::WriteBytes(file, "ID,NAME\r\n1,Zoe\r\n");
    QTest::keyClicks(edit, file);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Options->ColumnNames, (QStringList{"ID", "NAME"}));
    EXPECT_TRUE(Package.Parse().chkHeader->isChecked());

    edit->clear();
    const QString missing = Dir.File(QStringLiteral("missing.csv"));
    QTest::keyClicks(edit, missing);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("File ") + missing + QStringLiteral(" not exists.")});
}

// Multi-line enables the column count; a start row past the preview scrolls to the top;
// a custom quote joins the list and the detector keeps it.
TEST_F(TxtSourcePage, SettingsReactAsThePageSays) {
    Build();
    Package.FileChoice().edtDataFile->setText(testsupport::DataPath(QStringLiteral("text/people_utf8.csv")));
    QSpinBox* count = Package.Parse().edtFieldCount;
    EXPECT_FALSE(count->isEnabled());
    Package.Parse().chkMultiLine->setChecked(true);
    EXPECT_TRUE(count->isEnabled());
    Package.Parse().chkMultiLine->setChecked(false);
    EXPECT_FALSE(count->isEnabled());

    EXPECT_EQ(Package.Parse().edtStartRow->maximum(), View().Preview()->document()->blockCount());
    View().SetStartRow(3);
    EXPECT_EQ(View().Preview()->textCursor().block().blockNumber(), 2);

    TInputBox::SetQuery([](const QString& caption, const QString& prompt, QString& value) {
        EXPECT_EQ(caption, QStringLiteral("Custom Quote Char"));
        EXPECT_EQ(prompt, QStringLiteral("Quote Char"));
        value = QStringLiteral("~");
        return true;
    });
    View().CustomQuote();
    TInputBox::SetQuery({});
    EXPECT_GE(Package.Parse().cbbQuote->findText(QStringLiteral("~")), 0);
    EXPECT_EQ(View().QuoteText(), QStringLiteral("~"));
    EXPECT_EQ(View().Detector().DetectedQuote(), QChar(u'~'));
    EXPECT_EQ(Options->Parse().QuoteChar, QChar(u'~'));
}

// A page of many files shows neither multi-line nor column count, and no file is asked for.
TEST_F(TxtSourcePage, SetPagesHideTheRecordShape) {
    Build(QStringLiteral("SetTypeNToN"));
    Page->show();
    EXPECT_FALSE(Package.Parse().chkMultiLine->isVisible());
    EXPECT_FALSE(Package.Parse().edtFieldCount->isVisible());
    EXPECT_FALSE(Package.FileChoice().edtDataFile->isEnabled());
    EXPECT_EQ(Controller->SubControllers().size(), 1);
    EXPECT_TRUE(Controller->Validate());
}

namespace {

// The patterns of each filter ("words (patterns);;..."), as Qt's file dialog
// takes them from the brackets: blank-separated.
QList<QStringList> FilterPatterns(const QString& filter) {
    QList<QStringList> patterns;
    for (const QString& one : filter.split(QStringLiteral(";;"))) {
        const qsizetype open = one.lastIndexOf(u'(');
        patterns << one.mid(open + 1, one.size() - open - 2).split(u' ', Qt::SkipEmptyParts);
    }
    return patterns;
}

}  // namespace

// The file choice offers the filters of the page's file type in their words,
// with the patterns as Qt's file dialog reads them: "*" for every file, so a
// name without an extension is offered too. A page not yet told its type
// offers all three kinds.
TEST_F(TxtSourcePage, FileFiltersOfTheFileType) {
    TTxtSourcePageArea area;
    EXPECT_EQ(area.findChild<TFileNameEdit*>(QStringLiteral("edtDataFile"))->Filter,
              QStringLiteral("Text files (*.txt *.csv *.tsv);;Txt files (*.txt);;Csv files (*.csv);;Tsv files "
                             "(*.tsv);;All files (*)"));
    struct Case {
        const char* Source;
        int Page;  // the page with the file edit
        const char* Filter;
        const char* Own;  // a name the first filter takes
    } cases[] = {
        {"Txt", 0, "Text file (*.txt);;All files (*)", "a.txt"},
        {"Csv", 0, "CSV file (*.csv);;All files (*)", "a.csv"},
        {"Tsv", 0, "TSV file (*.tsv);;All files (*)", "a.tsv"},
        {"CsvSet", 1, "CSV file (*.csv);;All files (*)", "a.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*uitest::FileTypes(c.Source, "Tsv"));
        auto* edit = wizard->Frame().Page(c.Page)->findChild<TFileNameEdit*>(QStringLiteral("edtDataFile"));
        ASSERT_NE(edit, nullptr);
        Ui->filters.clear();
        edit->Browse();
        ASSERT_EQ(Ui->filters, QStringList{QLatin1String(c.Filter)});
        const QList<QStringList> patterns = FilterPatterns(Ui->filters.first());
        ASSERT_EQ(patterns.size(), 2);
        EXPECT_TRUE(QDir::match(patterns[0], QLatin1String(c.Own)));
        EXPECT_FALSE(QDir::match(patterns[0], QStringLiteral("a.xlsx")));
        for (const char* any : {"a.xlsx", "README", c.Own})
            EXPECT_TRUE(QDir::match(patterns[1], QLatin1String(any))) << any;
    }
}

// A file whose only quoted value (over two lines) stands past the sample:
// the page guesses the double quote with multi-line records, and the session
// it saves reads the file as Python's csv module does.
TEST_F(TxtSourcePage, AQuotedValuePastTheSampleIsReadWhole) {
    const QString source = Dir.File(QStringLiteral("late.csv"));
    e2e::Python(QStringLiteral("import csv,sys\n"
                               "w=csv.writer(open(sys.argv[1],'w',newline='',encoding='utf-8'))\n"
                               "w.writerow(['id','note'])\n"
                               "for i in range(1,151): w.writerow([i,'first\\nsecond' if i==140 else 'plain'])\n"),
                {source});
    Build();
    Package.FileChoice().edtDataFile->setText(source);
    EXPECT_EQ(View().QuoteText(), QStringLiteral("\""));
    EXPECT_TRUE(View().MultiLine());
    Controller->SaveSessionOptions();
    EXPECT_EQ(Options->Parse().QuoteChar, QChar(u'"'));
    EXPECT_TRUE(Options->Parse().MultiLine);

    const QString dest = Dir.File(QStringLiteral("late out.csv"));
    const QString session = Dir.File(QStringLiteral("late.qlx"));
    auto keys = e2e::CsvSessionKeys(source, dest);
    e2e::Set(keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
    for (const char* own : {"SourceQuotedBy", "SourceMultiLine", "SourceHeader", "SourceDelimiter"})
        keys.removeIf([own](const auto& kv) { return kv.first == QLatin1String(own); });
    e2e::WriteSession(session, keys);
    Options->SaveToFile(session, QStringLiteral("Convert"));
    const testsupport::ProcessResult run = e2e::Quorlane({QStringLiteral("session=") + session});
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    const QStringList records = e2e::CsvRecords(dest);
    EXPECT_EQ(records.size(), 151);
    EXPECT_EQ(records, e2e::CsvRecords(source));
}
