#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "formats/txt/ui/UTxtPageAreas.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/U1To1Wizard.h"
#include "framework/ui/UBatchFileCreator.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/UFieldMapView.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UPageAreas.h"
#include "framework/ui/USummaryDlg.h"
#include "common/src/base/UException.h"
#include "framework/ui/UMainForm.h"
#include "framework/ui/USessionManager.h"
#include "framework/ui/USessionSaveDlg.h"
#include "framework/ui/UWizardFrame.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"
#include "tests/framework/ui/SavePilot.h"

namespace {

TFileNameEdit* FileEdit(const T1To1Wizard& wizard, int page) {
    return wizard.Frame().Page(page)->findChild<TFileNameEdit*>(QStringLiteral("edtDataFile"));
}

// Saves the wizard's session with its Save Session button, removes the output
// the wizard wrote and runs the session from the command line.
testsupport::ProcessResult SaveAndRun(T1To1Wizard& wizard, const QString& sessionFile, const QString& output) {
    {
        TSavePilot pilot(sessionFile);
        wizard.ConvertPage().btnSaveConfig->click();
    }
    EXPECT_TRUE(QFileInfo::exists(sessionFile)) << sessionFile.toStdString();
    EXPECT_TRUE(QFile::remove(output)) << output.toStdString();
    return e2e::Quorlane({QStringLiteral("session=") + sessionFile});
}

}  // namespace

// Each page's window title is its step name; the first page has no Back, the
// convert page its own buttons.
TEST(OneToOneWizard, StepTitlesAndButtons) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    EXPECT_EQ(frame.StepNames(), (QStringList{"Source", "Target", "Summary", "Convert"}));
    frame.show();
    frame.ShowPage(T1To1Wizard::SourceIndex);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Source"));
    EXPECT_EQ(frame.lblComment->text(), QStringLiteral("Open Source"));
    EXPECT_TRUE(frame.btnBack->isHidden());

    // Next without a source file stays on the first page.
    frame.btnNext->click();
    EXPECT_EQ(frame.CurrentIndex(), T1To1Wizard::SourceIndex);
    EXPECT_FALSE(scope.Recorder->calls.isEmpty());

    const QStringList comments = {"Open Source", "Set Target", "Summary", "Convert Data"};
    for (int i = 0; i < frame.PageCount(); ++i) {
        frame.ShowPage(i);
        EXPECT_EQ(frame.windowTitle(), frame.StepNames()[i]);
        EXPECT_EQ(frame.lblComment->text(), comments[i]);
        EXPECT_TRUE(frame.wimg1->item(i)->font().bold());
        EXPECT_EQ(frame.pnlBottom->isHidden(), i == T1To1Wizard::ConvertIndex);
    }
    EXPECT_EQ(frame.btnNext->text(), QStringLiteral("Finish"));
    // The summary and convert pages are the forms the factory names for the types.
    EXPECT_NE(dynamic_cast<TSimpleSummaryDlg*>(wizard.SummaryText()->parentWidget()), nullptr);
    EXPECT_NE(dynamic_cast<TOutputDlg*>(&wizard.ConvertPage()), nullptr);
    EXPECT_EQ(wizard.ConvertPage().pbBatch, nullptr);
}

// A CSV file converted to TSV through the pages, then its saved session run
// from the command line: both outputs are the same bytes.
TEST(OneToOneWizard, CsvToTsvMatchesTheCommandLine) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("people.csv");
    ASSERT_TRUE(QFile::copy(testsupport::DataPath("text/people_utf8.csv"), source));
    const QString dest = scope.File("people out.tsv");

    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TLogonBatchFileCreator creator;
    TSessionManager manager(&creator);
    wizard.ViewConfiguration().SetSessionManager(&manager);
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(source);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
    FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(dest);
    frame.Page(T1To1Wizard::TargetIndex)->findChild<QComboBox*>("cbbEncoding")->setCurrentText("UTF-8");
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Summary"));
    EXPECT_TRUE(wizard.SummaryText()->toPlainText().startsWith(QStringLiteral("From : ")));
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Convert")) << scope.Recorder->calls.join('\n').toStdString();
    TConvertPage& page = wizard.ConvertPage();
    EXPECT_TRUE(page.memOutput->toPlainText().startsWith(QStringLiteral("Converting...")));
    EXPECT_TRUE(page.btnView->isEnabled());
    EXPECT_FALSE(page.btnStop->isEnabled());
    const QByteArray fromWizard = testsupport::ReadBytes(dest);
    EXPECT_EQ(e2e::CsvRecords(dest, "\t"), e2e::CsvRecords(source));

    const testsupport::ProcessResult run = SaveAndRun(wizard, scope.File("people.qlx"), dest);
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    EXPECT_EQ(testsupport::ReadBytes(dest), fromWizard);
    EXPECT_FALSE(fromWizard.isEmpty());
}

