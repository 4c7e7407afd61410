#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "framework/ui/UMainForm.h"
#include "tests/framework/ui/UiTestSupport.h"

// The window opens on the offscreen platform with the program's title.
TEST(MainForm, OpensWithTheProgramTitle) {
    uitest::App();
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorlane"));
    form.close();
    EXPECT_FALSE(form.isVisible());
}

#include <QAction>
#include <QButtonGroup>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "framework/core/ULog.h"
#include "framework/core/UVersionUtil.h"
#include <QSysInfo>
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UTaskSession.h"
#include "framework/core/UMakerServer.h"
#include "framework/ui/UAboutBox.h"
#include "framework/ui/UDialogFactory.h"
#include "framework/ui/UHyperLink.h"
#include "platform/USettingsStore.h"
#include "framework/ui/ULogViewerForm.h"
#include "framework/ui/USelectTypeDlg.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"

namespace {

// Records what the window asks the wizard to run.
struct TWizardCalls {
    struct TCall {
        QString SourceType, DestType, ConvertType, StoreType, SessionFile;
    };
    std::vector<TCall> Calls;
    TWizardCalls() {
        SetWizardRunner([this](QWidget*, TConvertTypeOptions& o, const QString& file) {
            Calls.push_back({o.SourceType, o.DestType, o.ConvertType, o.SourceStoreType, file});
        });
    }
    ~TWizardCalls() { SetWizardRunner({}); }
};

QString WriteSession(const QString& path, const QString& source, const QString& dest) {
    testsupport::WriteBytes(path,
                            QStringLiteral("[Convert]\r\nConvertType=FileToFile\r\nSourceType=%1\r\nDestType=%2\r\n")
                                .arg(source, dest)
                                .toUtf8());
    return path;
}

}  // namespace

// The recent sessions are read at creation and again whenever the list opens;
// a path with "&" shows as written and opens exactly that file.
TEST(MainForm, RecentSessionsOpenTheirFile) {
    TUiTestScope scope;
    TWizardCalls wizard;
    const QString a = WriteSession(scope.File("R&D sessions.qlx"), "Csv", "Tsv");
    const QString b = WriteSession(scope.File("b.qlx"), "TxtSet", "JsonSet");
    TRecentList list;
    list.SetKey(TMainForm::SessionListKey());
    list.Add(b);
    list.Add(a);

    TMainForm form;
    const QList<QAction*> items = form.pmSessions->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QString(a).replace("&", "&&"));
    EXPECT_EQ(items[1]->text(), b);
    items[0]->trigger();
    ASSERT_EQ(wizard.Calls.size(), 1u);
    EXPECT_EQ(wizard.Calls[0].SessionFile, a);
    EXPECT_EQ(wizard.Calls[0].SourceType, QStringLiteral("Csv"));
    EXPECT_EQ(wizard.Calls[0].DestType, QStringLiteral("Tsv"));

    // Saved during this run: listed as soon as the list opens, first.
    const QString c = WriteSession(scope.File("c.qlx"), "Csv", "Sql");
    list.Add(c);
    emit form.pmSessions->aboutToShow();
    ASSERT_EQ(form.pmSessions->actions().size(), 3);
    EXPECT_EQ(form.pmSessions->actions()[0]->text(), c);
    EXPECT_EQ(TMainForm().pmSessions->actions().size(), 3);
}

// "Open Session" asks for a .qlx file and opens it in its wizard; a file that
// names no types fails naming the file.
TEST(MainForm, OpenSavedSession) {
    TUiTestScope scope;
    TWizardCalls wizard;
    TMainForm form;
    const QString file = WriteSession(scope.File("job.qlx"), "CsvSet", "Excel");
    scope.Recorder->fileNames.push_back(file);
    form.actOpenSessionExecute();
    EXPECT_EQ(scope.Recorder->calls, QStringList{"Open:Open Session"});
    ASSERT_EQ(wizard.Calls.size(), 1u);
    EXPECT_EQ(wizard.Calls[0].SourceType, QStringLiteral("CsvSet"));
    EXPECT_EQ(wizard.Calls[0].SessionFile, file);

    form.actOpenSessionExecute();  // cancelled: nothing opens
    EXPECT_EQ(wizard.Calls.size(), 1u);

    testsupport::WriteBytes(scope.File("bad.qlx"), "[Other]\r\nx=1\r\n");
    const QString message = testsupport::ExceptionMessage([&] { form.OpenSessionFile(scope.File("bad.qlx")); });
    EXPECT_TRUE(message.contains(scope.File("bad.qlx"))) << message.toStdString();
    EXPECT_TRUE(testsupport::ExceptionMessage([&] {
                    form.OpenSessionFile(scope.File("none.qlx"));
                }).contains(QStringLiteral("does not exist")));
    EXPECT_EQ(wizard.Calls.size(), 1u);
}

