#pragma once
#include <QString>
#include <memory>

#include "framework/ui/UDataConvertController.h"

class TConvertSession;
class TConvertSessionExecutor;
class TProgressConvertOutputer;

// Runs the session from the convert page and reports into it. While a run
// goes, the conversion loop processes window events, so Stop can reach it.
class TConvertSessionExecuteController : public TDataConvertController {
    QUORLANE_CLASS(TConvertSessionExecuteController)
public:
    TConvertSessionExecuteController();
    ~TConvertSessionExecuteController() override;
    void InitUI(TPartUIPackage* package) override;
    void SetSession(TConvertSession* session);
    // Runs the session when the application's source and target databases
    // (when it has them) are connected.
    virtual bool Run();
    void Stop();
    bool IsRunning() const { return FRunning; }

    TProgressConvertOutputer& Outputer() const { return *FOutputer; }
    TConvertSessionExecutor& Executor() const { return *FExecutor; }

    // Asked when a stopped item has written part of its destination: Yes keeps
    // that part, No leaves the destination as it was before the run.
    static bool AskKeepStoppedOutput(const QString& destination);

private:
    // The application's title without the stop mark, while a run goes.
    static QString& RunDisplayName();
    // The application's title while a stopped run ends.
    static QString StopMark();

    bool FStopRequested = false;
    TConvertSession* FSession = nullptr;
    std::unique_ptr<TConvertSessionExecutor> FExecutor;
    std::unique_ptr<TProgressConvertOutputer> FOutputer;
    bool FRunning = false;
};
