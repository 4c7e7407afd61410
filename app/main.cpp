#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/UQuorlane.h"
#include "framework/ui/UMainForm.h"

namespace {

// The window's application object: an exception that leaves an event handler
// goes to the application object instead of ending the program.
class TGuiApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const Exception& e) {
            Handle(e.Message());
        } catch (const std::exception& e) {
            Handle(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }

private:
    static void Handle(const QString& message) {
        try {
            TApp::Instance()->HandleException(message);
        } catch (...) {
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        }
    }
};

void StartupFailure(const QString& message) {
    TLog::Global()->Error(message);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Creates the application object, runs it and frees it; the exit status.
int RunApplication() {
    int status = 1;
    try {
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
    TApp::SetHooks(std::move(hooks));
    return RunApplication();
}

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
