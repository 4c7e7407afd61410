// Every top-level window and dialog the program can show fits a screen of
// 1280 x 800, and no text of it is cut: a text wider than its label wraps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocument>
#include <functional>
#include <memory>

#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/U1To1Wizard.h"
#include "framework/ui/UAboutBox.h"
#include "framework/ui/UExceptionReportDlg.h"
#include "framework/ui/UFileViewerForm.h"
#include "framework/ui/ULogViewerForm.h"
#include "framework/ui/ULogonBatchFileCreateDlg.h"
#include "framework/ui/UMainForm.h"
#include "framework/ui/UNItemWizards.h"
#include "framework/ui/UNotifyUpdateDlg.h"
#include "framework/ui/UOpenUrlDlg.h"
#include "framework/ui/USelectTypeDlg.h"
#include "framework/ui/USessionSaveDlg.h"
#include "framework/ui/UWebBrowserForm.h"
#include "framework/ui/UWizardFrame.h"
#include "platform/UMemoryTaskStore.h"
#include "platform/USystemdTaskStore.h"
#include "support/TestSupport.h"
#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UAccountDetails.h"
#include "tasks/ui/UProps.h"
#include "tasks/ui/UTaskList.h"
#include "tasks/ui/UTaskWizard.h"
#include "tests/framework/ui/DeskTestScope.h"

namespace {

// Both limits are inclusive: a window of exactly 1280 x 800 fits, one of 1281 x 800 does not.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

// The text as the label draws it: without markup, and without the "&" that
// marks a label's shortcut key.
QString PlainText(const QLabel* label) {
    // With AutoText the label itself decides whether its text is markup, so the same Qt test is
    // asked here; otherwise tags would be measured as if they were drawn.
    if (label->textFormat() == Qt::PlainText ||
        (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()))) {
        QString text = label->text();
        // A QLabel treats "&" as a shortcut mark only when it has a buddy. The pattern keeps the
        // character after the mark: "&File" becomes "File" and "&&" becomes "&". Without a buddy
        // the "&" is drawn and has to count in the width.
        if (label->buddy())
            text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
        return text;
    }
    // The document drops the tags and turns paragraphs and line breaks into newlines, at which
    // Misfits later splits the text.
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// What is wrong with the window as shown: too big for the screen, or a label
// whose text does not fit it (cut on the right, or wrapped below its bottom).
QStringList Misfits(QWidget& window, const QString& name) {
    QStringList misfits;
    // Layouts settle only once the window is shown and its events are handled; sizes read earlier
    // would not be the ones a user sees.
    window.show();
    QApplication::processEvents();
    // The larger of the layout's minimum and the explicitly set one, taken separately for width
    // and height: 1300 x 500 and 400 x 900 give 1300 x 900, which is too big both ways.
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    if (least.width() > kScreenWidth || least.height() > kScreenHeight)
        misfits << QStringLiteral("%1 needs at least %2 x %3").arg(name).arg(least.width()).arg(least.height());
    // A window may open larger than its minimum, so the size it really took is checked as well.
    if (window.width() > kScreenWidth || window.height() > kScreenHeight)
        misfits << QStringLiteral("%1 is %2 x %3").arg(name).arg(window.width()).arg(window.height());
    // The labels are measured at a size the screen can hold: a window of 1400 x 700 is first
    // reduced to 1280 x 700. The events are handled again so that the labels get their new places.
    window.resize(window.size().boundedTo(QSize(kScreenWidth, kScreenHeight)));
    QApplication::processEvents();
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const QString text = PlainText(label);
        // The search finds labels at every depth, also those on pages or tabs that are not in
        // front. isVisibleTo leaves these out, since they have not been laid out for display; a
        // label without text has nothing to cut.
        if (!label->isVisibleTo(&window) || text.trimmed().isEmpty())
            continue;
        const QRect room = label->contentsRect();
        const QString what = name + QStringLiteral(": label \"") + text.left(60) + QStringLiteral("\"");
        if (label->wordWrap()) {
            // heightForWidth gives the height the wrapped text needs at the label's present width.
            // One pixel is allowed for rounding: at a height of 48, a need of 49 passes and 50 is
            // reported.
            if (label->heightForWidth(label->width()) > label->height() + 1)
                misfits << what + QStringLiteral(" wraps below its bottom");
        } else {
            // Without word wrap, only newlines break the text, so each line is measured alone and
            // the widest one decides.
            int widest = 0;
            for (const QString& line : text.split(u'\n'))
                widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
            // The same one pixel of tolerance: in a room of 200, a line of 201 passes and one of
            // 202 is reported.
            if (widest > room.width() + 1)
                misfits << what + QStringLiteral(" is cut: %1 px in %2").arg(widest).arg(room.width());
        }
        // A label may sit inside nested widgets, so its corner is mapped to the window's
        // coordinates first. This finds a label that holds its text but is itself pushed over the
        // window's edge.
        const QRect inWindow(label->mapTo(&window, QPoint(0, 0)), label->size());
        if (!window.rect().contains(inWindow))
            misfits << what + QStringLiteral(" lies outside the window");
    }
    window.hide();
    return misfits;
}

