/*
 * Runs one conversion session from the window and lets the user stop it. The executor does the
 * work and reports to the outputer, which shows it in the page's controls. Run installs hooks that
 * keep the window responsive and ask about partial output, and takes them away when it ends. Stop
 * arrives through the window events handled inside Run, so both share FStopRequested and the
 * application title.
 */
#include "framework/ui/UConvertSessionExecuteController.h"

#include <QCoreApplication>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include "framework/app/UConvertSessionExecutor.h"
#include "framework/app/UIterativeConverter.h"
#include "framework/engine/UAppDatabase.h"
#include "framework/model/UConvertSession.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UProgressConvertOutputer.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : FExecutor(std::make_unique<TConvertSessionExecutor>()), FOutputer(std::make_unique<TProgressConvertOutputer>()) {
    // The executor gets a plain pointer; this controller owns both objects.
    FExecutor->SetOutputer(FOutputer.get());
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() {
    FOutputer.reset();
    FExecutor.reset();
}

void TConvertSessionExecuteController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TConvertExecuteUIPackage>(package, QStringLiteral("TPartUIPackage"));
    const TOutputUIPackage& output = bundle->Output();
    FOutputer->SetControls(output.pbConvert, output.lblMessage, output.lblNotify, output.lblPercent, output.memOutput);
}

void TConvertSessionExecuteController::SetSession(TConvertSession* session) {
    FSession = session;
    FExecutor->SetSession(session);
}

bool TConvertSessionExecuteController::Run() {
    TAppDatabase* source = SourceDBObjectFactory();
    TAppDatabase* target = TargetDBObjectFactory();
    // A side without a database object counts as ready. If the source fails to connect, the target
    // is not tried.
    if ((source && !source->EnsureConnected()) || (target && !target->EnsureConnected()))
        return false;
    FOutputer->SetLogFile(FSession && FSession->MiscOptions() ? FSession->MiscOptions()->LogFile : QString());
    FOutputer->BeginItem();
    FOutputer->Output(QStringLiteral("Converting..."));
    // The window's events run between records, at most every 20 ms.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // The lambda holds the timer by shared pointer, so it lives as long as the hook does. Calls
    // within 20 ms of the last handling return at once: with one call every 5 ms, about every
    // fourth handles events.
    TIterativeConverter::SetProcessMessagesHook([timer] {
        if (timer->elapsed() < 20)
            return;
        timer->restart();
        // Button clicks are handled here, in the middle of Execute, which is how Stop can be
        // called while Run is still on the stack.
        QCoreApplication::processEvents();
    });
    // The hook captures this controller, so it must not stay set after the run.
    TIterativeConverter::SetKeepStoppedOutputHook(
        [this](const QString& destination) { return AskKeepStoppedOutput(destination); });
    FRunning = true;
    FStopRequested = false;
    // Saved before Execute, since a Stop during the run replaces the title.
    RunDisplayName() = QGuiApplication::applicationDisplayName();
    struct TRunEnd {
        TConvertSessionExecuteController& Owner;
        // Works as a destructor so that it also runs when Execute throws; otherwise the hooks and
        // the running flag would stay set.
        ~TRunEnd() {
            Owner.FRunning = false;
            TIterativeConverter::SetProcessMessagesHook({});
            TIterativeConverter::SetKeepStoppedOutputHook({});
            // The title loses the stop mark it may have got during the run.
            QGuiApplication::setApplicationDisplayName(RunDisplayName());
        }
    } runEnd{*this};
    const bool result = FExecutor->Execute();
    // The bars and the message show where the run stopped, not the step it was in.
    if (FStopRequested)
        FOutputer->ShowStopped();
    return result;
}

// Asks for the stop and returns without waiting; Run goes on until Execute returns. Further calls
// in the same run are ignored.
void TConvertSessionExecuteController::Stop() {
    if (FStopRequested)
        return;
    FStopRequested = true;
    FExecutor->Stop();
    QGuiApplication::setApplicationDisplayName(StopMark());
}

QString TConvertSessionExecuteController::StopMark() { return QStringLiteral("QuorlaneConvert Stop"); }

// One title shared by all controllers, as the application has just one display name.
QString& TConvertSessionExecuteController::RunDisplayName() {
    static QString name;
    return name;
}

// True keeps the records. Any answer other than Yes counts as No.
bool TConvertSessionExecuteController::AskKeepStoppedOutput(const QString& destination) {
    const QString text =
        (destination.isEmpty()
             ? QStringLiteral("The conversion was stopped.")
             : QStringLiteral("The conversion to \"") + destination + QStringLiteral("\" was stopped.")) +
        QStringLiteral("\nKeep the records written so far? No leaves the destination as it was before the run.");
    // The question carries the program's own title, not the stop mark.
    struct TTitleScope {
        // Initialised before the constructor body runs, so it holds the title as it was before the
        // swap, and the destructor can put it back once the question is answered.
        QString Marked = QGuiApplication::applicationDisplayName();
        TTitleScope() {
            if (Marked == StopMark())
                QGuiApplication::setApplicationDisplayName(RunDisplayName());
        }
        ~TTitleScope() { QGuiApplication::setApplicationDisplayName(Marked); }
    } title;
    return UiServices().Ask(QApplication::activeWindow(), TUiServices::TMessageKind::Confirmation, text) ==
           TUiServices::TAnswer::Yes;
}
