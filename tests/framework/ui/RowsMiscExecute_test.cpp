#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include "framework/core/UConvertStatus.h"
#include "framework/core/USystemUtil.h"
#include "framework/engine/UAppDatabase.h"
#include "framework/model/UConvertMiscOptions.h"
#include "framework/model/UConvertRowsSelectOptions.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UConvertMiscController.h"
#include "framework/ui/UConvertRowsSelectController.h"
#include "framework/ui/UConvertRowsSelectUIPackage.h"
#include "framework/ui/UConvertRowsSelectView.h"
#include "framework/ui/UConvertSessionExecuteController.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UPageAreas.h"
#include "framework/ui/UProgressConvertOutputer.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

class RowsMiscExecute : public uitest::UiTest {};

struct TRowsPage {
    TRowsSelectPageArea Page;
    TConvertRowsSelectUIPackage Package;
    TConvertRowsSelectOptions Options;
    TConvertRowsSelectController Controller;
    TRowsPage() {
        Package.Bind(&Page);
        Controller.SetOptions(&Options);
        Controller.Init(&Package);
        Page.show();
    }
};

struct TMiscPage {
    TMiscPageArea Page;
    TConvertMiscUIPackage Package;
    TConvertMiscOptions Options;
    TConvertMiscController Controller;
    TMiscPage() {
        Package.Bind(&Page);
        Controller.SetOptions(&Options);
        Controller.Init(&Package);
    }
};

// The convert page's progress display, drawing the events of one status.
struct TProgressPage {
    TExecutePageArea Page;
    TConvertExecuteUIPackage Package;
    TConvertSessionExecuteController Controller;
    TConvertStatus Status;
    TProgressPage() {
        Package.Bind(&Page);
        Controller.Init(&Package);
        Controller.Outputer().SetStatus(&Status);
        Controller.Outputer().BindStatusEvents();
    }
};

}  // namespace

// "Part" shows the window edits on load; "All" keeps them as they were and saves no row count.
TEST_F(RowsMiscExecute, RowWindow) {
    struct Case {
        QString type;
        int rows, skip;
        bool editsShown;
        int savedRows, savedSkip;
    } cases[] = {
        {QStringLiteral("Part"), 10, 3, true, 10, 3},
        {QStringLiteral("part"), 4, 0, true, 4, 0},
        {QStringLiteral("All"), 10, 3, false, 0, 3},
    };
    for (const Case& c : cases) {
        TRowsPage page;
        page.Options.LoadRowsType = c.type;
        page.Options.LoadRows = c.rows;
        page.Options.SkipRows = c.skip;
        page.Controller.LoadSessionOptions();
        EXPECT_EQ(page.Package.edtConvertRows->isVisible(), c.editsShown) << c.type.toStdString();
        EXPECT_EQ(page.Package.lblSkipRows->isVisible(), c.editsShown);
        page.Controller.SaveSessionOptions();
        EXPECT_EQ(page.Options.LoadRows, c.savedRows) << c.type.toStdString();
        EXPECT_EQ(page.Options.SkipRows, c.savedSkip);
    }
}

// The combo box's pick shows the edits and reaches the options at once.
TEST_F(RowsMiscExecute, PickingPartShowsTheWindow) {
    TRowsPage page;
    EXPECT_FALSE(page.Package.edtConvertRows->isVisible());
    page.Package.cbbConvertRows->setCurrentIndex(1);
    emit page.Package.cbbConvertRows->activated(1);
    EXPECT_TRUE(page.Package.edtConvertRows->isVisible());
    EXPECT_EQ(page.Options.LoadRowsType, QStringLiteral("Part"));
}

// The day's log is proposed; a log that exists keeps its content; one that cannot be
// written is refused and cleared.
TEST_F(RowsMiscExecute, LogFileChecks) {
    TMiscPage first, second;
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    EXPECT_TRUE(first.Package.edtLogFile->FileName().endsWith(QStringLiteral("/Quorlane/") + day));
    EXPECT_EQ(first.Package.edtLogFile->FileName(), second.Package.edtLogFile->FileName());

    testsupport::TempDir dir;
    const QString existing = dir.File(QStringLiteral("run.log"));
    testsupport::WriteBytes(existing, "earlier run\r\n");
    first.Options.LogFile = existing;
    first.Options.ErrorsToAllow = 7;
    first.Controller.LoadSessionOptions();
    EXPECT_EQ(testsupport::ReadBytes(existing), QByteArray("earlier run\r\n"));
    first.Options.LogFile.clear();
    first.Controller.SaveSessionOptions();
    EXPECT_EQ(first.Options.LogFile, existing);
    EXPECT_EQ(first.Options.ErrorsToAllow, 7);
    EXPECT_TRUE(Messages().isEmpty());

    const QString bad = dir.File(QStringLiteral("no/such/folder/run.log"));
    first.Options.LogFile = bad;
    first.Controller.LoadSessionOptions();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Can not create log file \"") + bad + QStringLiteral("\": ")));
    EXPECT_TRUE(Messages()[0].endsWith(QStringLiteral(", please select another file.")));
    EXPECT_TRUE(first.Package.edtLogFile->FileName().isEmpty());
}

