#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <dlfcn.h>

#include "app/URegisterAll.h"
#include "app/UWindowModule.h"
#include "common/src/base/UException.h"
#include "framework/app/UApp.h"
#include "framework/app/UQuorlane.h"
#include "framework/core/ULog.h"
#include "platform/UOsInfo.h"
#include "platform/USecretMask.h"

namespace {

void StartupFailure(const QString& message) {
    TLog::Global()->Error(message);
    TApp::AppendToExceptionLog(message);
    std::fprintf(stderr, "%s\n", MaskSecrets(message).toLocal8Bit().constData());
}

// Registers the classes, creates the application object, runs it and frees
// it; the exit status.
int RunApplication(void (*registerWindow)()) {
    int status = 1;
    try {
        RegisterHeadless();
        if (registerWindow)
            registerWindow();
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

// Opens the window module beside the executable and runs the window through
// it. The module stays loaded until the process ends: Qt's window libraries
// are not made to be unloaded.
int RunWindow(int& argc, char** argv) {
    const QString file =
        QFileInfo(OsInfo::ExecutablePath()).absolutePath() + u'/' + QString::fromLatin1(kWindowModuleFile);
    if (!QFileInfo::exists(file)) {
        StartupFailure(QStringLiteral("Cannot open the window: its module %1 is missing").arg(file));
        return 1;
    }
    void* module = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        StartupFailure(QStringLiteral("Cannot open the window: %1").arg(QString::fromLocal8Bit(::dlerror())));
        return 1;
    }
    auto windowMain = reinterpret_cast<TWindowMain>(::dlsym(module, kWindowMainName));
    if (!windowMain) {
        StartupFailure(QStringLiteral("Cannot open the window: %1 has no entry %2")
                           .arg(file, QString::fromLatin1(kWindowMainName)));
        return 1;
    }
    return windowMain(argc, argv, &RunApplication);
}

}  // namespace

// With at least one argument the command line runs without any window system
// (and without loading its libraries); with none the main window opens.
int ProgramMain(int argc, char** argv) {
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        return RunApplication(nullptr);
    }
    return RunWindow(argc, argv);
}

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