// Every page of the wizard, shown in turn in its one window.
QStringList WizardMisfits(TConvertWizard& wizard, const QString& name) {
    QStringList misfits;
    TWizardFrame& frame = wizard.Frame();
    for (int i = 0; i < frame.PageCount(); ++i) {
        // The page has to be in front before Misfits runs, which skips labels that are not visible
        // in the window.
        frame.ShowPage(i);
        // value(i) gives an empty name if there are fewer steps than pages, so a wrong step list
        // cannot read out of range here.
        misfits << Misfits(frame, name + QStringLiteral(" page ") + frame.StepNames().value(i));
    }
    return misfits;
}

// The scheduler's advice when no user service manager runs: the longest text
// the task list shows.
Process::TRunResult NoServiceManager(const QStringList&) {
    // The command was started but failed with code 1, which differs from a command that could not
    // be started at all.
    Process::TRunResult result;
    result.Started = true;
    result.ExitCode = 1;
    return result;
}

}  // namespace

// Misfits are gathered from all the windows and checked once at the end, so a single run names
// every window that does not fit.
TEST(WindowsFit, MainWindowAndItsDialogs) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    QStringList misfits;
    {
        TMainForm form;
        misfits << Misfits(form, "main window") << Misfits(*form.SelectTypeDlg(), "select type");
    }
    TAboutBox about;
    about.Copyright->setText("Copyright (C) 2026 Velmorra");
    misfits << Misfits(about, "about");
    TNotifyUpdateDlg update;
    update.ShowUpdateAvailable("1.3");
    misfits << Misfits(update, "update available");
    TNotifyUpdateDlg latest;
    latest.ShowLatestVersion("1.2");
    misfits << Misfits(latest, "latest version");
    TExceptionReportDlg report;
    // The folder name holds 120 letters in a row without a space, a stretch that wrapping between
    // words cannot break.
    report.SetMessage(QString("File \"/data/a very long folder name/%1/orders.csv\" cannot be read: Permission denied")
                          .arg(QString(120, u'x')));
    report.SetScreenshot(QString());
    report.Classify();
    misfits << Misfits(report, "exception report");
    TWebBrowserForm browser;
    browser.LoadHtml("<h2>Known problem</h2><p>Check the file's permissions.</p>");
    misfits << Misfits(browser, "reply page");
    TLogViewerForm log;
    log.LoadLog();
    misfits << Misfits(log, "log viewer");
    TOpenUrlDlg url;
    url.SourceType = "Csv";
    url.SetUrl("https://example.org/data/report.csv");
    misfits << Misfits(url, "open url");
    TFileViewerForm viewer;
    const QString file = scope.File("out.csv");
    testsupport::WriteBytes(file, "a,b\r\n1,2\r\n");
    viewer.LoadFile(file);
    misfits << Misfits(viewer, "file viewer");
    TSessionSaveDlg save;
    misfits << Misfits(save, "session save");
    TLogonBatchFileCreateDlg logon;
    misfits << Misfits(logon, "logon batch file");
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join('\n').toStdString();
}