// The convert page's progress display over a run's status events.
TEST_F(RowsMiscExecute, ProgressOutputerDrawsTheRun) {
    TProgressPage progress;
    TConvertExecuteUIPackage& package = progress.Package;
    TConvertStatus& status = progress.Status;
    quint32 now = 1000;
    SetTickClock([&] { return now; });
    status.TotalRows = 50;
    status.Start();
    for (int i = 1; i <= 50; ++i) {
        status.Converted = i;
        status.FireProgress();
    }
    status.Errors = 2;
    status.ErrorText = QStringLiteral("bad row");
    now += 1500;
    status.Finish();
    SetTickClock({});
    EXPECT_EQ(package.Output().pbConvert->value(), 50);
    EXPECT_EQ(package.Output().lblPercent->text(), QStringLiteral("100 %"));
    EXPECT_EQ(package.Output().lblMessage->text(),
              QStringLiteral("50 records,    Elapsed: 00:00:01.500.    2 rows can not convert."));
    EXPECT_EQ(package.Output().lblNotify->text(), QStringLiteral("Error, please see log.    "));
    EXPECT_TRUE(package.Output().memOutput->toPlainText().endsWith(package.Output().lblMessage->text()));
    package.SetViewButtonCaption();
    EXPECT_EQ(package.btnView->text(), QStringLiteral("View Last"));
}

// The bar's own text and the percent label are one rounding of one share
// (2 of 3 is 67 % on both); one record or row keeps the plural of every count
// ("1 records", "1 rows can not convert.").
TEST_F(RowsMiscExecute, ProgressTextsAgree) {
    TProgressPage progress;
    TConvertExecuteUIPackage& package = progress.Package;
    TConvertStatus& status = progress.Status;
    quint32 now = 1000;
    SetTickClock([&] { return now; });
    status.TotalRows = 3;
    status.Start();
    status.Converted = 2;
    status.FireProgress();
    EXPECT_EQ(package.Output().lblPercent->text(), QStringLiteral("67 %"));
    EXPECT_EQ(package.Output().pbConvert->text(), QStringLiteral("67 %"));
    EXPECT_TRUE(package.Output().lblMessage->text().startsWith(QStringLiteral("2 records / 3 records")))
        << package.Output().lblMessage->text().toStdString();
    status.Converted = 1;
    status.Errors = 1;
    status.ErrorText = QStringLiteral("bad row");
    now += 1500;
    status.Finish();
    SetTickClock({});
    EXPECT_EQ(package.Output().lblMessage->text(),
              QStringLiteral("1 records,    Elapsed: 00:00:01.500.    1 rows can not convert."));
    EXPECT_EQ(package.Output().pbConvert->text(), package.Output().lblPercent->text());
}

// The converter tells its progress in batches (every few thousand records or
// every few milliseconds), seldom on a multiple of the drawing step: the bar
// and the labels still move at each batch that passes another step.
TEST_F(RowsMiscExecute, ProgressToldInBatchesMovesTheBar) {
    TProgressPage progress;
    TConvertExecuteUIPackage& package = progress.Package;
    TConvertStatus& status = progress.Status;
    status.TotalRows = 311000;  // a step of 3110 records
    status.Start();
    for (const int converted : {4096, 8192, 8256}) {
        SCOPED_TRACE(converted);
        status.Converted = converted;
        status.FireProgress();
        EXPECT_EQ(package.Output().pbConvert->value(), converted == 8256 ? 8192 : converted);
    }
    EXPECT_EQ(package.Output().lblPercent->text(), QStringLiteral("3 %"));
    EXPECT_TRUE(package.Output().lblMessage->text().startsWith(QStringLiteral("8192 records / 311000 records")))
        << package.Output().lblMessage->text().toStdString();
}

// Stop tells the executor and retitles the application.
TEST_F(RowsMiscExecute, StopRetitlesTheApplication) {
    TConvertSessionExecuteController controller;
    controller.Stop();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("QuorlaneConvert Stop"));
    QGuiApplication::setApplicationDisplayName(QString());
}

namespace {

// A database side that answers the connection check as told and counts the checks.
class TCheckedDatabase : public TAppDatabase {
public:
    explicit TCheckedDatabase(bool alive) : Alive(alive) {}
    TDBLogonOption* GetLogonOption() const override { return nullptr; }
    bool Connected() const override { return Alive; }
    QString ServerVersion() const override { return QString(); }
    bool LogonFromCmdLine(const QStringList&) override { return Alive; }
    bool LogonFromIni(const QString&, const QString&) override { return Alive; }
    void ExecuteScript(const QString&) override {}
    bool EnsureConnected() override {
        ++Checks;
        return Alive;
    }
    bool Alive;
    int Checks = 0;
};

}  // namespace

// Before a conversion the application's databases are checked, the source
// first; a side that cannot be reached keeps the run from starting.
TEST_F(RowsMiscExecute, RunStartsOnlyWithConnectedDatabases) {
    const struct {
        bool Source, Target;
        int SourceChecks, TargetChecks;
    } cases[] = {{false, true, 1, 0}, {true, false, 1, 1}};
    for (const auto& c : cases) {
        TCheckedDatabase source(c.Source), target(c.Target);
        SetDBObjectFactories(&source, &target);
        TProgressPage page;
        EXPECT_FALSE(page.Controller.Run());
        SetDBObjectFactories(nullptr, nullptr);
        EXPECT_EQ(source.Checks, c.SourceChecks);
        EXPECT_EQ(target.Checks, c.TargetChecks);
        EXPECT_FALSE(page.Package.Output().memOutput->toPlainText().contains(QLatin1String("Converting...")));
    }
}