// The type dialog: closing it starts nothing; OK with the defaults gives Txt to
// Sql; the choices stay for the next use.
TEST(MainForm, NewConvertThroughTheTypeDialog) {
    TUiTestScope scope;
    TWizardCalls wizard;
    TMainForm form;
    form.actNewConvertExecute();  // the hook cancels
    EXPECT_TRUE(wizard.Calls.empty());

    scope.OnModal = [](QDialog& d) {
        static_cast<TSelectTypeDlg&>(d).btnNext->click();
        return int(d.result());
    };
    form.actNewConvertExecute();
    ASSERT_EQ(wizard.Calls.size(), 1u);
    EXPECT_EQ(wizard.Calls[0].SourceType, QStringLiteral("Txt"));
    EXPECT_EQ(wizard.Calls[0].DestType, QStringLiteral("Sql"));
    EXPECT_EQ(wizard.Calls[0].ConvertType, QStringLiteral("FileToFile"));
    EXPECT_TRUE(wizard.Calls[0].SessionFile.isEmpty());

    TSelectTypeDlg* dlg = form.SelectTypeDlg();
    dlg->SourceFrom->button(1)->click();  // Files
    TSelectTypeDlg::Choose(dlg->SourceFormat, "CSV");
    TSelectTypeDlg::Choose(dlg->TargetFormat, "JSON");
    form.actNewConvertExecute();
    form.actNewConvertExecute();  // the same choices again
    ASSERT_EQ(wizard.Calls.size(), 3u);
    EXPECT_EQ(wizard.Calls[2].SourceType, QStringLiteral("CsvSet"));
    EXPECT_EQ(wizard.Calls[2].DestType, QStringLiteral("JsonSet"));
}

TEST(SelectTypeDlg, ChoicesGiveTheTypes) {
    uitest::App();
    struct Case {
        const char* From;
        const char* Format;
        const char* To;
        const char* Target;
        const char* Source;
        const char* Dest;
        const char* Store;
    } cases[] = {
        {"Files", "CSV", "Files", "JSON", "CsvSet", "JsonSet", ""},
        {"Files", "TXT", "File", "Excel", "TxtSet", "Excel", ""},
        {"Url", "XML", "File", "SQL", "Xml", "Sql", "Url"},
        {"File", "RDF", "File", "Html", "Rdf", "Html", ""},
        {"File", "INI", "File", "TSV", "Ini", "Tsv", ""},
    };
    for (const Case& c : cases) {
        TSelectTypeDlg dlg;
        for (QAbstractButton* b : dlg.SourceFrom->buttons())
            if (b->text() == QLatin1String(c.From))
                b->click();
        TSelectTypeDlg::Choose(dlg.SourceFormat, c.Format);
        TSelectTypeDlg::Choose(dlg.TargetTo, c.To);
        TSelectTypeDlg::Choose(dlg.TargetFormat, c.Target);
        TConvertTypeOptions options;
        dlg.FillTypeOptions(options);
        EXPECT_EQ(options.SourceType, QString::fromLatin1(c.Source));
        EXPECT_EQ(options.DestType, QString::fromLatin1(c.Dest));
        EXPECT_EQ(options.SourceStoreType, QString::fromLatin1(c.Store));
    }
}

// "Files" as source selects and enables "Files" as target; "File" or "Url"
// afterwards selects "File" and disables "Files". At first both are enabled:
// "Files" with a single source then gives no "Set".
TEST(SelectTypeDlg, TargetChoiceFollowsTheSource) {
    uitest::App();
    TSelectTypeDlg dlg;
    QAbstractButton* targetFiles = dlg.TargetTo->button(1);
    EXPECT_TRUE(targetFiles->isEnabled());
    targetFiles->setChecked(true);
    EXPECT_EQ(dlg.GetDestType(), QStringLiteral("Sql"));
    dlg.SourceFrom->button(1)->click();
    EXPECT_TRUE(targetFiles->isEnabled());
    EXPECT_TRUE(targetFiles->isChecked());
    dlg.SourceFrom->button(2)->click();
    EXPECT_FALSE(targetFiles->isEnabled());
    EXPECT_TRUE(dlg.TargetTo->button(0)->isChecked());
}