// Closing the wizard while the conversion runs is taken as Stop: the output
// says "Stopped" twice (the run's line, then the page's) and nothing failed,
// the bar, its percent and the end text of the message show the records
// converted when it stopped, the wizard stays, and the person is asked (under
// the program's own title) whether to keep the records written: Yes keeps that
// part, No leaves the earlier file; the output then says which. The window
// title loses its stop mark.
TEST(OneToOneWizard, ClosingDuringARunStops) {
    constexpr int rows = 200000;
    QByteArray text = "n,text\r\n";
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ",row " + QByteArray::number(i) + "\r\n";
    const QByteArray earlier = "n\ttext\r\nearlier\trun\r\n";
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "part kept" : "earlier file kept");
        TUiTestScope scope;
        uitest::TProductFactory factory;
        const QString source = scope.File("big.csv");
        testsupport::WriteBytes(source, text);
        const QString dest = scope.File("big.tsv");
        testsupport::WriteBytes(dest, earlier);
        const QString title = QGuiApplication::applicationDisplayName();

        T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
        wizard.AfterConstruction();
        TWizardFrame& frame = wizard.Frame();
        frame.show();
        FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(source);
        frame.btnNext->click();
        FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(dest);
        frame.btnNext->click();
        scope.Recorder->calls.clear();
        scope.Recorder->answers = {keep ? TUiServices::TAnswer::Yes : TUiServices::TAnswer::No};
        QString titleAtQuestion;
        scope.Recorder->onAsk = [&] { titleAtQuestion = QGuiApplication::applicationDisplayName(); };
        bool wasRunning = false;
        QTimer::singleShot(0, &frame, [&] {
            wasRunning = wizard.ViewConfiguration().IsRunning();
            frame.close();
        });
        frame.btnNext->click();
        EXPECT_TRUE(wasRunning);
        EXPECT_FALSE(wizard.ViewConfiguration().IsRunning());
        EXPECT_TRUE(frame.isVisible());
        const TConvertPage& page = wizard.ConvertPage();
        const QString output = page.memOutput->toPlainText();
        const QStringList lines = output.split(u'\n');
        EXPECT_EQ(lines.count(QStringLiteral("Stopped")), 2) << output.toStdString();
        EXPECT_EQ(lines.value(lines.indexOf(QStringLiteral("Stopped")) + 1), QStringLiteral("Stopped"));
        EXPECT_FALSE(output.contains(QStringLiteral("Failed"))) << output.toStdString();
        EXPECT_EQ(titleAtQuestion, title);
        const int done = page.pbConvert->value();
        EXPECT_GT(done, 0);
        EXPECT_LT(done, rows);
        EXPECT_TRUE(page.lblMessage->text().startsWith(QStringLiteral("%1 records,    Elapsed: ").arg(done)))
            << page.lblMessage->text().toStdString();
        EXPECT_TRUE(lines.contains(
            keep ? QStringLiteral("Stopped: the %1 records converted so far were kept in \"%2\".").arg(done).arg(dest)
                 : QStringLiteral("Stopped: the destination \"%1\" was left as it was; the %2 "
                                  "records converted were not kept.")
                       .arg(dest)
                       .arg(done)))
            << output.toStdString();
        EXPECT_EQ(page.pbConvert->text(), page.lblPercent->text());
        EXPECT_TRUE(
            scope.Recorder->calls.contains(QStringLiteral("Ask:Confirmation:The conversion to \"") + dest +
                                           QStringLiteral("\" was stopped.\nKeep the records written so far? "
                                                          "No leaves the destination as it was before the run.")))
            << scope.Recorder->calls.join('\n').toStdString();
        const QByteArray after = testsupport::ReadBytes(dest);
        if (keep) {
            EXPECT_NE(after, earlier);
            EXPECT_LT(after.count('\n'), rows);
        } else {
            EXPECT_EQ(after, earlier);
        }
        EXPECT_TRUE(wizard.ConvertPage().btnClose->isEnabled());
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), title);
    }
}

