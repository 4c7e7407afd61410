#include "framework/ui/UConvertSessionExecuteController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include "framework/app/UConvertSessionExecutor.h"
#include "framework/app/UIterativeConverter.h"
#include "framework/model/UConvertSession.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UProgressConvertOutputer.h"
#include "framework/ui/UUIUtil.h"

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : FExecutor(std::make_unique<TConvertSessionExecutor>()), FOutputer(std::make_unique<TProgressConvertOutputer>()) {
    FExecutor->SetOutputer(FOutputer.get());
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() {
    FOutputer.reset();
    FExecutor.reset();
}

void TConvertSessionExecuteController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TConvertExecuteUIPackage>(package, QStringLiteral("TPartUIPackage"));
    const TOutputUIPackage& output = bundle->Output();
    FOutputer->SetControls(output.pbConvert, output.lblMessage, output.lblNotify, output.lblPercent,
                           output.memOutput);
}

void TConvertSessionExecuteController::SetSession(TConvertSession* session) {
    FSession = session;
    FExecutor->SetSession(session);
}

bool TConvertSessionExecuteController::Run() {
    FOutputer->SetLogFile(FSession && FSession->MiscOptions() ? FSession->MiscOptions()->LogFile : QString());
    FOutputer->BeginItem();
    FOutputer->Output(QStringLiteral("Converting..."));
    // The window's events run between records, at most every 20 ms.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    TIterativeConverter::SetProcessMessagesHook([timer] {
        if (timer->elapsed() < 20)
            return;
        timer->restart();
        QCoreApplication::processEvents();
    });
    FRunning = true;
    struct TRunEnd {
        bool& Running;
        ~TRunEnd() {
            Running = false;
            TIterativeConverter::SetProcessMessagesHook({});
        }
    } runEnd{FRunning};
    return FExecutor->Execute();
}

void TConvertSessionExecuteController::Stop() {
    FExecutor->Stop();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("QuorlaneConvert Stop"));
}
