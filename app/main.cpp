#include <QCoreApplication>
#include <cstdio>

#include "app/URegisterAll.h"
#include "common/src/base/UException.h"
#include "framework/app/UApp.h"
#include "framework/app/UQuorlane.h"
#include "framework/core/ULog.h"
#include "framework/ui/U1To1Wizard.h"
#include "framework/ui/UExceptionReportDlg.h"
#include "framework/ui/UGuiApplication.h"
#include "framework/ui/UMainForm.h"
#include "framework/ui/UNotifyUpdateDlg.h"

namespace {

void StartupFailure(const QString& message) {
    TLog::Global()->Error(message);
    TApp::AppendToExceptionLog(message);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Creates the application object, runs it and frees it; the exit status.
int RunApplication() {
    int status = 1;
    try {
        RegisterAll();
        status = TQuorlane::Instance()->Run();
    } catch (const EAbort&) {
        // already reported where it happened
    } catch (const Exception& e) {
        StartupFailure(e.Message());
    } catch (const std::exception& e) {
        StartupFailure(QString::fromLocal8Bit(e.what()));
    }
    TQuorlane::FreeInstance();
    return status;
}

}  // namespace

// With at least one argument the command line runs without any window system;
// with none the main window opens.
int ProgramMain(int argc, char** argv) {
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        return RunApplication();
    }
    TGuiApplication app(argc, argv);
    TApp::THooks hooks;
    hooks.RunGUI = &RunMainForm;
    hooks.ShowExceptionReport = &ShowExceptionReport;
    hooks.NotifyUpdateAtStart = [] { TNotifyUpdateDlg::NotifyUpdate(); };
    TApp::SetHooks(std::move(hooks));
    SetWizardRunner(&RunConvertWizard);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { TNotifyUpdateDlg::StopAll(); });
    const int status = RunApplication();
    TNotifyUpdateDlg::StopAll(3000);
    return status;
}

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