// A new session writes UTF-8, so characters outside Latin-1 arrive as they
// are. Leaving the Target page makes a missing output folder and writes
// nothing; after the run no stray ".bak" sits beside the new output, nor
// beside a session saved to a new file.
TEST(OneToOneWizard, NewSessionWritesUtf8AndNothingBeforeTheRun) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("names.csv");
    testsupport::WriteBytes(source, "ID,NAME,CITY\r\n1,李小龍,香港\r\n2,Ольга,Москва\r\n3,Zoë,Köln\r\n");
    const QString folder = scope.File("new/out");
    const QString dest = folder + QStringLiteral("/names.tsv");

    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TLogonBatchFileCreator creator;
    TSessionManager manager(&creator);
    wizard.ViewConfiguration().SetSessionManager(&manager);
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(source);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
    EXPECT_EQ(frame.Page(T1To1Wizard::TargetIndex)->findChild<QComboBox*>("cbbEncoding")->currentText(),
              QStringLiteral("UTF-8"));
    FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(dest);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Summary")) << scope.Recorder->calls.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Convert"));
    EXPECT_EQ(e2e::CsvRecords(dest, "\t"), e2e::CsvRecords(source));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"names.tsv"});

    ASSERT_TRUE(QDir().mkpath(scope.File("sessions")));
    const QString sessionFile = scope.File("sessions/names.qlx");
    {
        TSavePilot pilot(sessionFile);
        wizard.ConvertPage().btnSaveConfig->click();
    }
    EXPECT_EQ(QDir(scope.File("sessions")).entryList(QDir::Files | QDir::Hidden), QStringList{"names.qlx"});
}

// A CSV file whose first data row has no quote, with quoted commas, a value
// over two lines and CJK text, converted to TSV with what the wizard picks by
// itself: every record arrives, read back by python's csv module. Line breaks
// inside values follow the page's "Replace CRLF With Space" choice.
TEST(OneToOneWizard, QuotedMultiLineCjkCsvToTsvWithTheWizardsDefaults) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("people.csv");
    ASSERT_TRUE(QFile::copy(testsupport::DataPath("text/quoted_multiline_cjk.csv"), source));
    const QString dest = scope.File("people.tsv");

    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(source);
    QWidget* sourcePage = frame.Page(T1To1Wizard::SourceIndex);
    EXPECT_EQ(sourcePage->findChild<QComboBox*>("cbbQuote")->currentText(), QStringLiteral("\""));
    EXPECT_TRUE(sourcePage->findChild<QCheckBox*>("chkMultiLine")->isChecked());
    EXPECT_TRUE(sourcePage->findChild<QCheckBox*>("chkHeader")->isChecked());
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target")) << scope.Recorder->calls.join('\n').toStdString();
    FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(dest);
    const bool replaceBreaks =
        frame.Page(T1To1Wizard::TargetIndex)->findChild<QCheckBox*>("chkReplaceCRLF")->isChecked();
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Summary")) << scope.Recorder->calls.join('\n').toStdString();
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Convert"));

    QStringList expected = e2e::CsvRecords(source);
    ASSERT_EQ(expected.size(), 6);
    if (replaceBreaks)
        expected.replaceInStrings(QStringLiteral("\\r\\n"), QStringLiteral(" "));
    EXPECT_EQ(e2e::CsvRecords(dest, "\t"), expected) << wizard.ConvertPage().memOutput->toPlainText().toStdString();
    EXPECT_FALSE(wizard.ConvertPage().memOutput->toPlainText().contains(QStringLiteral("can not convert")));
}

