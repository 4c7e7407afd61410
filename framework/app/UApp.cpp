/*
 * Holds the application object and its run from start to exit status. Run calls Init, then takes
 * either the command-line path, where exceptions become a logged message and status 1, or the
 * window path, framed by starting and stopping the exception log and statistics. The window layer
 * is reached through a program-wide set of hooks, and the exception report and update check are
 * skipped when their hook is empty. Static helpers write failures to the exception log even when
 * no instance exists.
 */
#include "framework/app/UApp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "common/src/base/UException.h"
#include "framework/core/UExceptionStat.h"
#include "framework/core/UFileLogAppender.h"
#include "framework/core/ULog.h"
#include "framework/core/URunMode.h"
#include "framework/core/USystemUtil.h"
#include "platform/UFileNameBytes.h"
#include "platform/UOsInfo.h"
#include "platform/USecretMask.h"

namespace {
TApp* GApplication = nullptr;
// A function-local static is built on first use, so hooks can be installed at any point of
// start-up, before any TApp exists.
TApp::THooks& HookStore() {
    static TApp::THooks hooks;
    return hooks;
}
}  // namespace

void TApp::SetHooks(THooks hooks) { HookStore() = std::move(hooks); }
const TApp::THooks& TApp::Hooks() { return HookStore(); }

TApp::TApp() : FAppName(AppNameFromFileName(OsInfo::ExecutablePath())) {
    // Without a QCoreApplication the list stays empty, which IsCommandLine reads as a window run
    // unless SetArguments fills it. mid(1) drops the program name.
    if (QCoreApplication::instance())
        FArguments = ArgumentsAsGiven(QCoreApplication::arguments()).mid(1);
}

QStringList TApp::ArgumentsAsGiven(QStringList arguments) {
    // Qt decodes the arguments as text, a byte that is not UTF-8 replaced; a
    // path is taken byte for byte instead, as file names are.
    const QStringList given = FileNameBytes::ProcessArguments();
    // Entries are paired by index, so lists of different length are left as Qt gave them. A single
    // entry is replaced only when decoding its bytes the way Qt does yields the same text, which
    // shows that both are the same argument.
    if (given.size() == arguments.size())
        for (qsizetype i = 0; i < arguments.size(); ++i)
            if (QString::fromLocal8Bit(FileNameBytes::Encode(given[i])) == arguments[i])
                arguments[i] = given[i];
    return arguments;
}

TApp::~TApp() {
    if (FIsGUIRun)
        RunMode::SetGUI(false);
}

QString TApp::AppNameFromFileName(const QString& fileName) {
    QString name = QFileInfo(fileName).fileName();
    // The match may lie inside the name: "my.exe.bak" becomes "my.bak", while "my.EXE" stays as it
    // is.
    const qsizetype at = name.indexOf(QLatin1String(".exe"));
    if (at >= 0)
        name.remove(at, 4);
    return name;
}

void TApp::SetInstance(TApp* app) { GApplication = app; }
TApp* TApp::CurrentInstance() { return GApplication; }

TApp* TApp::Instance() {
    if (!GApplication)
        throw Exception(QStringLiteral("TApp not create."));
    return GApplication;
}

bool TApp::IsGUI() { return GApplication && GApplication->FIsGUIRun; }

bool TApp::IsCommandLine() const { return !FArguments.isEmpty(); }

QString TApp::ExceptionLogFileName() {
    try {
        // Falls back to the executable's name, so a failure before the instance is set still finds
        // a log file.
        const QString name = GApplication ? GApplication->FAppName : AppNameFromFileName(OsInfo::ExecutablePath());
        return ExceptionLogPath(name);
    } catch (const std::exception&) {
        return {};  // no folder for it
    }
}

void TApp::AppendToExceptionLog(const QString& message) {
    try {
        const QString file = ExceptionLogFileName();
        if (!file.isEmpty())
            AppendLogLine(file, TLogger::LevelPrefix(llError) + message);
    } catch (const std::exception&) {
        // the log is a convenience; stderr has the message
    }
}

void TApp::ReportCommandLineFailure(const QString& message) {
    TLog::Global()->Error(message);
    AppendToExceptionLog(message);
    // Secrets are masked here because this text goes straight to stderr, past the loggers.
    std::fprintf(stderr, "%s\n", MaskSecrets(message).toLocal8Bit().constData());
    std::fflush(stderr);
}

int TApp::Run() {
    TLog::Global()->Debug(QStringLiteral("Start ") + FAppName);
    Init();
    if (IsCommandLine()) {
        try {
            FExitCode = RunCommandLine();
        } catch (const Exception& e) {
            // Message() is already text, whereas what() below gives bytes that must be decoded
            // from the local encoding.
            ReportCommandLineFailure(e.Message());
            FExitCode = 1;
        } catch (const std::exception& e) {
            ReportCommandLineFailure(QString::fromLocal8Bit(e.what()));
            FExitCode = 1;
        }
        return FExitCode;
    }
    NotifyUpdateAtStart();
    // Set before the logs and the window start, so that HandleException can already offer its
    // report during RunGUI. The destructor uses the same flag to undo the run mode.
    FIsGUIRun = true;
    RunMode::SetGUI(true);
    StartGUILogs();
    try {
        FExitCode = RunGUI();
    } catch (...) {
        // The logs are stopped on this path too; the exception then goes on to the caller, since a
        // window run does not turn it into an exit status.
        StopGUILogs();
        throw;
    }
    StopGUILogs();
    return FExitCode;
}

QString TApp::SystemInfo() const {
    return OSVersionText() + QStringLiteral("\r\nSystem Language: ") + SystemLanguageName() +
           QStringLiteral("\r\nSystem Decimal Separator: ") + SystemDecimalSeparator();
}

void TApp::HandleException(const QString& message) {
    TLog::Global()->Error(message);
    if (FIsGUIRun && Hooks().ShowExceptionReport)
        Hooks().ShowExceptionReport(message);
    // Cleared last, after the report hook has returned.
    TExceptionStat::Clear();
}

void TApp::CreateExceptionLog() {
    auto appender = std::make_unique<TFileLogAppender>(ExceptionLogPath(FAppName));
    appender->SetLevelError();
    // The logger gets a plain pointer while the member keeps ownership. On a second call the new
    // appender is added before the old one is destroyed.
    TLog::Global()->AddAppender(appender.get());
    FExceptionLogAppender = std::move(appender);
}

void TApp::StartGUILogs() {
    CreateExceptionLog();
    TExceptionStat::Start();
}

void TApp::StopGUILogs() {
    FExceptionLogAppender.reset();  // the appender leaves the logger as it goes
    TExceptionStat::Stop();
}

void TApp::NotifyUpdateAtStart() {
    if (Hooks().NotifyUpdateAtStart)
        Hooks().NotifyUpdateAtStart();
}
