/*
 * Builds the Qt application object, points the hooks of the headless code at the window's
 * functions, then hands control to the run callback. RegisterWindow goes along as a pointer, so
 * the window's classes are registered inside that run. The hooks come first because run returns
 * only when the application has finished.
 */
#include "app/UWindowModule.h"

#include "app/URegisterAll.h"
#include "framework/app/UApp.h"
#include "framework/core/UExceptionStat.h"
#include "framework/ui/UConvertWizard.h"
#include "framework/ui/UExceptionReportDlg.h"
#include "framework/ui/UGuiApplication.h"
#include "framework/ui/UMainForm.h"
#include "framework/ui/UNotifyUpdateDlg.h"

extern "C" __attribute__((visibility("default"))) int QuorlaneWindowMain(int& argc, char** argv, TRunApplication run) {
    TGuiApplication app(argc, argv);
    TApp::THooks hooks;
    hooks.RunGUI = &RunMainForm;
    hooks.ShowExceptionReport = &ShowExceptionReport;
    hooks.NotifyUpdateAtStart = [] { TNotifyUpdateDlg::NotifyUpdate(); };
    TApp::SetHooks(std::move(hooks));
    // A run that logged errors offers the report when it ends.
    TExceptionStat::SetReportHook(&ShowExceptionReport);
    SetWizardRunner(&RunConvertWizard);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { TNotifyUpdateDlg::StopAll(); });
    const int status = run(&RegisterWindow);
    // Also covers a run that ended without entering the event loop, where aboutToQuit is not
    // emitted.
    TNotifyUpdateDlg::StopAll(3000);
    return status;
}

// The entry has the type the executable calls it by.
[[maybe_unused]] static constexpr TWindowMain kCheckedEntry = &QuorlaneWindowMain;
