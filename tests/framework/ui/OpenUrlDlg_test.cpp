/*
 * Drives a page that fetches a source file from a web address, calling its methods and button
 * handlers directly. Each test sets SourceType, then the address, because SetUrl proposes the Save
 * To path from them and a later SetSaveToFile replaces that proposal. The downloads that succeed
 * or get stopped run against a local web server whose folder the test fills, so what is written
 * there is what the page receives. Outcomes are read from the saved bytes, the progress bar, the
 * status line, the button states, the exception text and the recorded messages.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "framework/core/USystemUtil.h"
#include "framework/ui/UOpenUrlDlg.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"
#include "tests/framework/ui/LocalWebFolder.h"

TEST(OpenUrlDlg, ProposesTheLocalFile) {
    TUiTestScope scope;
    // The expected name is the last path segment without the query, its last suffix replaced by
    // the one for the source type: archive.tar.gz becomes archive.tar.txt, and api, which has no
    // suffix, becomes api.json. An address ending in a slash has no segment to use, so the name
    // falls back to "a".
    struct Case {
        const char* Type;
        const char* Url;
        const char* File;
    } cases[] = {
        {"Csv", "https://h/data/report.csv?x=1", "report.csv"},
        {"Csv", "https://h/data/", "a.csv"},
        {"Excel", "https://h/book.xlsx", "book.xls"},
        {"Json", "https://h/api?list=all", "api.json"},
        {"Xml", "https://h/?q=1", "a.xml"},
        {"Txt", "https://h/x/archive.tar.gz", "archive.tar.txt"},
    };
    for (const Case& c : cases) {
        TOpenUrlDlg page;
        page.SourceType = c.Type;
        page.SetUrl(c.Url);
        EXPECT_EQ(page.GetSaveToFile(), ProductFolder() + c.File) << c.Url;
        EXPECT_TRUE(page.GetSaveToFile().startsWith(scope.Folder()));
    }
    // A loaded session sets the address first, then its stored file, which stays.
    TOpenUrlDlg loaded;
    loaded.SourceType = "Csv";
    loaded.SetUrl("https://h/data/report.csv");
    loaded.SetSaveToFile(scope.File("kept.csv"));
    EXPECT_EQ(loaded.GetSaveToFile(), scope.File("kept.csv"));
}

TEST(OpenUrlDlg, InputIsChecked) {
    TUiTestScope scope;
    TOpenUrlDlg page;
    page.SourceType = "Csv";
    // With no address the page records a warning and returns false; it does not throw.
    EXPECT_FALSE(page.CanGoNext());
    page.SetUrl("http://127.0.0.1:9/none.csv");
    // Blanks count as no file name. They go in after SetUrl, which would otherwise leave its own
    // proposal in the field.
    page.SetSaveToFile("   ");
    EXPECT_FALSE(page.CanGoNext());
    // A file not there yet is fetched, not refused: the download's failure is raised.
    page.SetSaveToFile(scope.File("missing.csv"));
    // ExceptionMessage gives "(no exception)" when the call returns normally, so any other text
    // means that CanGoNext threw.
    EXPECT_NE(testsupport::ExceptionMessage([&] { page.CanGoNext(); }), QStringLiteral("(no exception)"));
    EXPECT_FALSE(QFileInfo::exists(scope.File("missing.csv")));
    // Just the two input warnings are recorded; the failed download reaches the caller as an
    // exception and adds no message.
    EXPECT_EQ(scope.Recorder->calls,
              (QStringList{"Message:Warning:Please enter URL.", "Message:Warning:Please enter \"Save To\" filename."}));
    page.SetUrl("ftp://127.0.0.1/x.csv");
    page.SetSaveToFile(scope.File("x.csv"));
    EXPECT_TRUE(testsupport::ExceptionMessage([&] { page.btnSaveFileClick(); }).contains("Only http and https"));
    EXPECT_FALSE(QFileInfo::exists(scope.File("x.csv")));
    // A refused address must leave the buttons as they were before the click, so that the user can
    // correct it and try again.
    EXPECT_TRUE(page.btnSaveFile->isEnabled());
    EXPECT_FALSE(page.btnStopSave->isEnabled());
}

// A download from Python's web server: Save File fills the bar; Next on a
// fresh page downloads the existing file again before it goes on.
TEST(OpenUrlDlg, DownloadsFromALocalWebServer) {
    TUiTestScope scope;
    TWebFolder web;
    ASSERT_GT(web.Port(), 0) << "python3 -m http.server did not start";
    // Line ends, non-ASCII letters and a quoted comma make any newline or encoding conversion show
    // up in the byte comparison.
    const QByteArray body = "id,name\r\n1,Grüße\r\n2,\"a,b\"\r\n";
    testsupport::WriteBytes(web.File("report.csv"), body);

    TOpenUrlDlg page;
    page.SourceType = "Csv";
    page.SetUrl(web.Url("report.csv?x=1"));
    page.btnSaveFileClick();
    EXPECT_EQ(testsupport::ReadBytes(page.GetSaveToFile()), body);
    EXPECT_EQ(page.pgSaveFile->value(), page.pgSaveFile->maximum());
    EXPECT_EQ(page.lblMessage->text(), QStringLiteral("Download Complete."));

    // The new content differs from the first download, so a stale file left in place would fail
    // the check below.
    testsupport::WriteBytes(web.File("report.csv"), "id\r\n3\r\n");
    TOpenUrlDlg fresh;
    fresh.SourceType = "Csv";
    fresh.SetUrl(web.Url("report.csv"));
    ASSERT_TRUE(QFileInfo::exists(fresh.GetSaveToFile()));
    EXPECT_TRUE(fresh.CanGoNext());
    EXPECT_EQ(testsupport::ReadBytes(fresh.GetSaveToFile()), QByteArray("id\r\n3\r\n"));
    EXPECT_TRUE(scope.Recorder->calls.isEmpty()) << scope.Recorder->calls.join('|').toStdString();

    // A missing file on the server: the status line, the old file kept.
    fresh.SetUrl(web.Url("nothing.csv"));
    // SetUrl has moved the target to a new name, so an old file is planted there to show that a
    // 404 answer does not overwrite it.
    const QString target = fresh.GetSaveToFile();
    testsupport::WriteBytes(target, "old");
    EXPECT_TRUE(testsupport::ExceptionMessage([&] { fresh.btnSaveFileClick(); }).contains("404"));
    EXPECT_EQ(testsupport::ReadBytes(target), QByteArray("old"));
}

// Stop during a download ends it; the target is not written and the buttons come back.
TEST(OpenUrlDlg, StopDuringDownload) {
    TUiTestScope scope;
    TWebFolder web;
    ASSERT_GT(web.Port(), 0) << "python3 -m http.server did not start";
    // 64 MiB keeps the transfer running long enough for Stop to arrive before it ends.
    testsupport::WriteBytes(web.File("big.csv"), QByteArray(64 * 1024 * 1024, 'x'));
    TOpenUrlDlg page;
    page.SourceType = "Csv";
    page.SetUrl(web.Url("big.csv"));
    bool stopEnabledDuringRun = false;
    // The timer fires once events are processed, which happens inside btnSaveFileClick while the
    // download runs. The button states are stored in a local because they have changed back by the
    // time the call ends.
    QTimer::singleShot(0, &page, [&] {
        stopEnabledDuringRun = page.btnStopSave->isEnabled() && !page.btnSaveFile->isEnabled();
        page.btnStopSave->click();
    });
    EXPECT_EQ(testsupport::ExceptionMessage([&] { page.btnSaveFileClick(); }), QStringLiteral("Download Stopped."));
    EXPECT_TRUE(stopEnabledDuringRun);
    EXPECT_EQ(page.lblMessage->text(), QStringLiteral("Download Stopped."));
    EXPECT_FALSE(QFileInfo::exists(page.GetSaveToFile()));
    EXPECT_TRUE(page.btnSaveFile->isEnabled());
    EXPECT_FALSE(page.btnStopSave->isEnabled());
    EXPECT_LT(page.pgSaveFile->value(), page.pgSaveFile->maximum());
}

// A page (text/html from Python's server) in place of the data the source
// reads fails, whatever the source type, naming the address and the kind of
// data; the old file stays.
TEST(OpenUrlDlg, AnHtmlPageInPlaceOfTextOrJsonFails) {
    TUiTestScope scope;
    TWebFolder web;
    ASSERT_GT(web.Port(), 0) << "python3 -m http.server did not start";
    testsupport::WriteBytes(web.File("login.html"), "<!DOCTYPE html><html><body>Sign in</body></html>");
    struct Case {
        const char* Type;
        const char* Kind;
    } cases[] = {{"Csv", "text"}, {"Json", "JSON"}, {"Xml", "XML"}};
    for (const Case& c : cases) {
        TOpenUrlDlg page;
        page.SourceType = c.Type;
        page.SetUrl(web.Url("login.html"));
        // Each type has its own target, such as login.csv or login.json, so the old file is
        // planted anew in each round.
        testsupport::WriteBytes(page.GetSaveToFile(), "old");
        EXPECT_EQ(testsupport::ExceptionMessage([&] { page.btnSaveFileClick(); }),
                  "Cannot download " + web.Url("login.html") +
                      ": the server answered with an HTML page (Content-Type: text/html), not the " + c.Kind +
                      " data the source reads")
            << c.Type;
        EXPECT_EQ(testsupport::ReadBytes(page.GetSaveToFile()), QByteArray("old")) << c.Type;
        EXPECT_EQ(page.lblMessage->text(), QStringLiteral("Download Failed.")) << c.Type;
    }
}
