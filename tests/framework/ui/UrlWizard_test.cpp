/*
 * Drives the conversion wizard from a web address to a converted file, against small local web
 * servers. The first test walks through the pages, saves a session, opens it again and replays it
 * from the command line, comparing the two outputs byte by byte. The second opens a prepared
 * session and checks that nothing is fetched until the Url page is asked to. The last one saves a
 * picture of that page. Opening a session runs the wizard window modally, so those checks sit in
 * the scope's OnModal hook, which must be set before LoadSession.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/model/USourceOptions.h"
#include "framework/model/USourceSetOptions.h"
#include "framework/ui/U1To1Wizard.h"
#include "framework/ui/UBatchFileCreator.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UOpenUrlDlg.h"
#include "framework/ui/USessionManager.h"
#include "framework/ui/USessionSaveDlg.h"
#include "framework/ui/UWizardFrame.h"
#include "support/DownloadServerFixture.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"
#include "tests/framework/ui/LocalWebFolder.h"
#include "tests/framework/ui/SavePilot.h"

namespace {

// The store type Url is what puts the Url page in front of the source page. The wizard is built
// from the same options each time, also when a saved session is loaded into it afterwards.
std::unique_ptr<TConvertTypeOptions> UrlTypes() {
    auto options = std::make_unique<TConvertTypeOptions>();
    options->ConvertType = QStringLiteral("FileToFile");
    options->SourceType = QStringLiteral("Csv");
    options->DestType = QStringLiteral("Tsv");
    options->SourceStoreType = QStringLiteral("Url");
    return options;
}

}  // namespace

// A CSV file on a local web server converted through the Url page: the page
// comes first without Back, the source page follows with Back and the
// downloaded file; the saved session keeps the address, shows the Url page
// again when opened, and runs the same from the command line.
TEST(UrlWizard, DownloadsConvertsAndReplays) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    TWebFolder web;
    ASSERT_GT(web.Port(), 0) << "python3 -m http.server did not start";
    // The quoted comma and the umlauts are there to show up mistakes in quoting and in encoding.
    const QByteArray body = "id,name\r\n1,\"a,b\"\r\n2,Grüße\r\n";
    testsupport::WriteBytes(web.File("report.csv"), body);
    const QString url = web.Url("report.csv");
    const QString dest = scope.File("report.tsv");
    const QString sessionFile = scope.File("report.qlx");
    QByteArray fromWizard;
    {
        // The block destroys this wizard before the session is opened in a second one, so whatever
        // the second shows has to come from the saved file.
        T1To1Wizard wizard(*UrlTypes());
        wizard.AfterConstruction();
        TLogonBatchFileCreator creator;
        TSessionManager manager(&creator);
        wizard.ViewConfiguration().SetSessionManager(&manager);
        TWizardFrame& frame = wizard.Frame();
        EXPECT_EQ(frame.StepNames(), (QStringList{"Url", "Source", "Target", "Summary", "Convert"}));
        frame.show();
        frame.ShowPage(0);
        EXPECT_TRUE(frame.btnBack->isHidden());
        // Next before the address is there stays, with the page's message.
        frame.btnNext->click();
        EXPECT_EQ(frame.CurrentIndex(), 0);
        // Exactly one message is expected. The assertion also guards the access to element 0 on
        // the next line.
        ASSERT_EQ(scope.Recorder->calls.size(), 1);
        EXPECT_TRUE(scope.Recorder->calls[0].endsWith(QStringLiteral("Please enter URL.")));

        ASSERT_NE(wizard.UrlPage(), nullptr);
        wizard.UrlPage()->SetUrl(url);
        wizard.UrlPage()->btnSaveFileClick();
        // The test gives no file name, so the page has chosen one itself. It is kept to check that
        // the source page receives the same path.
        const QString downloaded = wizard.UrlPage()->GetSaveToFile();
        ASSERT_EQ(testsupport::ReadBytes(downloaded), body);
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Source")) << scope.Recorder->calls.join('\n').toStdString();
        EXPECT_EQ(frame.lblComment->text(), QStringLiteral("Config Source"));
        EXPECT_FALSE(frame.btnBack->isHidden());
        EXPECT_EQ(frame.Page(1)->findChild<TFileNameEdit*>("edtDataFile")->FileName(), downloaded);
        // The address has to reach the session as well as the page, because the session is what
        // gets saved.
        EXPECT_EQ(wizard.Session().SourceSetOptions()->SourceOptions()->GetSourceParam("Url"), url);
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
        frame.Page(2)->findChild<TFileNameEdit*>("edtDataFile")->setText(dest);
        frame.Page(2)->findChild<QComboBox*>("cbbEncoding")->setCurrentText("UTF-8");
        // Two steps forward, from Target over Summary to Convert. The output is read straight
        // afterwards, so the conversion must have finished by the time the second click returns.
        frame.btnNext->click();
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Convert")) << scope.Recorder->calls.join('\n').toStdString();
        // Kept as the reference for the command line run at the end.
        fromWizard = testsupport::ReadBytes(dest);
        // With a tab as the separator, the comma in a,b is ordinary text and the record still has
        // two fields.
        EXPECT_EQ(e2e::CsvRecords(dest, "\t"),
                  (QStringList{R"(["id", "name"])", R"(["1", "a,b"])", R"(["2", "Grüße"])"}));

        // The pilot has to be in place before the click, which does not return until the file has
        // been saved.
        TSavePilot pilot(sessionFile);
        wizard.ConvertPage().btnSaveConfig->click();
        ASSERT_TRUE(QFileInfo::exists(sessionFile));
        EXPECT_TRUE(e2e::Text(sessionFile).contains(QStringLiteral("SourceUrl=") + url));
        frame.hide();
    }

    // Opened again: the Url page with the stored address and file.
    QString title, shownUrl, shownFile;
    scope.OnModal = [&](QDialog& d) {
        if (auto* frame = dynamic_cast<TWizardFrame*>(&d)) {
            title = frame->windowTitle();
            shownUrl = frame->findChild<QLineEdit*>("edtUrl")->text();
            shownFile = frame->findChild<QLineEdit*>("edtSaveToFileName")->text();
        }
        // Rejecting closes the window without running a conversion.
        return int(QDialog::Rejected);
    };
    {
        T1To1Wizard wizard(*UrlTypes());
        wizard.AfterConstruction();
        wizard.LoadSession(sessionFile);
    }
    EXPECT_EQ(title, QStringLiteral("Url"));
    EXPECT_EQ(shownUrl, url);
    // Only the end of the path is compared, since the folder was the page's choice.
    EXPECT_TRUE(shownFile.endsWith(QStringLiteral("/report.csv"))) << shownFile.toStdString();

    // With the first output removed, the comparison below can only succeed on a file that the
    // command line run has written.
    ASSERT_TRUE(QFile::remove(dest));
    const testsupport::ProcessResult run = e2e::Quorlane({QStringLiteral("session=") + sessionFile});
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    EXPECT_EQ(testsupport::ReadBytes(dest), fromWizard);
}

// Opening a session in the window writes and fetches nothing, though its
// file is missing; its relative SourceFile is taken from the session's folder,
// not the window's working folder. The file is fetched there when the Url page
// is asked for it.
TEST(UrlWizard, OpeningASessionFetchesNothing) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    TDownloadServer server;
    ASSERT_TRUE(server.Started()) << "the python3 download server did not start";
    const QString folder = scope.File("sent");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString session = folder + "/job.qlx";
    const QString source = folder + "/in.csv";
    const QString dest = scope.File("out.tsv");
    // The source is given as a bare file name, while the target is a full path. Only the source
    // therefore depends on which folder it is resolved against.
    auto keys = e2e::CsvSessionKeys("in.csv", dest);
    e2e::Set(keys, "SourceStoreType", "Url");
    e2e::Set(keys, "DestType", "Tsv");
    e2e::Set(keys, "DestDelimiter", "TAB");
    e2e::Set(keys, "SourceUrl", server.Url("/data.csv"));
    e2e::WriteSession(session, keys);
    // If both folders were the same, the test could not tell which of them the relative name was
    // resolved against.
    ASSERT_NE(QDir::currentPath(), folder);

    QStringList fetchedAtOpen;
    // Starts as true so that the test fails if the hook never runs.
    bool fileAtOpen = true;
    QString shownFile, title, saveError;
    // The hook is written before the wizard exists and reaches it through this pointer, which is
    // set just before LoadSession calls the hook.
    T1To1Wizard* wizard = nullptr;
    scope.OnModal = [&](QDialog& d) {
        auto* frame = dynamic_cast<TWizardFrame*>(&d);
        if (!frame)
            return int(QDialog::Rejected);
        // The state after opening must be recorded first, because the save click further down
        // fetches the file on purpose.
        fetchedAtOpen = server.Requests();
        // Looks in both places where the file could have landed: the session's folder and the
        // working folder.
        fileAtOpen = QFileInfo::exists(source) || QFileInfo::exists(QDir::current().filePath("in.csv"));
        shownFile = frame->findChild<QLineEdit*>("edtSaveToFileName")->text();
        saveError = testsupport::ExceptionMessage([&] { wizard->UrlPage()->btnSaveFileClick(); });
        frame->btnNext->click();
        title = frame->windowTitle();
        return int(QDialog::Rejected);
    };
    {
        T1To1Wizard opened(*UrlTypes());
        opened.AfterConstruction();
        wizard = &opened;
        opened.LoadSession(session);
    }
    EXPECT_EQ(saveError, QStringLiteral("(no exception)"));
    EXPECT_EQ(fetchedAtOpen, QStringList());
    EXPECT_FALSE(fileAtOpen);
    EXPECT_EQ(shownFile, source);
    EXPECT_EQ(title, QStringLiteral("Source")) << scope.Recorder->calls.join('\n').toStdString();
    // A single request in all: neither opening the session nor going on to the source page fetched
    // the file again.
    EXPECT_EQ(server.Requests(), QStringList{"/data.csv"});
    // The file is stored byte for byte, with its line ends and the two UTF-8 bytes of the last
    // letter unchanged.
    EXPECT_EQ(testsupport::ReadBytes(source), QByteArray("id,name\r\n1,O'Neil\r\n2,Zo\xc3\xab\r\n"));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("in.csv")));
}

// A picture of the Url page inside the wizard; the folder is printed.
TEST(ScreenshotsOfTheWizard, UrlPage) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    // The variable chooses the folder; without it the pictures go to screenshots/wizard below the
    // working folder.
    const QByteArray env = qgetenv("QUORLANE_SCREENSHOT_DIR");
    const QString shots = env.isEmpty() ? QDir::current().filePath("screenshots/wizard") : QString::fromLocal8Bit(env);
    ASSERT_TRUE(QDir().mkpath(shots));
    T1To1Wizard wizard(*UrlTypes());
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    // The address is only there to be seen in the picture. The save button is not pressed, so the
    // test does not ask for a download.
    wizard.UrlPage()->SetUrl(QStringLiteral("https://example.org/data/report.csv"));
    frame.ShowPage(0);
    frame.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Runs the event loop a little longer so that pending layout and painting are done before the
    // grab.
    QTest::qWait(50);
    const QString path = QDir(shots).filePath("wizard-url-1-url.png");
    EXPECT_TRUE(frame.grab().save(path)) << path.toStdString();
    frame.hide();
    std::printf("Wizard screenshots: %s\n", qPrintable(shots));
}