// Going back to the source and choosing another file keeps what was set on
// the Target page; a name the wizard proposed itself follows the new source.
TEST(OneToOneWizard, BackToSourceKeepsTheTargetSettings) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString first = scope.File("first.csv");
    const QString second = scope.File("second.csv");
    ASSERT_TRUE(QFile::copy(testsupport::DataPath("text/people_utf8.csv"), first));
    ASSERT_TRUE(QFile::copy(testsupport::DataPath("text/people_utf8.csv"), second));
    const QString dest = scope.File("chosen name.tsv");

    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(first);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
    EXPECT_TRUE(FileEdit(wizard, T1To1Wizard::TargetIndex)->FileName().endsWith(QStringLiteral("/first.tsv")));
    auto* encoding = frame.Page(T1To1Wizard::TargetIndex)->findChild<QComboBox*>("cbbEncoding");

    // A proposed name follows the source.
    frame.btnBack->click();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(second);
    frame.btnNext->click();
    EXPECT_TRUE(FileEdit(wizard, T1To1Wizard::TargetIndex)->FileName().endsWith(QStringLiteral("/second.tsv")));

    // A chosen one stays, and so does the encoding.
    FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(dest);
    encoding->setCurrentText(QStringLiteral("Unicode"));
    frame.btnBack->click();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(first);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
    EXPECT_EQ(FileEdit(wizard, T1To1Wizard::TargetIndex)->FileName(), dest);
    EXPECT_EQ(encoding->currentText(), QStringLiteral("Unicode"));
}

// Back on the Source page, a change of its settings keeps what was set on the
// Target page (column names, file name, encoding, the header box); a source
// without one of the columns drops that column's new name and says so, the
// other names stay.
TEST(OneToOneWizard, BackKeepsTheColumnNamesUnlessTheColumnIsGone) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("people.csv");
    ASSERT_TRUE(QFile::copy(testsupport::DataPath("text/people_utf8.csv"), source));
    const QString fewer = scope.File("fewer.csv");
    testsupport::WriteBytes(fewer, "ID,NAME\r\n1,Zoe\r\n2,Renee\r\n");
    const QString dest = scope.File("renamed.tsv");

    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    QWidget* sourcePage = frame.Page(T1To1Wizard::SourceIndex);
    QWidget* target = frame.Page(T1To1Wizard::TargetIndex);
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(source);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
    auto* grid = target->findChild<QTableWidget*>("grdFields");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 3);
    const auto destNames = [grid] {
        QStringList names;
        for (int row = 0; row < grid->rowCount(); ++row)
            names << grid->item(row, TFieldMapView::ColDest)->text();
        return names;
    };
    EXPECT_EQ(destNames(), (QStringList{"ID", "NAME", "CITY"}));
    grid->item(1, TFieldMapView::ColDest)->setText(QStringLiteral("FullName"));
    grid->item(2, TFieldMapView::ColDest)->setText(QStringLiteral("Town"));
    FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(dest);
    auto* encoding = target->findChild<QComboBox*>("cbbEncoding");
    encoding->setCurrentText(QStringLiteral("Unicode"));
    auto* header = target->findChild<QCheckBox*>("chkHeader");
    ASSERT_TRUE(header->isChecked());
    header->click();
    const qsizetype callsBefore = scope.Recorder->calls.size();

    // Another source setting that leaves the columns as they were.
    frame.btnBack->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Source"));
    auto* multiLine = sourcePage->findChild<QCheckBox*>("chkMultiLine");
    multiLine->click();
    auto* startRow = sourcePage->findChild<QSpinBox*>("edtStartRow");
    startRow->setValue(1);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target")) << scope.Recorder->calls.join('\n').toStdString();
    EXPECT_EQ(destNames(), (QStringList{"ID", "FullName", "Town"}));
    EXPECT_EQ(FileEdit(wizard, T1To1Wizard::TargetIndex)->FileName(), dest);
    EXPECT_EQ(encoding->currentText(), QStringLiteral("Unicode"));
    EXPECT_FALSE(header->isChecked());
    EXPECT_EQ(scope.Recorder->calls.size(), callsBefore) << scope.Recorder->calls.join('\n').toStdString();

    // A source without CITY: its new name is dropped, and the window says so.
    frame.btnBack->click();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(fewer);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
    EXPECT_EQ(destNames(), (QStringList{"ID", "FullName"}));
    EXPECT_EQ(FileEdit(wizard, T1To1Wizard::TargetIndex)->FileName(), dest);
    EXPECT_EQ(encoding->currentText(), QStringLiteral("Unicode"));
    EXPECT_FALSE(header->isChecked());
    const QStringList told = scope.Recorder->calls.mid(callsBefore);
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Message:"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("\"CITY\"")) && told[0].contains(QStringLiteral("\"Town\"")))
        << told[0].toStdString();
    EXPECT_FALSE(told[0].contains(QStringLiteral("FullName"))) << told[0].toStdString();

    // Back and forth again tells nothing more.
    frame.btnBack->click();
    frame.btnNext->click();
    EXPECT_EQ(scope.Recorder->calls.size(), callsBefore + 1);
}

