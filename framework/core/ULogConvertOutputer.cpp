#include "framework/core/ULogConvertOutputer.h"

#include "framework/core/UStringUtil.h"
#include "framework/core/UTimeUtil.h"

void TLogConvertOutputer::OnError() {
    if (FStatus)
        Output(FStatus->ErrorText);
}

void TLogConvertOutputer::OnErrorLimit() {
    if (FStatus)
        Output(FStatus->LimitText);
}

void TLogConvertOutputer::OnEnd() {
    if (!FStatus)
        return;
    QString line = CountText(FStatus->Converted, QStringLiteral("record"), QStringLiteral("records")) +
                   QStringLiteral("    Elapsed: ") + ElapsedTimeText(FStatus->ElapsedMs(), true);
    if (FStatus->Errors > 0)
        line += QStringLiteral(".  ") + CountText(FStatus->Errors, QStringLiteral("row"), QStringLiteral("rows")) +
                QStringLiteral(" can not convert.");
    if (!FStatus->SourceDesc.isEmpty() && !FStatus->DestDesc.isEmpty()) {
        Output(FStatus->SourceDesc);
        Output(FStatus->DestDesc);
    }
    Output(line);
}