TEST(WindowsFit, EveryPageOfTheWizards) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    QStringList misfits;
    // Each source is paired with Csv and each destination with Csv, instead of all pairs: 6
    // sources and 6 destinations with two wizards each make 24 wizards, while crossing them would
    // take 36 for the one-to-one kind alone.
    const QStringList sources = {"Csv", "Ini", "Excel", "Xml", "Json", "Rdf"};
    const QStringList dests = {"Csv", "Excel", "Xml", "Json", "Html", "Sql"};
    for (const QString& source : sources) {
        T1To1Wizard wizard(*uitest::FileTypes(source, "Csv"));
        // The pages are built in AfterConstruction, not in the constructor; without this call
        // there would be no page to measure.
        wizard.AfterConstruction();
        misfits << WizardMisfits(wizard, source + " to Csv");
        TNTo1Wizard many(*uitest::FileTypes(source + "Set", "Csv"));
        many.AfterConstruction();
        misfits << WizardMisfits(many, source + "Set to Csv");
    }
    for (const QString& dest : dests) {
        T1To1Wizard wizard(*uitest::FileTypes("Csv", dest));
        wizard.AfterConstruction();
        misfits << WizardMisfits(wizard, "Csv to " + dest);
        TNToNWizard folders(*uitest::FileTypes("CsvSet", dest + "Set"));
        folders.AfterConstruction();
        misfits << WizardMisfits(folders, "CsvSet to " + dest + "Set");
    }
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join('\n').toStdString();
}

// The task list with the scheduler's advice (how to start a user service
// manager), the new-task wizard on each of its pages, a task's properties on
// each tab of both interfaces' faces, and the account dialog.
TEST(WindowsFit, TaskSchedulerWindows) {
    TUiTestScope scope;
    QStringList misfits;
    TSystemdTaskStore unavailable(scope.File("units"), NoServiceManager);
    // Guards the check that follows: with a short or empty advice the task list would fit without
    // having been tried on its longest text.
    ASSERT_GT(unavailable.Unavailable().size(), 200);
    TTaskListForm list(nullptr, &unavailable);
    misfits << Misfits(list, "task list");

    // In memory every setting is kept; over systemd the forms also say what is not.
    TMemoryTaskStore memory;
    // Every command is answered as started and successful, and nothing is run.
    TSystemdTaskStore systemd(scope.File("units"), [](const QStringList&) {
        Process::TRunResult result;
        result.Started = true;
        result.ExitCode = 0;
        return result;
    });
    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (TTaskStore* store : {static_cast<TTaskStore*>(&memory), static_cast<TTaskStore*>(&systemd)}) {
        const QString kind = store == &memory ? QStringLiteral("in memory, ") : QStringLiteral("over systemd, ");
        TTaskScheduler scheduler(store);
        TNewTaskWizard wizard(&scheduler);
        for (int i = 0; i < wizard.Pages->count(); ++i) {
            // The page is switched directly and not through the wizard's buttons, so no page has
            // to be filled in to reach the next.
            wizard.Pages->setCurrentIndex(i);
            misfits << Misfits(wizard, kind + "new task wizard page " + wizard.Pages->widget(i)->objectName());
        }
        TTaskDefinition task;
        task.Name = "nightly";
        task.Actions = {TTaskAction::Program("/bin/true")};
        TTaskTrigger daily;
        daily.TriggerType = ttDaily;
        daily.StartTime = QTime(6, 45);
        daily.BeginDate = QDate(2027, 1, 2);
        daily.Details.DaysInterval = 1;
        task.Triggers = {daily};
        store->Save(task);
        // The task was saved straight to the store, so the scheduler has to read the store again
        // before Item(0) is asked for.
        scheduler.Refresh();
        TTaskItem* item = scheduler.Item(0);
        for (const bool firstInterface : {false, true}) {
            // Set before the item is activated and the dialog is built, so that both meet the
            // chosen interface.
            scheduler.UseTaskScheduler1Only = firstInterface;
            const QString face = firstInterface ? QStringLiteral("first interface, ") : QString();
            item->Activate();
            {
                // The dialog works on the item, so its block ends before the item is deactivated.
                TPropsDlg props(item);
                for (QTabWidget* tabs : props.findChildren<QTabWidget*>())
                    for (int i = 0; i < tabs->count(); ++i) {
                        tabs->setCurrentIndex(i);
                        misfits << Misfits(props, kind + face + "task properties tab " + tabs->tabText(i));
                    }
            }
            item->Deactivate(false);
        }
    }
    TfrmTaskAccount account;
    misfits << Misfits(account, "task account");
    // A second dialog, so that the first one is measured without the reasons and this one with
    // them.
    TfrmTaskAccount reasons;
    reasons.ShowNotHeld(systemd.AccountNotHeld());
    misfits << Misfits(reasons, "task account over systemd");
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join('\n').toStdString();
}