// An output folder that can not be made is named when the Target page is
// left, and the page stays.
TEST(OneToOneWizard, UnusableOutputFolderIsNamedOnTheTargetPage) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("people.csv");
    ASSERT_TRUE(QFile::copy(testsupport::DataPath("text/people_utf8.csv"), source));
    const QString blocker = scope.File("plain-file");
    testsupport::WriteBytes(blocker, "x");
    const QString dest = blocker + QStringLiteral("/sub/people.tsv");

    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(source);
    frame.btnNext->click();
    FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(dest);
    scope.Recorder->calls.clear();
    frame.btnNext->click();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Target"));
    EXPECT_EQ(scope.Recorder->calls,
              QStringList{QStringLiteral("Message:Warning:Can not create data file \"") + dest +
                          QStringLiteral("\" : Cannot create folder \"") + blocker + QStringLiteral("/sub\".")});
}

// A saved session opened in the main window shows the wizard's summary page
// with the session's files on its pages.
TEST(OneToOneWizard, OpenedSessionShowsItsValues) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    SetWizardRunner(&RunConvertWizard);
    const QString source = scope.File("in.csv");
    ASSERT_TRUE(QFile::copy(testsupport::DataPath("text/people_utf8.csv"), source));
    const QString dest = scope.File("out.csv");
    const QString file = scope.File("saved.qlx");
    auto keys = e2e::CsvSessionKeys(source, dest);
    e2e::Set(keys, "ErrorsToAllow", "7");
    e2e::WriteSession(file, keys);

    QString title, summary, sourceName, destName;
    int errors = -1;
    scope.OnModal = [&](QDialog& d) {
        auto* frame = dynamic_cast<TWizardFrame*>(&d);
        if (!frame)
            return int(QDialog::Rejected);
        title = frame->windowTitle();
        summary = frame->findChild<QPlainTextEdit*>("memSummary")->toPlainText();
        sourceName = frame->Page(0)->findChild<TFileNameEdit*>("edtDataFile")->FileName();
        destName = frame->Page(1)->findChild<TFileNameEdit*>("edtDataFile")->FileName();
        if (auto* spin = frame->findChild<QSpinBox*>("edtErrorsToAllow"))
            errors = spin->value();
        return int(QDialog::Rejected);
    };
    {
        TMainForm form;
        form.OpenSessionFile(file);
    }
    SetWizardRunner({});
    EXPECT_EQ(scope.Shown, QStringList{"WizardFrame"});
    EXPECT_EQ(title, QStringLiteral("Summary"));
    EXPECT_EQ(sourceName, source);
    EXPECT_EQ(destName, dest);
    EXPECT_EQ(errors, 7);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("From : "))) << summary.toStdString();
}