// The help page is shipped beside the program and opened with the desktop.
TEST(MainForm, HelpPageBesideTheProgram) {
    TUiTestScope scope;
    TMainForm form;
    form.Content1Click();
    ASSERT_EQ(scope.Recorder->opened.size(), 1);
    EXPECT_TRUE(scope.Recorder->opened[0].endsWith(QStringLiteral("/Help.html")));
    const QString shipped = QFileInfo(testsupport::QuorlaneBinary()).absolutePath() + QStringLiteral("/Help.html");
    const QString page = QString::fromUtf8(testsupport::ReadBytes(shipped));
    for (const char* text : {"session=", "logfile=", "workspace=", "SourceType", "DestFile", "Map Items", "Summary",
                             "Convert Data", "Open Url"})
        EXPECT_TRUE(page.contains(QString::fromLatin1(text))) << text << " missing in " << shipped.toStdString();
}

// The about box names the product with the real architecture and the version of the build.
TEST(MainForm, AboutBox) {
    TUiTestScope scope;
    QString product, version, copyright, link;
    bool linkShown = true;
    scope.OnModal = [&](QDialog& d) {
        auto& box = static_cast<TAboutBox&>(d);
        product = box.ProductName->text();
        version = box.VersionLabel1->text();
        copyright = box.Copyright->text();
        linkShown = box.HyperType->isVisibleTo(&box) && box.HyperLink1->isVisibleTo(&box);
        link = box.HyperType->text() + " " + box.HyperLink1->text();
        return int(QDialog::Accepted);
    };
    TMainForm form;
    form.About1Click();
    // Without a support address no "Support:" line ends in nothing.
    EXPECT_FALSE(linkShown);
    SettingsStore::WriteString(MakerServer::ProductKey(), QStringLiteral("SupportEmail"), "help@example.org");
    form.About1Click();
    EXPECT_TRUE(linkShown);
    EXPECT_EQ(link, "Support: help@example.org");
    EXPECT_EQ(product, QStringLiteral("Quorlane (") + QSysInfo::buildCpuArchitecture() + ")");
    const auto parts = SplitVersion(AppVersionString());
    EXPECT_EQ(version,
              QStringLiteral("Version %1.%2 (Release %3 Build %4)").arg(parts[0], parts[1], parts[2], parts[3]));
    EXPECT_NE(parts[0], QStringLiteral("x"));
    EXPECT_EQ(copyright, QStringLiteral("Copyright (C) 2026-") + QDate::currentDate().toString(QStringLiteral("yyyy")) +
                             QStringLiteral(" Velmorra"));
    // A range ending with the current year, in the first year too.
    EXPECT_EQ(TDialogFactory::CopyrightNotice(2026), QStringLiteral("Copyright (C) 2026-2026 Velmorra"));
    EXPECT_EQ(TDialogFactory::CopyrightNotice(2028), QStringLiteral("Copyright (C) 2026-2028 Velmorra"));

    TVersionLabel label;
    label.SetFileName("/bin/sh");
    EXPECT_EQ(label.text(), QStringLiteral("Version x.x (Release x Build x)"));
}

// "Show Log" shows the debug log; "Open Exception File" opens the error log.
TEST(MainForm, LogViewerAndExceptionFile) {
    TUiTestScope scope;
    TLog::Global()->Debug(QStringLiteral("a line for the viewer"));
    QString shown;
    scope.OnModal = [&](QDialog& d) {
        shown = static_cast<TLogViewerForm&>(d).memLog->toPlainText();
        return int(QDialog::Accepted);
    };
    TMainForm form;
    form.ShowLog1Click();
    EXPECT_TRUE(shown.contains(QStringLiteral("a line for the viewer")));
    form.OpenExceptionFile1Click();
    ASSERT_EQ(scope.Recorder->opened.size(), 1);
    EXPECT_TRUE(scope.Recorder->opened[0].startsWith(scope.Folder()));
    EXPECT_TRUE(scope.Recorder->opened[0].endsWith(QStringLiteral("/exception.log")));
}
