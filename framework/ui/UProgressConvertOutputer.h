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
    // After a run the user stopped: the bar and the percent show the records
    // converted when it stopped, whatever step was showing; the message keeps
    // the item's end text.
    void ShowStopped();

    TGUIProgressMonitor& Monitor() const { return *FMonitor; }

private:
    // The count, elapsed time, descriptions and errors of the item's end.
    QString EndText() const;

    std::unique_ptr<TGUIProgressMonitor> FMonitor;
    bool FEnded = false;  // the item in hand has told its end
    QPlainTextEdit* FMemo = nullptr;
};