// A type whose format has no wizard pages says so when picked; nothing opens.
// The forms of those formats are taken out of the table for the test, so it
// holds whatever other formats register.
TEST(OneToOneWizard, TypesWithoutPagesSaySo) {
    struct TCase {
        const char* Source;
        const char* Dest;
        const char* Says;
    };
    const TCase cases[] = {
        {"Json", "Csv", "The source type Json has no wizard pages yet"},
        {"Excel", "Tsv", "The source type Excel has no wizard pages yet"},
        {"Csv", "Xml", "The destination type Xml has no wizard pages yet"},
        {"Ini", "Sql", "The destination type Sql has no wizard pages yet"},
        {"JsonSet", "Csv", "The source type JsonSet has no wizard pages yet"},
        {"JsonSet", "TsvSet", "The source type JsonSet has no wizard pages yet"},
        {"CsvSet", "XmlSet", "The destination type XmlSet has no wizard pages yet"},
        {"CsvSet", "Sql", "The destination type Sql has no wizard pages yet"},
    };
    TFormClassesScope keep;
    for (const char* form : {"TOpenJsonDlg", "TOpenExcelDlg", "TSaveXmlDlg", "TSaveSqlDlg", "TSaveXmlSetDlg"})
        TFormClasses::Unregister(QString::fromLatin1(form));
    for (const TCase& c : cases) {
        TUiTestScope scope;
        uitest::TProductFactory factory;
        auto options = uitest::FileTypes(c.Source, c.Dest);
        RunConvertWizard(nullptr, *options, QString());
        EXPECT_TRUE(scope.Shown.isEmpty()) << c.Source;
        ASSERT_EQ(scope.Recorder->calls.size(), 1) << c.Source;
        EXPECT_TRUE(scope.Recorder->calls[0].contains(QString::fromLatin1(c.Says)))
            << scope.Recorder->calls[0].toStdString();
    }
}

// A type lights up once its form class is registered: the wizard then
// creates its page by that name.
TEST(OneToOneWizard, RegisteredFormsMakeThePages) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    TFormClassesScope keep;
    auto options = uitest::FileTypes("Csv", "Tsv");
    EXPECT_TRUE(T1To1Wizard::PagesMissing(*options).isEmpty());
    TFormClasses::Register(
        QStringLiteral("TSaveTxtDlg"),
        [] {
            auto area = std::make_unique<TTxtDestPageArea>(nullptr, QStringLiteral("txt"));
            area->setObjectName(QStringLiteral("ReplacedDestPage"));
            return std::unique_ptr<QWidget>(std::move(area));
        },
        &SetTxtDestFileType);
    T1To1Wizard wizard(*options);
    wizard.AfterConstruction();
    QWidget* target = wizard.Frame().Page(T1To1Wizard::TargetIndex);
    ASSERT_NE(target->findChild<QWidget*>(QStringLiteral("ReplacedDestPage")), nullptr);
    // The TSV setting reached the page: tab delimiter, .tsv names.
    EXPECT_EQ(target->findChild<QComboBox*>("cbbDelimiter")->currentText(), QStringLiteral("TAB"));
    EXPECT_EQ(target->findChild<TFileNameEdit*>("edtDataFile")->DefaultExt, QStringLiteral("tsv"));

    TFormClasses::Unregister(QStringLiteral("TSaveTxtDlg"));
    EXPECT_TRUE(T1To1Wizard::PagesMissing(*options).contains(QStringLiteral("destination type Tsv")));
    EXPECT_THROW(T1To1Wizard{*options}, Exception);
}

// An INI source has the INI source page first.
TEST(OneToOneWizard, IniSourceHasItsPage) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    T1To1Wizard wizard(*uitest::FileTypes("Ini", "Csv"));
    wizard.AfterConstruction();
    EXPECT_EQ(wizard.Frame().Page(0)->objectName(), QStringLiteral("IniSourcePageArea"));
}

// Pictures of the one-to-one wizard's pages, filled from a loaded session;
// the folder is printed. Under Xvfb (the UiScreenshots test) X draws them.
TEST(ScreenshotsOfTheWizard, OneToOnePages) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("people.csv");
    ASSERT_TRUE(QFile::copy(testsupport::DataPath("text/people_utf8.csv"), source));
    const QString file = scope.File("people.qlx");
    e2e::WriteSession(file, e2e::CsvSessionKeys(source, scope.File("people.tsv")));
    const QByteArray env = qgetenv("QUORLANE_SCREENSHOT_DIR");
    const QString folder = env.isEmpty() ? QDir::current().filePath("screenshots/wizard") : QString::fromLocal8Bit(env);
    ASSERT_TRUE(QDir().mkpath(folder));

    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    scope.OnModal = [&](QDialog&) {
        const QStringList names = {"source", "target", "summary", "convert"};
        for (int i = 0; i < frame.PageCount(); ++i) {
            frame.ShowPage(i);
            frame.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
            QTest::qWait(50);
            const QString path = QDir(folder).filePath("wizard-1to1-" + names[i] + ".png");
            EXPECT_TRUE(frame.grab().save(path)) << path.toStdString();
        }
        return int(QDialog::Rejected);
    };
    wizard.LoadSession(file);
    frame.hide();
    std::printf("Wizard screenshots: %s\n", qPrintable(folder));
}

