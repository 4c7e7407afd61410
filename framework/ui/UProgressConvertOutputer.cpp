#include "framework/ui/UProgressConvertOutputer.h"

#include <QPlainTextEdit>

#include "framework/core/UTimeUtil.h"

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

void TProgressConvertOutputer::Output(const QString& text) {
    if (FMemo)
        FMemo->appendPlainText(text);
    TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::OnError() { Output(FStatus->ErrorText); }

void TProgressConvertOutputer::OnStart() {
    FMonitor->StartTick = TickCount();
    FMonitor->SetTotal(FStatus->TotalRows);
    FMonitor->SetEstimated(FStatus->TotalEstimated);
    SetProgressStep(*FMonitor, FStatus->TotalRows);
    FMonitor->Progress(0);
}

void TProgressConvertOutputer::OnProgress() { FMonitor->Progress(FStatus->Converted); }

void TProgressConvertOutputer::OnStepProgress() {
    const int percent = qBound(0, int(FStatus->StepDone * 100.0 + 0.5), 100);
    FMonitor->SetTotal(100);
    FMonitor->SetPosition(percent);
    FMonitor->SetMessageText(FStatus->StepText + QStringLiteral(": ") + QString::number(percent) +
                             QStringLiteral(" %    Elapsed: ") +
                             ElapsedTimeText(double(TickCount()) - FMonitor->StartTick, false));
}

void TProgressConvertOutputer::OnEnd() {
    FMonitor->SetTotal(FStatus->TotalRows);
    FMonitor->Finish(FStatus->Converted);
    QString text = QString::number(FStatus->Converted) + u' ' + FMonitor->UnitName + QStringLiteral(",    Elapsed: ") +
                   ElapsedTimeText(FStatus->ElapsedMs(), true);
    if (!FStatus->SourceDesc.isEmpty() && !FStatus->DestDesc.isEmpty())
        text += QStringLiteral(".    ") + FStatus->SourceDesc + QStringLiteral(",    ") + FStatus->DestDesc;
    text += QStringLiteral(".    ");
    if (FStatus->Errors > 0)
        text += QString::number(FStatus->Errors) + QStringLiteral(" rows can not convert.");
    FMonitor->SetMessageText(text);
    Output(text);
    QString notice = FStatus->ErrorText.isEmpty() ? QString() : QStringLiteral("Error, please see log.    ");
    notice += FStatus->LimitText;
    if (!notice.isEmpty())
        FMonitor->SetNotifyText(notice);
}
