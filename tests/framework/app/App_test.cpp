/*
 * Checks how the application object starts, runs, reports failures and goes away again, on the
 * command line and with windows. The fixture redirects the data folder and gathers dialogs, update
 * checks and logged errors in its own members, which the tests read after a run. TFailingApp
 * replaces the factory and both run methods, so that a failure can be placed at the start or
 * during the run. AfterConstruction has to come before Run, and arguments set ahead of it decide
 * how a startup failure is reported.
 */
#include <gtest/gtest.h>

#include "framework/core/UDebugHelper.h"
#include "common/src/base/UException.h"
#include "framework/core/UFileLogAppender.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/core/UProgressMonitor.h"
#include "framework/app/UQuorlane.h"
#include "support/TestSupport.h"

namespace {

// Records the window layer's hooks and sends the user's folders to a temporary folder.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the next line overwrites it, because TearDown puts this value back.
        OldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", Dir.File("data").toUtf8());
        TApp::THooks hooks;
        hooks.ShowExceptionReport = [this](const QString& m) { Reports << m; };
        hooks.NotifyUpdateAtStart = [this] { ++UpdateChecks; };
        TApp::SetHooks(hooks);
        Errors.SetLevelError();
        TLog::Global()->AddAppender(&Errors);
    }
    void TearDown() override {
        // Tests that made no TQuorlane, or freed it themselves, come here too, so FreeInstance has
        // to accept having nothing to free. The hooks are cleared as well because their lambdas
        // hold this fixture's address.
        TQuorlane::FreeInstance();
        TApp::SetHooks({});
        qputenv("XDG_DATA_HOME", OldData);
    }
    testsupport::TempDir Dir;
    QByteArray OldData;
    QStringList Reports;
    int UpdateChecks = 0;
    TMemoryLogAppender Errors;
};

class TFailingApp : public TDBConvertApp {
public:
    // Has to be set before AfterConstruction, since that call is where the factory is made and the
    // exception surfaces.
    bool FailFactory = false;
    std::function<int()> Gui;
    std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() override {
        if (FailFactory)
            throw Exception("no factory");
        return nullptr;
    }
    int RunCommandLine() override { throw Exception("command line failed"); }
    int RunGUI() override { return Gui ? Gui() : 0; }
};

// Returns the text of the Exception that f throws, or a fixed phrase when it throws none, so a
// missing error shows up as a plain text mismatch. Other exception types pass through.
QString Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no exception";
}

}  // namespace

// The folder goes first, then one ".exe" in lower case: "My.exe.exe" keeps one of its two, and
// "Convert.EXE" stays whole.
TEST(App, AppNameDropsTheFirstExeOnly) {
    const struct {
        const char* Path;
        const char* Name;
    } cases[] = {{"/opt/q/Convert.EXE", "Convert.EXE"},
                 {"/opt/q/My.exe.exe", "My.exe"},
                 {"Tool.exe", "Tool"},
                 {"/usr/bin/quorlane", "quorlane"}};
    for (const auto& c : cases)
        EXPECT_EQ(TApp::AppNameFromFileName(c.Path), QString(c.Name)) << c.Path;
}

TEST_F(AppTest, OneInstanceAndItsReferences) {
    // TApp and TConvertApp only look the instance up and raise an error when there is none;
    // TQuorlane::Instance creates it.
    EXPECT_EQ(Message([] { TApp::Instance(); }), "TApp not create.");
    EXPECT_EQ(Message([] { TConvertApp::Instance(); }), "TConvertApp not create.");
    TQuorlane* app = TQuorlane::Instance();
    EXPECT_EQ(TQuorlane::Instance(), app);
    EXPECT_EQ(TApp::Instance(), app);
    EXPECT_EQ(TConvertApp::Instance(), app);
    EXPECT_EQ(app->AppName(), "test_framework_app");
    EXPECT_EQ(SessionObjectFactory, app->Factory());
    EXPECT_EQ(SessionObjectFactory->ClassName(), "TQuorlaneSessionObjectFactory");
    EXPECT_TRUE(app->SourceDBType().isEmpty());
    EXPECT_THROW(TQuorlane second, EAbort);
    EXPECT_FALSE(TApp::IsGUI());
    TQuorlane::FreeInstance();
    EXPECT_EQ(Message([] { TApp::Instance(); }), "TApp not create.");
}