// Esc takes the same way as Close: it asks to save a session changed since it
// was last saved, and asks nothing right after a save.
TEST(OneToOneWizard, EscAsksLikeCloseAndOnlyAboutUnsavedChanges) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("in.csv");
    testsupport::WriteBytes(source, "a,b\r\n1,2\r\n");
    const QString dest = scope.File("out.tsv");
    const QString question = QStringLiteral("Ask:Confirmation:Save changed session now?");
    auto asked = [&] {
        int n = 0;
        for (const QString& call : scope.Recorder->calls)
            n += call.startsWith(question) ? 1 : 0;
        return n;
    };

    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TLogonBatchFileCreator creator;
    TSessionManager manager(&creator);
    wizard.ViewConfiguration().SetSessionManager(&manager);
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(source);
    frame.btnNext->click();
    FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(dest);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Summary"));

    // A new session: Esc asks, as Close does; "No" closes without saving.
    scope.Recorder->calls.clear();
    scope.Recorder->answers = {TUiServices::TAnswer::No};
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_EQ(asked(), 1) << scope.Recorder->calls.join('\n').toStdString();
    EXPECT_FALSE(frame.isVisible());

    // Saved on the convert page: neither Esc nor Close asks afterwards.
    frame.show();
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Convert"));
    const QString sessionFile = scope.File("saved.qlx");
    {
        TSavePilot pilot(sessionFile);
        wizard.ConvertPage().btnSaveConfig->click();
    }
    ASSERT_TRUE(QFileInfo::exists(sessionFile));
    scope.Recorder->calls.clear();
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_EQ(asked(), 0) << scope.Recorder->calls.join('\n').toStdString();
    EXPECT_FALSE(frame.isVisible());
    frame.show();
    wizard.ConvertPage().btnClose->click();
    EXPECT_EQ(asked(), 0) << scope.Recorder->calls.join('\n').toStdString();
    EXPECT_FALSE(frame.isVisible());

    // A change after the save: Esc asks again.
    frame.show();
    frame.ShowPage(T1To1Wizard::TargetIndex);
    FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(scope.File("other.tsv"));
    scope.Recorder->answers = {TUiServices::TAnswer::No};
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_EQ(asked(), 1) << scope.Recorder->calls.join('\n').toStdString();
    EXPECT_FALSE(frame.isVisible());
}

