// The round trip's window: opens a session file in the main window (offscreen),
// as File > Open Session does, goes Next page by page to Convert (through the
// Url page first when the source is downloaded), which runs the session, and
// saves it again under its own name with Save Session. scripts/roundtrip_window.py
// then compares what the window wrote, and what the command line writes from
// the saved file, with the command line's run of the original file.
//
// Usage: quorlane_window_replay SESSION
// Standard error gets every message the window shows and the Convert page's
// output. Exit status 0 when the wizard reached Convert and the session was
// saved; 1 when a page stayed (a message said why), the saved file reads back
// as another session, or the window raised an error.
#include <QFileInfo>
#include <cstdio>

#include "app/URegisterAll.h"
#include "framework/app/UApp.h"
#include "framework/app/UQuorlane.h"
#include "framework/ui/UGuiApplication.h"
#include "framework/ui/UUiServices.h"
#include "support/WindowReplay.h"

namespace {

bool GFailed = false;

void Say(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

void Fail(const QString& text) {
    Say(QStringLiteral("FAILED: ") + text);
    GFailed = true;
}

// Messages go to standard error; a question is answered No (the replay saves
// by Save Session alone).
class TReplayUiServices : public TUiServices {
public:
    void ShowMessage(QWidget*, TMessageKind kind, const QString& text) override {
        Say(QStringLiteral("window message (%1): %2").arg(int(kind)).arg(text));
    }
    TAnswer Ask(QWidget*, TMessageKind, const QString& text, bool) override {
        Say(QStringLiteral("window question: ") + text);
        return TAnswer::No;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QStringList OpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString FolderName(QWidget*, const QString&, const QString&) override { return {}; }
    bool OpenWithDesktop(const QString&) override { return false; }
};

int Replay(const QString& session) {
    const windowreplay::TResult result = windowreplay::Replay(session);
    Say(QStringLiteral("pages: ") + result.Titles.join(QStringLiteral(", ")));
    Say(QStringLiteral("convert page output:\n") + result.Output);
    if (!result.Stuck.isEmpty())
        Fail(QStringLiteral("Next stays on the page ") + result.Stuck);
    else if (!result.Converted)
        Fail(QStringLiteral("the wizard did not reach the Convert page"));
    else if (!result.Saved)
        Fail(QStringLiteral("Save Session wrote no file"));
    else if (!result.ReadsBack)
        Fail(QStringLiteral("the saved file loads as another session than the window holds"));
    return GFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorlane_window_replay SESSION\n");
        return 2;
    }
    const QString session = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    int qtArgc = 1;  // no argument: the application takes the window's road
    TGuiApplication app(qtArgc, argv);
    RegisterAll();
    SetUiServices(std::make_unique<TReplayUiServices>());
    TApp::THooks hooks;
    hooks.RunGUI = [&session] { return Replay(session); };
    hooks.ShowExceptionReport = [](const QString& message) { Fail(QStringLiteral("window error: ") + message); };
    TApp::SetHooks(std::move(hooks));
    int status = 1;
    try {
        status = TQuorlane::Instance()->Run();
    } catch (const std::exception& e) {
        Fail(QString::fromUtf8(e.what()));
    }
    TQuorlane::FreeInstance();
    return status != 0 || GFailed ? 1 : 0;
}
