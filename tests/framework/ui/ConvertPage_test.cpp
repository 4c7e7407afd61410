#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "common/src/base/UException.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/UWizardFrame.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"

namespace {

// A summary page and a convert page in a frame; Next on the summary runs `run` on the convert page.
struct TTwoPageWizard {
    TWizardFrame Frame;
    TConvertPage* Convert;
    std::function<void()> Conversion;
    explicit TTwoPageWizard(bool forSet) : Convert(new TConvertPage(forSet)) {
        const int summary = Frame.AddPage("Summary", "Summary", new QLabel("summary"));
        const int convert = Frame.AddPage("Convert", "Convert Data", Convert);
        Frame.SetOwnButtons(convert, true);
        Frame.SetNextHandler(summary, [this, convert] {
            Frame.ShowPage(convert);
            Convert->Run(Conversion);
            return false;  // the convert page is already showing
        });
        Convert->OnBack = [this] { Frame.DoBack(); };
        Convert->OnClose = [this] { Frame.reject(); };
    }
};

}  // namespace

// Stop during a run: the conversion sees the stop, the output says "Stopped"
// twice (the run's own line, then the page's), and the page is idle again
// with Stop disabled and the other buttons enabled.
TEST(ConvertPage, StopDuringARunShowsStopped) {
    TUiTestScope scope;
    TTwoPageWizard w(false);
    w.Frame.show();
    bool stopped = false;
    bool buttonsDuringRun = false;
    w.Convert->OnStop = [&] {
        stopped = true;
        w.Convert->memOutput->appendPlainText("Stopped");
    };
    w.Conversion = [&] {
        w.Convert->memOutput->appendPlainText("Converting...");
        buttonsDuringRun = w.Convert->btnStop->isEnabled() && !w.Convert->btnBack->isEnabled() &&
                           !w.Convert->btnClose->isEnabled() && !w.Convert->btnView->isEnabled() &&
                           !w.Convert->btnSaveConfig->isEnabled();
        QTimer::singleShot(30, w.Convert->btnStop, &QPushButton::click);
        while (!stopped)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);  // the loop's idle hook
    };
    EXPECT_FALSE(w.Frame.pnlBottom->isHidden());
    w.Frame.btnNext->click();
    EXPECT_TRUE(buttonsDuringRun);
    EXPECT_TRUE(w.Frame.pnlBottom->isHidden());
    EXPECT_EQ(w.Frame.windowTitle(), QStringLiteral("Convert"));
    EXPECT_EQ(w.Convert->memOutput->toPlainText(), QStringLiteral("Converting...\nStopped\nStopped"));
    EXPECT_FALSE(w.Convert->btnStop->isEnabled());
    for (QPushButton* b : {w.Convert->btnBack, w.Convert->btnClose, w.Convert->btnSaveConfig, w.Convert->btnView})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    // Back shows the summary again; Next runs once more.
    w.Convert->btnBack->click();
    EXPECT_EQ(w.Frame.windowTitle(), QStringLiteral("Summary"));
    stopped = true;
    w.Conversion = [&] { w.Convert->memOutput->appendPlainText("again"); };
    w.Frame.btnNext->click();
    EXPECT_TRUE(w.Convert->memOutput->toPlainText().endsWith("again"));
}

// A run that raises still leaves the page idle, then the error goes on.
TEST(ConvertPage, FailedRunLeavesThePageIdle) {
    TUiTestScope scope;
    TConvertPage page(false);
    const QString message = testsupport::ExceptionMessage([&] { page.Run([] { throw Exception("disk full"); }); });
    EXPECT_EQ(message, QStringLiteral("disk full"));
    EXPECT_FALSE(page.IsRunning());
    EXPECT_FALSE(page.btnStop->isEnabled());
    EXPECT_TRUE(page.btnClose->isEnabled());
    EXPECT_TRUE(page.btnView->isEnabled());
}

// The folder page has the item progress; its View reads "View Last" in the
// many-to-many wizard and asks for the output of the last item.
TEST(ConvertPage, ViewLastOnTheFolderPage) {
    TUiTestScope scope;
    TConvertPage single(false);
    EXPECT_EQ(single.pbBatch, nullptr);
    EXPECT_EQ(single.btnView->text(), QStringLiteral("View"));
    EXPECT_FALSE(single.btnView->isEnabled());
    TConvertPage many(true);
    ASSERT_NE(many.pbBatch, nullptr);
    EXPECT_EQ(many.objectName(), QStringLiteral("OutputAllDlg"));
    many.SetViewButtonCaption("View Last");
    int views = 0;
    many.OnView = [&] { ++views; };
    many.Run([] {});
    many.btnView->click();
    EXPECT_EQ(many.btnView->text(), QStringLiteral("View Last"));
    EXPECT_EQ(views, 1);
}

// Close asks first; a refusal keeps the wizard open, consent closes all of it.
TEST(ConvertPage, CloseAsksTheCloseQuery) {
    TUiTestScope scope;
    TTwoPageWizard w(false);
    w.Frame.show();
    w.Frame.ShowPage(1);
    bool allow = false;
    w.Convert->OnCloseQuery = [&] { return allow; };
    w.Convert->btnClose->click();
    EXPECT_TRUE(w.Frame.isVisible());
    allow = true;
    w.Convert->btnClose->click();
    EXPECT_FALSE(w.Frame.isVisible());
}