// A file that is not a workbook, picked on the Excel page, is the user's slip:
// one plain message names it and what it is not, nothing is raised (which
// would open the error report), and Next stays on the page.
TEST(OneToOneWizard, ExcelPageRefusesAFileOfAnotherKind) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString csv = scope.File("part1.csv");
    testsupport::WriteBytes(csv, "name,qty\r\nbolt,3\r\n");
    const QString says = QStringLiteral("Message:Warning:File \"") + csv +
                         QStringLiteral("\" is not an Excel workbook (xls, xlsx, xlsb or xlsm).");
    T1To1Wizard wizard(*uitest::FileTypes("Excel", "Csv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    EXPECT_NO_THROW(FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(csv));
    EXPECT_EQ(scope.Recorder->calls, QStringList{says});
    scope.Recorder->calls.clear();
    EXPECT_NO_THROW(frame.btnNext->click());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Source"));
    EXPECT_EQ(scope.Recorder->calls, QStringList{says});
}

// The reader never cuts a record, so a Column Count below the values of the
// first line would be ignored: it is refused with a message naming the file,
// the count the file gives comes back, and the Target page shows every
// column, whatever the header box says.
TEST(OneToOneWizard, ColumnCountBelowTheFirstRecordIsRefused) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString csv = scope.File("five.csv");
    testsupport::WriteBytes(csv, "a,b,c,d,e\r\n1,2,3,4,5\r\n6,7,8,9,10\r\n");
    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    QWidget* source = frame.Page(T1To1Wizard::SourceIndex);
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(csv);
    auto* header = source->findChild<QCheckBox*>("chkHeader");
    auto* count = source->findChild<QSpinBox*>("edtFieldCount");
    for (const bool headerOn : {false, true}) {
        SCOPED_TRACE(headerOn ? "header" : "no header");
        if (header->isChecked() != headerOn)
            header->click();
        if (!source->findChild<QCheckBox*>("chkMultiLine")->isChecked())
            source->findChild<QCheckBox*>("chkMultiLine")->click();
        ASSERT_EQ(count->value(), 5);
        scope.Recorder->calls.clear();
        count->setValue(4);
        EXPECT_EQ(scope.Recorder->calls,
                  QStringList{QStringLiteral("Message:Warning:Column Count 4 is less than the 5 values of the first "
                                             "record of \"") +
                              csv + QStringLiteral("\": a record is never cut, so the count stays 5.")});
        EXPECT_EQ(count->value(), 5);
        // The refused count does not come back with a later setting.
        header->click();
        header->click();
        EXPECT_EQ(count->value(), 5);
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target")) << scope.Recorder->calls.join('\n').toStdString();
        auto* grid = frame.Page(T1To1Wizard::TargetIndex)->findChild<QTableWidget*>("grdFields");
        EXPECT_EQ(grid->rowCount(), 5);
        frame.btnBack->click();
    }
}

// Without the header box the source has no names: the Target page names every
// column by its place on both sides, as the source page does; the first record
// is converted as data, from the wizard and from the saved session alike.
TEST(OneToOneWizard, WithoutHeaderEveryNameOnTheTargetFollowsTheSource) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString csv = scope.File("people.csv");
    testsupport::WriteBytes(csv, "id,name,amount,city\r\n1,Ann,2.5,Oslo\r\n2,Bo,3,Rome\r\n");
    const QString dest = scope.File("out.tsv");
    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TLogonBatchFileCreator creator;
    TSessionManager manager(&creator);
    wizard.ViewConfiguration().SetSessionManager(&manager);
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    FileEdit(wizard, T1To1Wizard::SourceIndex)->setText(csv);
    auto* header = frame.Page(T1To1Wizard::SourceIndex)->findChild<QCheckBox*>("chkHeader");
    auto* grid = frame.Page(T1To1Wizard::TargetIndex)->findChild<QTableWidget*>("grdFields");
    auto names = [grid](int column) {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
        return texts;
    };
    const QStringList own = {"id", "name", "amount", "city"};
    const QStringList byPlace = {"Column_1", "Column_2", "Column_3", "Column_4"};
    for (const bool headerOn : {true, false, true, false}) {
        SCOPED_TRACE(headerOn ? "header" : "no header");
        if (frame.CurrentIndex() == T1To1Wizard::TargetIndex)
            frame.btnBack->click();
        if (header->isChecked() != headerOn)
            header->click();
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target")) << scope.Recorder->calls.join('\n').toStdString();
        EXPECT_EQ(names(TFieldMapView::ColSource), headerOn ? own : byPlace);
        EXPECT_EQ(names(TFieldMapView::ColDest), headerOn ? own : byPlace);
    }
    for (const int row : {1, 2})
        grid->item(row, TFieldMapView::ColInclude)->setCheckState(Qt::Unchecked);
    FileEdit(wizard, T1To1Wizard::TargetIndex)->setText(dest);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Summary")) << scope.Recorder->calls.join('\n').toStdString();
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Convert"));
    const QStringList expected = {R"(["id", "city"])", R"(["1", "Oslo"])", R"(["2", "Rome"])"};
    EXPECT_EQ(e2e::CsvRecords(dest, "\t"), expected) << wizard.ConvertPage().memOutput->toPlainText().toStdString();

    const testsupport::ProcessResult run = SaveAndRun(wizard, scope.File("no header.qlx"), dest);
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    EXPECT_EQ(e2e::CsvRecords(dest, "\t"), expected);
}
