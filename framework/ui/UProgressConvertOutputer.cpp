/*
 * Turns the state of a run into what the convert page shows. The event methods read the shared
 * FStatus and pass it to the monitor, while texts go through Output to the memo and the base
 * class. For an item, BeginItem clears the page, OnStart sets the scale and the clock, the
 * progress methods move the bar, and OnEnd writes the closing text. FEnded records whether that
 * text was given, which ShowStopped needs to know.
 */
#include "framework/ui/UProgressConvertOutputer.h"

#include <QPlainTextEdit>

#include "framework/core/UTimeUtil.h"
#include "platform/USecretMask.h"

TProgressConvertOutputer::TProgressConvertOutputer() : FMonitor(std::make_unique<TGUIProgressMonitor>()) {}

void TProgressConvertOutputer::SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent,
                                           QPlainTextEdit* memo) {
    FMonitor->SetControls(bar, message, notify, percent);
    FMemo = memo;
}

void TProgressConvertOutputer::BeginItem() {
    if (FMemo)
        FMemo->clear();
    FMonitor->Reset();
}

// The memo is optional, and the base class gets the text with or without one. Secrets are masked
// before anything reaches the memo.
void TProgressConvertOutputer::Output(const QString& text) {
    if (FMemo)
        FMemo->appendPlainText(MaskSecrets(text));
    TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::OnError() { Output(FStatus->ErrorText); }

void TProgressConvertOutputer::OnStart() {
    FEnded = false;
    FMonitor->StartTick = TickCount();
    FMonitor->SetTotal(FStatus->TotalRows);
    FMonitor->SetEstimated(FStatus->TotalEstimated);
    SetProgressStep(*FMonitor, FStatus->TotalRows);
    FMonitor->Progress(0);
}

void TProgressConvertOutputer::OnProgress() { FMonitor->Progress(FStatus->Converted); }

void TProgressConvertOutputer::OnStepProgress() {
    // StepDone is a share from 0 to 1, rounded to a whole percent: 0.456 gives 46. The bound keeps
    // a share outside that range on the scale.
    const int percent = qBound(0, int(FStatus->StepDone * 100.0 + 0.5), 100);
    // The bar changes from rows to a scale of 100 for the step; OnEnd and ShowStopped set it back
    // to rows.
    FMonitor->SetTotal(100);
    FMonitor->SetPosition(percent);
    FMonitor->ShowPercentText(percent);
    FMonitor->SetMessageText(FStatus->StepText + QStringLiteral(": ") + QString::number(percent) +
                             QStringLiteral(" %    Elapsed: ") +
                             ElapsedTimeText(double(TickCount()) - FMonitor->StartTick, false));
}

void TProgressConvertOutputer::OnEnd() {
    FEnded = true;
    FMonitor->SetTotal(FStatus->TotalRows);
    FMonitor->Finish(FStatus->Converted);
    const QString text = EndText();
    FMonitor->SetMessageText(text);
    Output(text);
    QString notice = FStatus->ErrorText.isEmpty() ? QString() : QStringLiteral("Error, please see log.    ");
    notice += FStatus->LimitText;
    // Without an error or a limit text the notify label keeps what it already shows.
    if (!notice.isEmpty())
        FMonitor->SetNotifyText(notice);
}

QString TProgressConvertOutputer::EndText() const {
    QString text = FMonitor->UnitCount(FStatus->Converted) + QStringLiteral(",    Elapsed: ") +
                   ElapsedTimeText(FStatus->ElapsedMs(), true);
    if (!FStatus->SourceDesc.isEmpty() && !FStatus->DestDesc.isEmpty())
        text += QStringLiteral(".    ") + FStatus->SourceDesc + QStringLiteral(",    ") + FStatus->DestDesc;
    text += QStringLiteral(".    ");
    // The failure count is added only when there is one, as in "3 rows can not convert."
    if (FStatus->Errors > 0)
        text += QString::number(FStatus->Errors) + QStringLiteral(" rows can not convert.");
    return text;
}

void TProgressConvertOutputer::ShowStopped() {
    // There is no status to show if nothing has been run yet.
    if (!FStatus)
        return;
    FMonitor->SetTotal(FStatus->TotalRows);
    FMonitor->Finish(FStatus->Converted);
    // A step the stop ended (a save) gave no end text: the message says what
    // the end would have said, not the step it was in.
    if (!FEnded)
        FMonitor->SetMessageText(EndText());
}