TEST_F(AppTest, SystemInfoHasThreeLines) {
    const QStringList lines = TQuorlane::Instance()->SystemInfo().split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("(Version ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("System Language: "));
    // Compares the length, label plus one character, so the test holds whatever separator the
    // system uses.
    EXPECT_EQ(lines[2].size(), QString("System Decimal Separator: ").size() + 1);
}

TEST_F(AppTest, CommandLineRunLogsAndReturnsItsStatus) {
    TQuorlane* app = TQuorlane::Instance();
    const QString session = Dir.File("a.qlx");
    const QString logFile = Dir.File("a.log");
    app->SetArguments({"session=" + session, "logfile=" + logFile});
    // A value other than the expected 10000, so the check after Run proves that the run itself
    // sets the cap.
    ProgressStepCap = 1;
    EXPECT_EQ(app->Run(), 1);  // the session file is missing
    EXPECT_EQ(ProgressStepCap, 10000);
    EXPECT_FALSE(TApp::IsGUI());
    EXPECT_EQ(UpdateChecks, 0);
    const QString log = TDebugHelper::GetLog();
    EXPECT_TRUE(log.contains("[debug]\tStart test_framework_app")) << log.toStdString();
    const QString runLog = QString::fromLatin1(testsupport::ReadBytes(logFile));
    EXPECT_TRUE(runLog.contains("[error]\tsession file: " + session + " not exists.")) << runLog.toStdString();
}

TEST_F(AppTest, CommandLineFailureIsAnErrorAndExitsNonZero) {
    TFailingApp app;
    app.AfterConstruction();
    app.SetArguments({"anything"});
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_TRUE(Errors.GetText().contains("[error]\tcommand line failed"));
    EXPECT_TRUE(Reports.isEmpty());
}

TEST_F(AppTest, StartupFailureAborts) {
    {
        // The inner block destroys this app before the next one is constructed;
        // OneInstanceAndItsReferences shows a second living TQuorlane being refused with EAbort.
        TFailingApp app;
        app.FailFactory = true;
        app.SetArguments({"x"});
        EXPECT_THROW(app.AfterConstruction(), EAbort);
        EXPECT_TRUE(Reports.isEmpty());  // no dialog on the command line
        EXPECT_TRUE(Errors.GetText().contains("[error]\tno factory"));
    }
    TFailingApp app;
    app.FailFactory = true;
    // Without arguments the same failure goes to the report hook, once, and still ends in EAbort.
    EXPECT_THROW(app.AfterConstruction(), EAbort);
    EXPECT_EQ(Reports, QStringList({"no factory"}));
}

TEST_F(AppTest, WindowRunWritesExceptionLog) {
    TFailingApp app;
    app.AfterConstruction();
    ASSERT_FALSE(app.IsCommandLine());
    QString logPath;
    app.Gui = [&] {
        EXPECT_TRUE(TApp::IsGUI());
        // The path is taken inside the run because the appender is gone once Run returns, as the
        // null check below shows.
        logPath = app.ExceptionLogAppender()->FileName();
        TLog::Global()->Debug("not an error");
        app.HandleException("menu command failed");
        app.HandleException(QString::fromUtf8("The value of column 2 [name] holds the character \"李\" (U+674E)"));
        return 0;
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(UpdateChecks, 1);
    // value(0) gives an empty string for an empty list, so a missing report fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(Reports.value(0), QStringLiteral("menu command failed"));
    EXPECT_EQ(logPath, Dir.File("data/test_framework_app/exception.log"));
    const QByteArray log = testsupport::ReadBytes(logPath);
    EXPECT_TRUE(log.startsWith("[")) << log.constData();
    EXPECT_TRUE(log.contains("] [error]\tmenu command failed\r\n")) << log.constData();
    // UTF-8: the character a message reports stays as it is, never "?".
    EXPECT_TRUE(log.endsWith("[error]\tThe value of column 2 [name] holds the character \"\xE6\x9D\x8E\" (U+674E)\r\n"))
        << log.constData();
    EXPECT_EQ(app.ExceptionLogAppender(), nullptr);
    TLog::Global()->Error("after the run");  // reaches no freed appender
    EXPECT_EQ(testsupport::ReadBytes(logPath), log);
}
