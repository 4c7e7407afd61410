/*
 * Builds the main window, its dialogs and a sample wizard one after another, fills them with
 * example data and saves pictures of them. Save passes a widget and a picture name to the shared
 * screenshot helper, and the folder is printed at the end. The test body holds no expectation on
 * how a window looks. Each block closes before the next begins, so its windows are gone by then.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>

#include "framework/ui/UAboutBox.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/UWizardFrame.h"
#include "framework/ui/UExceptionReportDlg.h"
#include "framework/ui/ULogViewerForm.h"
#include "framework/ui/UMainForm.h"
#include "framework/ui/UNotifyUpdateDlg.h"
#include "framework/ui/UOpenUrlDlg.h"
#include "framework/ui/USelectTypeDlg.h"
#include "framework/ui/UWebBrowserForm.h"
#include "support/Screenshots.h"
#include "tests/framework/ui/DeskTestScope.h"

using testsupport::ScreenshotFolder;

namespace {
void Save(QWidget& w, const QString& name) { testsupport::SaveScreenshot(w, name); }
}  // namespace

// Pictures of the window and its dialogs for a person to look at; the folder
// is printed. Under Xvfb (the UiScreenshots test) they are drawn by X.
TEST(ScreenshotsOfTheWindow, MainWindowAndDialogs) {
    TUiTestScope scope;
    {
        TMainForm form;
        Save(form, "main-window");
        // The dialog is reached through the form, so it is saved while the form still lives.
        Save(*form.SelectTypeDlg(), "select-convert-type");
    }
    {
        TAboutBox box;
        box.ProductName->setText("Quorlane (" + ProgramArchitecture() + ")");
        box.VersionLabel1->SetFileName(QCoreApplication::applicationFilePath());
        box.Copyright->setText("Copyright (C) 2026 Velmorra");
        Save(box, "about");
    }
    {
        TNotifyUpdateDlg update;
        update.ShowUpdateAvailable("1.3");
        Save(update, "update-available");
        TNotifyUpdateDlg latest;
        latest.setWindowTitle("Check Update");
        latest.ShowLatestVersion("1.2");
        Save(latest, "latest-version");
    }
    {
        TExceptionReportDlg report;
        report.SetMessage("File \"/data/orders.csv\" cannot be read: Permission denied");
        report.SetScreenshot(QString());
        report.Classify();
        Save(report, "exception-report");
        TWebBrowserForm browser;
        browser.LoadHtml(
            "<h2>Known problem</h2><p>Check the file's permissions. <a href=\"https://example.org\">More</a></p>");
        Save(browser, "reply-page");
    }
    {
        TLogViewerForm log;
        log.LoadLog();
        Save(log, "log-viewer");
        TOpenUrlDlg url;
        url.SourceType = "Csv";
        url.SetUrl("https://example.org/data/report.csv");
        url.resize(560, 260);
        Save(url, "open-url-page");
    }
    {
        TWizardFrame wizard;
        // The pages are made with new and not deleted here; from AddPage on they are left to the
        // wizard.
        auto* url = new TOpenUrlDlg;
        url->SourceType = "Csv";
        url->SetUrl("https://example.org/data/report.csv");
        wizard.AddPage("Url", "Open Url", url);
        wizard.AddPage("Source", "Config Source", new QLabel("(source page)"));
        wizard.AddPage("Target", "Set Target", new QLabel("(target page)"));
        wizard.AddPage("Summary", "Summary", new QLabel("(summary page)"));
        auto* convert = new TConvertPage(true);
        convert->SetViewButtonCaption("View Last");
        convert->memOutput->setPlainText("Converting...\nStopped\nStopped");
        // AddPage returns the index of the new page: this is the fifth page, so last is 4.
        // SetOwnButtons and ShowPage take that index, which keeps them right when a page is added
        // before this one.
        const int last = wizard.AddPage("Convert", "Convert Data", convert);
        wizard.SetOwnButtons(last, true);
        // No ShowPage has been called yet, so this picture shows the first page, the one added as
        // Url.
        Save(wizard, "wizard-url-page");
        wizard.ShowPage(last);
        Save(wizard, "wizard-convert-page");
    }
    std::printf("Screenshots: %s\n", qPrintable(ScreenshotFolder()));
}
