#pragma once
#include <memory>

#include "framework/core/UConvertOutputer.h"
#include "framework/ui/UGUIProgressMonitor.h"

class QPlainTextEdit;

// Reports a run on the convert page: progress bar, labels and output memo.
class TProgressConvertOutputer : public TConvertOutputer {
    QUORLANE_CLASS(TProgressConvertOutputer)
public:
    TProgressConvertOutputer();
    void SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent, QPlainTextEdit* memo);
    void BeginItem() override;
    void Output(const QString& text) override;
    void OnError() override;
    void OnErrorLimit() override {}
    void OnStart() override;
    void OnEnd() override;
    void OnProgress() override;
    // A long step after the records: the bar and the message show its share done.
    void OnStepProgress() override;
    // After a run the user stopped: the bar, the percent and the message show
    // the records converted when it stopped, whatever step was showing.
    void ShowStopped();

    TGUIProgressMonitor& Monitor() const { return *FMonitor; }

private:
    std::unique_ptr<TGUIProgressMonitor> FMonitor;
    QPlainTextEdit* FMemo = nullptr;
};
