/*
 * Tests the update notice, the hyperlink and the error report dialog without a person at the
 * screen. Each dialog that would run modally goes to the scope's OnModal hook, which reads its
 * widgets, presses buttons and returns the dialog's result. Update checks get a canned reply in
 * place of a download, while reports are posted to a local server whose received parts are then
 * examined. Texts are copied into locals inside the hook and mostly checked after the call has
 * returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QImage>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <future>

#include "framework/core/UDebugHelper.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/ui/UExceptionReportDlg.h"
#include "framework/ui/UHyperLink.h"
#include "framework/ui/UNotifyUpdateDlg.h"
#include "framework/ui/UWebBrowserForm.h"
#include "support/MakerServerFixture.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"

namespace {

std::unique_ptr<TUpdateCheck> CheckAnswering(std::function<QString()> reply) {
    auto check = std::make_unique<TUpdateCheck>();
    check->FullVersion = QStringLiteral("1.2.0.0");
    check->Fetch = [reply](const QString&) { return reply(); };
    return check;
}

// Runs the event loop until done is set (at most a few seconds).
void WaitFor(const bool& done) {
    // done refers to the caller's own flag. The callback that sets it runs inside processEvents,
    // so the flag can change between two passes. After ten seconds the loop gives up without
    // failing, and the checks that follow in the test have to notice.
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// The worker's result comes back to the main thread and shows the notice there.
TEST(NotifyUpdate, NoticeShownOnTheMainThread) {
    TUiTestScope scope;
    // A host has to be set for the notice to carry a link. The .invalid ending is reserved and
    // never resolves, and the replaced Fetch does not use it.
    SettingsStore::WriteString(TMakerServer::Key(), "MakerHost", "updates.invalid");
    QString header, notify, title;
    bool linkVisible = false;
    scope.OnModal = [&](QDialog& d) {
        auto& dlg = static_cast<TNotifyUpdateDlg&>(d);
        // The hook runs on whichever thread shows the dialog, so the thread has to be checked in
        // here.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        header = dlg.lblHeader->text();
        notify = dlg.lblNotify->text();
        title = dlg.windowTitle();
        linkVisible = !dlg.lblLink->isHidden();
        return int(QDialog::Accepted);
    };
    QWidget owner;
    bool done = false;
    // The reply ends in a line break, as a text file on a server might. The header expected below
    // has none, so the reply must be trimmed before it is shown.
    TNotifyUpdateDlg::RunCheck(&owner, CheckAnswering([] { return QStringLiteral("1.3\r\n"); }), true,
                               [&] { done = true; });
    WaitFor(done);
    EXPECT_EQ(title, QStringLiteral("Check Update"));
    EXPECT_EQ(header, QStringLiteral("Updates are available for Quorlane, version 1.3"));
    EXPECT_EQ(notify, QStringLiteral("Please download and install latest version from "));
    EXPECT_TRUE(linkVisible);

    // Without this reset WaitFor would return at once and the checks would see the texts of the
    // first notice.
    done = false;
    TNotifyUpdateDlg::RunCheck(&owner, CheckAnswering([] { return QStringLiteral("1.2"); }), true,
                               [&] { done = true; });
    WaitFor(done);
    EXPECT_EQ(header, QStringLiteral("This is the latest version (1.2) of Quorlane"));
    // The news page's caption is followed by its link.
    EXPECT_EQ(notify, QStringLiteral("You can see update news on this page: "));
    EXPECT_TRUE(linkVisible);
}

// Without a home page no notice ends in the middle of a sentence.
TEST(NotifyUpdate, NoticesWithoutAHomePageEndTheirSentences) {
    TUiTestScope scope;
    TNotifyUpdateDlg update;
    // With a host the same sentence ends in "from " and the link completes it. Here no host is
    // set, so it has to close with a full stop and the link stays hidden.
    update.ShowUpdateAvailable("1.3");
    EXPECT_EQ(update.lblNotify->text(), QStringLiteral("Please download and install latest version."));
    EXPECT_TRUE(update.lblLink->isHidden());
    TNotifyUpdateDlg latest;
    latest.ShowLatestVersion("1.2");
    // For the latest version the second line merely introduces the link, so it disappears along
    // with it.
    EXPECT_TRUE(latest.lblNotify->isHidden());
    EXPECT_TRUE(latest.lblLink->isHidden());
}

// A result that arrives after its window closed is dropped: no dialog, no crash.
TEST(NotifyUpdate, ResultAfterTheWindowClosedIsDropped) {
    TUiTestScope scope;
    SettingsStore::WriteString(TMakerServer::Key(), "MakerHost", "updates.invalid");
    // Two signals fix the order of events: release holds the fetch back until the window is gone,
    // and finished tells the test that the fetch has got to its end. The gate is a shared_future
    // because the lambda is stored in a std::function and must be copyable.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> finished;
    std::future<void> fetched = finished.get_future();
    auto owner = std::make_unique<QWidget>();
    bool done = false;
    TNotifyUpdateDlg::RunCheck(owner.get(), CheckAnswering([gate, &finished] {
                                   gate.wait();
                                   finished.set_value();
                                   return QStringLiteral("9.9");
                               }),
                               true, [&] { done = true; });
    // The window must go while the fetch is still blocked on the gate, so that the result is
    // certain to arrive after it.
    owner.reset();
    release.set_value();
    // The lambda refers to finished, a local of this test, so the test may not end before the
    // fetch has used it.
    fetched.wait();
    // A dropped result gives no signal to wait for. The event loop runs for 300 ms instead, so
    // that a result wrongly delivered would have time to show a dialog or set done.
    QTest::qWait(300);
    EXPECT_FALSE(done);
    EXPECT_TRUE(scope.Shown.isEmpty());
}

// The dialog is neither shown nor accepted, so the setting can only come from the click itself.
// Ticked is stored as -1 and unticked as 0.
TEST(NotifyUpdate, DoNotRemindWritesAtOnce) {
    TUiTestScope scope;
    TNotifyUpdateDlg dlg;
    dlg.chkNotShow->click();
    EXPECT_EQ(SettingsStore::ReadString(TMakerServer::Key(), "NotNotifyUpdate"), QStringLiteral("-1"));
    dlg.chkNotShow->click();
    EXPECT_EQ(SettingsStore::ReadString(TMakerServer::Key(), "NotNotifyUpdate"), QStringLiteral("0"));
}

// Opened addresses land in the recorder's list. The second half shows that the same click does
// open the link once an address is set, so the empty list before it means something.
TEST(HyperLink, EmptyUrlDoesNothing) {
    TUiTestScope scope;
    THyperLink link;
    link.LinkClick();
    EXPECT_TRUE(scope.Recorder->opened.isEmpty());
    link.SetURL("https://example.org/");
    link.LinkClick();
    EXPECT_EQ(scope.Recorder->opened, QStringList{"https://example.org/"});
}

// The screenshot is a JPEG of the window at quality 70: its luminance table is
// the standard one scaled for 70, and an independent reader (Pillow) opens it.
TEST(ExceptionReport, ScreenshotIsAJpegAtQuality70) {
    TUiTestScope scope;
    QWidget window;
    window.resize(320, 200);
    auto* label = new QLabel("Something went wrong here", &window);
    label->move(20, 20);
    window.show();
    const QString path = TakeScreenshot(&window);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path, ScreenshotFile());
    EXPECT_TRUE(path.endsWith("/Quorlane/screenshot.jpg")) << path.toStdString();
    const QByteArray bytes = testsupport::ReadBytes(path);
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    // The first quantisation table (DQT, 8-bit, zig-zag order).
    const qsizetype dqt = bytes.indexOf(QByteArray("\xFF\xDB", 2));
    // indexOf gives -1 when the marker is missing, and the loop below would then compare unrelated
    // bytes.
    ASSERT_GE(dqt, 0);
    // The values stand in the order in which the file stores them, so entry i can be compared
    // directly with byte i of the table.
    static const int base[64] = {16, 11, 12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16, 19,  24,  40,
                                 26, 24, 22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61, 60,  57,  51,
                                 56, 55, 64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80, 109, 81,  87,
                                 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    // For qualities of 50 and above the scale is 200 minus twice the quality, here 60 percent. The
    // first entry becomes (16 * 60 + 50) / 100 = 10 and the largest, 121, becomes 73. Adding 50
    // rounds the integer division, and the clamp keeps each entry within one byte and above zero.
    const int scale = 200 - 2 * 70;
    for (int i = 0; i < 64; ++i) {
        const int expected = std::clamp((base[i] * scale + 50) / 100, 1, 255);
        // The five bytes skipped are the marker (2), the segment length (2) and the byte with
        // precision and table number (1). The cast to quint8 keeps large values from turning
        // negative where char is signed.
        EXPECT_EQ(int(quint8(bytes[dqt + 5 + i])), expected) << "entry " << i;
    }
    QProcess pil;
    pil.start("/usr/bin/python3", {"-c",
                                   "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                   "im.load(); print(im.format, im.size[0], im.size[1])",
                                   path});
    ASSERT_TRUE(pil.waitForFinished(30000));
    EXPECT_EQ(pil.exitCode(), 0) << pil.readAllStandardError().toStdString() << " (needs python3-pil)";
    // The expected size comes from a fresh grab and not from 320 by 200, because on a scaled
    // display a grab has more pixels than the window has units.
    EXPECT_EQ(pil.readAllStandardOutput().trimmed(),
              QStringLiteral("JPEG %1 %2").arg(window.grab().width()).arg(window.grab().height()).toUtf8());
    // Asking for a picture of no window also forgets the earlier one: ScreenshotFile() returned a
    // path above and must be empty now, so that an old picture cannot go out with a later report.
    EXPECT_TRUE(TakeScreenshot(nullptr).isEmpty());
    EXPECT_TRUE(ScreenshotFile().isEmpty());
}

// Nothing is sent when the person closes the dialog; the dialog shows the
// short text for a memory error while the fields carry the whole message.
TEST(ExceptionReport, CloseSendsNothing) {
    TMakerServer server;
    ASSERT_TRUE(server.Started());
    TUiTestScope scope;
    SettingsStore::SetFileName(server.Folder() + "/settings.ini");
    server.UseIt();
    QString shown, fields;
    scope.OnModal = [&](QDialog& d) {
        auto& dlg = static_cast<TExceptionReportDlg&>(d);
        shown = dlg.lblMessage->text();
        fields = dlg.memFields->toPlainText();
        EXPECT_EQ(dlg.ReportFields().Value("msg"), QStringLiteral("Access violation at address 0042"));
        // A default button is pressed by the Enter key, and sending a report should take a
        // deliberate click.
        EXPECT_FALSE(dlg.OKBtn->isDefault());
        // Rejected is the result of a dialog that is closed without sending.
        return int(QDialog::Rejected);
    };
    ShowExceptionReport("Access violation at address 0042");
    EXPECT_EQ(shown, QStringLiteral("Memory Error"));
    EXPECT_TRUE(fields.contains("msg: Access violation at address 0042"));
    EXPECT_EQ(scope.Shown, QStringList{"ExceptionReportDlg"});
    EXPECT_TRUE(server.Requests().isEmpty());
}

// "Send Report" posts what the dialog showed; the reply page is shown in a
// browser that loads nothing and opens only http(s) links, on click.
TEST(ExceptionReport, SendShowsTheReplySafely) {
    TMakerServer server;
    ASSERT_TRUE(server.Started());
    TUiTestScope scope;
    SettingsStore::SetFileName(server.Folder() + "/settings.ini");
    server.UseIt();
    // A local picture that a plain text browser would read from disk.
    const QString picture = server.Folder() + "/local.png";
    // The picture has to exist and be readable. With a missing file an empty resource would not
    // show that the browser refused to read it.
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    const QByteArray local = QUrl::fromLocalFile(picture).toEncoded();
    // Apart from its one line of text, the page holds things the browser must not act on: a remote
    // picture, a local picture, a stylesheet and a script. Of its three links only the https one
    // may be opened.
    server.SetFile("reply.html",
                   "<html><body><p>Known problem</p><img src=\"https://127.0.0.1:9/track.png\"><img src=\"" + local +
                       "\"><link rel=stylesheet href=\"" + local +
                       "\"><script>document.write('ran')</script>"
                       "<a href=\"https://example.org/fix\">fix</a><a href=\"javascript:alert(1)\">js</a>"
                       "<a href=\"file:///etc/passwd\">file</a></body></html>");
    // This line is a marker: it must turn up in the posted log and be gone from the memory log
    // afterwards.
    TLog::Global()->Debug("before the failure");
    // The starting values are failing ones, so the checks at the end cannot pass if the hook never
    // gets to the browser form.
    int loads = -1;
    bool localLoaded = true;
    QString text;
    scope.OnModal = [&](QDialog& d) {
        // The hook is called twice, first for the report and then for the reply page. The real
        // button is clicked, and d.result() passes on what that click decided.
        if (d.objectName() == QLatin1String("ExceptionReportDlg")) {
            static_cast<TExceptionReportDlg&>(d).OKBtn->click();
            return d.result();
        }
        // Whatever is not the report dialog is taken for the browser form. The comparison of
        // scope.Shown below confirms that no other dialog came up.
        auto& form = static_cast<TWebBrowserForm&>(d);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        (void)form.grab();  // draws the page, asking for its pictures
        text = form.WebBrowser->toPlainText();
        loads = form.WebBrowser->LoadRequests();
        const QVariant resource =
            form.WebBrowser->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture));
        // The picture counts as refused only if the document returns a byte array that is empty.
        // An invalid variant or a decoded image counts as loaded and fails the test.
        localLoaded = resource.typeId() != QMetaType::QByteArray || !resource.toByteArray().isEmpty();
        // The signal is emitted directly, which spares the test from finding each link on the page
        // with the mouse.
        for (const char* link : {"https://example.org/fix", "javascript:alert(1)", "file:///etc/passwd"})
            emit form.WebBrowser->anchorClicked(QUrl(QString::fromLatin1(link)));
        emit form.WebBrowser->anchorClicked(QUrl::fromLocalFile(picture));
        form.close();
        return int(QDialog::Accepted);
    };
    ShowExceptionReport("File \"a.csv\" cannot be read");
    EXPECT_EQ(scope.Shown, (QStringList{"ExceptionReportDlg", "WebBrowserForm"}));
    EXPECT_TRUE(text.contains("Known problem"));
    EXPECT_FALSE(text.contains("ran"));
    EXPECT_GT(loads, 0);  // asked for, and refused
    EXPECT_FALSE(localLoaded);
    EXPECT_EQ(scope.Recorder->opened, QStringList{"https://example.org/fix"});
    // Each part has a name and its data in base64. The order of the parts is compared as well.
    const QJsonArray parts = server.Report()["parts"].toArray();
    QStringList names;
    QString log;
    for (const auto& p : parts) {
        names << p.toObject()["name"].toString();
        if (names.last() == QLatin1String("log"))
            log = QString::fromUtf8(QByteArray::fromBase64(p.toObject()["data"].toString().toLatin1()));
    }
    // No window: no screenshot.
    EXPECT_EQ(names, (QStringList{"app_name", "os_version", "app_version", "access_version", "excel_version", "info",
                                  "msg", "log"}));
    EXPECT_TRUE(log.contains("before the failure"));
    EXPECT_FALSE(TDebugHelper::GetLog().contains("before the failure"));  // sent, so cleared
}

// Unticking both boxes sends neither the screenshot nor the log, and keeps the log.
TEST(ExceptionReport, UntickedBoxesSendNeither) {
    TMakerServer server;
    ASSERT_TRUE(server.Started());
    TUiTestScope scope;
    SettingsStore::SetFileName(server.Folder() + "/settings.ini");
    server.UseIt();
    QWidget window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    TLog::Global()->Debug("kept in the log");
    TExceptionReportDlg dlg;
    dlg.SetMessage("x failed");
    // A real screenshot is set, so its absence from the posted parts can only be due to the
    // unticked box.
    dlg.SetScreenshot(TakeScreenshot(&window));
    EXPECT_TRUE(dlg.chkScreenshot->isChecked());
    dlg.Classify();
    // A click toggles, so this unticks the box only because it was ticked, as checked above.
    dlg.chkScreenshot->click();
    dlg.chkLog->click();
    EXPECT_TRUE(dlg.imgScreenshot->isHidden());
    EXPECT_TRUE(dlg.memLog->isHidden());
    dlg.SubmitReport();
    QStringList names;
    for (const auto& p : server.Report()["parts"].toArray())
        names << p.toObject()["name"].toString();
    // This is the list from the sending test without its log. The log must also survive in memory,
    // since it is cleared only once it has been sent.
    EXPECT_EQ(names,
              (QStringList{"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg"}));
    EXPECT_TRUE(TDebugHelper::GetLog().contains("kept in the log"));
}

// An error about an Access database gets the engine hint on the report link
// and sends its keyword; the reply page is then shown maximised.
TEST(ExceptionReport, OfficeHintMaximisesTheReply) {
    TMakerServer server;
    ASSERT_TRUE(server.Started());
    TUiTestScope scope;
    SettingsStore::SetFileName(server.Folder() + "/settings.ini");
    server.UseIt();
    server.SetFile("reply.html", "<html><p>Install the engine</p></html>");
    QString notify;
    bool maximised = false;
    scope.OnModal = [&](QDialog& d) {
        if (auto* dlg = dynamic_cast<TExceptionReportDlg*>(&d)) {
            notify = dlg->lblNotify->text();
            EXPECT_EQ(dlg->lblNotify->toolTip(), notify);
            dlg->OKBtn->click();
            return d.result();
        }
        // The window state is read before anything shows the form, so it must already be set when
        // the form is handed over.
        maximised = d.windowState().testFlag(Qt::WindowMaximized);
        return int(QDialog::Accepted);
    };
    // The message names an .accdb file, which is what should bring up the hint and the keyword.
    ShowExceptionReport("Cannot open /data/orders.accdb");
    EXPECT_EQ(scope.Shown, (QStringList{"ExceptionReportDlg", "WebBrowserForm"}));
    EXPECT_TRUE(notify.startsWith("If you can not open Office 2007 and above file")) << notify.toStdString();
    EXPECT_TRUE(maximised);
    // If no keyword part was posted this stays empty and the last check fails.
    QString keyword;
    for (const auto& p : server.Report()["parts"].toArray())
        if (p.toObject()["name"].toString() == QLatin1String("keyword"))
            keyword = QString::fromUtf8(QByteArray::fromBase64(p.toObject()["data"].toString().toLatin1()));
    EXPECT_EQ(keyword, QStringLiteral("office_engine"));
}

// An unreachable server: its reason in a message box, no reply page.
TEST(ExceptionReport, FailedPostIsShown) {
    TUiTestScope scope;
    // No server is expected on this loopback port, so the post fails without leaving the machine.
    SettingsStore::WriteString(TMakerServer::Key(), "MakerHost", "127.0.0.1:9");
    scope.OnModal = [&](QDialog& d) {
        if (auto* dlg = dynamic_cast<TExceptionReportDlg*>(&d))
            dlg->OKBtn->click();
        return d.result();
    };
    ShowExceptionReport("boom");
    EXPECT_EQ(scope.Shown, QStringList{"ExceptionReportDlg"});
    // The count is asserted first because the next line reads element 0.
    ASSERT_EQ(scope.Recorder->calls.size(), 1);
    EXPECT_TRUE(scope.Recorder->calls[0].startsWith("Message:Error:")) << scope.Recorder->calls[0].toStdString();
}
