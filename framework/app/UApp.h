#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/src/base/UObject.h"

class TFileLogAppender;

// The application object: exactly one per process. Run takes the command-line
// path when the process has at least one argument (never a window), else the
// window path. The core does not know the window layer: the executable installs
// the layer's hooks (window loop, exception report, start-up update check).
class TApp : public TObject {
    QUORLANE_CLASS(TApp)
public:
    struct THooks {
        std::function<int()> RunGUI;                              // runs the main window until it closes
        std::function<void(const QString&)> ShowExceptionReport;  // the exception report dialog
        std::function<void()> NotifyUpdateAtStart;                // starts the start-up update check
    };
    static void SetHooks(THooks hooks);
    static const THooks& Hooks();

    TApp();
    ~TApp() override;

    virtual bool IsCommandLine() const;
    virtual void Init() {}
    // The application instance; raises "TApp not create." when there is none.
    static TApp* Instance();
    // The exit status: the command line's result, 1 when it failed with an exception.
    virtual int Run();
    virtual int RunCommandLine() { return 0; }
    virtual int RunGUI() = 0;
    // OS description, "System Language: ...", "System Decimal Separator: ...", joined by CR LF.
    virtual QString SystemInfo() const;

    static bool IsGUI();  // an instance exists and has taken the window path
    // An exception that reached the window's event loop: logged at error level,
    // offered as an exception report in a window run.
    void HandleException(const QString& message);
    void CreateExceptionLog();
    void StartGUILogs();
    void StopGUILogs();
    void NotifyUpdateAtStart();

    const QString& AppName() const { return FAppName; }
    bool IsGUIRun() const { return FIsGUIRun; }
    int ExitCode() const { return FExitCode; }
    TFileLogAppender* ExceptionLogAppender() const { return FExceptionLogAppender.get(); }

    // The arguments after the program name (from QCoreApplication at creation,
    // through ArgumentsAsGiven).
    const QStringList& Arguments() const { return FArguments; }
    // Qt's arguments, each one that is Qt's decoding of the process's own
    // argument replaced by that argument decoded byte for byte (FileNameBytes).
    static QStringList ArgumentsAsGiven(QStringList arguments);
    void SetArguments(const QStringList& arguments) { FArguments = arguments; }

    // Appends an error line to the exception log of the user's product folder
    // (a command-line failure: no dialog there); a log that fails is ignored.
    static void AppendToExceptionLog(const QString& message);
    // The exception log of the user's product folder; empty when the folder cannot be made.
    static QString ExceptionLogFileName();

    // The file name without folder and with its first ".exe" removed (exact case).
    static QString AppNameFromFileName(const QString& fileName);

protected:
    // A failure outside the window: Global logger at error level and stderr.
    static void ReportCommandLineFailure(const QString& message);
    static void SetInstance(TApp* app);  // the program-wide reference
    static TApp* CurrentInstance();

private:
    bool FIsGUIRun = false;
    int FExitCode = 0;
    std::unique_ptr<TFileLogAppender> FExceptionLogAppender;
    QString FAppName;
    QStringList FArguments;
};
